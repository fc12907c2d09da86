// The shadow pass's geometry: the seen ground, clipped to the range, and the warped light
// projection that spreads it over the whole shadow map.
#include "render/modelserver/shadow_frame.h"

#include <gtest/gtest.h>

namespace {

Mat4 LookAt(const Vec3& eye, const Vec3& at) {
  Vec3 forward = at - eye;
  forward.Normalize();
  Vec3 right = Vec3{0, 0, 1}.Cross(forward);
  right.Normalize();
  Mat4 view;
  view.Invert(Mat4::FromAxes(right, forward.Cross(right), forward, eye));
  return view;
}

Mat4 Perspective() {
  Mat4 p;
  p.SetPerspectiveFov(DegToRad(60.0f), 1.0f, 500.0f, 4.0f / 3.0f);
  return p;
}

// The point through the light view and the warped projection, divided by w.
Vec3 InMap(const ShadowFrame& frame, const Vec3& p) {
  Vec4 v{p.x, p.y, p.z, 1.0f};
  Mat4::Multiply(frame.light_view, frame.light_projection).TransformVec4(v);
  return {v.x / v.w, v.y / v.w, v.z / v.w};
}

TEST(ShadowFrame, TheSeenGroundFillsTheMapWithinTheRange) {
  struct Case {
    const char* what;
    Vec3 eye, at, light;
    bool far_clipped;  // the upper rays meet the ground beyond the range, or not at all
  };
  const Case cases[] = {
      {"steep camera, slanted light", {0, -5, 20}, {0, 0, 0}, {0.6f, 0, -0.8f}, false},
      {"steep camera, vertical light", {0, -5, 20}, {0, 0, 0}, {0, 0, -1}, false},
      {"low camera", {0, -10, 3}, {0, 0, 0}, {0.48f, 0.6f, -0.64f}, true},
      {"camera over the horizon", {3, -10, 5}, {3, 10, 4}, {0, 0.6f, -0.8f}, true},
  };
  const float range = 100.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShadowFrame frame;
    ASSERT_TRUE(frame.Compute(LookAt(c.eye, c.at), Perspective(), c.light, range));
    for (const Vec3& g : frame.ground) EXPECT_NEAR(g.z, 0.0f, 1e-4f);
    for (int i = 2; i < 4; ++i) {
      const Vec3& near = frame.ground[i - 2];
      const float beyond = Vec3::Distance(frame.ground[i], near);
      if (c.far_clipped) {
        EXPECT_NEAR(beyond, range, 1e-3f);  // the range past the near point, away from the eye
        const Vec3 away = frame.ground[i] - near;
        EXPECT_GT(away.x * (near.x - c.eye.x) + away.y * (near.y - c.eye.y), 0.0f);
      } else {
        EXPECT_LT(Vec3::Distance(c.eye, frame.ground[i]), range);
      }
    }
    // The four corners go to the corners of the map's clip square.
    const Vec3 corners[4] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
    for (int i = 0; i < 4; ++i) {
      const Vec3 m = InMap(frame, frame.ground[i]);
      EXPECT_NEAR(m.x, corners[i].x, 1e-3f) << i;
      EXPECT_NEAR(m.y, corners[i].y, 1e-3f) << i;
      EXPECT_GT(m.z, 0.0f) << i;
      EXPECT_LT(m.z, 1.0f) << i;
    }
    // A point above the ground lands in the map where its shadow on the ground does.
    const Vec3 centre = (frame.ground[0] + frame.ground[1] + frame.ground[2] + frame.ground[3]) * 0.25f;
    const Vec3 above = centre - c.light * 2.0f;
    EXPECT_TRUE(Vec3::NearEqual(Vec3{InMap(frame, above).x, InMap(frame, above).y, 0},
                                Vec3{InMap(frame, centre).x, InMap(frame, centre).y, 0}, 1e-3f));
  }
}

TEST(ShadowFrame, NoFrameWithoutGroundOrLight) {
  ShadowFrame frame;
  const Mat4 down = LookAt({0, -5, 20}, {0, 0, 0});
  EXPECT_FALSE(frame.Compute(LookAt({0, -5, 2}, {0, 5, 12}), Perspective(), {0, 0, -1}, 100.0f));  // looking up
  EXPECT_FALSE(frame.Compute(down, Perspective(), {0, 0, 0}, 100.0f));  // no light
  EXPECT_FALSE(frame.Compute(down, Perspective(), {1, 0, 0}, 100.0f));  // along the ground: a line in the map
  Mat4 flat;
  flat.SetOrtho(10.0f, 1.0f, 100.0f, 1.0f);  // an orthographic camera has no eye point
  EXPECT_FALSE(frame.Compute(down, flat, {0, 0, -1}, 100.0f));
}

}  // namespace
