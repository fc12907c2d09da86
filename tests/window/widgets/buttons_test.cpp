// Buttons, poly buttons, check boxes and groups, switches and shortcuts, driven through their
// input hooks and read back through their signals and draw calls.
#include "window/widgets/buttons.h"

#include <gtest/gtest.h>

#include <array>

#include "window/widgets/widget_set_fixture.h"

namespace {

using Signals = std::vector<std::string>;

// The shared widget-set fixture supplies Make, Send, Click, Key, HoldKey, the fake draw server,
// the window's capture and the signals emitted.
class ButtonTest : public WidgetSetTest {};

}  // namespace

TEST_F(ButtonTest, APushButtonPressesWhileHeldAndMovesByItsPressOffset) {
  JButton* button = Make<JButton>("ok", {10, 20, 40, 16});
  // The point 15,25 lies inside 10..50 by 20..36. The press offset is one pixel right and one
  // down, so the extents become 11,21.
  EXPECT_TRUE(Send(button, kMouseDown, 15, 25));
  EXPECT_TRUE(button->IsPressed());
  EXPECT_EQ(button->GetExtents(), (Rect{11, 21, 40, 16}));
  EXPECT_EQ(window.capture, button) << "a push button holds the capture while down";
  EXPECT_TRUE(Send(button, kMouseUp, 15, 25));
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(button->GetExtents(), (Rect{10, 20, 40, 16}));
  EXPECT_EQ(window.capture, nullptr);
  // A click emits Press and Pressed on the down, then Unpress and Pressed on the up.
  EXPECT_EQ(Emitted("ok"), (Signals{"Press", "Pressed", "Unpress", "Pressed"}));
}

TEST_F(ButtonTest, APushButtonLeftWhilePressedLetsGo) {
  JButton* button = Make<JButton>("ok", {10, 20, 40, 16});
  Send(button, kMouseDown, 15, 25);
  MouseEvent away;
  // The comma operator sets the type and both coordinates in one statement.
  away.type = kMouseMove, away.x = 100, away.y = 100;
  button->OnMouse(&away);  // the capture hands it moves outside its rectangle
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(window.capture, nullptr);
}

// Only a press of the button's own released over it clicks: what hangs on "Unpress" (the
// title screen's Quit) must not run for a press dragged off, or one that began elsewhere.
TEST_F(ButtonTest, OnlyAPressReleasedOverThePushButtonClicks) {
  // Events go straight to OnMouse with the left button, as the capture would deliver them.
  const struct {
    const char* what;
    std::vector<std::array<int32_t, 3>> events;  // type, x, y: handed to the hook as the capture would
    Signals emitted;
  } cases[] = {
      {"click", {{kMouseDown, 15, 25}, {kMouseUp, 15, 25}}, {"Press", "Pressed", "Unpress", "Pressed"}},
      {"dragged off", {{kMouseDown, 15, 25}, {kMouseMove, 100, 100}, {kMouseUp, 100, 100}}, {"Press", "Pressed", "Pressed"}},
      {"dragged off and back", {{kMouseDown, 15, 25}, {kMouseMove, 100, 100}, {kMouseMove, 15, 25}, {kMouseUp, 15, 25}},
       {"Press", "Pressed", "Pressed"}},
      {"released outside", {{kMouseDown, 15, 25}, {kMouseUp, 100, 100}}, {"Press", "Pressed", "Pressed"}},
      {"pressed elsewhere", {{kMouseUp, 15, 25}}, {}},
  };
  // Every case must end unpressed, back at 10,20 and without the capture; only a plain click emits
  // "Unpress".
  for (const auto& c : cases) {
    JButton* button = Make<JButton>("ok", {10, 20, 40, 16});
    signals.calls.clear();
    for (const auto& [type, x, y] : c.events) {
      MouseEvent event;
      event.type = type, event.x = x, event.y = y, event.button = kMouseLeft;
      button->OnMouse(&event);
    }
    EXPECT_EQ(Emitted("ok"), c.emitted) << c.what;
    EXPECT_FALSE(button->IsPressed()) << c.what;
    EXPECT_EQ(button->GetExtents(), (Rect{10, 20, 40, 16})) << c.what << ": back in place";
    EXPECT_EQ(window.capture, nullptr) << c.what;
    // Removing each case's button leaves the next case's "ok" as the only one under the root.
    root->RemoveChild(button);
  }
}

