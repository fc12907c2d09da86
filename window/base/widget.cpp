/*
 * Base widget behaviour: geometry, appearance resources, focus and capture. extents_ is relative
 * to the nearest widget ancestor, and every absolute value is derived by adding up ancestor
 * offsets, so absolute setters convert back to parent-relative form. Font and skin pack indices
 * are resolved lazily through the draw interface, and reloaded on a rename only once they have
 * been resolved. Where each name was set is kept for messages. Focus and capture live in the
 * window interface; this code decides only when to ask it.
 */
#include "window/base/widget.h"

#include <algorithm>

#include "core/base/log.h"
#include "core/base/named_at.h"
#include "core/base/utilities.h"
#include "core/interfaces/draw_interface.h"
#include "core/interfaces/window_interface.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "core/objects/weak_handle.h"
#include "platform/window/window_geometry.h"

namespace {

// One byte of an ARGB value as 0..1.
float Channel(uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xffu) / 255.0f; }

// The colour with its alpha replaced, every channel clamped, times 255 and truncated.
uint32_t WithAlpha(uint32_t argb, float alpha) {
  return PackColor(FloatColor{alpha, Channel(argb, 16), Channel(argb, 8), Channel(argb, 0)});
}

platform::FloatRect ToFloatRect(const Rect& r) { return {r.Left, r.Top, r.Width, r.Height}; }

}  // namespace

JWidget* AsWidget(JObject* object) { return ObjectCast<JWidget>(object); }

Rect AlignRect(const Rect& rect, const Rect& parent, int32_t x_align, int32_t y_align) {
  const platform::FloatRect r =
      platform::AlignRect(ToFloatRect(rect), ToFloatRect(parent), static_cast<platform::XAlign>(x_align),
                          static_cast<platform::YAlign>(y_align));
  return {r.left, r.top, r.width, r.height};
}

void JWidget::Describe(ClassInfo& info) {
  if (!info.ClassName().Equals("widget")) {
    info.SetBaseClassName("widget");  // a subclass that binds nothing of its own
    return;
  }
  info.SetBaseClassName("object");
  BindStringAccessor(info, "Text", &JWidget::GetText, &JWidget::SetText);
  BindFrameAccessor(info, "Extents", &JWidget::GetExtents, &JWidget::SetExtents);
  BindVec2Accessor(info, "Pivot", &JWidget::GetPivot, &JWidget::SetPivot);
  // Names ending in ":d" are derived views of other members: PivotAbs of Pivot and the ancestors,
  // Alpha of FgColor's top byte.
  BindVec2Accessor(info, "PivotAbs:d", &JWidget::GetPivotAbs, &JWidget::SetPivotAbs);
  BindVec2Accessor(info, "Position:d", &JWidget::GetPosition, &JWidget::SetPosition);
  BindVec2Accessor(info, "PositionAbs:d", &JWidget::GetPivotAbs, &JWidget::SetPositionAbs);
  BindStringAccessor(info, "Font", &JWidget::GetFont, &JWidget::SetFont);
  BindInt(info, "FontID:d", &JWidget::font_id_);
  BindInt(info, "FontHeight", &JWidget::font_height_);
  BindBool(info, "FilterFont", &JWidget::filter_font_);
  BindDword(info, "FgColor", &JWidget::fg_color_);
  BindDword(info, "BgColor", &JWidget::bg_color_);
  BindDword(info, "HoverFgColor", &JWidget::hover_fg_color_);
  BindDword(info, "HoverBgColor", &JWidget::hover_bg_color_);
  BindDword(info, "DisableFgColor", &JWidget::disable_fg_color_);
  BindDword(info, "DisableBgColor", &JWidget::disable_bg_color_);
  BindBool(info, "BlendAdd", &JWidget::blend_add_);
  BindString(info, "Cursor", &JWidget::cursor_);
  BindFloatAccessor(info, "Alpha:d", &JWidget::GetAlpha, &JWidget::SetAlpha);
  BindFloatAccessor(info, "BgAlpha:d", &JWidget::GetBgAlpha, &JWidget::SetBgAlpha);
  BindBool(info, "AlwaysCacheSkin", &JWidget::always_cache_skin_);
  BindBool(info, "ConsumeEvents", &JWidget::consume_events_);
  BindBool(info, "ClipToExt", &JWidget::clip_to_ext_);
  BindBoolAccessor(info, "HasFocus", &JWidget::HasFocus, &JWidget::SetFocus);
  BindBool(info, "Draggable", &JWidget::draggable_);
  BindEnumAccessor<XAlignEnum>(info, "XAlign", &JWidget::GetXAlign, &JWidget::SetXAlign);
  BindEnumAccessor<YAlignEnum>(info, "YAlign", &JWidget::GetYAlign, &JWidget::SetYAlign);
  BindBool(info, "Focusable", &JWidget::focusable_);
  BindStringAccessor(info, "SkinPack", &JWidget::GetSkinPack, &JWidget::SetSkinPack);
  BindIntAccessor(info, "SkinFrame", &JWidget::GetSkinFrame, &JWidget::SetSkinFrame);
  BindFloatAccessor(info, "Left:d", &JWidget::GetLeft, &JWidget::SetLeft);
  BindFloatAccessor(info, "Top:d", &JWidget::GetTop, &JWidget::SetTop);
  BindFloatAccessor(info, "Width:d", &JWidget::GetWidth, &JWidget::SetWidth);
  BindFloatAccessor(info, "Height:d", &JWidget::GetHeight, &JWidget::SetHeight);
  BindFrameAccessor(info, "ExtentsAbs:d", &JWidget::GetAbsoluteExtents, &JWidget::SetAbsoluteExtents);
  BindMethod(info, "OnHover", &JWidget::HoverMethod);
  BindMethod(info, "OnStopHover", &JWidget::StopHoverMethod);
  // All twelve button hooks bind the same ButtonHook method.
  for (const char* name : {"OnLBDown", "OnLBUp", "OnLBClick", "OnLBDblClick", "OnMBDown", "OnMBUp", "OnMBClick",
                           "OnMBDblClick", "OnRBDown", "OnRBUp", "OnRBClick", "OnRBDblClick"}) {
    BindMethod(info, name, &JWidget::ButtonHook);
  }
}

