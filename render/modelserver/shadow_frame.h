#pragma once
// ShadowFrame: the geometry of one planar shadow pass. From the camera's view and projection
// it finds the part of the ground plane z = 0 that the camera sees (at most a range deep), a
// light view looking along the light direction at it, and a warped orthographic projection
// of that view in which the seen ground fills the whole shadow map: the map's texels are
// spent where the camera looks, more of them near the camera than far away.
//
// Promises: a camera whose lower edge does not look down at the ground, a light direction of
// zero length, or ground corners that give no invertible warp yield no frame (false), never a
// division by zero. A vertical light gets the world x axis as its frame's first axis.
#include "core/math/math3d.h"

struct ShadowFrame {
  static constexpr float kLightDistance = 5000.0f;  // the light view's origin behind the ground centre
  static constexpr float kLightDepth = 20000.0f;    // the orthographic projection's far plane

  // Where the camera's corner rays meet the ground: near left, near right, far left, far right.
  Vec3 ground[4];
  Mat4 light_view;        // world to light view
  Mat4 light_projection;  // light view to the shadow map's clip space, warped

  // The frame for a camera (view, projection), a unit light direction and the range; false
  // when there is none this frame.
  bool Compute(const Mat4& view, const Mat4& projection, const Vec3& light, float range);
  // Camera space to the shadow map's texture coordinates, divided by the fourth: the inverse
  // view, the light view, the projection and the bias from clip space to texels.
  Mat4 TextureTransform(const Mat4& inverse_view) const;
};
