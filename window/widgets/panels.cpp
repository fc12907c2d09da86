/*
 * Draws and drives pictures, panels, popup panels and grids. JPicture::Draw fits and draws one
 * skin frame under its own filter, z-test and blend settings, and HitTest can test that frame's
 * pixels instead of the rectangle. JPopupPanel is a state machine: Pop, Hide, TogglePop and a
 * mouse move all go through SetState, which restarts the timer, and Update (run from PreRender)
 * turns the state and elapsed time into a position. JGrid::Layout places its widget children in
 * cells, relative to the grid.
 */
#include "window/widgets/panels.h"

#include <algorithm>
#include <cmath>

#include "core/interfaces/draw_interface.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "window/widgets/widget_drawing.h"

void JPicture::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindBool(info, "Tile", &JPicture::tile_);
  BindBool(info, "Stretch", &JPicture::stretch_);
  BindBool(info, "Mirror", &JPicture::mirror_);
  BindFloat(info, "Rotation", &JPicture::rotation_);
  BindBool(info, "ZEnable", &JPicture::z_enable_);
  BindBool(info, "AutoSize", &JPicture::auto_size_);
  BindBool(info, "SpritePivot", &JPicture::sprite_pivot_);
  BindBool(info, "PixelPrecise", &JPicture::pixel_precise_);
}

void JPicture::Init() {
  // The pivot is taken from the frame's hot spot only when Init runs with a draw interface
  // present; without one the pivot stays as it was.
  if (sprite_pivot_ && g_draw_interface) SetPivot(g_draw_interface->GetFrameHotspot(GetSkinPackId(), GetSkinFrame()));
}

void JPicture::Draw() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  const int32_t skin = GetSkinPackId(), frame = GetSkinFrame();
  NameFramePastEnd(skin, frame);
  const float fw = static_cast<float>(draw->GetFrameWidth(skin, frame));
  const float fh = static_cast<float>(draw->GetFrameHeight(skin, frame));
  // A frame of zero width or height draws nothing and leaves AutoSize untouched.
  if (fw == 0.0f || fh == 0.0f) return;
  Rect own = GetExtents();
  // AutoSize keeps the top-left and takes the frame's size, so a 40x40 picture with a 16x32 frame
  // becomes 16x32. The absolute extents are read afterwards so this draw already uses the new
  // size.
  if (auto_size_ && (own.Width != fw || own.Height != fh)) SetExtents({own.Left, own.Top, fw, fh});
  const Rect area = GetAbsoluteExtents();
  // Flushing first keeps earlier queued drawing out of the filter, z-test and blend settings
  // below. The closing Flush draws this sprite while they still hold.
  draw->Flush();
  draw->SetLinearFilter(FiltersFont());
  draw->SetZTest(z_enable_);  // left so after drawing
  const AdditiveScope additive(BlendsAdditively());
  const Vec2 pivot = GetPivot();
  if (tile_) {
    draw->DrawTiled(area, skin, frame, FgColor());
  } else if (stretch_) {
    // Stretched drawing offsets the whole area by the pivot and ignores Rotation.
    draw->DrawSprite(Offset(area, pivot.x, pivot.y), skin, frame, FgColor(), 0.0f, mirror_);
  } else {
    // At natural size, an area at (100,50) with pivot (8,4) and a 16x16 frame draws at
    // (108,54,16,16).
    draw->DrawSprite({area.Left + pivot.x, area.Top + pivot.y, fw, fh}, skin, frame, FgColor(), rotation_, mirror_);
  }
  draw->Flush();
}

void JPicture::RenderBounds() {
  if (!g_draw_interface) return;
  // Additive is set on before the picture is drawn again and set off afterwards.
  g_draw_interface->SetAdditive(true);
  PreRender();
  g_draw_interface->SetAdditive(false);
}

// The point is read unscaled from the frame's top-left; a point beyond the frame (a picture
// larger than its frame) is no hit rather than a read outside it.
bool JPicture::HitTest(int32_t x, int32_t y) {
  if (!pixel_precise_) return JWidget::HitTest(x, y);
  if (!g_draw_interface) return false;
  const int32_t skin = GetSkinPackId(), frame = GetSkinFrame();
  const Rect area = GetAbsoluteExtents();
  // Both coordinates are relative to the picture's absolute top-left.
  const float px = static_cast<float>(x) - area.Left, py = static_cast<float>(y) - area.Top;
  const float fw = static_cast<float>(g_draw_interface->GetFrameWidth(skin, frame));
  const float fh = static_cast<float>(g_draw_interface->GetFrameHeight(skin, frame));
  if (px < 0.0f || py < 0.0f || px >= fw || py >= fh) return false;
  // Any nonzero top byte of the pixel counts as a hit.
  return (g_draw_interface->GetPixel(skin, frame, {px, py}) >> 24) != 0;
}