bool JWidget::HitTest(int32_t x, int32_t y) {
  // The point is tested against the absolute rectangle, so it is in the root's coordinates.
  return GetAbsoluteExtents().Contains(static_cast<float>(x), static_cast<float>(y));
}

void JWidget::OnDrag(DragState* drag) {
  // Only the middle button drags widgets.
  if (!drag || drag->button != kMouseMiddle) return;
  // A draggable widget claims the drag at its start by naming itself the source; later steps move
  // only the source.
  if (drag->state == kDragStart && draggable_) {
    drag->source = this;
    being_dragged_ = true;
  }
  if (drag->state == kDragging && drag->source == this) {
    Rect moved = GetAbsoluteExtents();
    // The widget moves by the step since the last event: previous (10,10) and current (13,8) shift
    // it by +3,-2, applied through absolute extents.
    moved.Left += drag->current.x - drag->previous.x;
    moved.Top += drag->current.y - drag->previous.y;
    SetAbsoluteExtents(moved);
  }
}

Rect JWidget::GetAbsoluteExtents() const {
  Rect result = extents_;
  // Each widget ancestor's Left and Top are added; non-widget objects in between add nothing but
  // do not stop the walk. A child at (5,5) in a panel at (10,20) in a window at (100,0) ends at
  // (115,25), keeping its own size.
  for (const JObject* p = GetParent(); p; p = p->GetParent()) {
    if (const JWidget* widget = AsWidget(const_cast<JObject*>(p))) {
      result.Left += widget->extents_.Left;
      result.Top += widget->extents_.Top;
    }
  }
  return result;
}

JWidget* JWidget::ParentWidget() const {
  // Non-widget objects are skipped to reach the nearest widget ancestor; the result is null at the
  // root.
  for (JObject* p = GetParent(); p; p = p->GetParent()) {
    if (JWidget* widget = AsWidget(p)) return widget;
  }
  return nullptr;
}

Rect JWidget::GetParentAbsoluteExtents() const {
  const JWidget* parent = ParentWidget();
  return parent ? parent->GetAbsoluteExtents() : extents_;
}

void JWidget::SetAbsoluteExtents(const Rect& rect) {
  const Rect parent = GetParentAbsoluteExtents();
  // Inside a widget this undoes GetAbsoluteExtents: absolute (115,25) under a parent at (110,20)
  // stores (5,5). The size is taken as given.
  extents_ = {rect.Left - parent.Left, rect.Top - parent.Top, rect.Width, rect.Height};
}

void JWidget::Realign() {
  const Rect parent = GetParentAbsoluteExtents();
  // Alignment happens in absolute space against the parent's absolute rectangle. The result is
  // stored parent-relative before Layout runs, so Layout sees the new extents.
  const Rect aligned = AlignRect(GetAbsoluteExtents(), parent, x_align_, y_align_);
  extents_ = {aligned.Left - parent.Left, aligned.Top - parent.Top, aligned.Width, aligned.Height};
  Layout();
}

