// Sliders and progress bars driven by the mouse to known positions, their signals and
// drawing, and the scroll bar's layout of its buttons.
#include "window/widgets/values.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "window/widgets/buttons.h"
#include "window/widgets/widget_set_fixture.h"

namespace {

using Signals = std::vector<std::string>;

// Unlike the fixture's Send, the Drive helper skips the hit test and hover flag, and Position
// reads the member text rather than the getter, so it checks what a copy or a saved file would
// carry.
class ValueTest : public WidgetSetTest {
 protected:
  // A left-button event straight to the hook (a slider holding the capture gets moves from
  // anywhere); true when handled.
  static bool Drive(JWidget* widget, int32_t type, int32_t x, int32_t y) {
    // The event goes to OnMouse even when (x, y) lies outside the widget, which the drags to x 290
    // and x 20 need.
    MouseEvent event;
    event.type = type, event.x = x, event.y = y, event.button = kMouseLeft;
    widget->OnMouse(&event);
    return event.handled;
  }
  // std::stof throws when the member text holds no number, which would fail the test rather than
  // return a value.
  static float Position(JWidget* widget) {
    InlineString text;
    widget->GetMemberText("Position", text);
    return std::stof(text.c_str());
  }
};

}  // namespace

// The expectations show the position as (x - 100) / 200, held between 0 and 1 less Expand: x 290
// gives 0.95, held to 0.75, and x 20 gives -0.4, held to 0.
TEST_F(ValueTest, ASliderDraggedToKnownPositionsEmitsPosition) {
  JSlider* slider = Make<JSlider>("volume", {100, 50, 200, 16});
  slider->SetMemberText("Expand", "0.25");
  const struct {
    int32_t type;
    int32_t x;
    float position;
  } steps[] = {{kMouseDown, 150, 0.25f}, {kMouseMove, 190, 0.45f}, {kMouseMove, 290, 0.75f},
               {kMouseMove, 20, 0.0f},   {kMouseMove, 200, 0.5f}};
  for (const auto& step : steps) {
    EXPECT_TRUE(Drive(slider, step.type, step.x, 58));
    EXPECT_FLOAT_EQ(slider->GetPosition(), step.position) << "at x " << step.x;
  }
  // The capture is taken by the press and kept through every move until the release clears it.
  EXPECT_EQ(window.capture, slider);
  EXPECT_TRUE(Drive(slider, kMouseUp, 200, 58));
  EXPECT_EQ(window.capture, nullptr);
  // Five emissions, one for each press or move, including the two whose value was held at a limit.
  EXPECT_EQ(Emitted("volume"), Signals(5, "Position")) << "the release emits nothing";
  // A right-button press is left unhandled and moves nothing.
  MouseEvent right;
  right.type = kMouseDown, right.button = kMouseRight, right.x = 120;
  slider->OnMouse(&right);
  EXPECT_FALSE(right.handled);
  EXPECT_FLOAT_EQ(slider->GetPosition(), 0.5f);
}

// With a width of 0 there is no length to divide by: the press is still handled, but the position
// and the signals stay as they were.
TEST_F(ValueTest, ASliderOfNoLengthKeepsItsPosition) {
  JSlider* slider = Make<JSlider>("flat", {10, 10, 0, 0});
  slider->SetPosition(0.3f);
  EXPECT_TRUE(Drive(slider, kMouseDown, 10, 10));
  EXPECT_FLOAT_EQ(slider->GetPosition(), 0.3f);
  EXPECT_TRUE(Emitted("flat").empty());
  // A text of "nan" is refused outright, and a NaN given to SetPosition is ignored as well.
  EXPECT_FALSE(slider->SetMemberText("Position", "nan"));
  slider->SetPosition(NAN);
  EXPECT_FLOAT_EQ(slider->GetPosition(), 0.3f);
}