TEST_F(ButtonTest, AToggleButtonFlipsOnEachPressAndDoubleClickNotOnRelease) {
  JButton* toggle = Make<JButton>("toggle", {0, 0, 20, 20});
  // Two-state turns the button into a toggle.
  toggle->SetTwoState(true);
  // A down presses it, an up leaves it alone, a double click flips it back, another up leaves it,
  // and a new down presses it again.
  const struct {
    int32_t type;
    bool pressed;
  } steps[] = {{kMouseDown, true}, {kMouseUp, true}, {kMouseDoubleClick, false}, {kMouseUp, false},
               {kMouseDown, true}};
  for (const auto& step : steps) {
    Send(toggle, step.type, 5, 5);
    EXPECT_EQ(toggle->IsPressed(), step.pressed) << "after event type " << step.type;
  }
  EXPECT_EQ(window.capture, nullptr) << "a toggle button never takes the capture";
  // A right-button down is not handled, so Send returns false.
  EXPECT_FALSE(Send(toggle, kMouseDown, 5, 5, kMouseRight)) << "only the left button counts";
}

TEST_F(ButtonTest, SettingPressedDirectlyNeitherMovesNorEmits) {
  JButton* button = Make<JButton>("b", {5, 5, 10, 10});
  // Set through member text rather than a mouse event, so the extents stay put and no signal is
  // emitted.
  ASSERT_TRUE(button->SetMemberText("Pressed", "true"));
  EXPECT_TRUE(button->IsPressed());
  EXPECT_EQ(button->GetExtents(), (Rect{5, 5, 10, 10}));
  EXPECT_TRUE(Emitted("b").empty());
}

TEST_F(ButtonTest, PixelPreciseHitsWhereTheSkinIsMoreThanFaintlyOpaque) {
  JButton* button = Make<JButton>("b", {100, 100, 40, 20});
  button->SetSkinPack("button");
  button->SetMemberText("PixelPrecise", "true");
  // A 20 x 10 frame over a 40 x 20 button halves each coordinate. 105,105 is local 5,5 and maps to
  // frame x 2.5, in the 0x50 half, which misses. 130,105 maps to frame x 15, in the 0x51 half,
  // which hits. The threshold therefore lies between the two alphas.
  draw.frame_widths[kSkin] = 20;  // the frame is half the button's size
  draw.frame_heights[kSkin] = 10;
  std::vector<Vec2> asked;
  draw.pixels = [&](int32_t, int32_t, const Vec2& p) {
    asked.push_back(p);
    return p.x < 10 ? 0x50000000u : 0x51000000u;  // left half alpha 0x50, right half 0x51
  };
  EXPECT_FALSE(button->HitTest(105, 105));
  EXPECT_TRUE(button->HitTest(130, 105));
  // 140,120 is local 40,20, which would map to 20,10, just past the frame; it is read as 19,9, the
  // frame's last pixel.
  EXPECT_TRUE(button->HitTest(140, 120)) << "the right and bottom edges map inside the frame";
  EXPECT_EQ(asked.back(), (Vec2{19, 9}));
  EXPECT_FALSE(button->HitTest(99, 105)) << "outside the rectangle no pixel is read";

  // With zero width and height, the single pixel read is the frame's 0,0.
  button->SetExtents({100, 100, 0, 0});  // nothing to divide by: the frame's first pixel
  asked.clear();
  EXPECT_FALSE(button->HitTest(100, 100));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (Vec2{0, 0}));
}

