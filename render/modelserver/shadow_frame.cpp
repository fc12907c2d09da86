#include "render/modelserver/shadow_frame.h"

#include <algorithm>

#include "core/math/geometry2d.h"

namespace {

constexpr Plane kGround{0.0f, 0.0f, 1.0f, 0.0f};

// The unit direction from `from` towards `to`; false when they coincide.
bool DirectionTo(const Vec3& from, const Vec3& to, Vec3* out) {
  Vec3 d = to - from;
  if (d.Normalize() == 0.0f) return false;
  *out = d;
  return true;
}

// Where the camera's corner rays through the near plane meet the ground. The lower two must;
// an upper one that misses, or meets it farther than the range, is put the range beyond the
// lower one below it, away from the camera.
bool FindGround(const Mat4& view, const Mat4& projection, float range, Vec3 ground[4]) {
  const Frustum frustum = Frustum::FromMatrix(Mat4::Multiply(view, projection));
  Vec3 eye;
  if (!frustum.GetApex(eye)) return false;
  // Corners on the near plane: 0 left top, 1 right top, 2 left bottom, 3 right bottom.
  static constexpr int32_t kCorner[4] = {2, 3, 0, 1};
  Vec3 rays[4];
  for (int32_t i = 0; i < 4; ++i) {
    if (!DirectionTo(eye, frustum.corners[kCorner[i]], &rays[i])) return false;
  }
  for (int32_t i = 0; i < 2; ++i) {
    if (!kGround.IntersectRay(eye, rays[i], ground[i])) return false;
  }
  for (int32_t i = 2; i < 4; ++i) {
    const Vec3& below = ground[i - 2];
    if (kGround.IntersectRay(eye, rays[i], ground[i]) && Vec3::Distance(eye, ground[i]) <= range) continue;
    Vec3 away{below.x - eye.x, below.y - eye.y, below.z};
    away.Normalize();  // straight below the eye: no way away, and the quad degenerates
    ground[i] = below + away * range;
  }
  return true;
}

// The light's frame: rows A, B, L with A across the light and level, its origin far back
// along the light from the centre.
Mat4 LightWorld(const Vec3& light, const Vec3& centre) {
  Vec3 across = Vec3{0.0f, 0.0f, 1.0f}.Cross(light);
  if (across.Normalize() == 0.0f) across = Vec3{1.0f, 0.0f, 0.0f};  // a vertical light
  Vec3 up = light.Cross(across);
  up.Normalize();
  return Mat4::FromAxes(across, up, light, centre - light * ShadowFrame::kLightDistance);
}

// The warp that takes the quadrilateral q0..q3 (clip x, y) onto the whole clip square, as a
// 4 x 4 matrix acting on x, y and w; depth passes through.
bool Warp(const Vec2 q[4], Mat4* out) {
  Mat3 square;
  if (!SquareToQuad(square, q[1], q[0], q[2], q[3])) return false;
  Mat3 to_texels;  // clip (x, y) to texture coordinates
  to_texels.m[0][0] = 0.5f;
  to_texels.m[1][1] = -0.5f;
  to_texels.m[2][0] = 0.5f;
  to_texels.m[2][1] = 0.5f;
  Mat3 w;
  if (IsNearZero(w.Invert(Mat3::Multiply(to_texels, square)))) return false;
  Mat4 m;
  static constexpr int32_t kRow[3] = {0, 1, 3};
  for (int32_t r = 0; r < 3; ++r) {
    float* row = m.m[kRow[r]];
    row[0] = w.m[r][0];
    row[1] = w.m[r][1];
    row[2] = 0.0f;
    row[3] = w.m[r][2];
  }
  *out = m;
  return true;
}

}  // namespace

bool ShadowFrame::Compute(const Mat4& view, const Mat4& projection, const Vec3& light, float range) {
  if (IsNearZero(light.LengthSq()) || !FindGround(view, projection, range, ground)) return false;
  const Vec3 centre = (ground[0] + ground[1] + ground[2] + ground[3]) * 0.25f;
  if (IsNearZero(light_view.Invert(LightWorld(light, centre)))) return false;

  Vec3 seen[4];
  float low_x = kFloatMax, low_y = kFloatMax, high_x = -kFloatMax, high_y = -kFloatMax;
  for (int32_t i = 0; i < 4; ++i) {
    seen[i] = light_view.TransformPoint(ground[i]);
    low_x = std::min(low_x, seen[i].x), high_x = std::max(high_x, seen[i].x);
    low_y = std::min(low_y, seen[i].y), high_y = std::max(high_y, seen[i].y);
  }
  Mat4 ortho;
  if (!ortho.SetOrthoOffCenter(low_x, low_y, high_x - low_x, high_y - low_y, 0.0f, kLightDepth)) return false;
  Vec2 clip[4];
  for (int32_t i = 0; i < 4; ++i) {
    const Vec3 c = ortho.TransformPoint(seen[i]);
    clip[i] = Vec2{c.x, c.y};
  }
  Mat4 warp;
  if (!Warp(clip, &warp)) return false;
  Mat4 warped = Mat4::Multiply(ortho, warp);
  const float scale = warped.m[3][3];
  if (IsNearZero(scale)) return false;
  for (auto& row : warped.m) {
    for (float& e : row) e /= scale;
  }
  light_projection = warped;
  return true;
}

Mat4 ShadowFrame::TextureTransform(const Mat4& inverse_view) const {
  Mat4 bias;
  bias.m[0][0] = 0.5f;
  bias.m[1][1] = -0.5f;
  bias.m[3][0] = 0.5f;
  bias.m[3][1] = 0.5f;
  return Mat4::Multiply(Mat4::Multiply(Mat4::Multiply(inverse_view, light_view), light_projection), bias);
}
