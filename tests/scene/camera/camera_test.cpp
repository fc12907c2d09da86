/*
 * Checks JCamera against the fixture's recording render and draw servers. Most tests place the
 * camera, call PreRender and read back the view, projection, viewport and call list that the
 * render server recorded. Others check how the setters treat degenerate or refused input, the
 * chain of space transforms between world and screen, the bounds drawing and the reflected
 * members.
 */
#include <cmath>

#include "camera_fixture.h"

namespace {

// Checks every entry of m for NaN or infinity, for tests where degenerate input must still leave a
// usable matrix.
bool IsFinite(const Mat4& m) {
  for (const auto& row : m.m) {
    for (float v : row) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

}  // namespace

// Camera space is left-handed: x right, y up, z ahead. In the third case the camera sits at y =
// -100 looking along +y with z up, so (5, 0, 7) lands 100 ahead, 7 up and 5 to the left, at (-5,
// 7, 100).
TEST_F(CameraTest, ViewMatrixTakesWorldPointsIntoCameraSpace) {
  struct Case {
    Vec3 pos, dir, up;
    Vec3 world;     // a point in the world
    Vec3 expected;  // where the view puts it: x right, y up, z ahead
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 2, 3}, {1, 2, 3}},
      {{0, -100, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 100}},
      {{0, -100, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 7}, {-5, 7, 100}},  // left-handed: +x on the left
      {{50, 0, 20}, {-1, 0, 0}, {0, 0, 1}, {0, 3, 20}, {-3, 0, 50}},
      {{0, 0, 500}, {0, 0, -1}, {0, 1, 0}, {10, 0, 0}, {-10, 0, 500}},
  };
  for (const Case& c : cases) {
    Place(c.pos, c.dir, c.up);
    camera_->PreRender();
    ExpectNear(render_.view.TransformPoint(c.world), c.expected);
    ExpectNear(camera_->GetPos(), c.pos);
  }
}

// PreRender reads the current viewport first, then sets the projection, the view and an identity
// world. It then sets the viewport from the extents as x, y, width and height, and clears depth
// last.
TEST_F(CameraTest, PreRenderSetsTheMatricesViewportAndClearsDepth) {
  camera_->SetExtents({100.0f, 50.0f, 400.0f, 300.0f});
  camera_->PreRender();
  const CallList expected = {"GetViewport", "SetProjection", "SetView",          "SetWorld",
                             "SetViewport 100 50 400 300",   "ClearDepth 1 1"};
  EXPECT_EQ(render_.Calls(), expected);
  EXPECT_EQ(render_.world, Mat4::Identity());
  EXPECT_EQ(render_.projection, camera_->Projection());
}

// The defaults are a 90 degree FOVx, near 10 and far 50000. An 800 x 400 rectangle gives aspect 2,
// so the horizontal scale is 1 / tan 45 = 1 and the vertical one is 1 * 2, which shows the angle
// is measured across the width.
TEST_F(CameraTest, ProjectionFollowsTheRectangleAndTheSettings) {
  camera_->SetExtents({0.0f, 0.0f, 800.0f, 400.0f});
  camera_->PreRender();
  EXPECT_FLOAT_EQ(camera_->GetAspect(), 2.0f);
  Mat4 expected;
  ASSERT_TRUE(expected.SetPerspectiveFov(DegToRad(90.0f), 10.0f, 50000.0f, 2.0f));
  EXPECT_EQ(render_.projection, expected);
  EXPECT_NEAR(render_.projection.m[0][0], 1.0f, 1e-5f);  // 90 degrees across
  EXPECT_NEAR(render_.projection.m[1][1], 2.0f, 1e-5f);

  camera_->SetFOVx(60.0f);
  EXPECT_NEAR(camera_->GetFOVx(), 60.0f, 1e-4f);
  ASSERT_TRUE(expected.SetPerspectiveFov(60.0f * kPi / 180.0f, 10.0f, 50000.0f, 2.0f));
  EXPECT_EQ(camera_->Projection(), expected);

  // The orthographic matrix is built from the same angle, planes and aspect as the perspective
  // one.
  camera_->SetOrtho(true);
  ASSERT_TRUE(expected.SetOrtho(60.0f * kPi / 180.0f, 10.0f, 50000.0f, 2.0f));
  EXPECT_EQ(camera_->Projection(), expected);
  EXPECT_EQ(camera_->Projection().m[2][3], 0.0f);  // no perspective divide
}