TEST_F(ButtonTest, DrawingPicksTheFrameAndColourOfTheState) {
  JButton* button = Make<JButton>("b", {10, 10, 40, 20});
  button->SetSkinPack("button");
  button->SetMemberText("PressedFrame", "2");
  button->SetMemberText("HoverFrame", "3");
  button->SetMemberText("HoverFgColor", "0xffff0000");
  // The sixth number of the sprite call is the frame index: 0 normal and 2 pressed. Disabled uses
  // 0 while DisabledFrame is -1 and 4 once it is set, and hover's 3 wins over disabled.
  const struct {
    bool pressed, enabled, hovered;
    const char* disabled_frame;
    const char* sprite;
  } cases[] = {
      {false, true, false, "-1", "DrawSprite 10 10 40 20 3 0 ffffffff 0 0"},
      {true, true, false, "-1", "DrawSprite 10 10 40 20 3 2 ffffffff 0 0"},
      {false, false, false, "-1", "DrawSprite 10 10 40 20 3 0 ffffffff 0 0"},
      {false, false, false, "4", "DrawSprite 10 10 40 20 3 4 ffffffff 0 0"},
      {false, false, true, "4", "DrawSprite 10 10 40 20 3 3 ffffffff 0 0"},  // hover wins
  };
  for (const auto& c : cases) {
    button->SetMemberText("Pressed", c.pressed ? "1" : "0");
    button->SetEnabled(c.enabled);
    button->SetHovered(c.hovered);
    button->SetMemberText("DisabledFrame", c.disabled_frame);
    draw.calls.clear();
    button->Draw();
    EXPECT_EQ(draw.Count(c.sprite), 1) << c.sprite;
  }
}

TEST_F(ButtonTest, TextIsCentredWithItsShadowDrawnFirst) {
  JButton* button = Make<JButton>("b", {0, 0, 100, 30});
  // Text 24 x 12 in a 100 x 30 button: (100 - 24) / 2 = 38 and (30 - 12) / 2 = 9.
  button->SetText("Quit");  // 24 x 12: centred at (38, 9)
  button->SetMemberText("ShadowColor", "0xff000000");
  button->SetMemberText("ShadowShiftX", "2");
  button->SetHovered(true);
  button->SetMemberText("HoverFgColor", "0xffffff00");
  button->Draw();
  CallList texts;
  for (const std::string& call : draw.Calls()) {
    if (call.rfind("DrawText", 0) == 0) texts.push_back(call);
  }
  // The shadow is drawn first, 2 right by ShadowShiftX and 1 down; the text itself takes the hover
  // colour.
  EXPECT_EQ(texts, (CallList{"DrawText 40 10 -1 Quit ff000000 12 -1 0", "DrawText 38 9 -1 Quit ffffff00 12 -1 0"}));
}

TEST_F(ButtonTest, APolyButtonIsHitInsideItsContourOnly) {
  JWidget* page = Make<JWidget>("page", {100, 100, 200, 200});
  JPolyButton* spot = Make<JPolyButton>("spot", {0, 0, 0, 0}, page);
  // Realign makes the poly button cover its parent. Hit tests use outer coordinates, so 290,290 is
  // local 190,190.
  spot->Realign();
  EXPECT_EQ(spot->GetExtents(), (Rect{0, 0, 200, 200})) << "a poly button covers its parent";
  EXPECT_TRUE(spot->HitTest(290, 290)) << "without a contour: the rectangle";
  // The contour is the triangle 0,0 / 100,0 / 0,100. 120,120 is local 20,20, inside it; 190,190 is
  // local 90,90, past the diagonal; 50,50 lies outside the page.
  ASSERT_TRUE(spot->SetMemberText("Contour", "{ 0, 0, 100, 0, 0, 100 }"));
  EXPECT_TRUE(spot->HitTest(120, 120));
  EXPECT_FALSE(spot->HitTest(190, 190));
  EXPECT_FALSE(spot->HitTest(50, 50));
}

TEST_F(ButtonTest, ACheckBoxDrawsItsBoxAtNaturalSizeAndItsTextBeside) {
  JCheckBox* box = Make<JCheckBox>("music", {20, 40, 120, 20});
  box->SetText("Music");
  draw.frame_widths[kSkin] = 16;
  EXPECT_TRUE(box->IsTwoState());
  // A check box is two-state, so one click leaves it pressed.
  Click(box, 25, 45);
  EXPECT_TRUE(box->IsPressed());
  box->Draw();
  // Pressed, it stands one pixel right and down.
  EXPECT_EQ(draw.Count("DrawSpriteAt 21 41 3 16 ffffffff 0 0"), 1) << "the pressed frame";
  EXPECT_EQ(draw.Count("DrawText 41 45 -1 Music ffffffff 12 -1 0"), 1);
}

