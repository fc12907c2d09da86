/*
 * Implements the camera widget. The projection setters store their value and rebuild the
 * projection at once, while the position and orientation setters rewrite rows of the camera matrix
 * in place. PreRender hands the matrices to the render server before the children draw, and
 * PostRender may put the viewport back. GetSpaceTransform and RenderBounds derive everything from
 * the same two members, camera_ and projection_.
 */
#include "scene/camera/camera.h"

#include <cmath>

#include "core/interfaces/draw_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"

namespace {

// World units that each axis line of RenderBounds runs from the camera position.
constexpr float kAxisLength = 100.0f;
constexpr uint32_t kRightColour = 0xffff0000;
constexpr uint32_t kUpColour = 0xff00ff00;
constexpr uint32_t kDirectionColour = 0xff0000ff;
constexpr uint32_t kFrustumLine = 0xffff5555;
constexpr uint32_t kFrustumFill = 0x11555555;

bool IsFinite(const Mat4& m) {
  for (const auto& row : m.m) {
    for (float v : row) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

// The inverse of m; false (out untouched) when m has none.
bool Inverse(const Mat4& m, Mat4& out) {
  Mat4 inverse;
  // A near-zero result from Invert, or any NaN or infinity in the inverse, counts as no inverse.
  if (IsNearZero(inverse.Invert(m)) || !IsFinite(inverse)) return false;
  out = inverse;
  return true;
}

// True when the vector points along the Z axis (either way) or has no direction.
bool AlongZ(const Vec3& v) {
  Vec3 unit = v;
  unit.Normalize();
  return IsNearZero(unit.x) && IsNearZero(unit.y);
}

// OrthonormalizeBasis around a, with the hint b; a hint that gives no basis is replaced by
// an axis that does. False when a itself has no direction.
bool BuildBasis(Vec3& a, Vec3& b, Vec3& c) {
  if (OrthonormalizeBasis(a, b, c)) return true;
  // Example: a = (0, 0, 5) lies along Z, so the hint becomes the X axis; any other a gets the Z
  // axis, which cannot be parallel to it.
  b = AlongZ(a) ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 0.0f, 1.0f};
  return OrthonormalizeBasis(a, b, c);
}

}  // namespace

JCamera::JCamera() {
  SetXAlign(kXAlignParent);
  SetYAlign(kYAlignParent);
  SetExtents({0.0f, 0.0f, 1024.0f, 768.0f});
  // Builds projection_ from the default settings (90 degrees, 10 to 50000, 4:3) so it holds a
  // usable matrix before any setter runs.
  UpdateProjection();
}

void JCamera::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindFloatAccessor(info, "ZNear", &JCamera::GetZNear, &JCamera::SetZNear);
  BindFloatAccessor(info, "ZFar", &JCamera::GetZFar, &JCamera::SetZFar);
  BindFloatAccessor(info, "FOVx", &JCamera::GetFOVx, &JCamera::SetFOVx);
  BindFloatAccessor(info, "Aspect", &JCamera::GetAspect, &JCamera::SetAspect);
  BindBoolAccessor(info, "Ortho", &JCamera::GetOrtho, &JCamera::SetOrtho);
  BindVec3Accessor(info, "Pos", &JCamera::GetPos, &JCamera::SetPos);
  BindVec3Accessor(info, "ViewDir", &JCamera::GetViewDir, &JCamera::SetViewDir);
  BindVec3Accessor(info, "ViewUp", &JCamera::GetViewUp, &JCamera::SetViewUp);
  BindBool(info, "RestoreState", &JCamera::restore_state_);
}

// Each projection setter keeps its value even when the rebuild refuses it, so the getter can then
// report a value the projection does not use.
void JCamera::SetZNear(float value) {
  z_near_ = value;
  UpdateProjection();
}
void JCamera::SetZFar(float value) {
  z_far_ = value;
  UpdateProjection();
}
void JCamera::SetFOVx(float degrees) {
  fov_x_ = DegToRad(degrees);
  UpdateProjection();
}
void JCamera::SetAspect(float value) {
  aspect_ = value;
  UpdateProjection();
}
void JCamera::SetOrtho(bool value) {
  ortho_ = value;
  UpdateProjection();
}

void JCamera::UpdateProjection() {
  Mat4 built;
  const bool ok = ortho_ ? built.SetOrtho(fov_x_, z_near_, z_far_, aspect_)
                         : built.SetPerspectiveFov(fov_x_, z_near_, z_far_, aspect_);
  if (ok && IsFinite(built)) projection_ = built;
}

