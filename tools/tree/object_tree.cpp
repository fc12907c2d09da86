/*
 * Lays out part of the object tree as columns of node boxes around the selection. It turns mouse,
 * drag and key events into selecting, panning, moving, copying and deleting objects, and it saves
 * and loads subtrees. VisitNodes is the one layout pass: Draw, NodeAt and, through NodeAt, every
 * handler walk the same boxes, so a layout change moves the hit tests with it. Root, selection and
 * dragged node are weak handles, checked for null at each use. A right-button drag fills dragged_,
 * copy_ and grab_offset_ at its start; each later event recomputes drop_valid_ and marker_ for
 * Draw, and the drop applies them.
 */
#include "tools/tree/object_tree.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/base/log.h"
#include "core/files/file_replace.h"
#include "core/files/stream.h"
#include "core/interfaces/draw_interface.h"
#include "core/interfaces/persist_interface.h"
#include "core/interfaces/window_interface.h"
#include "core/members/value_types.h"
#include "core/objects/class_info.h"
#include "core/objects/class_registry.h"
#include "core/objects/object_lookup.h"
#include "core/objects/weak_handle.h"
#include "platform/files/files.h"
#include "platform/window/virtual_keys.h"
#include "scene/widgets/pixels.h"
#include "tools/dialogs/common_dialogs.h"
#include "tools/inspector/object_ref_member.h"
#include "window/widgets/widget_drawing.h"

namespace {

// Sprite frames in the node pack: a box without children, a box with children, the overlay drawn
// over the selected node's box, and a box with children on the way to the selection.
constexpr int32_t kLeafFrame = 11;
constexpr int32_t kParentFrame = 12;
constexpr int32_t kSelectedFrame = 13;
constexpr int32_t kOnPathFrame = 14;
constexpr float kMarkerInset = 10.0f;  // the right part of a box kept for the markers

// DropTarget compares the pointer's x with this middle to choose between child and follower.
Vec2 Centre(const Rect& r) { return {r.Left + r.Width * 0.5f, r.Top + r.Height * 0.5f}; }

// A widget aligned to its parent on an axis takes its place and size there from wherever the
// subtree sits now: a page being edited, the editor's own page. While this lives, those axes
// of the subtree's widgets hold their class's own values, so that a save writes what the
// page's author gave (the page covers whatever holds it in the game) rather than the editor's
// size; the extents come back as they were.
class AlignedExtentsAside {
 public:
  // Walks the whole subtree, root included. Only widgets whose class prototype is a widget and
  // that align to their parent on at least one axis change, and only on those axes: with x
  // aligned, own {5, 7, 800, 30} and prototype {0, 2, 100, 20} become {0, 7, 100, 30}.
  explicit AlignedExtentsAside(JObject* root) {
    ObjectTreeIterator walk(root);
    for (JObject* object = walk.Current(); object; object = walk.Next()) {
      JWidget* widget = AsWidget(object);
      const ClassInfo* info = widget ? widget->GetClassInfo() : nullptr;
      const JWidget* prototype = info ? AsWidget(info->Prototype()) : nullptr;
      const bool x = widget && widget->GetXAlign() == kXAlignParent;
      const bool y = widget && widget->GetYAlign() == kYAlignParent;
      if (!prototype || (!x && !y)) continue;
      const Rect own = widget->GetExtents(), base = prototype->GetExtents();
      widget->SetExtents({x ? base.Left : own.Left, y ? base.Top : own.Top, x ? base.Width : own.Width,
                          y ? base.Height : own.Height});
      // Keeps the extents from before the change; the weak handle lets the restore skip a widget
      // destroyed while this lives.
      kept_.push_back({WeakHandle(widget), own});
    }
  }
  // Restores every kept widget that still exists, so the editor's layout returns as soon as the
  // save's scope ends.
  ~AlignedExtentsAside() {
    for (const Kept& kept : kept_) {
      if (JWidget* widget = AsWidget(kept.widget.Get())) widget->SetExtents(kept.extents);
    }
  }
  // Not copyable, so each kept size is restored once.
  AlignedExtentsAside(const AlignedExtentsAside&) = delete;
  AlignedExtentsAside& operator=(const AlignedExtentsAside&) = delete;

 private:
  struct Kept {
    WeakHandle widget;
    Rect extents;
  };
  std::vector<Kept> kept_;
};

}  // namespace

