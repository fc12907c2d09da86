/*
 * An inspector that lists the members of one object's class chain. Each member gets a row: a label
 * plus an editor cloned from a named template and connected both ways to the member through
 * signals. Inspect throws away the old rows, builds one block per class and stacks the blocks
 * vertically. Rows removed from the tree are held in discarded_ until the next PreRender releases
 * them. PreRender also drops the object once it has left the inspector's tree. JPropertyEditor
 * converts between an enum member's index and its name, emitting only when the text really
 * changes.
 */
#include "tools/inspector/inspector.h"

#include <strings.h>

#include <cstdio>
#include <string>

#include "core/interfaces/signal_interface.h"
#include "core/members/member.h"
#include "core/members/value_types.h"
#include "core/members/value_types_text.h"
#include "core/objects/class_info.h"
#include "core/objects/class_registry.h"
#include "tools/inspector/object_ref_member.h"
#include "window/dialogs/dialog.h"
#include "window/widgets/text.h"

namespace {

// The index of the text in the list when it is a whole decimal number inside it, else -1.
int32_t IndexIn(const StringList& list, const char* text) {
  int32_t value = 0;
  if (!text || !*text || !ValueTraits<int32_t>::FromText(text, value)) return -1;
  // Example: for a three-name list, "2" gives 2, while "5", "-1" and "x" give -1.
  return value >= 0 && value < static_cast<int32_t>(list.size()) ? value : -1;
}

}  // namespace

JObject* FindBelow(JObject* root, const char* name) {
  // Pre-order, depth first: a child is compared by name, ignoring case, before its own subtree is
  // searched. The first match found is returned.
  for (int32_t i = 0; root && i < root->NumChildren(); ++i) {
    JObject* child = root->GetChild(i);
    if (child->Name().EqualsNoCase(name)) return child;
    if (JObject* found = FindBelow(child, name)) return found;
  }
  return nullptr;
}

// JObjectInspector.

JObjectInspector::~JObjectInspector() {
  // Releases the references taken by DiscardRows for rows that no PreRender has released yet.
  for (JObject* block : discarded_) block->Release();
}

void JObjectInspector::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindObjectRef<JObjectInspector>(info, "Object", &JObjectInspector::GetObject, &JObjectInspector::Inspect);
  BindInt(info, "LeftColWidth", &JObjectInspector::left_col_width_);
  BindInt(info, "RightColWidth", &JObjectInspector::right_col_width_);
  BindInt(info, "DefaultRowHeight", &JObjectInspector::default_row_height_);
  BindDword(info, "EvenRowColor", &JObjectInspector::even_row_color_);
  BindDword(info, "OddRowColor", &JObjectInspector::odd_row_color_);
  BindDword(info, "LabelsColor", &JObjectInspector::labels_color_);
  BindInt(info, "FontHeight", &JObjectInspector::label_font_height_);
}

JWidget* JObjectInspector::Container(const char* name) {
  JWidget* found = FindWidget(name, this);
  // FindWidget may return a widget outside this inspector. Only a descendant is reused; otherwise
  // a new child with that name is created.
  if (found && found->IsDescendantOf(this)) return found;
  auto* made = new JWidget;
  made->SetName(name);
  AddChild(made);
  return made;
}

void JObjectInspector::Init() {
  editors_.Set(Container("editors"));
  dynamic_.Set(Container("dynamicwidgets"));
  // An object named before the containers existed (a file's "Object", a copy's) gets its rows now.
  JObject* named = inspected_.Get();
  // Inspect returns early when given the object it already holds. Clearing the handle first makes
  // the rows get built.
  inspected_.Set(nullptr);
  if (named) Inspect(named);
}

namespace {

const JObject* TopOf(const JObject* object) {
  while (object->GetParent()) object = object->GetParent();
  return object;
}

}  // namespace

void JObjectInspector::PreRender() {
  std::vector<JObject*> gone;
  // The list is emptied before the releases, so it starts the next frame with only what gets
  // discarded after this point.
  gone.swap(discarded_);
  for (JObject* block : gone) block->Release();
  // An object that died or left the tree (deleted in the editor, detached by a script) is
  // neither shown nor edited any more: its rows would set members that go nowhere.
  JObject* container = dynamic_.Get();
  if (!container || container->NumChildren() == 0) return;
  const JObject* object = inspected_.Get();
  // An object whose root matches the inspector's root is still in the same tree and stays shown. A
  // dead handle yields null and falls through to being dropped.
  if (object && TopOf(object) == TopOf(this)) return;
  inspected_.Set(nullptr);
  DiscardRows();
}

