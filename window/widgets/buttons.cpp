/*
 * Implements the button family's behaviour on top of JWidget. Press, Unpress and CancelPress are
 * the only paths that shift a button's extents, and they do so only when the pressed state
 * actually changes; they also emit the signals. OnMouse drives them from input, holding a push
 * button's press through the capture until release. JCheckGroup re-checks its boxes every frame in
 * PreRender and repairs the active index through SetActiveIdx. JSwitch works only on the
 * visibility of its children, and JShortcut matches key releases against its stored code and
 * modifiers.
 */
#include "window/widgets/buttons.h"

#include <algorithm>

#include "core/base/named_at.h"
#include "core/interfaces/draw_interface.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "platform/window/virtual_keys.h"
#include "window/widgets/widget_drawing.h"

JButton::JButton() { SetBgColor(0xffffffff); }  // the skin is drawn untinted

void JButton::Describe(ClassInfo& info) {
  if (!info.ClassName().Equals("button")) {
    info.SetBaseClassName("button");  // a subclass without members of its own
    return;
  }
  info.SetBaseClassName("widget");
  BindBool(info, "Pressed", &JButton::pressed_);
  BindBool(info, "TwoState", &JButton::two_state_);
  BindInt(info, "PressDX", &JButton::press_dx_);
  BindInt(info, "PressDY", &JButton::press_dy_);
  BindStringAccessor(info, "GlyphPack", &JButton::GetGlyphPack, &JButton::SetGlyphPack);
  BindInt(info, "GlyphFrame", &JButton::glyph_frame_);
  BindInt(info, "NormalFrame", &JButton::normal_frame_);
  BindInt(info, "PressedFrame", &JButton::pressed_frame_);
  BindInt(info, "HoverFrame", &JButton::hover_frame_);
  BindInt(info, "DisabledFrame", &JButton::disabled_frame_);
  BindMethod(info, "Press", &JButton::Press);
  BindMethod(info, "Unpress", &JButton::Unpress);
  BindDword(info, "ShadowColor", &JButton::shadow_color_);
  BindInt(info, "ShadowShiftX", &JButton::shadow_shift_x_);
  BindInt(info, "ShadowShiftY", &JButton::shadow_shift_y_);
  BindBool(info, "PixelPrecise", &JButton::pixel_precise_);
}

void JButton::SetGlyphPack(const char* name) {
  glyph_pack_ = name;
  const InlineString where = NamedHere();
  const NamedAt named(where);
  // The pack is loaded at once rather than at draw time; with no draw interface the handle stays
  // -1, and Draw then skips the glyph.
  glyph_index_ = g_draw_interface ? g_draw_interface->LoadSpritePack(name, nullptr, false) : -1;
}

void JButton::Press() {
  // The shift happens only when the button goes from up to down, so calling Press twice moves it
  // once but emits twice. For example, PressDX = PressDY = 1 takes extents at (10, 20) to (11,
  // 21), and a second Press leaves them there.
  if (!pressed_) SetExtents(Offset(GetExtents(), static_cast<float>(press_dx_), static_cast<float>(press_dy_)));
  pressed_ = true;
  Emit("Press");
  Emit("Pressed");
  OnPressed();
}

void JButton::Unpress() {
  if (pressed_) SetExtents(Offset(GetExtents(), static_cast<float>(-press_dx_), static_cast<float>(-press_dy_)));
  pressed_ = false;
  Emit("Unpress");
  Emit("Pressed");
  OnUnpressed();
}

// A press dragged off the button: it looks unpressed again, but nothing that hangs on a click
// ("Unpress", OnUnpressed) runs.
void JButton::CancelPress() {
  if (!pressed_) return;
  SetExtents(Offset(GetExtents(), static_cast<float>(-press_dx_), static_cast<float>(-press_dy_)));
  pressed_ = false;
  Emit("Pressed");
}

void JButton::SetPressed(bool value) {
  // Returning early on an equal value means no duplicate signals, which JCheckGroup relies on when
  // it reapplies its index.
  if (value == pressed_) return;
  if (value) {
    Press();
  } else {
    Unpress();
  }
}

