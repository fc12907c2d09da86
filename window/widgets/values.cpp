/*
 * Mouse input and drawing for the slider and the progress bar, plus finding and laying out the
 * scroll bar's buttons. Both OnMouse methods first pass the event through TakesPosition, which
 * owns capture and the called-off flag that CallOffPress sets. Fraction then turns the pointer
 * into a fraction of the bar, which is clamped, stored and emitted. Every setter goes through
 * SetFinite, so a non-finite value leaves the field as it was. JScrollBar and JScrollBox find
 * their children by name in Init and keep weak handles; Layout reads them back and does nothing if
 * any one is missing.
 */
#include "window/widgets/values.h"

#include <algorithm>
#include <cmath>

#include "core/interfaces/draw_interface.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "window/widgets/buttons.h"
#include "window/widgets/widget_drawing.h"
#include "window/widgets/widget_lookup.h"

namespace {

// The pointer's place along the rectangle as a fraction of its length; false for a
// rectangle of no length.
bool Fraction(const MouseEvent& event, const Rect& r, bool vertical, float& out) {
  const float length = vertical ? r.Height : r.Width;
  // The negated test also refuses a NaN length, not only a zero or negative one.
  if (!(length > 0.0f)) return false;
  out = vertical ? (static_cast<float>(event.y) - r.Top) / length : (static_cast<float>(event.x) - r.Left) / length;
  // The result can still be non-finite, for example from an infinite rectangle edge; out is
  // written even then, but callers ignore it when this returns false.
  return std::isfinite(out);
}

// The press, release and capture handling the slider and the progress bar share; true when
// the event is a press or a held move whose position the widget takes. A press called off
// (its panel slid away, its page closed) takes no more of the moves its button makes until
// it is let go or the widget is pressed again.
bool TakesPosition(JWidget& widget, MouseEvent& event, bool capture_on_drag, bool& called_off) {
  if (event.button != kMouseLeft) return false;
  // A new press clears the flag before anything else, so it is taken even right after an earlier
  // press was called off.
  if (event.type == kMouseDown) called_off = false;
  if (event.type == kMouseDown && capture_on_drag) widget.SetCapture(true);
  // The release clears the capture and the flag whether or not the press was called off.
  if (event.type == kMouseUp) {
    widget.SetCapture(false);
    called_off = false;
  }
  // Releases, double clicks and other types are marked handled here and set no position; only
  // presses and moves of the left button go on.
  if (event.type != kMouseDown && event.type != kMouseMove) {
    event.handled = true;
    return false;
  }
  // For a press this is always true, since the flag was cleared above; for a move it is false once
  // CallOffPress has run.
  return !called_off;
}

void SetFinite(float& field, float value) {
  if (std::isfinite(value)) field = value;
}

}  // namespace

void JSlider::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindFloatAccessor(info, "Position", &JSlider::GetPosition, &JSlider::SetPosition);
  BindFloat(info, "Expand", &JSlider::expand_);
  BindBool(info, "Vertical", &JSlider::vertical_);
  BindInt(info, "ThumbBeg", &JSlider::thumb_beg_);
  BindInt(info, "ThumbMid", &JSlider::thumb_mid_);
  BindInt(info, "ThumbEnd", &JSlider::thumb_end_);
  BindBool(info, "SnapToClick", &JSlider::snap_to_click_);
  BindBool(info, "CaptureOnDrag", &JSlider::capture_on_drag_);
}

void JSlider::SetPosition(float position) { SetFinite(position_, position); }

// The flag stays set until TakesPosition sees the next press or release.
void JSlider::CallOffPress() {
  called_off_ = true;
  SetCapture(false);
}

void JSlider::OnMouse(MouseEvent* event) {
  if (!event || !TakesPosition(*this, *event, capture_on_drag_, called_off_)) return;
  float p = 0.0f;
  if (Fraction(*event, GetAbsoluteExtents(), vertical_, p)) {
    // The thumb covers expand_ of the bar, so the position stops at 1 - expand_; a non-finite
    // expand_ counts as 0. With expand_ 0.25, a pointer at 0.9 gives 0.75. If expand_ exceeds 1,
    // top is negative and the position becomes 0.
    const float top = std::isfinite(expand_) ? 1.0f - expand_ : 1.0f;
    p = std::max(std::min(p, top), 0.0f);
    position_ = p;
    Emit("Position");
  }
  // The event is handled even when Fraction fails on a bar of no length; the position is then
  // unchanged.
  event->handled = true;
}

