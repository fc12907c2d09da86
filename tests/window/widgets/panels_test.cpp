// Pictures, panels, popup panels and grids: drawing calls, pixel hit tests, the popup's
// slides over a stepped clock, and grid layouts.
#include "window/widgets/panels.h"

#include <gtest/gtest.h>

#include "platform/system/clock.h"
#include "window/widgets/widget_set_fixture.h"

namespace {

// The stepped clock: the counter source installed in SetUp reads this value, so a test moves time
// by setting it before a frame.
int64_t g_counter = 0;  // milliseconds
int64_t FakeCounter() { return g_counter; }

class PanelTest : public WidgetSetTest {
 protected:
  void SetUp() override {
    WidgetSetTest::SetUp();
    g_counter = 0;
    platform::SetCounterSource(&FakeCounter, 1000);
    // The fake draw interface gets pack id 5 for "pictures", with frames of 32 x 16; the expected
    // draw calls below carry that pack as "5" and the frame set by Picture as "2".
    draw.packs["pictures"] = 5;
    draw.frame_widths[5] = 32;
    draw.frame_heights[5] = 16;
  }
  void TearDown() override {
    // Puts the counter source back, so later tests do not read the fake clock.
    platform::SetCounterSource(nullptr, 0);
    WidgetSetTest::TearDown();
  }
  JPicture* Picture(const Rect& extents) {
    JPicture* picture = Make<JPicture>("picture", extents);
    picture->SetSkinPack("pictures");
    picture->SetSkinFrame(2);
    return picture;
  }
  // The popup's absolute top-left after a frame at that time (milliseconds).
  Vec2 At(JPopupPanel* popup, int64_t ms) {
    // The popup moves only in PreRender, so each position is read after a frame at the chosen
    // time.
    g_counter = ms;
    popup->PreRender();
    const Rect r = popup->GetAbsoluteExtents();
    return {r.Left, r.Top};
  }
};

}  // namespace

TEST_F(PanelTest, APictureDrawsItsFrameTiledStretchedOrAtNaturalSize) {
  JPicture* picture = Picture({10, 20, 100, 50});
  // The pivot shifts sprite calls from the extents' corner (10, 20) to (14, 22); the tiled call
  // keeps the corner.
  picture->SetPivot({4, 2});
  picture->SetMemberText("Rotation", "90");
  const struct {
    const char* tile;
    const char* stretch;
    const char* call;
  } cases[] = {
      {"0", "0", "DrawSprite 14 22 32 16 5 2 ffffffff 90 1"},
      {"0", "1", "DrawSprite 14 22 100 50 5 2 ffffffff 0 1"},
      {"1", "1", "DrawTiled 10 20 100 50 5 2 ffffffff"},
  };
  picture->SetMemberText("Mirror", "true");
  // At natural size the sprite is 32 x 16 and keeps the 90 rotation; stretched, it takes the 100 x
  // 50 extents with rotation 0; with Tile and Stretch both on, the tiled call is made.
  for (const auto& c : cases) {
    picture->SetMemberText("Tile", c.tile);
    picture->SetMemberText("Stretch", c.stretch);
    draw.calls.clear();
    picture->Draw();
    EXPECT_EQ(draw.Count(c.call), 1) << c.call;
    EXPECT_EQ(draw.Count("SetZTest 0"), 1);
  }
  // With no frame and a zero frame width, Draw must reach no drawing at all, not even a Flush.
  picture->SetSkinFrame(-1);  // no frame: nothing at all
  draw.frame_widths[5] = 0;
  draw.calls.clear();
  picture->Draw();
  EXPECT_EQ(draw.Count("Flush"), 0);
}

TEST_F(PanelTest, AnAutoSizedPictureTakesItsFramesSize) {
  JPicture* picture = Picture({3, 4, 100, 100});
  picture->SetMemberText("AutoSize", "true");
  picture->Draw();
  EXPECT_EQ(picture->GetExtents(), (Rect{3, 4, 32, 16}));
}