void JButton::Draw() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  const Rect area = GetAbsoluteExtents();
  const AdditiveScope additive(BlendsAdditively());
  // Later assignments win, so hover beats disabled, and disabled beats pressed. For example, a
  // pressed, hovered button with HoverFrame 3 draws frame 3.
  int32_t frame = normal_frame_;
  uint32_t colour = FgColor();
  if (pressed_ && pressed_frame_ != -1) frame = pressed_frame_;
  if (!IsEnabled() && disabled_frame_ != -1) frame = disabled_frame_;
  if (IsHovered()) {
    colour = HoverFgColor();
    if (hover_frame_ != -1) frame = hover_frame_;
  }
  draw->Flush();
  // The skin frame is stretched over the whole rectangle and tinted by BgColor, which the
  // constructor sets to opaque white.
  if (const int32_t skin = GetSkinPackId(); skin >= 0) draw->DrawSprite(area, skin, frame, BgColor(), 0.0f, false);
  draw->SetLinearFilter(FiltersFont());
  draw->Flush();
  // Text takes precedence over the glyph: the glyph is drawn only when Text is empty.
  if (GetText()[0] != '\0') {
    const float height = static_cast<float>(GetFontHeight());
    label_.Update(GetText(), TextVersion(), GetFontId(), height, 0);
    const float width = static_cast<float>(label_.Width());
    // The label is centred and then truncated to whole pixels. For example, an area of (100, 50,
    // 80, 24) with a 40-wide, 16-high label places it at (120, 54).
    const Rect at = AlignRect({area.Left, area.Top, width, height}, area, kXAlignCenter, kYAlignCenter);
    const int32_t x = static_cast<int32_t>(at.Left), y = static_cast<int32_t>(at.Top);
    // The shadow is drawn first, offset by the shift, so the label lands on top of it.
    if (shadow_color_ != 0) {
      label_.Draw(x + shadow_shift_x_, y + shadow_shift_y_, shadow_color_);
      draw->Flush();
    }
    label_.Draw(x, y, colour);
  } else if (glyph_index_ >= 0) {
    const float width = static_cast<float>(draw->GetFrameWidth(glyph_index_, glyph_frame_));
    const float height = static_cast<float>(draw->GetFrameHeight(glyph_index_, glyph_frame_));
    const Rect at = AlignRect({area.Left, area.Top, width, height}, area, kXAlignCenter, kYAlignCenter);
    draw->DrawSpriteAt(at.Left, at.Top, glyph_index_, glyph_frame_, FgColor(), 0.0f, false);
  }
  draw->Flush();
}

void JButton::OnMouse(MouseEvent* event) {
  if (!event) return;
  const bool left = event->button == kMouseLeft;
  const bool over = HitTest(event->x, event->y);  // the button's own shape: a polygon or its opaque pixels
  // A double click counts as another press, so a quick second click on a toggle button still flips
  // it.
  if (left && (event->type == kMouseDown || event->type == kMouseDoubleClick)) {
    // Only a push button takes the capture, so that its release is heard even outside it. A toggle
    // flips on the press alone and ignores the release.
    if (!two_state_) {
      SetCapture(true);
      Press();
    } else if (pressed_) {
      Unpress();
    } else {
      Press();
    }
    SetFocus(true);
    event->handled = true;
  } else if (left && event->type == kMouseUp && !two_state_) {
    // Only a press released over the button clicks; the capture also hears releases outside.
    SetCapture(false);
    if (pressed_ && over) {
      Unpress();
    } else {
      CancelPress();
    }
    event->handled = true;
  } else if (event->type == kMouseMove && pressed_ && !over) {
    CallOffPress();  // dragged off the button
  }
  // This marks the event handled even when the button ignored it, for example a wheel-less move
  // while unpressed.
  if (ConsumesEvents()) event->handled = true;
}

void JButton::CallOffPress() {
  SetCapture(false);
  if (!two_state_) CancelPress();
}

// The point is mapped into the frame's pixels: a rectangle of no width or height maps
// everything to the frame's first column or row, and the right and bottom edges, which the
// rectangle test includes, to its last ones.
bool JButton::HitTest(int32_t x, int32_t y) {
  // The rectangle test runs first. The alpha test then samples the normal frame only, whatever
  // frame is being drawn, and a frame of zero size falls back to the rectangle.
  if (!JWidget::HitTest(x, y)) return false;
  if (!pixel_precise_ || !g_draw_interface) return true;
  const int32_t skin = GetSkinPackId();
  const int32_t fw = skin >= 0 ? g_draw_interface->GetFrameWidth(skin, normal_frame_) : 0;
  const int32_t fh = skin >= 0 ? g_draw_interface->GetFrameHeight(skin, normal_frame_) : 0;
  if (fw <= 0 || fh <= 0) return true;
  const Rect area = GetAbsoluteExtents();
  const Vec2 point{MapToFrame(static_cast<float>(x) - area.Left, area.Width, fw),
                   MapToFrame(static_cast<float>(y) - area.Top, area.Height, fh)};
  // The comparison is strict, so alpha 0x51 hits and 0x50 does not.
  return (g_draw_interface->GetPixel(skin, normal_frame_, point) >> 24) > kPixelHitAlpha;
}