TEST_F(ValueTest, ASliderDrawsItsTrackAndAThreePartThumb) {
  JSlider* slider = Make<JSlider>("s", {100, 50, 200, 16});
  slider->SetSkinPack("button");
  slider->SetSkinFrame(0);
  draw.frame_widths[kSkin] = 8;  // every frame 8 x 10
  draw.frame_heights[kSkin] = 10;
  slider->SetMemberText("ThumbBeg", "1");
  slider->SetMemberText("ThumbMid", "2");
  slider->SetMemberText("ThumbEnd", "3");
  slider->SetMemberText("Expand", "0.25");
  slider->SetPosition(0.5f);
  // The track is tiled over the whole extents in frame 0. The thumb begins at 100 + 0.5 * 200 =
  // 200, is Expand * 200 = 50 wide and 10 high, and is split into an 8-wide start cap, a tiled
  // middle of frame 2 and an end cap starting at 250 - 8 = 242.
  slider->Draw();
  EXPECT_EQ(draw.Count("DrawTiled 100 50 200 16 3 0 ff000000"), 1);
  EXPECT_EQ(draw.Count("DrawSprite 200 50 8 10 3 1 ffffffff 0 0"), 1);
  EXPECT_EQ(draw.Count("DrawTiled 208 50 34 10 3 2 ffffffff"), 1) << "50 pixels less the two caps";
  EXPECT_EQ(draw.Count("DrawSprite 242 50 8 10 3 3 ffffffff 0 0"), 1);

  slider->SetMemberText("ThumbBeg", "-1");  // one part, centred on the position
  draw.calls.clear();
  slider->Draw();
  // With no start part, the middle frame alone, 8 wide, is centred on x 200 and so starts at 196.
  EXPECT_EQ(draw.Count("DrawTiled 196 50 8 10 3 2 ffffffff"), 1);
  EXPECT_EQ(draw.Count("DrawSprite 200 50 8 10 3 1 ffffffff 0 0"), 0);
}

TEST_F(ValueTest, AProgressBarSnapsToItsStepsAndEmitsBothValues) {
  JProgress* bar = Make<JProgress>("bar", {0, 0, 110, 20});
  bar->SetMemberText("LeftBorder", "5");
  bar->SetMemberText("RightBorder", "5");
  bar->SetMemberText("MaxVal", "10");
  bar->SetMemberText("Discrete", "true");
  bar->SetMemberText("DiscreteStep", "2");
  // The fill is 110 - 5 - 5 = 100 wide, and x 60 lies 55 into it: 0.55 of MaxVal 10 is 5.5, which
  // falls to the step below, 4, so the position is 0.4.
  EXPECT_TRUE(Drive(bar, kMouseDown, 5 + 55, 10));  // 55 % of the fill width
  EXPECT_FLOAT_EQ(bar->GetPosition(), 0.4f);
  EXPECT_FLOAT_EQ(bar->GetScaledPosition(), 4.0f);
  // Position is emitted before ScaledPosition.
  EXPECT_EQ(Emitted("bar"), (Signals{"Position", "ScaledPosition"}));
  EXPECT_TRUE(Drive(bar, kMouseMove, 500, 10));
  EXPECT_FLOAT_EQ(bar->GetPosition(), 1.0f);

  // Setting the scaled value works backwards: 5 out of a MaxVal of 10 gives 0.5.
  ASSERT_TRUE(bar->SetMemberText("ScaledPosition", "5"));
  EXPECT_FLOAT_EQ(bar->GetPosition(), 0.5f);
}

// The scaled value follows from the position and the range: a copy, and a bar saved and read
// back in each file form, keep the position whatever order the members are read in.
TEST_F(ValueTest, AProgressBarKeepsItsPositionThroughACopyAndASave) {
  RegisterClassOf<JPersistServer>("JPersistServer");
  JPersistServer* persist = new JPersistServer;
  persist->AddRef();
  JProgress* bar = Make<JProgress>("bar", {0, 0, 100, 20});
  bar->SetMemberText("MinVal", "2");
  bar->SetMemberText("MaxVal", "10");
  // On the range 2 to 10, a position of 0.25 stands for a scaled value of 4.
  bar->SetPosition(0.25f);
  JObject* copy = bar->Clone(root, "copy", false);
  ASSERT_NE(copy, nullptr);
  root->AddChild(copy);
  EXPECT_FLOAT_EQ(Position(AsWidget(copy)), 0.25f) << "the copy";
  for (ObjectFileKind kind : {ObjectFileKind::Jml, ObjectFileKind::Xml, ObjectFileKind::Binary}) {
    MemOutStream out;
    ASSERT_TRUE(persist->Save(bar, out, kind));
    out.Flush();
    // The stream is flushed before its block is read back, and only its Used bytes are handed to
    // the reader.
    MemInStream in(out.Block(), out.Used());
    JObject* read = persist->LoadFromStream(in, kind, nullptr, nullptr);
    ASSERT_NE(read, nullptr);
    root->AddChild(read);
    EXPECT_FLOAT_EQ(Position(AsWidget(read)), 0.25f) << "read back, file kind " << static_cast<int>(kind);
  }
  persist->Release();
}

