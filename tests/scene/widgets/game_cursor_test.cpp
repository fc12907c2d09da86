/*
 * Tests a cursor widget that moves to the window's mouse position only while it has an active
 * child. During one pre-render/post-render visit it shifts the traversal context's offset by that
 * position and drops its parent alignment, and post-render puts the offset, extents and alignment
 * back. The tests also check the system-cursor visibility calls sent to the render fake, the
 * whole-pixel pointer moves sent to the window fake, and the cross drawn for its bounds. Each test
 * starts with the cursor covering the whole 800 x 600 stage and the mouse at (50, 60).
 */
#include <cmath>

#include "scene/clock/traversal_context.h"
#include "scene_widgets_fixture.h"

class GameCursorTest : public SceneWidgetTest {
 protected:
  void SetUp() override {
    SceneWidgetTest::SetUp();
    cursor_ = Add(new JCursor, "cursor");
    cursor_->SetExtents({0, 0, 800, 600});
    // The mouse position (50, 60) is the amount the active-child test expects both the cursor's
    // position and the context offset to move by.
    window_.mouse = {50, 60};
  }
  JCursor* cursor_ = nullptr;
};

TEST_F(GameCursorTest, WithoutAnActiveChildLeavesTheContextAndItsRectangleAlone) {
  const Vec3 offset = CurrentContext().Offset;
  for (int frame = 0; frame < 3; ++frame) {
    cursor_->PreRender();
    ExpectNear(CurrentContext().Offset, offset);
    cursor_->PostRender();
    ExpectNear(CurrentContext().Offset, offset);
  }
  const Rect r = cursor_->GetAbsoluteExtents();
  EXPECT_EQ(r, (Rect{0, 0, 800, 600}));
  EXPECT_EQ(cursor_->GetXAlign(), kXAlignParent);
}

TEST_F(GameCursorTest, MovesItselfAndItsChildrenToThePointerForTheVisit) {
  Add(new JWidget, "arrow", cursor_);
  cursor_->SetActiveIdx(0);
  ASSERT_NE(cursor_->GetActiveChild(), nullptr);
  const Vec3 offset = CurrentContext().Offset;
  cursor_->PreRender();
  ExpectNear(cursor_->GetPosition(), {50, 60});
  ExpectNear(CurrentContext().Offset, {offset.x + 50, offset.y + 60, offset.z});
  // The rectangle's origin follows the pointer, and the widget gives itself a size of 10 x 10 for
  // the visit.
  EXPECT_EQ(cursor_->GetAbsoluteExtents(), (Rect{50, 60, 10, 10}));
  EXPECT_EQ(cursor_->GetXAlign(), kXAlignNone);
  EXPECT_EQ(cursor_->GetYAlign(), kYAlignNone);
  window_.mouse = {500, 500};  // a move during the visit changes nothing until the next one
  cursor_->PostRender();
  ExpectNear(CurrentContext().Offset, offset);
  EXPECT_EQ(cursor_->GetAbsoluteExtents(), (Rect{0, 0, 800, 600}));
  EXPECT_EQ(cursor_->GetXAlign(), kXAlignParent);
  EXPECT_EQ(cursor_->GetYAlign(), kYAlignParent);
  cursor_->PostRender();  // a second post-render without a pre-render undoes nothing twice
  ExpectNear(CurrentContext().Offset, offset);
}

TEST_F(GameCursorTest, HidesTheSystemCursorWhileAskedAndShowsItWhenDestroyed) {
  cursor_->PreRender();
  EXPECT_EQ(render_.Calls().back(), "ShowCursor 1");
  cursor_->SetHideSysCursor(true);
  cursor_->PreRender();
  EXPECT_EQ(render_.Calls().back(), "ShowCursor 0");
  root_->RemoveChild(cursor_);  // the root held the only count
  EXPECT_EQ(render_.Calls().back(), "ShowCursor 1");
}

TEST_F(GameCursorTest, PositionSetterMovesThePointerToWholePixels) {
  struct Case {
    Vec2 position;
    const char* call;
  };
  // Each case expects truncation toward zero, so 12.7 gives 12 and -3.5 gives -3. 1e20 becomes
  // 2147483520, the largest float below 2^31, so the value still fits an int, and NaN becomes 0.
  const Case cases[] = {
      {{12.7f, 30.2f}, "SetMousePos 12 30"},
      {{-3.5f, 0.0f}, "SetMousePos -3 0"},
      {{1e20f, -1e20f}, "SetMousePos 2147483520 -2147483520"},  // clamped before it becomes an int
      {{std::nanf(""), 5.0f}, "SetMousePos 0 5"},
  };
  for (const Case& c : cases) {
    cursor_->SetPosition(c.position);
    EXPECT_EQ(window_.Calls().back(), c.call);
  }
  // This check also fixes the order of the class's own registered members.
  EXPECT_EQ(OwnMemberNames("JCursor"), (std::vector<std::string>{"HideSysCursor", "Position"}));
}

TEST_F(GameCursorTest, BoundsAreACrossAtTheCorner) {
  cursor_->SetExtents({20, 30, 10, 10});
  cursor_->RenderBounds();
  // The cross is centred on the rectangle's corner (20, 30) and reaches 3 pixels each way, from x
  // 17 to 23 and from y 27 to 33. A Flush follows the two lines.
  const CallList expected = {"DrawLine2D 17 30 23 30 ff0000ff ff0000ff", "DrawLine2D 20 27 20 33 ff0000ff ff0000ff",
                             "Flush"};
  EXPECT_EQ(draw_.Calls(), expected);
}
