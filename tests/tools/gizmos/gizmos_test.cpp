// The gizmo editors dragged through the window server's mouse routing, their poly-line keys
// and clicks, the vector editor's signals and what each gizmo draws.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/virtual_keys.h"
#include "tools/gizmos/gizmos.h"
#include "tools/tools_fixture.h"

namespace {

using GizmoTest = ToolsTest;

// The whole pixel at a distance and an angle (degrees, y down) from the centre.
Vec2 Polar(const Vec2& centre, float radius, float degrees) {
  // Degrees become radians. Because y grows downward, positive angles turn clockwise on screen.
  // Both coordinates are rounded because Mouse truncates to int32, so a case's pointer lands on
  // the pixel this returns. For example, Polar(kCentre, 20, 90) gives {400, 320}.
  const float a = degrees * 3.1415927f / 180.0f;
  return {std::round(centre.x + radius * std::cos(a)), std::round(centre.y + radius * std::sin(a))};
}

// Every angle editor made by AngleAt pivots here, and every Polar call in the angle cases measures
// from this point.
const Vec2 kCentre{400, 300};

// Writes angle_ and pivot_ straight into the new editor's fields. The tests then realign it before
// routing any mouse event.
JWidget* AngleAt(ToolsTest& t, float degrees) {
  auto* editor = t.Make<JAngleEditor>("gizmo", {});  // aligned to the page
  editor->angle_ = degrees;
  editor->pivot_ = kCentre;
  return editor;
}

// Wraps the single angle in a vector so that every DragCase is read and compared through the same
// per-component form.
std::vector<float> AngleOf(JWidget* w) { return {static_cast<JAngleEditor*>(w)->angle_}; }

// The z component is set as given; the depth-5 case relies on it to leave the pivot out of reach
// of the drag.
JWidget* PivotAt(ToolsTest& t, const Vec3& value) {
  auto* editor = t.Make<JPivotEditor>("gizmo", {});
  editor->value_ = value;
  return editor;
}

// Flattens the pivot to x, y, z in that order, matching the three expected floats of the pivot
// cases.
std::vector<float> PivotOf(JWidget* w) {
  const Vec3 v = static_cast<JPivotEditor*>(w)->value_;
  return {v.x, v.y, v.z};
}

// Builds a frame with top-left (100,100) and size 200 by 100. Its left edge is x 100, its
// bottom-right corner (300,200), and the drag cases aim at these.
JWidget* Frame(ToolsTest& t) {
  auto* editor = t.Make<JFrameEditor>("gizmo");
  editor->value_ = {100, 100, 200, 100};
  return editor;
}

// Reads back Left, Top, Width, Height, the same order as the expected values in the frame cases.
std::vector<float> FrameOf(JWidget* w) {
  const Rect r = static_cast<JFrameEditor*>(w)->value_;
  return {r.Left, r.Top, r.Width, r.Height};
}

// Three points make two edges plus a closing edge from (200,200) back to (100,100). The
// closing-edge cases aim at that diagonal.
JWidget* Line(ToolsTest& t) {
  auto* editor = t.Make<JPolyLineEditor>("gizmo");
  editor->value_.points = {{100, 100}, {200, 100}, {200, 200}};
  return editor;
}

// Emits x then y for each point in order, so three points give six floats.
std::vector<float> LineOf(JWidget* w) {
  std::vector<float> out;
  for (const Vec2& p : static_cast<JPolyLineEditor*>(w)->value_.points) out.insert(out.end(), {p.x, p.y});
  return out;
}

// One row of the drag table: how to build and read the gizmo, three pointer positions, the value
// expected after the drag, and the signal expected from it.
struct DragCase {
  const char* what;
  std::function<JWidget*(ToolsTest&)> make;
  std::function<std::vector<float>(JWidget*)> read;
  Vec2 press, start, end;  // the button goes down, the drag starts (2 pixels on or more), it ends
  std::vector<float> expected;
  const char* signal;  // emitted at every move after the start; null when nothing is dragged
};

}  // namespace