void JObjectInspector::DiscardRows() {
  JObject* container = dynamic_.Get();
  while (container && container->NumChildren() > 0) {
    JObject* block = container->GetChild(container->NumChildren() - 1);
    // The extra reference keeps the block alive once RemoveChild takes it out of the tree.
    // PreRender or the destructor releases it.
    block->AddRef();
    discarded_.push_back(block);
    container->RemoveChild(block);
  }
}

void JObjectInspector::Inspect(JObject* object) {
  JObject* container = dynamic_.Get();
  if (!container) {
    inspected_.Set(object);  // rows come when Init has made the containers
    return;
  }
  if (object == inspected_.Get()) return;
  // Inspecting the container itself or one of its rows would throw away the very rows being
  // inspected.
  if (object && (object == container || object->IsDescendantOf(container))) return;  // one of its own rows
  inspected_.Set(object);
  DiscardRows();
  if (!object) return;
  int32_t blocks = 0;
  for (const ClassInfo* info = object->GetClassInfo(); info; info = info->BaseClass()) {
    JWidget* block = BuildClassBlock(*info);
    if (!block) continue;
    // The chain is walked from the object's own class up to its bases. The first block goes at
    // position -1, and each later one is inserted at position 0.
    container->AddChild(block, blocks++ == 0 ? -1 : 0);
  }
  float top = 0.0f;
  for (int32_t i = 0; i < container->NumChildren(); ++i) {
    if (JWidget* block = AsWidget(container->GetChild(i))) {
      Rect r = block->GetExtents();
      // The blocks are stacked by their heights. With heights 40 and 60, they start at 0 and at
      // 40, and the inspector becomes 100 pixels tall and left + right column widths wide.
      r.Top = top;
      block->SetExtents(r);
      top += r.Height;
    }
  }
  Rect own = GetAbsoluteExtents();
  own.Width = static_cast<float>(left_col_width_ + right_col_width_);
  own.Height = top;
  SetAbsoluteExtents(own);
}

JWidget* JObjectInspector::BuildClassBlock(const ClassInfo& info) {
  JObject* object = inspected_.Get();
  JWidget* block_template = FindWidget("block_template", this);
  if (!object || !block_template || info.Members().empty()) return nullptr;
  // The template is cloned as initialised, under the class's name, into "dynamicwidgets".
  JObject* copy = block_template->Clone(dynamic_.Get(), info.ClassName().c_str(), true);
  JWidget* block = AsWidget(copy);
  if (!block) {
    // A clone that is not a widget cannot hold rows, so it is disposed of again.
    DestroyIfUnheld(copy);
    return nullptr;
  }
  if (auto* caption = ObjectCast<JLabel>(FindBelow(block, "classname"))) caption->SetText(info.ClassName().c_str());
  JWidget* controls = AsWidget(FindBelow(block, "controls"));
  const float width = static_cast<float>(left_col_width_ + right_col_width_);
  float y = 0.0f;
  int32_t rows = 0;
  for (size_t index = 0; controls && index < info.Members().size(); ++index) {
    const Member& member = *info.Members()[index];
    // The editor is named from the member name and its type name. A member "Angle" of type "float"
    // gives "Angle_float".
    const std::string name = std::string(member.Name().c_str()) + "_" + member.TypeName().c_str();
    JWidget* editor = CloneEditorTemplate(member.TypeName().c_str(), name.c_str());
    if (!editor) continue;
    auto* label = new JLabel;
    label->SetName(member.Name().c_str());
    controls->AddChild(label);
    controls->AddChild(editor);
    const float h = editor->GetExtents().Height;
    label->SetText(member.Name().c_str());
    label->SetFont(GetFont());
    label->SetFontHeight(label_font_height_);
    label->SetExtents({0.0f, y, width, h});
    // Row backgrounds alternate: rows 0, 2, 4 get odd_row_color_ and rows 1, 3, 5 get
    // even_row_color_.
    label->SetBgColor(rows % 2 == 0 ? odd_row_color_ : even_row_color_);
    label->SetFgColor(labels_color_);
    // Every widget of the editor is tagged with the member's index within this class's member
    // list.
    editor->SetTagRecursive(static_cast<int32_t>(index), true);
    editor->SetExtents({static_cast<float>(left_col_width_), y, static_cast<float>(right_col_width_), h});
    // Only types whose name begins with "enum", in any case, whose editor is a JPropertyEditor get
    // the value names.
    auto* enum_cell = strncasecmp(member.TypeName().c_str(), "enum", 4) == 0 ? ObjectCast<JPropertyEditor>(editor)
                                                                              : nullptr;
    if (enum_cell) {
      StringList names;
      member.GetValueNames(names);
      enum_cell->SetEnumList(names);
    }
    if (g_signal_interface) {
      // Two connections: the member's signal feeds the editor's "outval", and the editor's
      // "outval" writes back into the member.
      g_signal_interface->Connect(object, member.Name().c_str(), editor, "outval");
      g_signal_interface->Connect(editor, "outval", object, member.Name().c_str());
    }
    // Emitted once the row is connected, so the cell shows the index at once.
    if (enum_cell) object->Emit(member.Name().c_str());
    ++rows;
    y += h;
  }
  if (controls) {
    Rect r = controls->GetExtents();
    // The controls widget is resized to the full width and to the rows' total height.
    controls->SetExtents({r.Left, r.Top, width, y});
  }
  Rect r = block->GetExtents();
  // The block's top is reset to 0, since Inspect sets the real offset. Its height grows by the
  // rows' total height.
  block->SetExtents({0.0f, 0.0f, r.Width, r.Height + y});
  block->SetVisible(true);  // emits "Visible"
  return block;
}