void JSlider::Draw() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  const Rect area = GetAbsoluteExtents();
  const int32_t skin = GetSkinPackId();
  draw->DrawTiled(area, skin, GetSkinFrame(), BgColor());
  const int32_t frames[3] = {thumb_beg_, thumb_mid_, thumb_end_};
  Rect parts[3];
  for (int i = 0; i < 3; ++i) {
    // Each part starts at the area's corner with its frame's size from the skin; the code below
    // then moves it along the axis.
    parts[i] = {area.Left, area.Top, static_cast<float>(draw->GetFrameWidth(skin, frames[i])),
                static_cast<float>(draw->GetFrameHeight(skin, frames[i]))};
  }
  // Along the bar's axis: the start and length of each part.
  const auto start = [&](Rect& r) -> float& { return vertical_ ? r.Top : r.Left; };
  const auto length = [&](Rect& r) -> float& { return vertical_ ? r.Height : r.Width; };
  const float bar_start = vertical_ ? area.Top : area.Left;
  const float bar_length = vertical_ ? area.Height : area.Width;
  if (thumb_beg_ == -1) {
    // A one-part thumb is centred on the position. On a 200-pixel bar at 0.5 with a 20-pixel
    // thumb, it starts at bar_start + 90.
    start(parts[1]) = bar_start + position_ * bar_length - length(parts[1]) * 0.5f;
  } else {
    const float caps = length(parts[0]) + length(parts[2]);
    // The middle part is stretched until the three parts span expand_ of the bar, but never made
    // shorter than its frame, and floored to whole pixels. With expand_ 0.25, a 200-pixel bar and
    // two 10-pixel caps, it becomes max(frame, 30).
    length(parts[1]) = std::floor(std::max(length(parts[1]), expand_ * bar_length - caps));
    // A three-part thumb starts at the position instead of centring on it, and its parts follow
    // one another with no gaps.
    start(parts[0]) = bar_start + std::floor(position_ * bar_length);
    start(parts[1]) = start(parts[0]) + length(parts[0]);
    start(parts[2]) = start(parts[1]) + length(parts[1]);
  }
  if (thumb_beg_ != -1) draw->DrawSprite(parts[0], skin, thumb_beg_, FgColor(), 0.0f, false);
  if (thumb_mid_ != -1) draw->DrawTiled(parts[1], skin, thumb_mid_, FgColor());
  if (thumb_end_ != -1) draw->DrawSprite(parts[2], skin, thumb_end_, FgColor(), 0.0f, false);
}

void JProgress::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindFloatAccessor(info, "Position", &JProgress::GetPosition, &JProgress::SetPosition);
  BindBool(info, "Vertical", &JProgress::vertical_);
  BindInt(info, "FillFrame", &JProgress::fill_frame_);
  BindBool(info, "Editable", &JProgress::editable_);
  BindInt(info, "LeftBorder", &JProgress::left_border_);
  BindInt(info, "TopBorder", &JProgress::top_border_);
  BindInt(info, "RightBorder", &JProgress::right_border_);
  BindInt(info, "BottomBorder", &JProgress::bottom_border_);
  BindBool(info, "Discrete", &JProgress::discrete_);
  BindFloat(info, "DiscreteStep", &JProgress::discrete_step_);
  BindBool(info, "CaptureOnDrag", &JProgress::capture_on_drag_);
  // Derived: worked out from Position and the range, it is not saved, so a copy or a reload
  // (which would read it before the range) cannot scale the position twice.
  BindFloatAccessor(info, "ScaledPosition:d", &JProgress::GetScaledPosition, &JProgress::SetScaledPosition);
  BindFloatAccessor(info, "MinVal", &JProgress::GetMinVal, &JProgress::SetMinVal);
  BindFloatAccessor(info, "MaxVal", &JProgress::GetMaxVal, &JProgress::SetMaxVal);
}

void JProgress::SetPosition(float position) { SetFinite(position_, position); }

void JProgress::CallOffPress() {
  called_off_ = true;
  SetCapture(false);
}
void JProgress::SetMinVal(float value) { SetFinite(min_, value); }
void JProgress::SetMaxVal(float value) { SetFinite(max_, value); }

void JProgress::SetScaledPosition(float value) {
  // A range of no width leaves the position as it was.
  if (max_ != min_) SetFinite(position_, (value - min_) / (max_ - min_));
}