// Every move is measured from the drag start, not the press. For the pivot, start (104,101) to end
// (154,131) is (50,30), giving 150,130. The frame corner gains 20 by 10, giving 220 by 110. An
// angle follows the pointer's direction from the centre: (380,300) lies at 180 degrees.
TEST_F(GizmoTest, DraggingAHandleChangesItsValueByThePointersMovement) {
  const DragCase cases[] = {
      {"angle 90 dragged to the left of the centre", [](ToolsTest& t) { return AngleAt(t, 90); }, AngleOf,
       Polar(kCentre, 20, 90), Polar(kCentre, 20, 100), {380, 300}, {180}, "angle"},
      {"angle 359 grabbed across 0", [](ToolsTest& t) { return AngleAt(t, 359); }, AngleOf, Polar(kCentre, 20, 3),
       Polar(kCentre, 20, 15), Polar(kCentre, 250, 10), {10}, "angle"},
      {"angle 1 grabbed across 360", [](ToolsTest& t) { return AngleAt(t, 1); }, AngleOf, Polar(kCentre, 20, -1),
       Polar(kCentre, 20, -15), Polar(kCentre, 250, -20), {340}, "angle"},
      {"angle grabbed too near its centre", [](ToolsTest& t) { return AngleAt(t, 90); }, AngleOf,
       Polar(kCentre, 4, 90), Polar(kCentre, 10, 90), {380, 300}, {90}, nullptr},
      {"angle grabbed beyond its outer radius", [](ToolsTest& t) { return AngleAt(t, 90); }, AngleOf,
       Polar(kCentre, 31, 90), Polar(kCentre, 35, 90), {380, 300}, {90}, nullptr},
      {"angle grabbed outside its sector", [](ToolsTest& t) { return AngleAt(t, 90); }, AngleOf,
       Polar(kCentre, 20, 125), Polar(kCentre, 20, 130), {380, 300}, {90}, nullptr},
      {"pivot", [](ToolsTest& t) { return PivotAt(t, {100, 100, 0}); }, PivotOf, {102, 101}, {104, 101},
       {154, 131}, {150, 130, 0}, "value"},
      {"pivot whose depth keeps it out of reach", [](ToolsTest& t) { return PivotAt(t, {100, 100, 5}); }, PivotOf,
       {100, 100}, {104, 100}, {154, 131}, {100, 100, 5}, nullptr},
      {"frame grabbed at its corner resizes", Frame, FrameOf, {305, 203}, {305, 206}, {325, 216},
       {100, 100, 220, 110}, "value"},
      {"frame grabbed on its left edge moves", Frame, FrameOf, {95, 150}, {95, 153}, {115, 163},
       {120, 110, 200, 100}, "value"},
      {"frame grabbed inside, away from its edges", Frame, FrameOf, {200, 150}, {200, 153}, {220, 163},
       {100, 100, 200, 100}, nullptr},
      {"poly-line point", Line, LineOf, {201, 101}, {201, 104}, {221, 124}, {100, 100, 220, 120, 200, 200}, "value"},
      {"poly-line grabbed on its closing edge", Line, LineOf, {150, 147}, {150, 150}, {160, 160},
       {110, 110, 210, 110, 210, 210}, "value"},
  };
  // Each case builds its own gizmo and removes it at the end, so no earlier gizmo competes for the
  // pointer.
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.what);
    JWidget* gizmo = c.make(*this);
    // Lays the gizmo out before any event is routed to it.
    gizmo->Realign();
    // Clears the signal record so that Emitted sees only what this case's drag sent.
    signals.calls.clear();
    Mouse(kMouseDown, c.press.x, c.press.y);
    Mouse(kMouseMove, c.start.x, c.start.y);
    // Checked right after the start move. A hit handle makes the gizmo own the drag; a miss leaves
    // no owner, which is what the null-signal cases expect.
    EXPECT_EQ(server->Drag().owner.Get(), c.signal ? gizmo : nullptr);
    Mouse(kMouseMove, c.end.x, c.end.y);
    Mouse(kMouseUp, c.end.x, c.end.y);
    const std::vector<float> value = c.read(gizmo);
    ASSERT_EQ(value.size(), c.expected.size());
    // The 0.2 tolerance absorbs the float error of the trigonometry and the pixel rounding; the
    // streamed index names the component that failed.
    for (size_t i = 0; i < value.size(); ++i) EXPECT_NEAR(value[i], c.expected[i], 0.2f) << i;
    // Either exactly the case's one signal name reached the record for "gizmo", or nothing did
    // when the handle was missed.
    EXPECT_EQ(Emitted("gizmo"), c.signal ? std::vector<std::string>{c.signal} : std::vector<std::string>{});
    // Detaches this case's gizmo from the page before the next case adds its own.
    page->RemoveChild(gizmo);
  }
}