JPolyButton::JPolyButton() { SetAlignment(kXAlignParent, kYAlignParent); }

void JPolyButton::Describe(ClassInfo& info) {
  info.SetBaseClassName("button");
  BindPolyLine2(info, "Contour", &JPolyButton::contour_);
}

bool JPolyButton::HitTest(int32_t x, int32_t y) {
  // With no contour the plain rectangle is used. Contour points are relative to the parent's
  // absolute top-left, which matches the parent alignment set in the constructor.
  if (contour_.Empty()) return JWidget::HitTest(x, y);
  const Rect parent = GetParentAbsoluteExtents();
  return contour_.Contains({static_cast<float>(x) - parent.Left, static_cast<float>(y) - parent.Top});
}

void JPolyButton::DrawGizmo() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  // The handle is static, so a single pack handle is shared by every poly button.
  static int32_t gizmos = -1;  // loaded on first use, kept for the program's life
  if (gizmos < 0) gizmos = draw->LoadSpritePack("sys_gizmos", nullptr, false);
  const Rect parent = GetParentAbsoluteExtents();
  const int32_t count = contour_.Count();
  for (int32_t i = 0; i < count; ++i) {
    const Vec2 a{contour_[i].x + parent.Left, contour_[i].y + parent.Top};
    // The index wraps with modulo, which draws the closing edge from the last point back to the
    // first. Each handle sprite is placed 3 pixels up and left of its point.
    const Vec2 b{contour_[(i + 1) % count].x + parent.Left, contour_[(i + 1) % count].y + parent.Top};
    draw->DrawSpriteAt(a.x - 3.0f, a.y - 3.0f, gizmos, 1, kGizmoColor, 0.0f, false);
    draw->DrawLine2D(static_cast<int32_t>(a.x), static_cast<int32_t>(a.y), static_cast<int32_t>(b.x),
                     static_cast<int32_t>(b.y), kGizmoColor, kGizmoColor);
  }
}

JCheckBox::JCheckBox() {
  SetTwoState(true);
  SetSkinPack("button");
  normal_frame_ = 15;
  pressed_frame_ = 16;
}

void JCheckBox::Draw() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  int32_t frame = normal_frame_;
  uint32_t colour = FgColor();
  if (IsHovered()) {
    colour = HoverFgColor();
    if (hover_frame_ != -1) frame = hover_frame_;
  }
  // Unlike JButton, the pressed frame here overrides the hover frame.
  if (IsPressed() && pressed_frame_ != -1) frame = pressed_frame_;
  const Rect area = GetAbsoluteExtents();
  const int32_t skin = GetSkinPackId();
  // The box frame is drawn at its own size at the top-left corner, not stretched. The text starts
  // after the frame's width plus kTextGap; for example, a 16-wide frame puts the text at Left +
  // 20.
  if (skin >= 0) draw->DrawSpriteAt(area.Left, area.Top, skin, frame, BgColor(), 0.0f, false);
  draw->SetLinearFilter(FiltersFont());
  draw->Flush();
  const float height = static_cast<float>(GetFontHeight());
  const float box_width = skin >= 0 ? static_cast<float>(draw->GetFrameWidth(skin, frame)) : 0.0f;
  const Rect line = AlignRect({area.Left, area.Top, 0.0f, height}, area, kXAlignNone, kYAlignCenter);
  draw->DrawText(static_cast<int32_t>(area.Left + box_width + kTextGap), static_cast<int32_t>(line.Top), GetFontId(),
                 GetText(), colour, height, -1, 0);
}

JCheckGroup::JCheckGroup() { SetAlignment(kXAlignParent, kYAlignParent); }

void JCheckGroup::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindIntAccessor(info, "ActiveIdx", &JCheckGroup::GetActiveIdx, &JCheckGroup::SetActiveIdx);
}

