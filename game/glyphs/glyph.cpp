/*
 * Implements a draggable sprite widget and a thick-line widget. Each frame PreRender calls Draw,
 * which pushes a traversal context, adds position, scale and rotation to it and caches the
 * resulting 2D transform; PostRender pops it. The hit test and gizmo reuse that cached transform,
 * so both reflect the last draw. A drag begins in StartDrag and ends in EndDrag, reached through
 * StopDrag or CallOffPress, which releases capture, restores the cursor and emits the drop signal.
 * The segment widget draws and hit-tests straight from its two endpoints without touching the
 * context.
 */
#include "game/glyphs/glyph.h"

#include <cmath>

#include "core/interfaces/draw_interface.h"
#include "core/interfaces/window_interface.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "game/quest/quest_game.h"
#include "scene/clock/traversal_context.h"
#include "scene/widgets/pixels.h"

namespace {

constexpr float kSmoothingThreshold = 1e-10f;  // a scale or angle further from neutral is smoothed
constexpr float kGizmoCross = 3.0f;
// Spans -10000 to +10000 on both axes: left -10000, width 20000.
constexpr Rect kUnlimited{-10000.0f, -10000.0f, 20000.0f, 20000.0f};

// Shows or hides the game cursor while a glyph is dragged; without a game it stays as it is.
void SetGameCursorVisible(bool visible) {
  if (JQuestGame* game = JQuestGame::Instance()) game->SetCursorVisible(visible);
}

void Line(DrawInterface* draw, const Vec3& a, const Vec3& b, uint32_t argb) {
  DrawPixelLine(*draw, {a.x, a.y}, {b.x, b.y}, argb);
}

}  // namespace

JGlyph* AsGlyph(JObject* object) { return ObjectCast<JGlyph>(object); }

JGlyph::JGlyph() { SetExtents(kUnlimited); }

// The accessor bindings expose single axes of the position and drag-start vectors, so one
// coordinate can be read or set by name.
void JGlyph::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindFloat(info, "Scale", &JGlyph::scale_);
  BindVec3(info, "Position", &JGlyph::position_);
  BindFloat(info, "Rotation", &JGlyph::rotation_);
  BindBool(info, "Mirrored", &JGlyph::mirrored_);
  BindBool(info, "PickChildren", &JGlyph::pick_children_);
  BindDword(info, "Color", &JGlyph::color_);
  BindBool(info, "HideCursor", &JGlyph::hide_cursor_);
  BindEnum<GlyphDragEnum>(info, "DragMode", &JGlyph::drag_mode_);
  BindFloatAccessor(info, "PosX", &JGlyph::GetPosX, &JGlyph::SetPosX);
  BindFloatAccessor(info, "PosY", &JGlyph::GetPosY, &JGlyph::SetPosY);
  BindFloatAccessor(info, "PosZ", &JGlyph::GetPosZ, &JGlyph::SetPosZ);
  BindFloatAccessor(info, "DragStartX", &JGlyph::GetDragStartX, &JGlyph::SetDragStartX);
  BindFloatAccessor(info, "DragStartY", &JGlyph::GetDragStartY, &JGlyph::SetDragStartY);
  BindMethod(info, "OnStartDrag", &JGlyph::OnStartDrag);
  BindMethod(info, "OnDrop", &JGlyph::OnDrop);
  BindMethod(info, "StartDrag", &JGlyph::StartDrag);
  BindMethod(info, "StopDrag", &JGlyph::StopDrag);
}

Vec2 JGlyph::PointerPosition() const { return g_window_interface ? g_window_interface->GetMousePos() : Vec2{}; }

bool JGlyph::PointerInWindow(const Vec2& pointer) const {
  return !g_window_interface || g_window_interface->GetExtents().Contains(pointer.x, pointer.y);
}