// Each refused setting leaves the stored projection untouched: a near plane at the far plane of
// 50000, an aspect of 0 and an infinite aspect.
TEST_F(CameraTest, RefusedProjectionsKeepThePreviousOne) {
  const Mat4 before = camera_->Projection();
  camera_->SetZNear(50000.0f);  // no range between the planes
  EXPECT_EQ(camera_->Projection(), before);
  camera_->SetZNear(10.0f);
  camera_->SetAspect(0.0f);
  EXPECT_EQ(camera_->Projection(), before);
  camera_->SetAspect(INFINITY);
  EXPECT_EQ(camera_->Projection(), before);
  camera_->SetAspect(1.3333334f);

  // A rectangle without height has no aspect: the last one stays and the projection is finite.
  camera_->SetExtents({0.0f, 0.0f, 800.0f, 0.0f});
  // 800 / 0 gives no usable aspect, so PreRender keeps the 4/3 set before and the projection it
  // hands on stays finite.
  camera_->PreRender();
  EXPECT_FLOAT_EQ(camera_->GetAspect(), 1.3333334f);
  EXPECT_TRUE(IsFinite(render_.projection));
}

// Without restore_state_, PostRender leaves the camera's viewport in place. With it, PostRender
// puts back what PreRender read. The second round read the rectangle the first round left, so
// nothing changes, and the restore only shows after the viewport is reset to the full window.
TEST_F(CameraTest, RestoreStateChoosesTheViewportLeftAfterTheChildren) {
  render_.viewport = {0.0f, 0.0f, 800.0f, 600.0f};
  camera_->SetExtents({10.0f, 20.0f, 300.0f, 200.0f});
  camera_->PreRender();
  camera_->PostRender();
  EXPECT_EQ(render_.viewport, (Rect{10.0f, 20.0f, 300.0f, 200.0f}));
  camera_->restore_state_ = true;
  camera_->PreRender();
  camera_->PostRender();
  EXPECT_EQ(render_.viewport, (Rect{10.0f, 20.0f, 300.0f, 200.0f}));  // what it found this time
  render_.viewport = {0.0f, 0.0f, 800.0f, 600.0f};
  camera_->PreRender();
  camera_->PostRender();
  EXPECT_EQ(render_.viewport, (Rect{0.0f, 0.0f, 800.0f, 600.0f}));
}

// The right axis is zero, so the matrix has no inverse. The view must still come from the position
// and direction, putting (4, 5, 16), which is 10 along +z, at 10 ahead.
TEST_F(CameraTest, SingularCameraMatrixIsViewedFromItsPosition) {
  Mat4 flat = Mat4::FromAxes({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 5, 6});
  camera_->SetCameraMatrix(flat);
  camera_->PreRender();
  EXPECT_TRUE(IsFinite(render_.view));
  ExpectNear(render_.view.TransformPoint({4, 5, 16}), {0, 0, 10});
}

// Each direction is parallel to the right row the matrix starts with, so crossing the two gives
// nothing and the setter has to take another axis. The checks ask only for perpendicular rows, a
// unit right row and a direction along the normalized input, with (0, 0, -3) becoming (0, 0, -1).
TEST_F(CameraTest, DegenerateDirectionsFallBackToAHintAxis) {
  struct Case {
    Vec3 right_before;  // the right row the setter starts from
    Vec3 direction;
  };
  const Case cases[] = {{{1, 0, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, 0, 1}}, {{0, 0, 1}, {0, 0, -3}}};
  for (const Case& c : cases) {
    camera_->SetCameraMatrix(Mat4::FromAxes(c.right_before, {0, 1, 0}, {0, 0, 1}, {}));
    camera_->SetViewDir(c.direction);
    Vec3 unit = c.direction;
    unit.Normalize();
    ExpectNear(camera_->GetViewDir(), unit);
    const Mat4& m = camera_->CameraMatrix();
    EXPECT_NEAR(m.Row(0).Dot(m.Row(2)), 0.0f, 1e-5f);
    EXPECT_NEAR(m.Row(1).Dot(m.Row(2)), 0.0f, 1e-5f);
    EXPECT_NEAR(m.Row(0).Length(), 1.0f, 1e-5f);
  }
  const Mat4 before = camera_->CameraMatrix();
  camera_->SetViewUp({0, 0, 0});  // no direction at all: nothing changes
  EXPECT_EQ(camera_->CameraMatrix(), before);
}

