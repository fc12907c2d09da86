/*
 * Tests two marker widgets. A sensor is hit inside a circle of its radius around its truncated
 * position. A locator follows drags it started, is hit near its point only while its bounds are
 * drawn, converts its position between screen and world space through the render fake's projection
 * and view, and draws a sprite in either space. TruncateToInt is checked on NaN and on negatives,
 * and the last test fixes each class's registered member order.
 */
#include <cmath>
#include <limits>

#include "scene/widgets/pixels.h"
#include "scene_widgets_fixture.h"
#include "window/input/input_events.h"

using MarkerTest = SceneWidgetTest;

TEST_F(MarkerTest, SensorIsHitInsideItsCircleOnly) {
  JSensor* sensor = Add(new JSensor, "sensor");
  sensor->SetPosition({100.9f, 100.2f, 0});  // truncated to (100, 100)
  sensor->radius_ = 10.0f;
  struct Case {
    int32_t x, y;
    bool hit;
  };
  // Squared distances from the centre (100, 100) against a radius of 10, so 100: (105, 108) gives
  // 89, a hit. (108, 108) gives 128, a miss. (100, 110) and (90, 100) give exactly 100, a miss, so
  // the circle's edge counts as outside. (100, 91) gives 81, a hit.
  const Case cases[] = {{105, 108, true}, {108, 108, false}, {100, 110, false}, {100, 91, true}, {90, 100, false}};
  for (const Case& c : cases) EXPECT_EQ(sensor->HitTest(c.x, c.y), c.hit) << c.x << " " << c.y;
  // A position far beyond the int range is clamped, not cast undefined.
  sensor->SetPosition({1e30f, -std::numeric_limits<float>::infinity(), 0});
  EXPECT_FALSE(sensor->HitTest(0, 0));
  // Truncation goes toward zero, so -7.9 gives -7 and not -8, and NaN maps to 0.
  EXPECT_EQ(TruncateToInt(std::nanf("")), 0);
  EXPECT_EQ(TruncateToInt(-7.9f), -7);
}

TEST_F(MarkerTest, DraggedLocatorEntersTheSensor) {
  JSensor* sensor = Add(new JSensor, "sensor");
  sensor->SetPosition({100, 100, 0});
  sensor->radius_ = 10.0f;
  JLocator* locator = Add(new JLocator, "locator");
  locator->SetPosition({300, 300, 0});
  auto sensed = [&] {
    const Vec3 p = locator->GetPosition();
    return sensor->HitTest(TruncateToInt(p.x), TruncateToInt(p.y));
  };
  DragState drag;
  // A drag start makes the locator claim the drag: handled is set and source becomes the locator,
  // which the later kDragging calls rely on.
  drag.state = kDragStart;
  locator->OnDrag(&drag);
  EXPECT_TRUE(drag.handled);
  EXPECT_EQ(drag.source.Get(), locator);
  drag.state = kDragging;
  // Both points are outside the sensor. (120, 100) is 20 away from (100, 100), twice the radius.
  for (const Vec2 point : {Vec2{200, 200}, Vec2{120, 100}}) {
    drag.handled = false;
    drag.current = point;
    locator->OnDrag(&drag);
    EXPECT_TRUE(drag.handled);
    EXPECT_FALSE(sensed());
  }
  // (104.5, 97) truncates to (104, 97), a squared distance of 16 + 9 = 25, inside the circle. The
  // locator itself keeps the fractional position.
  drag.current = {104.5f, 97.0f};
  locator->OnDrag(&drag);
  ExpectNear(locator->GetPosition(), {104.5f, 97.0f, 0});
  EXPECT_TRUE(sensed());
  // Another widget's drag does not move the locator.
  drag.source = sensor;
  drag.current = {500, 500};
  drag.handled = false;
  locator->OnDrag(&drag);
  EXPECT_FALSE(drag.handled);
  EXPECT_TRUE(sensed());
}

TEST_F(MarkerTest, LocatorIsHitNearItsPointOnlyWhileBoundsAreDrawn) {
  JLocator* locator = Add(new JLocator, "locator");
  locator->SetPosition({50, 50, 0});
  // With bounds not drawn the locator is never hit, even on its own point.
  EXPECT_FALSE(locator->HitTest(50, 50));
  locator->SetDrawBounds(true);
  EXPECT_TRUE(locator->HitTest(50, 50));
  EXPECT_TRUE(locator->HitTest(57, 50));   // 49 < 64
  EXPECT_FALSE(locator->HitTest(58, 50));  // 64
}

