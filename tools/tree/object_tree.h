#pragma once
// JObjectTree draws a part of the object tree as node boxes in columns: the root, then for
// every object on the way from the root to the selection a column with its children (the one
// on the way highlighted), then a column with the selection's children. The author selects a
// node with the left button (the tree emits "Selected", which usually drives an inspector),
// pans the graph with the middle button when the tree is Draggable, drags a node with the
// right button onto the right half of another (to become its last child) or its left half
// (to follow it; with Ctrl an initialised copy goes), deletes the selection with Delete while
// it holds the keyboard focus (a click on a node gives it, a click elsewhere that takes the
// focus, such as on a poly-line gizmo's point, takes it away), saves the selected subtree as
// a JML file and loads a file as a new child of the selection. Its node boxes are frames 11
// to 14 of its SkinPack, or of "button" when it names none.
//
// Deleting never removes the tree widget itself or one of its ancestors. A save backs up an
// existing file to "<name>.bak" first (a backup that fails is logged and the save goes on),
// writes a temporary file beside it and renames it over the target; a failed save is logged
// and reported. JObjectFrontEnd holds two texts and does nothing of its own.
#include <cstdint>
#include <functional>

#include "core/base/inline_string.h"
#include "core/math/geometry2d.h"
#include "core/objects/weak_handle.h"
#include "window/base/widget.h"

class JObjectTree : public JWidget {
  ENGINE_CLASS(JObjectTree)

  JObjectTree();  // extents (0, 0, 1600, 1200)
  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }
  void OnMouse(MouseEvent* event) override;
  void OnKey(KeyEvent* event) override;  // Delete removes the selection while it has the focus
  void OnDrag(DragState* drag) override;

  const char* GetRootPath() const;
  void SetRootPath(const char* text);  // a found object becomes the root, at DefaultRootPos
  JObject* GetRoot() const { return root_.Get(); }
  Vec2 GetDefaultRootPos() const { return default_root_pos_; }
  void SetDefaultRootPos(const Vec2& pos);  // the current root position too
  JObject* GetSelected() const { return selected_.Get(); }
  void Select(JObject* object);  // none is ignored; emits "Selected"
  // Removes the selection from its parent; the selection moves to the sibling now at its
  // place, the last child, or the parent. False when nothing was removed.
  bool DeleteSelected();
  bool SaveSelected();  // through the save dialog; false when nothing was saved
  bool SaveSelectedTo(const char* path);
  void LoadAsChild();   // through the open dialog
  void Draw();

  // Visits the nodes shown, in drawing order, until the visitor answers true.
  using Visitor = std::function<bool(JObject* node, const Rect& box, bool on_path)>;
  void VisitNodes(const Visitor& visitor) const;
  JObject* NodeAt(const Vec2& point, Rect* box = nullptr) const;  // null when no node is there

  Vec2 node_caption_pos_{2.0f, 1.0f};
  uint32_t connect_color_ = 0xbb2222ff;
  float node_height_ = 15.0f;
  float node_width_ = 90.0f;
  uint32_t ins_color_ = 0x88ff3333;

 private:
  void SaveMethod() { SaveSelected(); }
  void DrawNode(JObject* node, const Rect& box, bool on_path);
  // Where a drop at the point would go; false when it would not be valid.
  bool DropTarget(const Vec2& point, JObject*& target, bool& as_child, Rect& marker) const;
  void Drop(JObject* target, bool as_child);

  WeakHandle root_;
  WeakHandle selected_;
  Vec2 default_root_pos_{10.0f, 400.0f};
  Vec2 root_pos_{10.0f, 400.0f};
  WeakHandle dragged_;
  Vec2 grab_offset_;
  bool copy_ = false;
  bool drop_valid_ = false;
  Rect marker_;
  int32_t pack_ = -1;
  bool pack_loaded_ = false;
};

class JObjectFrontEnd : public JWidget {
  ENGINE_CLASS(JObjectFrontEnd)

  void Describe(ClassInfo& info) override;
  const char* GetObjectName() const { return object_name_.c_str(); }
  const char* GetObjectClass() const { return object_class_.c_str(); }

 private:
  InlineString object_name_;   // read only: nothing sets them
  InlineString object_class_;
};