void JCamera::SetPos(const Vec3& position) {
  // Only the translation row changes; the three axis rows stay as they are.
  camera_.m[3][0] = position.x;
  camera_.m[3][1] = position.y;
  camera_.m[3][2] = position.z;
}

void JCamera::SetRows(const Vec3& right, const Vec3& up, const Vec3& direction) {
  camera_ = Mat4::FromAxes(right, up, direction, GetPos());
}

void JCamera::SetViewDir(const Vec3& direction) {
  Vec3 dir = direction, right = camera_.Row(0), up = camera_.Row(1);
  // The current right row is the hint and up is rebuilt from both; a direction without length
  // leaves the matrix unchanged.
  if (BuildBasis(dir, right, up)) SetRows(right, up, dir);
}

void JCamera::SetViewUp(const Vec3& up_in) {
  Vec3 up = up_in, dir = camera_.Row(2), right = camera_.Row(0);
  // Here the current direction is the hint and right is rebuilt, so the given up wins over the old
  // direction.
  if (BuildBasis(up, dir, right)) SetRows(right, up, dir);
}

Mat4 JCamera::ViewMatrix() const {
  Mat4 view;
  if (Inverse(camera_, view)) return view;
  const Vec3 position = GetPos();  // no axes to invert: the world's, moved to the position
  view.m[3][0] = -position.x;
  view.m[3][1] = -position.y;
  view.m[3][2] = -position.z;
  return view;
}

bool JCamera::GetSpaceTransform(int32_t from, int32_t to, Mat4& out) const {
  if (from < kSpaceWorld || from > kSpaceScreen || to < kSpaceWorld || to > kSpaceScreen) return false;
  const Rect r = GetAbsoluteExtents();
  // The steps between neighbouring spaces, forward (world towards screen) and back.
  Mat4 forward[3], back[3];
  // Index s is the step from space s to s + 1: view, projection, viewport. back[0] is camera_
  // itself because the view is its inverse, so that step back always exists; the other two may
  // not.
  forward[0] = ViewMatrix();
  forward[1] = projection_;
  forward[2].SetViewport(r.Left, r.Top, r.Width, r.Height);
  back[0] = camera_;
  const bool have_back[3] = {true, Inverse(projection_, back[1]),
                       back[2].SetScreenToClip(r.Left, r.Top, r.Width, r.Height)};
  Mat4 result;
  // At most one loop runs. Example: world to screen multiplies view, projection and viewport in
  // that order; screen to view multiplies back[2] then back[1]; equal spaces leave the identity.
  for (int32_t s = from; s < to; ++s) {
    result = Mat4::Multiply(result, forward[s]);
  }
  for (int32_t s = from; s > to; --s) {
    if (!have_back[s - 1]) return false;
    result = Mat4::Multiply(result, back[s - 1]);
  }
  out = result;
  return true;
}

void JCamera::PreRender() {
  const Rect r = GetAbsoluteExtents();
  // A rectangle without height has no aspect: the last one stays.
  if (r.Width > kZeroThreshold && r.Height > kZeroThreshold) {
    const float aspect = r.Width / r.Height;
    // Rebuilds only when the aspect changed: an 800 x 600 rectangle against the default 4:3
    // changes nothing.
    if (!IsNearZero(aspect - aspect_)) {
      aspect_ = aspect;
      UpdateProjection();
    }
  }
  if (!g_render_interface) return;
  // Saved before the viewport is replaced, so that PostRender can put it back.
  saved_viewport_ = g_render_interface->GetViewport();
  g_render_interface->SetProjection(projection_);
  g_render_interface->SetView(ViewMatrix());
  g_render_interface->SetWorld(Mat4::Identity());
  g_render_interface->SetViewport(r);
  g_render_interface->ClearDepth(true, true);
}

void JCamera::PostRender() {
  if (restore_state_ && g_render_interface) g_render_interface->SetViewport(saved_viewport_);
}

void JCamera::RenderBounds() {
  if (!g_draw_interface) return;
  const Vec3 position = GetPos();
  g_draw_interface->DrawLine3D(position, position + camera_.Row(0) * kAxisLength, kRightColour, kRightColour);
  g_draw_interface->DrawLine3D(position, position + camera_.Row(1) * kAxisLength, kUpColour, kUpColour);
  g_draw_interface->DrawLine3D(position, position + camera_.Row(2) * kAxisLength, kDirectionColour,
                               kDirectionColour);
  // The frustum comes from view times projection, so it follows the same matrices PreRender hands
  // out.
  const Frustum frustum = Frustum::FromMatrix(Mat4::Multiply(ViewMatrix(), projection_));
  g_draw_interface->DrawBox(frustum, kFrustumLine, kFrustumFill);
  g_draw_interface->Flush();
}
