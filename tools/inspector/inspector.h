#pragma once
// The object inspector and its value cell. JObjectInspector shows every reflected member of
// one object as rows, one block of rows per class of the object's chain (JObject's block on
// top, the object's own class last), and binds each row's editor to its member both ways
// through signal connections. It owns no editor of its own: the object file supplies a
// "block_template" widget (with a "classname" label and a "controls" widget for the rows)
// and, in its child "editors", one editor template per value type, named after the type;
// the inspector copies them (initialised, as JObject::Clone makes them) into its child
// "dynamicwidgets". A member whose type has no
// template gets no row; a class that binds no member of its own gets no block. Nothing is
// logged.
//
// Rows that go (when another object is inspected) leave the tree at once but are destroyed
// only at the inspector's next pre-render visit, so an editor whose signal asked for the
// change is never destroyed under its own emission.
//
// JPropertyEditor translates between the member's text (OutVal) and the text its display
// widgets show (InVal): for an enumeration, the name and its index in EnumList.
#include <cstdint>
#include <vector>

#include "core/base/inline_string.h"
#include "core/base/string_list.h"
#include "core/objects/weak_handle.h"
#include "window/base/widget.h"

class ClassInfo;

class JObjectInspector : public JWidget {
  ENGINE_CLASS(JObjectInspector)

  JObjectInspector() = default;
  ~JObjectInspector() override;
  void Describe(ClassInfo& info) override;
  void Init() override;       // finds or makes "editors" and "dynamicwidgets"
  // Destroys the rows that went; drops the object, and its rows, once it is dead or no longer
  // in the inspector's tree.
  void PreRender() override;

  JObject* GetObject() const { return inspected_.Get(); }
  // Rebuilds the rows for the object (none: no rows); the same object or one of the
  // inspector's own rows changes nothing. Before Init has made "dynamicwidgets" the object is
  // only kept, and Init builds its rows.
  void Inspect(JObject* object);
  JWidget* BuildClassBlock(const ClassInfo& info);  // null when the class gets no block
  // A clone of the editor template of the value type, or null.
  JWidget* CloneEditorTemplate(const char* type_name, const char* name);

  int32_t left_col_width_ = 80;
  int32_t right_col_width_ = 100;
  int32_t default_row_height_ = 16;
  uint32_t even_row_color_ = 0xaaffffff;
  uint32_t odd_row_color_ = 0x55333333;
  uint32_t labels_color_ = 0xffffffff;
  int32_t label_font_height_ = 12;  // "FontHeight": the labels', beside the widget's own

 private:
  JWidget* Container(const char* name);  // the child of that name, made when missing
  void DiscardRows();                    // the blocks leave the tree; released at the next visit

  WeakHandle inspected_;
  WeakHandle editors_;
  WeakHandle dynamic_;
  std::vector<JObject*> discarded_;  // held by one count each until the next visit
};

class JPropertyEditor : public JWidget {
  ENGINE_CLASS(JPropertyEditor)

  void Describe(ClassInfo& info) override;
  void PreRender() override { Pull("OutVal"); }  // follows members that do not emit

  const char* GetInVal() const { return in_val_.c_str(); }
  void SetInVal(const char* text);   // an index into EnumList becomes its name; emits "OutVal"
  const char* GetOutVal() const { return out_val_.c_str(); }
  void SetOutVal(const char* text);  // a name of EnumList becomes its index; emits "InVal"
  const StringList& GetEnumList() const { return enum_list_; }
  void SetEnumList(const StringList& list);  // emits "EnumList"
  void CallMethod() { Emit("OutVal"); }

 private:
  InlineString in_val_;
  InlineString out_val_;
  StringList enum_list_;
};

// The first object of that name (any case) in the subtree below root, depth first; null when
// there is none.
JObject* FindBelow(JObject* root, const char* name);