JPanel::JPanel() {
  // With both colours zero, a new panel draws no fill until BgColor gets a nonzero top byte.
  SetBgColor(0);
  SetFgColor(0);
}

void JPanel::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindMethod(info, "OnLBDbl", &JPanel::OnLBDbl);
}

void JPanel::Draw() {
  DrawInterface* draw = g_draw_interface;
  // A top byte of zero (such as 0x00FF0000) skips both the fill and its flushes.
  if (!draw || (BgColor() >> 24) == 0) return;
  draw->Flush();
  draw->FillRect(GetAbsoluteExtents(), BgColor());
  draw->Flush();
}

void JPanel::PostRender() {
  if (g_draw_interface) g_draw_interface->Flush();
}

void JPanel::OnMouse(MouseEvent* event) {
  if (!event || event->button != kMouseLeft) {
    if (event && ConsumesEvents()) event->handled = true;
    return;
  }
  // A left press that takes focus is handled even when the panel does not consume events.
  if (event->type == kMouseDown && IsFocusable() && !HasFocus()) {
    SetFocus(true);
    event->handled = true;
  } else if (event->type == kMouseDoubleClick) {
    Emit("OnLBDbl");
  }
  if (ConsumesEvents()) event->handled = true;
}

void JPopupPanel::Describe(ClassInfo& info) {
  info.SetBaseClassName("panel");
  BindFloat(info, "PopTime", &JPopupPanel::pop_time_);
  BindFloat(info, "HideTime", &JPopupPanel::hide_time_);
  BindVec2(info, "HidePos", &JPopupPanel::hide_pos_);
  BindVec2(info, "PopPos", &JPopupPanel::pop_pos_);
  BindFloat(info, "Timeout", &JPopupPanel::timeout_);
  BindFrame(info, "Hotspot", &JPopupPanel::hotspot_);
  BindEnumAccessor<PopupStateEnum>(info, "State", &JPopupPanel::GetState, &JPopupPanel::SetState);
  BindMethod(info, "Pop", &JPopupPanel::Pop);
  BindMethod(info, "Hide", &JPopupPanel::Hide);
  BindMethod(info, "TogglePop", &JPopupPanel::TogglePop);
}

void JPopupPanel::SetState(int32_t state) {
  state_ = state;
  // The reset makes Update measure each slide and the timeout from this state change.
  timer_.Reset();
  // Sliding away closes the panel, though it stays shown: a press under way on one of its
  // widgets (a slider's thumb held) ends here, whatever asked it to go.
  if (state == kPopupHiding || state == kPopupHidden) CallOffCapture(this);
}

void JPopupPanel::Pop() {
  if (state_ != kPopupPopped) SetState(kPopupPopping);
}

void JPopupPanel::Hide() {
  if (state_ != kPopupHidden) SetState(kPopupHiding);
}

void JPopupPanel::TogglePop() {
  if (state_ == kPopupHidden || state_ == kPopupHiding) {
    // From Hiding this restarts the slide at hide_pos_ for a full pop_time_, not from where the
    // panel stands.
    Pop();
  } else if (state_ == kPopupPopped || state_ == kPopupPopping) {
    SetState(kPopupHiding);
  }
}

namespace {

// The fraction of a slide of `seconds` after `elapsed`; a slide of no length (or a NaN one)
// is over at once.
float SlideFraction(float elapsed, float seconds) { return seconds > 0.0f ? elapsed / seconds : 1.0f; }

Vec2 Lerp(const Vec2& a, const Vec2& b, float t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }

}  // namespace