TEST_F(PanelTest, APixelPrecisePictureMissesTransparentPixelsAndPointsBeyondItsFrame) {
  JPicture* picture = Picture({100, 100, 64, 64});  // larger than its 32 x 16 frame
  // The fake returns zero, read as transparent, for frame points with x below 8, and non-zero from
  // 8 on.
  draw.pixels = [](int32_t, int32_t, const Vec2& p) { return p.x < 8 ? 0u : 0x01000000u; };
  EXPECT_TRUE(picture->HitTest(105, 105)) << "without PixelPrecise: the rectangle";
  picture->SetMemberText("PixelPrecise", "true");
  // (105, 105) is frame point (5, 5), below 8, so it misses; (110, 105) is (10, 5) and hits; (131,
  // 115) is (31, 15), the frame's last pixel.
  EXPECT_FALSE(picture->HitTest(105, 105));
  EXPECT_TRUE(picture->HitTest(110, 105));
  EXPECT_TRUE(picture->HitTest(131, 115));
  draw.calls.clear();
  // The picture is 64 x 64 but its frame is 32 x 16, so x 132 and y 116 lie past the frame and
  // miss before any pixel is read.
  EXPECT_FALSE(picture->HitTest(132, 105)) << "right of the frame";
  EXPECT_FALSE(picture->HitTest(110, 116)) << "below the frame";
  EXPECT_FALSE(picture->HitTest(99, 105));
  EXPECT_EQ(draw.Count("GetPixel 5 2 32 5"), 0) << "no pixel outside the frame is read";
}

TEST_F(PanelTest, APanelFillsOnlyWithAVisibleColourAndTakesTheFocusOnAPress) {
  JPanel* panel = Make<JPanel>("panel", {5, 5, 50, 50});
  panel->Draw();
  // The default colour is all zero, so no fill is made until BgColor is given.
  EXPECT_EQ(draw.Count("FillRect 5 5 50 50 00000000"), 0);
  panel->SetMemberText("BgColor", "0x80102030");
  panel->Draw();
  EXPECT_EQ(draw.Count("FillRect 5 5 50 50 80102030"), 1);

  EXPECT_FALSE(Send(panel, kMouseDown, 10, 10)) << "not focusable";
  panel->SetMemberText("Focusable", "true");
  EXPECT_TRUE(Send(panel, kMouseDown, 10, 10));
  EXPECT_EQ(window.focus, panel);
  Send(panel, kMouseDoubleClick, 10, 10);
  EXPECT_EQ(Emitted("panel"), (std::vector<std::string>{"OnLBDbl"}));
}

TEST_F(PanelTest, APopupPanelPopsUnderThePointerAndHidesAfterItsTimeout) {
  JPopupPanel* popup = Make<JPopupPanel>("popup", {0, 0, 100, 40});
  popup->SetMemberText("HidePos", "{ 0, -30 }");
  popup->SetMemberText("PopPos", "{ 0, 0 }");
  EXPECT_EQ(At(popup, 0), (Vec2{0, -30}));
  // Hidden at y -30, the 40-high panel still shows from 0 to 10, so a move at y 5 reaches it and
  // starts the slide at time 0.
  Send(popup, kMouseMove, 50, 5, kMouseNone);  // the visible strip of the hidden panel
  EXPECT_EQ(popup->GetState(), kPopupPopping);
  EXPECT_EQ(At(popup, 250), (Vec2{0, -15}));
  // Over a 500 ms slide from -30 to 0, at 333 ms the panel is at -30 + 30 * 333 / 500 = -10.02,
  // and rounding down gives -11.
  EXPECT_EQ(At(popup, 333), (Vec2{0, -11})) << "whole pixels, rounded down";
  EXPECT_EQ(At(popup, 500), (Vec2{0, 0}));
  EXPECT_EQ(popup->GetState(), kPopupPopped);
  At(popup, 9000);  // hovered: the timeout never runs out
  EXPECT_EQ(popup->GetState(), kPopupPopped);
  popup->SetHovered(false);
  At(popup, 13999);
  EXPECT_EQ(popup->GetState(), kPopupPopped);
  // The hover ended at 9000 ms, and the panel starts hiding at 14000 ms, not at 13999.
  At(popup, 14000);
  EXPECT_EQ(popup->GetState(), kPopupHiding);
  EXPECT_EQ(At(popup, 14250), (Vec2{0, -15}));
  EXPECT_EQ(At(popup, 14500), (Vec2{0, -30}));
  EXPECT_EQ(popup->GetState(), kPopupHidden);
}