void JCheckGroup::SetActiveIdx(int32_t index) {
  active_idx_ = index;
  int32_t number = 0;
  // The index counts check boxes only, not all children. With children [label, box, box], index 1
  // presses the second box, which is child 2. Any index matching no box, -1 included, releases
  // every box, and "activeidx" is emitted either way.
  for (int32_t i = 0; i < NumChildren(); ++i) {
    if (JCheckBox* box = ObjectCast<JCheckBox>(GetChild(i))) box->SetPressed(number++ == index);
  }
  Emit("activeidx");
}

void JCheckGroup::PreRender() {
  int32_t number = 0;
  for (int32_t i = 0; i < NumChildren(); ++i) {
    JCheckBox* box = ObjectCast<JCheckBox>(GetChild(i));
    if (!box) continue;
    // The first box whose state disagrees with the active index wins, and only one repair is made
    // per frame. If the user releases the active box, the mismatch is at the active index itself,
    // so SetActiveIdx presses it again: the active box cannot be cleared by a click.
    if (box->IsPressed() != (number == active_idx_)) {
      SetActiveIdx(number);
      return;
    }
    ++number;
  }
}

JSwitch::JSwitch() { SetAlignment(kXAlignParent, kYAlignParent); }

void JSwitch::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindIntAccessor(info, "ActiveIdx", &JSwitch::GetActiveIdx, &JSwitch::SetActiveIdx);
  BindStringAccessor(info, "Active", &JSwitch::GetActive, &JSwitch::SetActive);
}

void JSwitch::HideAll() {
  for (int32_t i = 0; i < NumChildren(); ++i) {
    if (JObject* child = GetChild(i)) child->SetVisible(false);
  }
}

void JSwitch::SetActiveIdx(int32_t index) {
  HideAll();
  active_idx_ = index;
  // An index with no child is still stored, and every child is then left hidden.
  if (JObject* child = GetChild(index)) child->SetVisible(true);
}

const char* JSwitch::GetActive() const {
  const JObject* child = GetActiveChild();
  // The returned pointer stays valid only until the next GetActive call overwrites active_name_.
  active_name_ = child ? child->GetName() : "";
  return active_name_.c_str();
}

// Only the switch's own children are candidates: an object of that name elsewhere in the
// tree is never shown in the switch's place.
void JSwitch::SetActive(const char* name) {
  HideAll();
  active_idx_ = -1;
  // A null name leaves every child hidden and the index at -1.
  if (!name) return;
  JObject* found = nullptr;
  for (int32_t i = 0; i < NumChildren() && !found; ++i) {
    // Names are compared without regard to case, and the first match is taken.
    if (JObject* child = GetChild(i); child && child->Name().EqualsNoCase(name)) found = child;
  }
  if (!found) {
    // The made widget is added as a real child, so a later SetActive with the same name finds it
    // instead of making another.
    found = new JWidget;
    found->SetName(name);
    AddChild(found);
  }
  found->SetVisible(true);
  active_idx_ = IndexOf(found);
}

JShortcut::JShortcut() { SetAlignment(kXAlignParent, kYAlignParent); }

void JShortcut::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindStringAccessor(info, "Key", &JShortcut::GetKey, &JShortcut::SetKey);
  BindEnumAccessor<XKeyEnum>(info, "XKey", &JShortcut::GetXKey, &JShortcut::SetXKey);
  BindBool(info, "Control", &JShortcut::control_);
  BindBool(info, "Alt", &JShortcut::alt_);
  BindBool(info, "Shift", &JShortcut::shift_);
  BindMethod(info, "Action", &JShortcut::Action);
}

const char* JShortcut::GetKey() const {
  // Only the low byte of the key code is returned; key_text_[1] is never written, so the string
  // always ends after that byte.
  key_text_[0] = static_cast<char>(key_);
  return key_text_;
}

// Only the first byte is taken; an empty string gives code 0.
void JShortcut::SetKey(const char* text) { key_ = text ? static_cast<unsigned char>(text[0]) : 0; }

void JShortcut::OnKey(KeyEvent* event) {
  // Only releases trigger the shortcut. Modifiers that are not required are never checked, so
  // Control+Shift with the key also fires a shortcut that asks for Control alone.
  if (!event || event->type != kKeyUp || event->virtual_key != key_) return;
  if (control_ && !KeyHeld(platform::kVkControl)) return;
  if (alt_ && !KeyHeld(platform::kVkMenu)) return;
  if (shift_ && !KeyHeld(platform::kVkShift)) return;
  Emit("Action");
  if (ConsumesEvents()) event->handled = true;
}