// The origin is 100 ahead on the axis, so it lands at the centre of the 800 x 600 rectangle, (400,
// 300), at the depth the projection gives a point 100 ahead.
TEST_F(CameraTest, SpaceTransformsChainTheStepsBetweenSpaces) {
  Place({0, -100, 0}, {0, 1, 0}, {0, 0, 1});
  Mat4 to_screen, back, same;
  ASSERT_TRUE(camera_->GetSpaceTransform(kSpaceWorld, kSpaceScreen, to_screen));
  ExpectNear(Through(to_screen, {0, 0, 0}), {400, 300, Through(camera_->Projection(), {0, 0, 100}).z});
  const Vec3 screen = Through(to_screen, {30, 0, 20});
  EXPECT_LT(screen.x, 400.0f);  // looking along +y, +x lies on the left
  EXPECT_LT(screen.y, 300.0f);  // above it: screen y runs down
  ASSERT_TRUE(camera_->GetSpaceTransform(kSpaceScreen, kSpaceWorld, back));
  ExpectNear(Through(back, screen), {30, 0, 20}, 0.05f);
  // Asking for a space to itself gives the identity for every space from world to screen, and view
  // to clip is exactly the projection. Spaces outside that range, such as 4 and -1, are refused.
  for (int32_t space = kSpaceWorld; space <= kSpaceScreen; ++space) {
    ASSERT_TRUE(camera_->GetSpaceTransform(space, space, same));
    EXPECT_EQ(same, Mat4::Identity());
  }
  ASSERT_TRUE(camera_->GetSpaceTransform(kSpaceView, kSpaceClip, same));
  EXPECT_EQ(same, camera_->Projection());
  EXPECT_FALSE(camera_->GetSpaceTransform(kSpaceWorld, 4, same));
  EXPECT_FALSE(camera_->GetSpaceTransform(-1, kSpaceView, same));
  // A zero-size rectangle squeezes the screen step to a point, which has no inverse, so screen to
  // clip fails while clip to screen still succeeds.
  camera_->SetExtents({0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_FALSE(camera_->GetSpaceTransform(kSpaceScreen, kSpaceClip, same));
  EXPECT_TRUE(camera_->GetSpaceTransform(kSpaceClip, kSpaceScreen, same));
}

TEST_F(CameraTest, BoundsDrawTheAxesAndTheFrustum) {
  Place({1, 2, 3}, {0, 0, 1}, {0, 1, 0});
  camera_->RenderBounds();
  const CallList expected = {"DrawLine3D 1 2 3 101 2 3 ffff0000 ffff0000",
                             "DrawLine3D 1 2 3 1 102 3 ff00ff00 ff00ff00",
                             "DrawLine3D 1 2 3 1 2 103 ff0000ff ff0000ff", "DrawBox ffff5555 11555555", "Flush"};
  EXPECT_EQ(draw_.Calls(), expected);
}

// Lookup by name ignores case, as "fovx" sets FOVx, and the value reads back as the same text. A
// camera aligns with its parent on both axes.
TEST_F(CameraTest, MembersAreReflectedInBindingOrder) {
  const std::vector<std::string> names = {"ZNear",   "ZFar",   "FOVx",         "Aspect", "Ortho",
                                          "Pos",     "ViewDir", "ViewUp",      "RestoreState"};
  EXPECT_EQ(OwnMemberNames("camera"), names);
  InlineString text;
  EXPECT_TRUE(camera_->SetMemberText("fovx", "60"));
  EXPECT_TRUE(camera_->GetMemberText("FOVx", text));
  EXPECT_EQ(text, "60");
  EXPECT_EQ(camera_->GetXAlign(), kXAlignParent);
  EXPECT_EQ(camera_->GetYAlign(), kYAlignParent);
}