JObjectTree::JObjectTree() {
  SetExtents({0.0f, 0.0f, 1600.0f, 1200.0f});
  SetFocusable(true);  // a click on a node gives it the focus, so Delete reaches it
}

// Selected is bound to Select, so setting it from an object file or the inspector also emits
// "Selected" and ignores null. SaveSelected is reached through SaveMethod, which drops the result.
void JObjectTree::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindStringAccessor(info, "RootPath", &JObjectTree::GetRootPath, &JObjectTree::SetRootPath);
  BindVec2Accessor(info, "DefaultRootPos", &JObjectTree::GetDefaultRootPos, &JObjectTree::SetDefaultRootPos);
  BindVec2(info, "NodeCaptionPos", &JObjectTree::node_caption_pos_);
  BindDword(info, "ConnectColor", &JObjectTree::connect_color_);
  BindFloat(info, "NodeHeight", &JObjectTree::node_height_);
  BindObjectRef<JObjectTree>(info, "Selected", &JObjectTree::GetSelected, &JObjectTree::Select);
  BindFloat(info, "NodeWidth", &JObjectTree::node_width_);
  BindDword(info, "InsColor", &JObjectTree::ins_color_);
  BindMethod(info, "SaveSelected", &JObjectTree::SaveMethod);
  BindMethod(info, "LoadAsChild", &JObjectTree::LoadAsChild);
}

// Gives the root's name, or empty text without a root.
const char* JObjectTree::GetRootPath() const {
  const JObject* root = root_.Get();
  return root ? root->GetName() : "";
}

// Empty or unknown text keeps the current root and position. A found root starts at the default
// position, dropping any pan made with the middle button.
void JObjectTree::SetRootPath(const char* text) {
  if (!text || !*text) return;
  JObject* found = ClassRegistry::Instance().FindObject(text, nullptr, this);
  if (!found) return;
  root_.Set(found);
  root_pos_ = default_root_pos_;
}

// Moving the default also resets the current position, so a pan is lost.
void JObjectTree::SetDefaultRootPos(const Vec2& pos) {
  default_root_pos_ = pos;
  root_pos_ = pos;
}

// Null is ignored, so the selection cannot be cleared this way. Any other object is taken and
// announced, even when it is already the selection.
void JObjectTree::Select(JObject* object) {
  if (!object) return;
  selected_.Set(object);
  Emit("Selected");
}

// Builds the child indices leading from the root to the selection, root's child first, then walks
// them column by column, each column one node width further right. An extra index 0 after the
// selection opens one more column with its children; there no entry is on the path, since current
// equals the selection. With the root selected, the path is just that 0. A visitor answering true
// ends the whole walk.
void JObjectTree::VisitNodes(const Visitor& visitor) const {
  JObject* root = root_.Get();
  if (!root) return;
  JObject* selected = selected_.Get();
  std::vector<int32_t> path;
  for (JObject* node = selected; node && node != root && node->GetParent(); node = node->GetParent()) {
    path.insert(path.begin(), node->GetIndex());
  }
  if (selected) path.push_back(0);
  const float w = node_width_, h = node_height_;
  float x = root_pos_.x, y = root_pos_.y;
  // The root counts as on the path whenever something is selected.
  if (visitor(root, {x, y, w, h}, selected != nullptr)) return;
  JObject* current = root;
  for (const int32_t index : path) {
    const int32_t n = current->NumChildren();
    // A node without children, or an index no longer valid, ends the walk.
    if (index >= n) return;
    x += w;
    // Centres the column on its parent's row: with n = 3, h = 15 and y = 400, top is 400 - 22.5 +
    // 7.5 = 385. The boxes then start at 385, 400 and 415, and the middle one lines up with the
    // parent.
    const float top = y - static_cast<float>(n) * h / 2.0f + h / 2.0f;
    for (int32_t i = 0; i < n; ++i) {
      const bool on_path = i == index && current != selected;
      if (visitor(current->GetChild(i), {x, top + static_cast<float>(i) * h, w, h}, on_path)) return;
    }
    current = current->GetChild(index);
    // The next column is centred on the row of the child just entered.
    y = top + static_cast<float>(index) * h;
  }
}