Rect JProgress::FillArea() const {
  const Rect a = GetAbsoluteExtents();
  return {a.Left + static_cast<float>(left_border_), a.Top + static_cast<float>(top_border_),
          a.Width - static_cast<float>(left_border_ + right_border_),
          a.Height - static_cast<float>(top_border_ + bottom_border_)};
}

void JProgress::OnMouse(MouseEvent* event) {
  if (!event || !TakesPosition(*this, *event, capture_on_drag_, called_off_)) return;
  float p = 0.0f;
  if (Fraction(*event, FillArea(), vertical_, p)) {
    // Unlike the slider, the full 0 .. 1 range is allowed.
    p = std::clamp(p, 0.0f, 1.0f);
    const float range = max_ - min_;
    if (discrete_ && discrete_step_ != 0.0f && range != 0.0f) {
      // Snapping rounds toward zero to a multiple of the step above min_. With a range of 10, a
      // step of 3 and p 0.55: 5.5 / 3 = 1.83, truncated to 1, so p becomes 3 / 10 = 0.3.
      const float snapped = discrete_step_ * std::trunc(p * range / discrete_step_) / range;
      if (std::isfinite(snapped)) p = snapped;
    }
    position_ = p;
    // Both signals go out after position_ is set, so a handler that reads either value sees the
    // new one.
    Emit("Position");
    Emit("ScaledPosition");
  }
  event->handled = true;
}

void JProgress::Draw() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  const Rect area = GetAbsoluteExtents();
  // What is already queued is drawn before the viewport is cut to the widget's area.
  draw->Flush();
  ViewportScope viewport(true, area);
  const int32_t skin = GetSkinPackId();
  draw->DrawSprite(area, skin, GetSkinFrame(), FgColor(), 0.0f, false);
  Rect fill = FillArea();
  // Only the width shrinks; vertical_ affects mouse input alone.
  fill.Width *= position_;  // always from left to right
  // The background sprite is drawn in full before the viewport narrows to the fill.
  draw->Flush();
  // The negated tests also skip a NaN size; a position of 0 draws no fill.
  if (!(fill.Width > 0.0f) || !(fill.Height > 0.0f)) return;
  viewport.Set(fill);  // cuts the last tile
  draw->DrawTiled(fill, skin, fill_frame_, FgColor());
}

void JScrollBar::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindBool(info, "Vertical", &JScrollBar::vertical_);
}

void JScrollBar::Init() {
  // A child that is not found leaves its handle empty, and Layout then returns early.
  up_.Set(FindChildOf<JButton>(this, "up"));
  down_.Set(FindChildOf<JButton>(this, "down"));
  slider_.Set(FindChildOf<JButton>(this, "slider"));
}

void JScrollBar::Layout() {
  JWidget* up = AsWidget(up_.Get());
  JWidget* down = AsWidget(down_.Get());
  JWidget* slider = AsWidget(slider_.Get());
  if (!up || !down || !slider) return;
  const Rect a = GetAbsoluteExtents();
  const Rect u = up->GetAbsoluteExtents(), d = down->GetAbsoluteExtents(), s = slider->GetAbsoluteExtents();
  // The up button goes to the bar's top-left corner and keeps its own size.
  up->SetAbsoluteExtents({a.Left, a.Top, u.Width, u.Height});
  if (vertical_) {
    down->SetAbsoluteExtents({a.Left, a.Bottom() - d.Height, d.Width, d.Height});
    // The slider fills the space between the end buttons and keeps its own left edge. With a
    // height of 100 and two 16-pixel buttons, it is 68 high and starts at top + 16.
    slider->SetAbsoluteExtents({s.Left, a.Top + u.Height, a.Width, a.Height - u.Height - d.Height});
  } else {
    down->SetAbsoluteExtents({a.Right() - d.Width, a.Top, d.Width, d.Height});
    // Horizontally, the same layout runs along x: the slider keeps its own top and spans the width
    // between the buttons.
    slider->SetAbsoluteExtents({a.Left + u.Width, s.Top, a.Width - u.Width - d.Width, a.Height});
  }
}

void JScrollBox::Init() {
  vbar_.Set(FindChildOf<JScrollBar>(this, "vbar"));
  hbar_.Set(FindChildOf<JScrollBar>(this, "hbar"));
}

JScrollBar* JScrollBox::VerticalBar() const { return ObjectCast<JScrollBar>(vbar_.Get()); }
JScrollBar* JScrollBox::HorizontalBar() const { return ObjectCast<JScrollBar>(hbar_.Get()); }