TEST_F(MarkerTest, SwitchingSpacesConvertsThePositionAndBack) {
  Mat4 projection;
  // ASSERT_TRUE is used because SetPerspectiveFov reports whether it built the matrix, and the
  // conversions below need that projection.
  ASSERT_TRUE(projection.SetPerspectiveFov(1.2f, 1.0f, 100.0f, 800.0f / 600.0f));
  render_.projection = projection;
  render_.view = Mat4::FromAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 5});
  JLocator* locator = Add(new JLocator, "locator");
  const Vec3 screen{200, 150, 0.5f};
  // The position is set while the locator is in screen space, so (200, 150, 0.5) is a screen point
  // with depth 0.5.
  locator->SetPosition(screen);
  locator->SetScreenSpace(false);
  EXPECT_FALSE(locator->GetScreenSpace());
  const Vec3 world = locator->GetPosition();
  EXPECT_GT(std::fabs(world.x - screen.x), 1.0f);
  locator->SetScreenSpace(false);  // unchanged: no second conversion
  ExpectNear(locator->GetPosition(), world);
  locator->SetScreenSpace(true);
  // The round trip through world space and back only matches to 1e-2.
  ExpectNear(locator->GetPosition(), screen, 1e-2f);
  // The centre of the view lies in the middle of the viewport.
  JSensor* sensor = Add(new JSensor, "sensor");
  sensor->SetScreenSpace(false);
  sensor->SetPosition({0, 0, 20});
  sensor->SetScreenSpace(true);
  EXPECT_NEAR(sensor->GetPosX(), 400.0f, 1e-2f);
  EXPECT_NEAR(sensor->GetPosY(), 300.0f, 1e-2f);
  // Without an inverse the position stays as it was.
  render_.projection.m[0][0] = render_.projection.m[1][1] = 0.0f;
  // Zeroing the diagonal leaves the projection without an inverse. Switching to world space then
  // fails, and the screen position is left as it was.
  locator->SetScreenSpace(false);
  ExpectNear(locator->GetPosition(), screen, 1e-2f);
}

TEST_F(MarkerTest, LocatorDrawsItsSpriteInEitherSpace) {
  draw_.packs["quest_base"] = 3;
  JLocator* locator = Add(new JLocator, "locator");
  locator->SetPosition({50, 60, 0});
  locator->RenderBounds();
  locator->RenderBounds();
  EXPECT_EQ(draw_.Count("LoadSpritePack quest_base 0"), 1);  // once for all locators (no other test loads it)
  // The sprite's corner (46, 56) is the position (50, 60) less 4 on each axis. Both RenderBounds
  // calls draw it.
  EXPECT_EQ(draw_.Count("DrawSpriteAt 46 56 3 0 ffffffff 0 0"), 2);
  render_.projection = Mat4{};
  locator->SetScreenSpace(false);  // identity matrices, 800 x 600 viewport
  locator->RenderBounds();
  EXPECT_EQ(draw_.Calls().back(), "DrawSprite3D 3 0 ffffffff");
  // The placement matrix carries a scale of 0.04 on x and z, and its translation is the locator's
  // converted world position.
  EXPECT_NEAR(draw_.placement.m[0][0], 0.04f, 1e-6f);
  EXPECT_NEAR(draw_.placement.m[2][2], 0.04f, 1e-6f);
  ExpectNear(draw_.placement.Translation(), locator->GetPosition());
}

TEST_F(MarkerTest, MembersInBindingOrder) {
  // These lists fix the registered member order of each class.
  EXPECT_EQ(OwnMemberNames("JSensor"), (std::vector<std::string>{"ScreenSpace", "Position", "Radius", "PosX", "PosY",
                                                                 "PosZ", "AttachInstance", "AttachBone"}));
  EXPECT_EQ(OwnMemberNames("JLocator"),
            (std::vector<std::string>{"ScreenSpace", "Position", "Rotation", "Dir", "PosX", "PosY", "PosZ"}));
}
