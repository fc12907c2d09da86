/*
 * Keeps a point either in screen pixels or in world space and converts between them through the
 * render server's matrices. The sensor hit-tests a circle of Radius pixels around the point; the
 * locator hit-tests a fixed reach and only while bounds are drawn, so it can be picked and dragged
 * in an editing view. Drags move only the x and y of the position. Drawing uses one sprite pack,
 * loaded on the first draw and shared by every locator.
 */
#include "scene/widgets/markers.h"

#include <cmath>

#include "core/interfaces/draw_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "window/input/input_events.h"
#include "scene/widgets/pixels.h"
#include "window/server/window_server.h"

namespace {

// With 64, a click 7 pixels away on one axis hits (49) and one 8 pixels away misses (64 is not
// below 64).
constexpr int32_t kLocatorReachSq = 64;  // squared pixels around a locator that hit it
constexpr float kLocatorHalf = 4.0f;     // the marker sprite is drawn centred on the point
constexpr float kLocatorWorldScale = 0.04f;
constexpr uint32_t kLocatorColour = 0xffffffff;
// Stays negative until a load returns a valid pack, so a failed load is tried again on the next
// draw.
int32_t g_locator_pack = -1;  // "quest_base", loaded by the first locator that draws

// (p, 1) through m, divided by w.
Vec3 TransformCoord(const Mat4& m, const Vec3& p) {
  Vec4 v{p.x, p.y, p.z, 1.0f};
  m.TransformVec4(v);
  // A zero w is left undivided, so the point comes back with its projected x, y, z as they are.
  if (v.w == 0.0f) return {v.x, v.y, v.z};
  return {v.x / v.w, v.y / v.w, v.z / v.w};
}

}  // namespace

Vec3 ConvertScreenSpace(const Vec3& point, bool to_screen) {
  if (!g_render_interface) return point;
  const Rect vp = g_render_interface->GetViewport();
  Mat4 viewport;
  // A viewport the matrix cannot be built from leaves the point unchanged.
  if (!viewport.SetViewport(vp.Left, vp.Top, vp.Width, vp.Height)) return point;
  Mat4 m = Mat4::Multiply(Mat4::Multiply(g_render_interface->GetView(), g_render_interface->GetProjection()), viewport);
  if (to_screen) return TransformCoord(m, point);
  Mat4 inverse;
  const float det = inverse.Invert(m);
  // A determinant that is not finite or is below 1e-20 in size counts as singular, and the point
  // is returned as it was.
  if (!std::isfinite(det) || std::fabs(det) < 1e-20f) return point;
  return TransformCoord(inverse, point);
}

void ScreenPointWidget::SetScreenSpace(bool on) {
  if (on == screen_space_) return;
  screen_space_ = on;
  // Converts the stored point into the new space, so the same place is kept while the units
  // change.
  position_ = ConvertScreenSpace(position_, on);
}

int64_t ScreenPointWidget::DistanceSq(int32_t x, int32_t y) const {
  // Positions are truncated towards zero and the differences are taken in 64 bits.
  const int64_t dx = int64_t{x} - TruncateToInt(position_.x);
  const int64_t dy = int64_t{y} - TruncateToInt(position_.y);
  return dx * dx + dy * dy;
}

void ScreenPointWidget::BindComponents(ClassInfo& info, const char* x, const char* y, const char* z) {
  BindFloatAccessor(info, x, &ScreenPointWidget::GetPosX, &ScreenPointWidget::SetPosX);
  BindFloatAccessor(info, y, &ScreenPointWidget::GetPosY, &ScreenPointWidget::SetPosY);
  BindFloatAccessor(info, z, &ScreenPointWidget::GetPosZ, &ScreenPointWidget::SetPosZ);
}

void JSensor::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindBoolAccessor(info, "ScreenSpace", &JSensor::GetScreenSpace, &JSensor::SetScreenSpace);
  BindVec3Accessor(info, "Position", &JSensor::GetPosition, &JSensor::SetPosition);
  BindFloat(info, "Radius", &JSensor::radius_);
  BindComponents(info, "PosX", "PosY", "PosZ");
  BindStringAccessor(info, "AttachInstance", &JSensor::GetAttachInstance, &JSensor::SetAttachInstance);
  BindStringAccessor(info, "AttachBone", &JSensor::GetAttachBone, &JSensor::SetAttachBone);
}

bool JSensor::HitTest(int32_t x, int32_t y) {
  // Compared in doubles against the squared radius; with Radius 3 a point 2 pixels off on each
  // axis (8) hits and one 3 pixels straight off (9) misses.
  const double r = radius_;
  return static_cast<double>(DistanceSq(x, y)) < r * r;
}

JLocator::JLocator() { SetAlignment(kXAlignParent, kYAlignParent); }

void JLocator::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindBoolAccessor(info, "ScreenSpace", &JLocator::GetScreenSpace, &JLocator::SetScreenSpace);
  BindVec3Accessor(info, "Position", &JLocator::GetPosition, &JLocator::SetPosition);
  BindFloat(info, "Rotation", &JLocator::rotation_);
  BindVec3(info, "Dir", &JLocator::dir_);
  BindComponents(info, "PosX:d", "PosY:d", "PosZ:D");
}

bool JLocator::HitTest(int32_t x, int32_t y) {
  const JWindowServer* server = JWindowServer::Instance();
  // Hidden bounds make the locator unhittable, so it cannot be grabbed outside an editing view.
  if (!GetDrawBounds() && !(server && server->GetDrawBounds())) return false;
  return DistanceSq(x, y) < kLocatorReachSq;
}
void JLocator::OnDrag(DragState* drag) {
  if (!drag) return;
  // Claims the drag when it starts, so later dragging events move only the locator that began it.
  if (drag->state == kDragStart) {
    drag->source = this;
    drag->handled = true;
  } else if (drag->state == kDragging && drag->source.Get() == this) {
    // Only x and y follow the pointer; z stays as it was.
    position_.x = drag->current.x;
    position_.y = drag->current.y;
    drag->handled = true;
  }
}

void JLocator::RenderBounds() {
  if (!g_draw_interface) return;
  if (g_locator_pack < 0) g_locator_pack = g_draw_interface->LoadSpritePack("quest_base", nullptr, false);
  if (screen_space_) {
    // Shifted by kLocatorHalf on both axes so the sprite is centred on the point.
    g_draw_interface->DrawSpriteAt(position_.x - kLocatorHalf, position_.y - kLocatorHalf, g_locator_pack, 0,
                                   kLocatorColour, 0.0f, false);
    return;
  }
  Mat4 placement;
  // In world space the sprite is scaled by kLocatorWorldScale at the position, with a
  // default-built rotation.
  placement.SetScaleRotTrans(kLocatorWorldScale, Mat3{}, position_);
  g_draw_interface->DrawSprite3D(placement, g_locator_pack, 0, kLocatorColour);
}