TEST_F(PanelTest, PopupTimesOfZeroOrLessActAtOnce) {
  JPopupPanel* popup = Make<JPopupPanel>("popup", {0, 0, 100, 40});
  popup->SetMemberText("HidePos", "{ 0, -30 }");
  // Each pass starts from where the last one left the panel: hidden, at -30.
  for (const char* time : {"0", "-1"}) {
    popup->SetMemberText("PopTime", time);
    popup->SetMemberText("HideTime", time);
    popup->SetMemberText("Timeout", time);
    popup->Pop();
    EXPECT_EQ(At(popup, g_counter), (Vec2{0, 0})) << "popped at once with " << time;
    EXPECT_EQ(popup->GetState(), kPopupPopped);
    // This frame turns the popped panel to hiding, and the next one finishes it at HidePos.
    At(popup, g_counter);  // not hovered, no timeout: hiding at once
    EXPECT_EQ(At(popup, g_counter), (Vec2{0, -30}));
    EXPECT_EQ(popup->GetState(), kPopupHidden);
  }
}

TEST_F(PanelTest, TogglePopTurnsAPoppingPanelBack) {
  JPopupPanel* popup = Make<JPopupPanel>("popup", {0, 0, 100, 40});
  popup->SetMemberText("HidePos", "{ 0, -30 }");
  popup->TogglePop();
  EXPECT_EQ(popup->GetState(), kPopupPopping);
  At(popup, 200);
  popup->TogglePop();
  EXPECT_EQ(popup->GetState(), kPopupHiding);
  // The hide starts at 200 ms from PopPos, not from the -18 the pop had reached: 250 ms into 500
  // ms gives -15.
  EXPECT_EQ(At(popup, 450), (Vec2{0, -15})) << "hiding from the current time";
  // Setting the state by name puts the panel at PopPos at the next frame.
  ASSERT_TRUE(popup->SetMemberText("State", "Popped"));
  EXPECT_EQ(At(popup, 450), (Vec2{0, 0}));
}

TEST_F(PanelTest, AGridPlacesItsChildrenInRowsAndColumns) {
  JGrid* grid = Make<JGrid>("grid", {0, 0, 210, 306});
  const float sizes[5][2] = {{50, 20}, {30, 40}, {60, 10}, {20, 20}, {40, 30}};
  for (const auto& size : sizes) Make<JWidget>("cell", {0, 0, size[0], size[1]}, grid);
  grid->SetMemberText("NCols", "2");
  grid->SetMemberText("HSpacing", "10");
  grid->SetMemberText("VSpacing", "5");
  grid->SetMemberText("MarginL", "4");
  grid->SetMemberText("MarginT", "6");
  const auto place = [&](int i) { return static_cast<JWidget*>(grid->GetChild(i))->GetExtents(); };

  // Each child's x follows the previous child in its row plus HSpacing: 4 + 50 + 10 = 64. Rows
  // advance by the tallest child plus VSpacing: 6 + 40 + 5 = 51, then 51 + 20 + 5 = 76.
  grid->Layout();  // rows of two, two and one, each as high as its tallest child
  EXPECT_EQ(place(0), (Rect{4, 6, 50, 20}));
  EXPECT_EQ(place(1), (Rect{64, 6, 30, 40}));
  EXPECT_EQ(place(2), (Rect{4, 51, 60, 10}));
  EXPECT_EQ(place(3), (Rect{74, 51, 20, 20}));
  EXPECT_EQ(place(4), (Rect{4, 76, 40, 30}));

  // Only the left and top margins are taken from the size: cells are 98 wide and 56 high, and
  // Stretch sizes each child to its cell.
  grid->SetMemberText("Uniform", "true");  // cells of (210 - 4 - 10) / 2 by (306 - 6 - 4 * 5) / 5
  grid->SetMemberText("Stretch", "true");
  grid->SetMemberText("NRows", "5");
  grid->Layout();
  EXPECT_EQ(place(3), (Rect{4 + 98 + 10, 6 + 56 + 5, 98, 56}));
  EXPECT_EQ(place(4), (Rect{4, 6 + 2 * (56 + 5), 98, 56}));
}

TEST_F(PanelTest, APlainObjectInAUniformGridUsesUpItsCell) {
  JGrid* grid = Make<JGrid>("grid", {0, 0, 300, 100});
  Make<JWidget>("a", {0, 0, 10, 10}, grid);
  JObject* plain = new JObject;
  grid->AddChild(plain);
  JWidget* c = Make<JWidget>("c", {0, 0, 10, 10}, grid);
  grid->SetMemberText("NCols", "3");
  grid->SetMemberText("Uniform", "true");
  // The plain object takes the second cell, so c lands in the third at x 200 and, without Stretch,
  // keeps its own 10 x 10.
  grid->Layout();
  EXPECT_EQ(c->GetExtents(), (Rect{200, 0, 10, 10})) << "the third of three cells of 100";
}
