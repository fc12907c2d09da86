// The fade track: the widget's colours at known times, how a fade ends, and its failures.
#include "scene/effects/fade_track.h"

#include "effects_fixture.h"
#include "support/log_capture.h"

namespace {

std::string Hex(uint32_t value) { return HexText(value); }

}  // namespace

class FadeTest : public EffectsTest {
 protected:
  // A widget "w" (BgColor 0xff000000) and a fade "f" with those members beside it, played.
  JObject* Start(const std::string& members) {
    JObject* root = Load(R"(object "root" { widget "w" { BgColor = 0xff000000 } fade "f" { FadeObject = "w"; )" + members + " } }");
    EXPECT_NE(root, nullptr);
    Play("f");
    return root;
  }
  static JWidget* Widget() { return Find<JWidget>("w"); }
};

TEST_F(FadeTest, ColoursAtKnownTimes) {
  struct Case {
    const char* members;
    double step;     // one frame of this length
    uint32_t color;  // FgColor and BgColor after it
  };
  const Case cases[] = {
      {"Duration = 2; Mode = Out", 1.0, 0x7f000000},
      {"Duration = 2; Mode = In", 1.0, 0x7f000000},
      {"Duration = 4; Mode = In", 1.0, 0xbf000000},
      {"Duration = 4; Mode = Out; Color = 0xff336699", 1.0, 0x3f336699},
      {"Duration = 4; Mode = Out; Color = 0xff336699; FadeColor = true", 1.0, 0x3f0c1926},
      {"Duration = 4; Mode = In; Color = 0x81ffffff; FadeColor = true", 2.0, 0x407f7f7f},
  };
  for (const Case& c : cases) {
    JObject* root = Start(c.members);
    Frame(root, c.step);
    ASSERT_NE(Widget(), nullptr);
    EXPECT_EQ(Hex(Widget()->FgColor()), Hex(c.color)) << c.members;
    EXPECT_EQ(Hex(Widget()->BgColor()), Hex(c.color)) << c.members;
    EXPECT_TRUE(Widget()->IsVisible()) << c.members;
    EXPECT_TRUE(Find<JFade>("f")->IsPlaying());
    Find<JFade>("f")->Stop();
  }
}

// Played, before any visit: a widget drawn ahead of the track in the frame shows the fade's
// first colours, not the state it was left in. A fade that is over or hides does not show it.
TEST_F(FadeTest, APlayedFadeShowsItsFirstColoursAtOnce) {
  struct Case {
    const char* members;
    bool shown;
    uint32_t color;  // FgColor and BgColor when shown
  };
  const Case cases[] = {
      {"Duration = 2; Mode = In", true, 0xff000000},
      {"Duration = 2; Mode = Out", true, 0x00000000},
      {"Duration = 4; Mode = In; StartTime = 1", true, 0xbf000000},
      {"Duration = 4; Mode = In; Color = 0x81ffffff; FadeColor = true", true, 0x81ffffff},
      {"Duration = 2; Mode = None", false, 0},
      {"Duration = 0; Mode = In", false, 0},
      {"Duration = 2; Mode = In; StartTime = 3", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    Load(R"(object "root" { widget "w" { Visible = false; BgColor = 0xff000000 } fade "f" { FadeObject = "w"; )" +
         std::string(c.members) + " } }");
    ASSERT_NE(Widget(), nullptr);
    Play("f");
    EXPECT_EQ(Widget()->IsVisible(), c.shown);
    if (c.shown) {
      EXPECT_EQ(Hex(Widget()->FgColor()), Hex(c.color));
      EXPECT_EQ(Hex(Widget()->BgColor()), Hex(c.color));
    }
  }
}

TEST_F(FadeTest, EndsAtItsDurationAndHidesTheWidget) {
  JObject* root = Start("Duration = 2; Mode = Out");
  Frame(root, 1.0);
  Frame(root, 1.0);
  EXPECT_FALSE(Find<JFade>("f")->IsPlaying());
  EXPECT_FALSE(Widget()->IsVisible());
  EXPECT_EQ(Hex(Widget()->BgColor()), "ff000000");  // the last colour: fully out
}

TEST_F(FadeTest, ZeroDurationIsOverAtOnce) {
  // With a child the track outlives its Play call, and the first visit ends it.
  JObject* root = Load(R"(object "root" { widget "w" {} fade "f" { FadeObject = "w"; Duration = 0; Mode = Out; animation "a" { Duration = 5 } } })");
  Play("f");
  EXPECT_TRUE(Find<JFade>("f")->IsPlaying());
  Frame(root, 0.0);
  EXPECT_FALSE(Find<JFade>("f")->IsPlaying());
  EXPECT_EQ(Hex(Widget()->BgColor()), "ff000000");
  EXPECT_FALSE(Widget()->IsVisible());
}

TEST_F(FadeTest, AlphaStaysInsideAByte) {
  // A negative start time puts the fraction below 0: the alpha is clear, not wrapped around.
  JObject* root = Start("Duration = 2; Mode = Out; StartTime = -3");
  Frame(root, 0.5);
  EXPECT_EQ(Hex(Widget()->BgColor()), "00000000");
}

TEST_F(FadeTest, ModeNoneHidesAndAMissingWidgetStopsSilently) {
  JObject* root = Start("Duration = 2; Mode = None");
  Widget()->SetVisible(true);
  Frame(root, 0.5);
  EXPECT_FALSE(Widget()->IsVisible());
  EXPECT_TRUE(Find<JFade>("f")->IsPlaying());

  JObject* other = Load(R"(object "other" { fade "lost" { FadeObject = "nowhere" } })");
  ASSERT_TRUE(Play("lost"));
  LogCapture log;
  Frame(other, 0.1);
  EXPECT_FALSE(Find<JFade>("lost")->IsPlaying());
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(FadeTest, MembersInBindingOrder) {
  EXPECT_EQ(OwnMemberNames("fade"), (std::vector<std::string>{"Mode", "Color", "FadeObject", "FadeColor"}));
  Load(R"(object "root" { fade "f" {} })");
  EXPECT_EQ(Text("f", "Duration"), "1");
  EXPECT_EQ(Text("f", "Mode"), "In");
  EXPECT_EQ(Text("f", "FadeObject"), "FadeObject");
}