TEST_F(ValueTest, AProgressBarWithNothingToDivideByKeepsAFinitePosition) {
  JProgress* bar = Make<JProgress>("bar", {0, 0, 100, 20});
  bar->SetMemberText("Discrete", "true");
  const struct {
    const char* step;
    const char* max;
    int32_t x;
    float position;
  } cases[] = {
      {"0", "1", 37, 0.37f},    // a step of 0: no snapping
      {"1", "0", 37, 0.37f},    // MaxVal equal to MinVal: no snapping
      {"0.25", "1", 37, 0.25f}, // snapping
  };
  // The members carry over from one case to the next, so each case sets both of them again. On a
  // width of 100, x 37 is 0.37, and a step of 0.25 brings it down to 0.25.
  for (const auto& c : cases) {
    bar->SetMemberText("DiscreteStep", c.step);
    bar->SetMemberText("MaxVal", c.max);
    Drive(bar, kMouseDown, c.x, 10);
    EXPECT_FLOAT_EQ(bar->GetPosition(), c.position) << "step " << c.step << ", max " << c.max;
  }
  // A range of zero width leaves nothing to divide the scaled value by, so the position keeps the
  // 0.25 of the last case.
  bar->SetMemberText("MaxVal", "0");
  bar->SetMemberText("ScaledPosition", "3");
  EXPECT_TRUE(std::isfinite(Position(bar)));
  EXPECT_FLOAT_EQ(bar->GetPosition(), 0.25f);
  // A vertical bar measures along its height, which is 0 here.
  bar->SetExtents({0, 0, 10, 0});
  bar->SetMemberText("Vertical", "true");
  Drive(bar, kMouseDown, 5, 0);
  EXPECT_FLOAT_EQ(bar->GetPosition(), 0.25f) << "no height to divide by";
}

TEST_F(ValueTest, AProgressBarFillsItsInnerWidthByItsPosition) {
  JProgress* bar = Make<JProgress>("bar", {10, 10, 100, 20});
  bar->SetSkinPack("button");
  bar->SetSkinFrame(4);
  bar->SetMemberText("FillFrame", "5");
  bar->SetMemberText("LeftBorder", "4");
  bar->SetMemberText("RightBorder", "6");
  bar->SetMemberText("TopBorder", "2");
  bar->SetMemberText("BottomBorder", "2");
  bar->SetMemberText("ScaledPosition", "0.5");
  bar->Draw();
  EXPECT_EQ(draw.Count("DrawSprite 10 10 100 20 3 4 ffffffff 0 0"), 1);
  // The inner area starts at 10 + 4 = 14 and 10 + 2 = 12 and is 100 - 4 - 6 = 90 by 20 - 2 - 2 =
  // 16. Half of that width is 45, tiled in FillFrame 5.
  EXPECT_EQ(draw.Count("DrawTiled 14 12 45 16 3 5 ffffffff"), 1);
}

TEST_F(ValueTest, AScrollBarLaysItsButtonsAlongItself) {
  JScrollBar* bar = Make<JScrollBar>("vbar", {300, 100, 16, 100});
  bar->SetMemberText("Vertical", "true");
  JButton* up = Make<JButton>("up", {0, 0, 16, 16}, bar);
  JButton* down = Make<JButton>("down", {0, 0, 16, 16}, bar);
  JButton* slider = Make<JButton>("slider", {0, 0, 16, 10}, bar);
  bar->InitTree();
  bar->Layout();
  // Along the bar, "up" takes the first 16 pixels, "down" the last 16 (100 + 100 - 16 = 184), and
  // "slider" the 100 - 32 = 68 between them.
  EXPECT_EQ(up->GetAbsoluteExtents(), (Rect{300, 100, 16, 16}));
  EXPECT_EQ(down->GetAbsoluteExtents(), (Rect{300, 184, 16, 16}));
  EXPECT_EQ(slider->GetAbsoluteExtents(), (Rect{300, 116, 16, 68}));

  bar->SetMemberText("Vertical", "false");
  bar->SetExtents({300, 100, 100, 16});
  bar->Layout();
  // Laid out across, "down" starts at 300 + 100 - 16 = 384. The slider takes the 68 along x, and
  // its y of 116 is the one left by the vertical layout.
  EXPECT_EQ(down->GetAbsoluteExtents(), (Rect{384, 100, 16, 16}));
  EXPECT_EQ(slider->GetAbsoluteExtents(), (Rect{316, 116, 68, 16})) << "across the bar it keeps its place";

  bar->RemoveChild(slider);  // held weakly: a bar without all three does nothing
  bar->Layout();
  EXPECT_EQ(down->GetAbsoluteExtents(), (Rect{384, 100, 16, 16}));
}

// Only a child bar is found; after its removal the lookup gives null rather than the removed bar.
TEST_F(ValueTest, AScrollBoxFindsItsOwnBars) {
  JScrollBox* box = Make<JScrollBox>("box", {});
  JScrollBar* vbar = Make<JScrollBar>("vbar", {}, box);
  Make<JScrollBar>("hbar", {});  // not its child
  box->InitTree();
  EXPECT_EQ(box->VerticalBar(), vbar);
  EXPECT_EQ(box->HorizontalBar(), nullptr);
  box->RemoveChild(vbar);
  EXPECT_EQ(box->VerticalBar(), nullptr);
}