void JGlyph::Draw() {
  TraversalContext& context = PushContext();
  // While dragged, the origin keeps the offset it had from the pointer at the grab instead of
  // jumping under the pointer.
  if (dragging_) {
    const Vec2 pointer = PointerPosition() + grab_offset_;
    position_.x = pointer.x;
    position_.y = pointer.y;
  }
  // The context accumulates, so a child glyph's offset, scale and angle add to its parent's and
  // the transform ends up in screen space.
  context.Offset.x += position_.x;
  context.Offset.y += position_.y;
  context.Scale *= scale_;
  context.Angle += rotation_;
  const float s = context.Scale, angle = DegToRad(context.Angle);
  // Mirroring negates only the x scale; the angle is the accumulated one, converted to radians.
  transform_.Set2DTransform(mirrored_ ? -s : s, s, angle, context.Offset.x, context.Offset.y);

  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  const int32_t pack = GetSkinPackId(), frame = GetSkinFrame();
  NameFramePastEnd(pack, frame);
  const auto w = static_cast<float>(draw->GetFrameWidth(pack, frame));
  const auto h = static_cast<float>(draw->GetFrameHeight(pack, frame));
  // The sprite rectangle is floored to whole pixels: scale 0.5 on a 64×32 frame gives 32×16.
  const Rect rect{std::floor(context.Offset.x), std::floor(context.Offset.y), std::floor(s * w), std::floor(s * h)};
  // Uses the glyph's own scale but the accumulated angle, so a glyph turned only by a parent is
  // still filtered.
  const bool smooth =
      std::fabs(scale_ - 1.0f) > kSmoothingThreshold || std::fabs(context.Angle) > kSmoothingThreshold;
  if (smooth) draw->SetHalfTexelInset(true);
  draw->SetLinearFilter(smooth);
  draw->DrawSprite(rect, pack, frame, color_, angle, mirrored_);
  // Flushing before the reset below makes this sprite draw with the filter chosen for it.
  draw->Flush();
  if (smooth) {  // what later sprites are drawn with is theirs to choose, not this glyph's
    draw->SetHalfTexelInset(false);
    draw->SetLinearFilter(false);
  }
  // Put back or moved from under a pointer that rests, the glyph is no longer pointed at.
  if (IsHovered() && !dragging_) {
    const Vec2 pointer = PointerPosition();
    if (!HitTest(TruncateToInt(pointer.x), TruncateToInt(pointer.y))) EndHover();
  }
}

void JGlyph::PostRender() { PopContext(); }

bool JGlyph::HitsOwnFrame(int32_t x, int32_t y) {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return false;
  const int32_t pack = GetSkinPackId(), frame = GetSkinFrame();
  // A frame with no width or height has no pixels to sample.
  if (draw->GetFrameWidth(pack, frame) <= 0 || draw->GetFrameHeight(pack, frame) <= 0) return false;
  Mat3 inverse;
  if (inverse.Invert(transform_) == 0.0f) return false;  // scaled to nothing: nowhere to be hit
  const Vec3 local = inverse.Transform({static_cast<float>(x), static_cast<float>(y), 1.0f});
  // The frame is drawn with its hotspot at the glyph origin, so adding the hotspot turns
  // origin-relative coordinates into frame pixel coordinates.
  const Vec2 pixel = Vec2{local.x, local.y} + draw->GetFrameHotspot(pack, frame);
  // Alpha is the top byte and must exceed the threshold: alpha exactly 0x50 is not hit.
  return (draw->GetPixel(pack, frame, pixel) >> 24) > kOpaqueAlpha;
}

bool JGlyph::HitTest(int32_t x, int32_t y) {
  // A dragged glyph stays the hit widget wherever the pointer moves during the drag.
  if (dragging_) return true;
  if (HitsOwnFrame(x, y)) return true;
  if (!pick_children_) return false;
  // Only children that are glyphs are tested, recursively; other child widgets never make this
  // glyph hit.
  for (int32_t i = 0; i < NumChildren(); ++i) {
    if (JGlyph* child = AsGlyph(GetChild(i)); child && child->HitTest(x, y)) return true;
  }
  return false;
}

void JGlyph::OnMouse(MouseEvent* event) {
  if (!event || event->button != kMouseLeft) return;
  if (event->type == kMouseDown) {
    // Sticky toggles on each press and ignores releases; Normal picks up on press and drops on
    // release; None and Rotate leave the event unhandled.
    if (drag_mode_ == kGlyphDragSticky) {
      if (dragging_) {
        StopDrag();
      } else {
        StartDrag();
      }
      event->handled = true;
    } else if (drag_mode_ == kGlyphDragNormal) {
      StartDrag();
      event->handled = true;
    }
  } else if (event->type == kMouseUp && drag_mode_ == kGlyphDragNormal) {
    StopDrag();
    event->handled = true;
  }
}

void JGlyph::StartDrag() {
  // Position (90, 40) with the pointer at (100, 50) gives (-10, -10); a later pointer at (200,
  // 100) puts the origin at (190, 90).
  grab_offset_ = Vec2{position_.x, position_.y} - PointerPosition();
  // A put-back drop returns here, and ondrop handlers read it as DragStartX and DragStartY.
  drag_start_ = position_;
  dragging_ = true;
  SetCapture(true);  // the release ends the drag wherever it comes, over a button as well
  if (hide_cursor_) SetGameCursorVisible(false);
  // Emitted after the state is set, so handlers already see IsDragging true.
  Emit("onstartdrag");
}