JWidget* JObjectInspector::CloneEditorTemplate(const char* type_name, const char* name) {
  JObject* editors = editors_.Get();
  // The first template whose name matches the type, ignoring case, is used. A null or empty type
  // name matches nothing.
  for (int32_t i = 0; editors && type_name && *type_name && i < editors->NumChildren(); ++i) {
    JObject* candidate = editors->GetChild(i);
    if (!candidate->Name().EqualsNoCase(type_name)) continue;
    // An initialised copy: a template widget that sets itself up in its Init works in the row.
    JObject* clone = candidate->Clone(dynamic_.Get(), name, true);
    JWidget* editor = AsWidget(clone);
    if (!editor) {
      DestroyIfUnheld(clone);
      return nullptr;
    }
    // Each editor starts one default row high and one right column wide. BuildClassBlock later
    // positions it and reads that height.
    editor->SetAbsoluteExtents({0.0f, 0.0f, static_cast<float>(right_col_width_),
                                static_cast<float>(default_row_height_)});
    editor->SetFont(GetFont());
    return editor;
  }
  return nullptr;
}

// JPropertyEditor.

void JPropertyEditor::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindStringAccessor(info, "InVal", &JPropertyEditor::GetInVal, &JPropertyEditor::SetInVal);
  BindStringAccessor(info, "OutVal", &JPropertyEditor::GetOutVal, &JPropertyEditor::SetOutVal);
  BindStringListAccessor(info, "EnumList", &JPropertyEditor::GetEnumList, &JPropertyEditor::SetEnumList);
  BindMethod(info, "CallMethod", &JPropertyEditor::CallMethod);
}

void JPropertyEditor::SetInVal(const char* text) {
  in_val_ = text ? text : "";
  // Stops here when InVal already equals OutVal. The signals between the two members end without a
  // further emission.
  if (in_val_.Equals(out_val_.c_str())) return;
  const int32_t index = enum_list_.empty() ? -1 : IndexIn(enum_list_, in_val_.c_str());
  // With EnumList {"Off", "On"}, an InVal of "1" gives OutVal "On". Text that is not a valid index
  // is passed through unchanged.
  out_val_ = index >= 0 ? enum_list_[static_cast<size_t>(index)] : in_val_;
  Emit("OutVal");
}

void JPropertyEditor::SetOutVal(const char* text) {
  out_val_ = text ? text : "";
  for (size_t i = 0; i < enum_list_.size(); ++i) {
    if (enum_list_[i].EqualsNoCase(out_val_.c_str())) {
      // The name is matched ignoring case, and the first match wins. "on" becomes "1" with the
      // same list.
      out_val_ = std::to_string(i).c_str();
      break;
    }
  }
  // No emission happens when InVal already holds the converted text. This stops the "InVal" and
  // "OutVal" signals from bouncing between the two members.
  if (in_val_.Equals(out_val_.c_str())) return;
  in_val_ = out_val_;
  Emit("InVal");
}

void JPropertyEditor::SetEnumList(const StringList& list) {
  enum_list_ = list;
  Emit("EnumList");
}