// Starting at 45 degrees, the pointer circles through 40, 0, -90 and -179. The angle must stay
// within 0 to 360 at every step, and it ends at -179 + 360 = 181.
TEST_F(GizmoTest, AnAngleIsKeptWithinATurnWhileDragged) {
  auto* editor = static_cast<JAngleEditor*>(AngleAt(*this, 45));
  editor->Realign();
  Mouse(kMouseDown, Polar(kCentre, 20, 45).x, Polar(kCentre, 20, 45).y);
  for (float degrees : {40.0f, 0.0f, -90.0f, -179.0f}) {
    const Vec2 p = Polar(kCentre, 250, degrees);
    Mouse(kMouseMove, p.x, p.y);
    EXPECT_GE(editor->angle_, 0.0f);
    EXPECT_LE(editor->angle_, 360.0f);
  }
  EXPECT_NEAR(editor->angle_, 181.0f, 0.2f);
  Mouse(kMouseMove, kCentre.x, kCentre.y);  // on the centre the direction is none
  // A direction of none leaves the last angle in place.
  EXPECT_NEAR(editor->angle_, 181.0f, 0.2f);
}

// Clicking with Ctrl at (150,104) lies closest to the edge (100,100)-(200,100). The new point
// takes index 1, between the edge's two ends, and becomes the selection.
TEST_F(GizmoTest, CtrlClickInsertsAPointOnTheNearestEdgeAndDeleteRemovesTheSelection) {
  auto* editor = static_cast<JPolyLineEditor*>(Line(*this));
  HoldControl(true);
  EXPECT_FALSE(Mouse(kMouseDown, 150, 104)) << "the insertion leaves the event unhandled";
  Mouse(kMouseUp, 150, 104);
  EXPECT_EQ(editor->value_.points, (std::vector<Vec2>{{100, 100}, {150, 104}, {200, 100}, {200, 200}}));
  EXPECT_EQ(editor->Selected(), 1);
  Mouse(kMouseDown, 400, 400);  // far from every edge: nothing
  Mouse(kMouseUp, 400, 400);
  EXPECT_EQ(editor->value_.Count(), 4);
  HoldControl(false);
  // Without Ctrl, a press within a pixel of (200,200) hits the point with index 3.
  EXPECT_TRUE(Mouse(kMouseDown, 199, 199)) << "a point under the pointer is selected";
  Mouse(kMouseUp, 199, 199);
  EXPECT_EQ(editor->Selected(), 3);
  signals.calls.clear();
  // Deleting index 3 leaves three points, whose last index is 2, so the selection drops to 2.
  EXPECT_TRUE(Key(platform::kVkDelete));
  EXPECT_EQ(editor->value_.points, (std::vector<Vec2>{{100, 100}, {150, 104}, {200, 100}}));
  EXPECT_EQ(editor->Selected(), 2) << "kept within the new count";
  EXPECT_EQ(Emitted("gizmo"), std::vector<std::string>{"value"});
  Mouse(kMouseDown, 500, 500);  // away from every point: nothing selected
  Mouse(kMouseUp, 500, 500);
  // With no selection, Delete is left unhandled and the points stay as they are.
  EXPECT_FALSE(Key(platform::kVkDelete));
  EXPECT_EQ(editor->value_.Count(), 3);
  // A value replaced from outside leaves no selection past its end.
  Mouse(kMouseDown, 100, 100);
  Mouse(kMouseUp, 100, 100);
  // "{ }" empties the point list, so any previous selection lies past its end.
  editor->SetMemberText("Value", "{ }");
  EXPECT_EQ(editor->Selected(), -1);
  EXPECT_FALSE(Key(platform::kVkDelete));
}