TEST_F(ButtonTest, ACheckGroupKeepsOneBoxPressed) {
  JCheckGroup* group = Make<JCheckGroup>("group", {0, 0, 300, 100});
  JCheckBox* boxes[3];
  const char* names[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    boxes[i] = Make<JCheckBox>(names[i], {0, 20.0f * static_cast<float>(i), 100, 16}, group);
    // A child that is not a check box is skipped, so "c" keeps index 2.
    if (i == 1) Make<JWidget>("not_a_box", {}, group);  // skipped in the numbering
  }
  group->SetActiveIdx(0);
  signals.calls.clear();

  Click(boxes[2], 5, 45);
  // PreRender is run after each click, before the group's state is read.
  group->PreRender();
  EXPECT_EQ(group->GetActiveIdx(), 2);
  EXPECT_FALSE(boxes[0]->IsPressed());
  EXPECT_FALSE(boxes[1]->IsPressed());
  EXPECT_TRUE(boxes[2]->IsPressed());
  EXPECT_EQ(Emitted("group"), (Signals{"activeidx"}));

  Click(boxes[2], 5, 45);  // the active box cannot be released by clicking it
  group->PreRender();
  EXPECT_TRUE(boxes[2]->IsPressed());
  EXPECT_EQ(group->GetActiveIdx(), 2);
}

TEST_F(ButtonTest, ASwitchShowsOneChildByIndexOrByName) {
  JSwitch* pages = Make<JSwitch>("pages", {});
  JWidget* a = Make<JWidget>("a", {}, pages);
  JWidget* b = Make<JWidget>("b", {}, pages);
  pages->SetActiveIdx(1);
  EXPECT_FALSE(a->IsVisible());
  EXPECT_TRUE(b->IsVisible());
  EXPECT_STREQ(pages->GetActive(), "b");
  // An index past the last child hides them all and leaves the active name empty.
  pages->SetActiveIdx(5);
  EXPECT_FALSE(b->IsVisible());
  EXPECT_STREQ(pages->GetActive(), "");

  // "A" selects the child "a", so the name lookup ignores case.
  ASSERT_TRUE(pages->SetMemberText("Active", "A"));
  EXPECT_EQ(pages->GetActiveIdx(), 0);
  EXPECT_TRUE(a->IsVisible());

  Make<JWidget>("elsewhere", {});  // a namesake outside the switch is not taken
  pages->SetActive("elsewhere");
  // Naming no child of the switch makes a new child of that name at index 2, separate from the
  // root's namesake, which is then the only one shown.
  ASSERT_EQ(pages->NumChildren(), 3);
  EXPECT_EQ(pages->GetActiveIdx(), 2);
  EXPECT_STREQ(pages->GetActiveChild()->GetName(), "elsewhere");
  EXPECT_NE(pages->GetActiveChild(), root->GetChild(1));
  EXPECT_TRUE(pages->GetActiveChild()->IsVisible());
  EXPECT_FALSE(a->IsVisible());
}

TEST_F(ButtonTest, AShortcutFiresOnTheReleaseOfItsKeyWithItsModifiersHeld) {
  JShortcut* save = Make<JShortcut>("save", {});
  ASSERT_TRUE(save->SetMemberText("Key", "S"));
  EXPECT_EQ(save->GetXKey(), 'S');
  save->SetMemberText("Control", "true");
  save->SetMemberText("ConsumeEvents", "true");

  // A release of S without Control held does not fire.
  EXPECT_FALSE(Key(save, kKeyUp, 'S'));
  // Marks left Control as held, for the shortcut's modifier check.
  HoldKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true);
  EXPECT_FALSE(Key(save, kKeyDown, 'S')) << "the press does not count";
  EXPECT_FALSE(Key(save, kKeyUp, 'T'));
  // The release of S with Control held fires "Action" and, with ConsumeEvents set, reports the key
  // as handled.
  EXPECT_TRUE(Key(save, kKeyUp, 'S'));
  EXPECT_EQ(Emitted("save"), (Signals{"Action"}));

  JShortcut* quit = Make<JShortcut>("quit", {});
  // XKey takes a key name; "ESCAPE" gives 27.
  ASSERT_TRUE(quit->SetMemberText("XKey", "ESCAPE"));
  EXPECT_EQ(quit->GetXKey(), 27);
  EXPECT_FALSE(Key(quit, kKeyUp, 27)) << "fires, but is not marked handled without ConsumeEvents";
  EXPECT_EQ(Emitted("quit"), (Signals{"Action"})) << "modifiers not asked for are not examined";
}