void JGlyph::StopDrag() {
  // Let go outside the window, where it could be neither seen nor picked up again, it goes back.
  EndDrag(!PointerInWindow(PointerPosition()));
}

void JGlyph::CallOffPress() {
  if (dragging_) {
    EndDrag(true);
  } else {
    // Without a drag, only the capture is released.
    SetCapture(false);
  }
}

void JGlyph::EndDrag(bool put_back) {
  // This guard makes a second StopDrag, or a call-off after a drop, do nothing, so ondrop fires
  // once a drag.
  if (!dragging_) return;
  // The glyph lands where the pointer let it go, even when it moved since the last draw.
  const Vec2 drop = put_back ? Vec2{drag_start_.x, drag_start_.y} : PointerPosition() + grab_offset_;
  position_.x = drop.x;
  position_.y = drop.y;
  dragging_ = false;
  SetCapture(false);
  if (hide_cursor_) SetGameCursorVisible(true);
  Emit("ondrop");
  // Must follow the emit, or drop handlers would lose the start position.
  drag_start_ = position_;
}

void JGlyph::DrawGizmo() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  const int32_t pack = GetSkinPackId(), frame = GetSkinFrame();
  const Vec2 hotspot = draw->GetFrameHotspot(pack, frame);
  const auto w = static_cast<float>(draw->GetFrameWidth(pack, frame));
  const auto h = static_cast<float>(draw->GetFrameHeight(pack, frame));
  // A 64×32 frame with hotspot (32, 16) spans (-32, -16) to (32, 16) in glyph space.
  const float x0 = -hotspot.x, y0 = -hotspot.y, x1 = x0 + w, y1 = y0 + h;
  const Vec3 corners[4] = {transform_.Transform({x0, y0, 1.0f}), transform_.Transform({x1, y0, 1.0f}),
                           transform_.Transform({x1, y1, 1.0f}), transform_.Transform({x0, y1, 1.0f})};
  for (int32_t i = 0; i < 4; ++i) Line(draw, corners[i], corners[(i + 1) % 4], kGizmoColor);
  // The third row of the transform holds the translation, where glyph-space (0, 0) lands on
  // screen.
  const Vec3 origin{transform_.m[2][0], transform_.m[2][1], 1.0f};
  Line(draw, origin - Vec3{kGizmoCross, 0.0f, 0.0f}, origin + Vec3{kGizmoCross, 0.0f, 0.0f}, kGizmoColor);
  Line(draw, origin - Vec3{0.0f, kGizmoCross, 0.0f}, origin + Vec3{0.0f, kGizmoCross, 0.0f}, kGizmoColor);
  draw->Flush();
}

JSegment::JSegment() { SetExtents(kUnlimited); }

void JSegment::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindDword(info, "Color", &JSegment::color_);
  BindFloat(info, "Width", &JSegment::width_);
  BindFloat(info, "ClickWidth", &JSegment::click_width_);
  BindVec3(info, "Beg", &JSegment::beg_);
  BindVec3(info, "End", &JSegment::end_);
  BindFloatAccessor(info, "BegX", &JSegment::GetBegX, &JSegment::SetBegX);
  BindFloatAccessor(info, "BegY", &JSegment::GetBegY, &JSegment::SetBegY);
  BindFloatAccessor(info, "BegZ", &JSegment::GetBegZ, &JSegment::SetBegZ);
  BindFloatAccessor(info, "EndX", &JSegment::GetEndX, &JSegment::SetEndX);
  BindFloatAccessor(info, "EndY", &JSegment::GetEndY, &JSegment::SetEndY);
  BindFloatAccessor(info, "EndZ", &JSegment::GetEndZ, &JSegment::SetEndZ);
}

void JSegment::Draw() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  const Vec2 beg{beg_.x, beg_.y}, end{end_.x, end_.y};
  Vec2 d = end - beg;
  d.Normalize();
  // The left-hand perpendicular scaled to half the width; the two triangles fill the quad beg ± n,
  // end ± n.
  const Vec2 n = Vec2{-d.y, d.x} * (width_ * 0.5f);
  draw->FillTriangle2D(beg + n, end + n, beg - n, color_, color_, color_);
  draw->FillTriangle2D(beg - n, end + n, end - n, color_, color_, color_);
}

bool JSegment::HitTest(int32_t x, int32_t y) {
  const Vec2 p{static_cast<float>(x), static_cast<float>(y)};
  // With ClickWidth 2, a point 0.9 away is hit (2 > 1.8) and one 1.0 away is not (2 > 2 fails).
  return click_width_ > 2.0f * PointSegmentDistance(p, {beg_.x, beg_.y}, {end_.x, end_.y});
}