// Answers with the first box in drawing order that contains the point. Boxes in one column do not
// overlap and columns sit side by side, so away from shared edges one node at most matches.
JObject* JObjectTree::NodeAt(const Vec2& point, Rect* box) const {
  JObject* found = nullptr;
  VisitNodes([&](JObject* node, const Rect& r, bool) {
    if (!r.Contains(point.x, point.y)) return false;
    found = node;
    if (box) *box = r;
    return true;
  });
  return found;
}

void JObjectTree::DrawNode(JObject* node, const Rect& box, bool on_path) {
  DrawInterface* draw = g_draw_interface;
  // The pack is chosen on the first draw and kept; a SkinPack set later does not change it.
  if (!pack_loaded_) {
    // The tree's own skin when it names one (frames 11 to 14 are node boxes), else "button".
    pack_ = draw->LoadSpritePack(*GetSkinPack() ? GetSkinPack() : "button", nullptr, false);
    pack_loaded_ = true;
  }
  const int32_t n = node->NumChildren();
  // Nodes without children use the leaf frame whether or not they are on the path; parents use the
  // path frame only when on the path.
  const int32_t frame = n == 0 ? kLeafFrame : on_path ? kOnPathFrame : kParentFrame;
  if (n > 0) {
    // A short bar at the right edge marks a parent; it widens to 10 across the marker strip when
    // the node is on the path.
    draw->FillRect({box.Right() - kMarkerInset, box.Top + 3.0f, on_path ? 10.0f : 4.0f, 8.0f}, connect_color_);
    if (on_path) {
      // Draws a vertical line from the first child's row centre to the last's, matching the column
      // that VisitNodes centres on this box: n = 3 and height 15 give a span of 30, reaching 15
      // above and 15 below the box's middle.
      const float span = static_cast<float>(n - 1) * node_height_;
      draw->FillRect({box.Right() - 2.0f, box.Top + box.Height / 2.0f - span / 2.0f, 2.0f, span}, connect_color_);
    }
  }
  // Without a window interface the pointer is placed far away, so no node shows hover.
  const Vec2 mouse = g_window_interface ? g_window_interface->GetMousePos() : Vec2{-1e9f, -1e9f};
  const bool hover = box.Contains(mouse.x, mouse.y);
  const uint32_t bg = hover ? HoverBgColor() : BgColor();
  const uint32_t fg = hover ? HoverFgColor() : FgColor();
  draw->DrawSpriteAt(box.Left, box.Top, pack_, frame, bg, 0.0f, false);
  if (node == selected_.Get()) draw->DrawSpriteAt(box.Left, box.Top, pack_, kSelectedFrame, fg, 0.0f, false);
  // Sprites queued so far are drawn before the caption, so the text lands on top of them.
  draw->Flush();
  const float height = static_cast<float>(GetFontHeight());
  const int32_t x = TruncateToInt(box.Left + node_caption_pos_.x), y = TruncateToInt(box.Top + node_caption_pos_.y);
  // Captions that fit keep the full viewport; wider ones are cut at the marker strip. The caption
  // uses FgColor even while hovered.
  const bool clip = draw->GetTextWidth(GetFontId(), node->GetName(), height, -1, 0) > box.Width - kMarkerInset;
  ViewportScope narrowed(clip, {box.Left, box.Top, box.Width - kMarkerInset, box.Height});
  draw->DrawText(x, y, GetFontId(), node->GetName(), FgColor(), height, -1, 0);
}

void JObjectTree::Draw() {
  if (!g_draw_interface) return;
  // The visitor answers false so every shown node is drawn.
  VisitNodes([this](JObject* node, const Rect& box, bool on_path) {
    DrawNode(node, box, on_path);
    return false;
  });
  // The dragged node is drawn after the tree, under the pointer at the offset where it was
  // grabbed; the insert marker is shown only for a valid drop.
  if (JObject* dragged = dragged_.Get()) {
    const Vec2 mouse = g_window_interface ? g_window_interface->GetMousePos() : Vec2{};
    DrawNode(dragged, {mouse.x - grab_offset_.x, mouse.y - grab_offset_.y, node_width_, node_height_}, false);
    if (drop_valid_) g_draw_interface->FillRect(marker_, ins_color_);
  }
  g_draw_interface->Flush();
}

// Any event over a node is marked handled, so other widgets do not get it, though only a left
// press selects and takes the focus. Events off the nodes pass on.
void JObjectTree::OnMouse(MouseEvent* event) {
  if (!event) return;
  JObject* node = NodeAt({static_cast<float>(event->x), static_cast<float>(event->y)});
  if (!node) return;
  if (event->type == kMouseDown && event->button == kMouseLeft) {
    Select(node);
    SetFocus(true);
  }
  event->handled = true;
}