void JWidget::FitToChildren() {
  // Only a widget as the first child starts the fit; otherwise nothing changes.
  const JWidget* first = AsWidget(GetChild(0));
  if (!first) return;
  float width = first->extents_.Width;
  float height = first->extents_.Height;
  for (int32_t i = 1; i < NumChildren(); ++i) {
    if (const JWidget* child = AsWidget(GetChild(i))) {
      // Later children grow the size to reach their right and bottom edges; the result keeps the
      // first child's position.
      width = std::max(width, child->extents_.Right());
      height = std::max(height, child->extents_.Bottom());
    }
  }
  extents_ = {first->extents_.Left, first->extents_.Top, width, height};
}

Vec2 JWidget::GetPivotAbs() const {
  const Rect abs = GetAbsoluteExtents();
  // The pivot is an offset from the widget's own top-left corner.
  return {abs.Left + pivot_.x, abs.Top + pivot_.y};
}

void JWidget::SetPivotAbs(const Vec2& point) {
  const Rect abs = GetAbsoluteExtents();
  pivot_ = {point.x - abs.Left, point.y - abs.Top};
}

Vec2 JWidget::GetPosition() const { return {extents_.Left + pivot_.x, extents_.Top + pivot_.y}; }

void JWidget::SetPosition(const Vec2& point) {
  // The widget moves so its pivot lands on the point: pivot (5,5) and point (20,30) give Left 15,
  // Top 25.
  extents_.Left = point.x - pivot_.x;
  extents_.Top = point.y - pivot_.y;
}

void JWidget::SetPositionAbs(const Vec2& point) {
  Rect abs = GetAbsoluteExtents();
  abs.Left = point.x - pivot_.x;
  // This works like SetPosition but in absolute space, converted back through SetAbsoluteExtents.
  abs.Top = point.y - pivot_.y;
  SetAbsoluteExtents(abs);
}

// Re-aligned at once only inside a widget: a widget being built from a file or cloned has no
// frame yet (its own extents would stand in and its offset would be lost), and it is aligned
// anyway before it is first drawn.
void JWidget::SetXAlign(int32_t align) {
  x_align_ = align;
  if (ParentWidget()) Realign();
}

void JWidget::SetYAlign(int32_t align) {
  y_align_ = align;
  if (ParentWidget()) Realign();
}


void JWidget::SetFont(const char* name) {
  font_ = name;
  font_named_at_ = NamedHere();
  // As the skin: looked up again only once it was; a font named while an object file loads
  // before the servers exist (a --script file) is looked up by the real draw server later.
  if (font_id_ != -1) ResolveFont();
}

int32_t JWidget::GetFontId() {
  // A negative index with a name set triggers a load. Without a draw interface the font stays
  // unresolved, and the next call tries again.
  if (font_id_ < 0 && !font_.Empty()) ResolveFont();
  return font_id_;
}

void JWidget::ResolveFont() {
  if (!g_draw_interface) return;
  // This is held across the load, carrying where the font was named.
  const NamedAt named(font_named_at_, "font");
  font_id_ = g_draw_interface->LoadSpritePack(font_.c_str(), nullptr, false);
}

int32_t JWidget::GetFontHeight() {
  // An explicit FontHeight wins. Otherwise (-1) the result is the height of frame 0 of the font
  // pack, with the font resolved again on each call, or 0 without a draw interface.
  if (font_height_ != -1) return font_height_;
  ResolveFont();
  return g_draw_interface ? g_draw_interface->GetFrameHeight(font_id_, 0) : 0;
}

void JWidget::SetSkinPack(const char* name) {
  skin_named_at_ = NamedHere();
  // Like the font, only an already resolved skin is reloaded at once; otherwise the new name waits
  // for GetSkinPackId.
  if (skin_index_ != -1 && g_draw_interface) {
    const NamedAt named(skin_named_at_);
    skin_index_ = g_draw_interface->LoadSpritePack(name, nullptr, always_cache_skin_);
  }
  skin_pack_ = name;
}

int32_t JWidget::GetSkinPackId() {
  // A failed load leaves a negative index, so the next call loads again.
  if (skin_index_ < 0 && g_draw_interface) {
    const NamedAt named(skin_named_at_);
    skin_index_ = g_draw_interface->LoadSpritePack(skin_pack_.c_str(), nullptr, always_cache_skin_);
  }
  return skin_index_;
}

void JWidget::SetSkinFrame(int32_t frame) {
  skin_frame_ = frame;
  frame_named_at_ = NamedHere();
  // A newly set frame may be past the end again, so its warning is re-armed.
  frame_past_end_named_ = false;
}