void JPopupPanel::Update() {
  const float elapsed = timer_.Seconds();
  Rect area = GetAbsoluteExtents();
  Vec2 position{area.Left, area.Top};
  switch (state_) {
    case kPopupPopping: {
      float t = SlideFraction(elapsed, pop_time_);
      // Arriving sets state_ directly, so the timer keeps running and no capture is called off.
      // Clamping t lands the panel exactly on pop_pos_.
      if (t >= 1.0f) state_ = kPopupPopped, t = 1.0f;
      position = Lerp(hide_pos_, pop_pos_, t);
      break;
    }
    case kPopupHiding: {
      float t = SlideFraction(elapsed, hide_time_);
      if (t >= 1.0f) state_ = kPopupHidden, t = 1.0f;
      position = Lerp(pop_pos_, hide_pos_, t);
      break;
    }
    case kPopupHidden:
      position = hide_pos_;
      break;
    case kPopupPopped:
      // While hovered the timer keeps restarting, so the timeout counts from when the hover ends.
      if (IsHovered()) {
        timer_.Reset();
      } else if (SlideFraction(elapsed, timeout_) >= 1.0f) {
        // The panel stays at pop_pos_ for this call. The slide away starts on the next Update,
        // with the timer reset.
        SetState(kPopupHiding);
      }
      position = pop_pos_;
      break;
    default:
      break;
  }
  // A non-finite target leaves the panel where it is.
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) return;
  // Flooring puts the panel on whole pixels, so 10.7 becomes 10.
  area.Left = std::floor(position.x);
  area.Top = std::floor(position.y);
  SetAbsoluteExtents(area);
}

void JPopupPanel::OnMouse(MouseEvent* event) {
  // A move while the panel is hiding does not bring it back.
  if (event && event->type == kMouseMove && state_ == kPopupHidden) SetState(kPopupPopping);
}

void JGrid::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindInt(info, "NRows", &JGrid::rows_);
  BindInt(info, "NCols", &JGrid::cols_);
  BindInt(info, "HSpacing", &JGrid::h_spacing_);
  BindInt(info, "VSpacing", &JGrid::v_spacing_);
  BindInt(info, "MarginL", &JGrid::margin_l_);
  BindInt(info, "MarginR", &JGrid::margin_r_);
  BindInt(info, "MarginT", &JGrid::margin_t_);
  BindInt(info, "MarginB", &JGrid::margin_b_);
  BindBool(info, "Stretch", &JGrid::stretch_);
  BindBool(info, "Uniform", &JGrid::uniform_);
}

void JGrid::Layout() {
  const int32_t n = NumChildren();
  if (n == 0 || (cols_ <= 0 && rows_ <= 0)) return;
  // A count of 0 or less on one axis becomes n. With 5 children, NCols 2 and NRows 0, rows is 5,
  // but the loop stops after 3 rows. Cell height is still divided by 5.
  const int32_t cols = cols_ > 0 ? cols_ : n, rows = rows_ > 0 ? rows_ : n;
  const Rect area = GetAbsoluteExtents();
  // A width of 200 with margins of 10 and 10, 3 columns and an HSpacing of 5 gives (200 - 20 - 10)
  // / 3 ≈ 56.7.
  const float cell_width =
      (area.Width - static_cast<float>(margin_l_ + margin_r_ + (cols - 1) * h_spacing_)) / static_cast<float>(cols);
  const float cell_height =
      (area.Height - static_cast<float>(margin_t_ + margin_b_ + (rows - 1) * v_spacing_)) / static_cast<float>(rows);
  // Only the grid's size comes from its absolute extents. Children are placed from the margins, in
  // the grid's own coordinates.
  float y = static_cast<float>(margin_t_);
  int32_t index = 0;
  for (int32_t row = 0; row < rows && index < n; ++row) {
    float x = static_cast<float>(margin_l_);
    float row_height = 0.0f;
    for (int32_t col = 0; col < cols && index < n; ++col, ++index) {
      JWidget* child = AsWidget(GetChild(index));
      if (!child) {  // uses up its cell, which has a width only in a uniform grid
        if (uniform_) x += cell_width + static_cast<float>(h_spacing_);
        continue;
      }
      const Rect own = child->GetExtents();
      const Rect placed = stretch_ ? Rect{x, y, cell_width, cell_height} : Rect{x, y, own.Width, own.Height};
      child->SetExtents(placed);
      // In a non-uniform grid the next row starts below this row's tallest placed child.
      row_height = std::max(row_height, placed.Height);
      x += (uniform_ ? cell_width : placed.Width) + static_cast<float>(h_spacing_);
    }
    y += (uniform_ ? cell_height : row_height) + static_cast<float>(v_spacing_);
  }
}