void JObjectTree::OnKey(KeyEvent* event) {
  if (!event || event->type != kKeyDown || event->virtual_key != platform::kVkDelete) return;
  // Only while a click on a node was the author's last choice: else Delete is another's.
  if (!HasFocus()) return;
  DeleteSelected();
  event->handled = true;
}

// A selection without a parent, or no selection at all, is not removed.
bool JObjectTree::DeleteSelected() {
  JObject* selected = selected_.Get();
  JObject* parent = selected ? selected->GetParent() : nullptr;
  if (!parent) return false;
  // Never the tree itself or what holds it: its own key handler is running.
  if (selected == this || IsDescendantOf(selected)) return false;
  // The index is read before removal. The new selection is the sibling now at that index, else the
  // last child, else the parent: deleting index 2 of 3 selects index 1, deleting index 0 of 3
  // selects the former second, and deleting the only child selects the parent.
  const int32_t index = selected->GetIndex();
  parent->RemoveChild(selected);
  const int32_t n = parent->NumChildren();
  selected_.Set(n == 0 ? parent : parent->GetChild(index < n ? index : n - 1));
  return true;
}

// Target and marker are filled even when the answer is false; OnDrag keeps the marker, and Draw
// shows it only for a valid drop.
bool JObjectTree::DropTarget(const Vec2& point, JObject*& target, bool& as_child, Rect& marker) const {
  Rect box;
  target = NodeAt(point, &box);
  JObject* dragged = dragged_.Get();
  if (!target || !dragged) return false;
  // Right of the box centre, the node drops as the last child, with the marker on the right strip.
  // Left of it, the node follows the target, with a bar 4 high under the box.
  as_child = point.x > Centre(box).x;
  marker = as_child ? Rect{box.Right() - kMarkerInset, box.Top, kMarkerInset, box.Height}
                    : Rect{box.Left, box.Bottom(), box.Width - kMarkerInset, 4.0f};
  // Following a node needs its parent, and the root's parent lies outside what is shown.
  if (!as_child && (!target->GetParent() || target == root_.Get())) return false;
  // A copy leaves the original in place, so any node is a valid target, even the dragged one or
  // its descendants. A move is refused onto the dragged node or anything inside it, which would
  // make it its own ancestor.
  if (copy_) return true;
  return target != dragged && !target->IsDescendantOf(dragged);
}

void JObjectTree::Drop(JObject* target, bool as_child) {
  JObject* dragged = dragged_.Get();
  if (!dragged || !target) return;
  // hold spans the time the moved object has no parent.
  KeepAlive hold(dragged);
  JObject* moving = dragged;
  if (copy_) {
    // An initialised copy, its lookups made where it goes.
    moving = dragged->Clone(as_child ? target : target->GetParent(), dragged->GetName(), true);
    if (!moving) return;
  } else if (JObject* parent = dragged->GetParent()) {
    parent->RemoveChild(dragged);
  }
  if (as_child) {
    // As a child it becomes the last one.
    target->AddChild(moving);
  } else {
    target->GetParent()->AddChild(moving, target->GetIndex() + 1);
  }
}

void JObjectTree::OnDrag(DragState* drag) {
  if (!drag) return;
  const Vec2 point = drag->current;
  // The middle button pans. The drag must start on a node of a Draggable tree, which claims it as
  // source, and each later event adds the pointer's movement to the root position.
  if (drag->button == kMouseMiddle) {
    if (drag->state == kDragStart && IsDraggable() && NodeAt(point)) {
      drag->source = this;
    } else if (drag->state == kDragging && drag->source.Get() == this) {
      root_pos_ += drag->current - drag->previous;
    }
    return;
  }
  // The right button moves or copies a node. Ctrl is read only at the start, so pressing it later
  // does not switch modes.
  if (drag->button != kMouseRight) return;
  if (drag->state == kDragStart) {
    Rect box;
    JObject* node = NodeAt(point, &box);
    if (!node) return;
    drag->owner = this;
    dragged_.Set(node);
    grab_offset_ = {point.x - box.Left, point.y - box.Top};
    copy_ = KeyHeld(platform::kVkControl);
    drop_valid_ = false;
    drag->handled = true;
    return;
  }
  // Later events belong to the tree only when it claimed the start.
  if (drag->owner.Get() != this) return;
  JObject* target = nullptr;
  bool as_child = false;
  // Recomputed on every event, so the marker follows the pointer; the drop applies the last answer
  // and clears the drag.
  drop_valid_ = DropTarget(point, target, as_child, marker_);
  if (drag->state == kDragDrop) {
    if (drop_valid_) Drop(target, as_child);
    dragged_.Set(nullptr);
    drop_valid_ = false;
  }
  drag->handled = true;
}