void JWidget::NameFramePastEnd(int32_t pack, int32_t frame) {
  if (frame_past_end_named_ || pack < 0 || !g_draw_interface) return;
  const int32_t count = g_draw_interface->GetNumFrames(pack);
  // The warning is given once per frame set: frame 4 of a pack of 4 frames reports "it has 4 (0 to
  // 3)".
  if (count <= 0 || frame < count) return;  // a pack of no frames is the pack's own fault
  frame_past_end_named_ = true;
  InlineString path;
  GetFullPath(path);
  // The place the frame was set is preferred over the skin's; the parentheses appear only when a
  // place is known.
  const InlineString& where = frame_named_at_.Empty() ? skin_named_at_ : frame_named_at_;
  LogWarning("Could not draw <%s>: frame %d of sprite pack <%s> is past its end, it has %d (0 to %d)%s%s%s",
             path.c_str(), static_cast<int>(frame), skin_pack_.c_str(), static_cast<int>(count),
             static_cast<int>(count - 1), where.Empty() ? "" : " (", where.c_str(), where.Empty() ? "" : ")");
}

void JWidget::ResolveNames() {
  if (!g_draw_interface) return;
  {
    const NamedAt named(skin_named_at_);
    // Unlike the lazy paths, the skin and then the font are reloaded whatever their current index,
    // here without AlwaysCacheSkin.
    skin_index_ = g_draw_interface->LoadSpritePack(skin_pack_.c_str(), nullptr, false);
  }
  ResolveFont();
}

void JWidget::DrawBounds() {
  if (g_draw_interface) g_draw_interface->DrawRect(GetAbsoluteExtents(), kBoundsColor);
}

float JWidget::GetAlpha() const { return Channel(fg_color_, 24); }
// WithAlpha packs through PackColor: SetAlpha(0.5) stores 127 (127.5 truncated), which GetAlpha
// reads back as 127/255, about 0.498.
void JWidget::SetAlpha(float alpha) { fg_color_ = WithAlpha(fg_color_, alpha); }
float JWidget::GetBgAlpha() const { return Channel(bg_color_, 24); }
void JWidget::SetBgAlpha(float alpha) { bg_color_ = WithAlpha(bg_color_, alpha); }

void JWidget::SetFocus(bool value) {
  // Only the widget that holds the keys, or one above it, can drop them: a widget letting go
  // of a focus it never had (a combo box closing a list it did not open, as a setting is
  // loaded into it) leaves them where they are.
  if (!value && !HoldsFocus()) return;
  // Both taking focus and dropping a held one walk through the ancestors first.
  SetFocusBelow(nullptr, value);
}

bool JWidget::HoldsFocus() const {
  const JWidget* focus = g_window_interface ? g_window_interface->GetFocus() : nullptr;
  // Focus on this widget or anything inside it counts.
  return focus && (focus == this || focus->IsDescendantOf(this));
}

void JWidget::SetFocusBelow(const JWidget* ancestor, bool value) {
  const WeakHandle self(this);  // a focus hook on the way may take this widget out of the tree
  // Recursion goes up first, so the topmost ancestor below the given one calls SetFocus first and
  // this widget calls it last. That last call decides the result: this widget when value is true
  // and it is focusable, else no widget.
  if (JWidget* parent = AsWidget(GetParent()); parent && parent != ancestor) parent->SetFocusBelow(ancestor, value);
  if (!g_window_interface || self.IsEmpty()) return;
  g_window_interface->SetFocus(value && focusable_ ? this : nullptr);
}

void JWidget::SetCapture(bool take) {
  if (!g_window_interface) return;
  if (take) {
    g_window_interface->SetCapture(this);
  } else if (g_window_interface->GetCapture() == this) {
    g_window_interface->SetCapture(nullptr);
  }
}

void JWidget::LoseCapture() {
  // A call-off whose handlers end up here again (a drop's handler shows a page) is not repeated.
  static const JWidget* calling_off = nullptr;
  if (!g_window_interface || g_window_interface->GetCapture() != this || calling_off == this) return;
  KeepAlive hold(this);  // a drop's handlers may take it out of the tree
  // The previous value is restored afterwards, so nested call-offs of different widgets unwind in
  // order.
  const JWidget* outer = calling_off;
  calling_off = this;
  CallOffPress();
  calling_off = outer;
  // The release comes after the handlers, and takes effect only if this widget still holds the
  // capture.
  SetCapture(false);
}

void JWidget::CallOffCapture(const JObject* within) {
  JWidget* capture = g_window_interface ? g_window_interface->GetCapture() : nullptr;
  // Without within, any capture is called off; with it, only a capture held by within or by one of
  // its descendants.
  if (!capture || (within && capture != within && !capture->IsDescendantOf(within))) return;
  capture->LoseCapture();
}