// An open line with three points has two edges. A Ctrl-click beside the diagonal therefore finds
// no edge and inserts nothing.
TEST_F(GizmoTest, AnOpenPolyLineNeitherDrawsNorOffersItsClosingEdge) {
  auto* editor = static_cast<JPolyLineEditor*>(Line(*this));
  editor->closed_ = false;
  HoldControl(true);
  Mouse(kMouseDown, 150, 147);  // beside the closing edge only
  Mouse(kMouseUp, 150, 147);
  EXPECT_EQ(editor->value_.Count(), 3);
  HoldControl(false);
  draw.calls.clear();
  editor->PreRender();
  // Two segments for the two edges and one sprite per point.
  EXPECT_EQ(DrawCalls("DrawLine2D"), 2);
  EXPECT_EQ(DrawCalls("DrawSpriteAt"), 3);
  editor->closed_ = true;
  draw.calls.clear();
  editor->PreRender();
  // Closing adds the segment from the last point (200,200) back to the first (100,100).
  EXPECT_EQ(draw.Count("DrawLine2D 200 200 100 100 ffeeee00 ffeeee00"), 1);
}

// Each of the three gizmos is drawn twice, so each expected draw counts 2.
TEST_F(GizmoTest, HandlesComeFromTheGizmoPack) {
  auto* angle = static_cast<JAngleEditor*>(AngleAt(*this, 0));
  auto* frame = static_cast<JFrameEditor*>(Frame(*this));
  auto* pivot = static_cast<JPivotEditor*>(PivotAt(*this, {50, 60, 0}));
  auto* line = static_cast<JPolyLineEditor*>(Line(*this));
  for (int i = 0; i < 2; ++i) {
    angle->PreRender();
    frame->PreRender();
    pivot->PreRender();
  }
  const std::string pack = " " + std::to_string(kGizmos) + " ";
  EXPECT_EQ(draw.Count("DrawSpriteAt 400 300" + pack + "3 ffeeee00 1.5708 0"), 2) << "turned by a quarter";
  EXPECT_EQ(draw.Count("DrawRect 100 100 200 100 ffeeee00"), 2);
  // The handle sprites sit 3 pixels up and left of the points they mark: the frame's corner
  // (300,200) gives 297,197, and the pivot (50,60) gives 47,57.
  EXPECT_EQ(draw.Count("DrawSpriteAt 297 197" + pack + "1 ffeeee00 0 0"), 2);
  EXPECT_EQ(draw.Count("DrawSpriteAt 47 57" + pack + "1 ffeeeeff 0 0"), 2);
  EXPECT_EQ(draw.Count("LoadSpritePack sys_gizmos 0"), 4) << "once each for two, every draw for the pivot";
  line->Realign();
  // The press on the first point selects it. The selection is drawn as a 10 by 10 rectangle
  // centred on (100,100), so it starts at 95,95.
  Mouse(kMouseDown, 100, 100);
  line->PreRender();
  EXPECT_EQ(draw.Count("DrawRect 95 95 10 10 ffff0000"), 1) << "the selection";
}

// Writing one component signals the whole value, and writing the whole value signals each
// component in x, y, z order.
TEST_F(GizmoTest, VectorEditorSignalsTheOtherForm) {
  auto* editor = Make<JVec3Editor>("gizmo");
  signals.calls.clear();
  editor->SetMemberText("x", "1.5");
  EXPECT_EQ(Emitted("gizmo"), std::vector<std::string>{"Value"});
  signals.calls.clear();
  editor->SetMemberText("Value", "{ 1, 2, 3 }");
  EXPECT_EQ(Emitted("gizmo"), (std::vector<std::string>{"x", "y", "z"}));
  InlineString text;
  ASSERT_TRUE(editor->GetMemberText("z", text));
  EXPECT_STREQ(text.c_str(), "3");
}

// OwnMemberNames lists only the members the class binds itself, not those of its base classes.
TEST_F(GizmoTest, MembersInBindingOrder) {
  EXPECT_EQ(OwnMemberNames("JAngleEditor"),
            (std::vector<std::string>{"Angle", "Pivot", "InnerRadius", "OuterRadius", "DragSector"}));
  EXPECT_EQ(OwnMemberNames("JPolyLineEditor"), (std::vector<std::string>{"Value", "Smooth", "Closed"}));
  EXPECT_EQ(OwnMemberNames("JVec3Editor"), (std::vector<std::string>{"x", "y", "z", "Value"}));
  InlineString text;
  auto* angle = static_cast<JAngleEditor*>(AngleAt(*this, 0));
  ASSERT_TRUE(angle->GetMemberText("Pivot", text));
  EXPECT_STREQ(text.c_str(), "{ 400, 300 }") << "its own Pivot, not the widget's";
}