// False when nothing is selected or the dialog is cancelled; otherwise the answer of
// SaveSelectedTo.
bool JObjectTree::SaveSelected() {
  if (!selected_.Get()) return false;
  FileDialog dialog;
  dialog.SetDefaultExtension("tjml");
  // A subtree read from a file is offered that file, so saving it back is a press of Return.
  if (g_persist_interface) {
    const std::string loaded_from = g_persist_interface->LoadedFrom(selected_.Get());
    if (!loaded_from.empty()) {
      // When the recorded path does not resolve, the dialog is given its native form.
      const std::string resolved = platform::ResolvePath(loaded_from.c_str());
      dialog.SetInitialFile(resolved.empty() ? platform::NativePath(loaded_from.c_str()) : resolved);
    }
  }
  if (!dialog.Save()) return false;
  return SaveSelectedTo(dialog.FileName().c_str());
}

bool JObjectTree::SaveSelectedTo(const char* path_text) {
  JObject* selected = selected_.Get();
  if (!selected || !path_text || !*path_text || !g_persist_interface) return false;
  // The file the write replaces, found as the write finds it, so the backup is of that file.
  const std::filesystem::path path = platform::ResolvePath(path_text, true);
  // The error_code overloads report failure through error instead of throwing.
  std::error_code error;
  if (!path.empty() && std::filesystem::exists(path, error)) {
    std::filesystem::path backup = path;
    // The backup sits beside the resolved file, while the warning names the path as it was given.
    backup += ".bak";
    // A backup that cannot be written costs the old content's copy, not the author's work.
    std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing, error);
    if (error) LogWarning("Could not back up <%s> to <%s.bak>: saving without a backup", path_text, path_text);
  }
  // The subtree is composed in memory first, so a failing composition never reaches
  // ReplaceFileContents and leaves the file untouched.
  MemOutStream out(8192);
  bool composed = false;
  {
    // The aside lives only for the composition; its destructor restores the editor's sizes before
    // the file is written.
    const AlignedExtentsAside aside(selected);
    composed = g_persist_interface->Save(selected, out, ObjectFileKind::Jml);
  }
  // The comma expression flushes the stream only when composition succeeded, then lets the chain
  // go on to the write.
  const bool written = composed && (out.Flush(), true) &&
                       ReplaceFileContents(path_text, out.Block(), static_cast<size_t>(out.Used()));
  if (!written) LogError("Could not save <%s> to <%s>", selected->GetName(), path_text);
  return written;
}

void JObjectTree::LoadAsChild() {
  JObject* selected = selected_.Get();
  // Nothing happens without a selection or a persistence interface, and no dialog opens.
  if (!selected || !g_persist_interface) return;
  FileDialog dialog;
  dialog.SetDefaultExtension("tjml");
  dialog.AddFilter("Script Files", "*.tjml");
  if (!dialog.Open()) return;
  // Loaded without a parent, then attached below.
  JObject* loaded = g_persist_interface->Load(dialog.FileName().c_str(), nullptr);
  if (!loaded) {
    LogError("Could not load script from file: %s", dialog.FileName().c_str());
    return;
  }
  // The selection is read again after the dialog and the load, so it may be another object than at
  // the call. When none is left, the loaded tree is handed to DestroyIfUnheld.
  if (JObject* still = selected_.Get()) {
    still->AddChild(loaded);
  } else {
    DestroyIfUnheld(loaded);
  }
}

// Both texts are bound without setters, so object files and the inspector can only read them.
void JObjectFrontEnd::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindStringAccessor(info, "ObjectName", &JObjectFrontEnd::GetObjectName, nullptr);
  BindStringAccessor(info, "ObjectClass", &JObjectFrontEnd::GetObjectClass, nullptr);
}
