// Skipping: one Skip runs to the next check point, SkipAll to the end, the space bar skips
// only while the animation plays, and a skip that never ends gives up with a warning.
#include "scene/effects/skip_tracks.h"

#include "effects_fixture.h"
#include "support/log_capture.h"

class SkipTest : public EffectsTest {
 protected:
  // A sequence "seq" of two one-second halves with a check point between them, the
  // skip widget "skip" beside it, played.
  JObject* Start(const std::string& sequence_members = "") {
    JObject* root = Load(R"(object "root" {
      anmskip "skip" { Animation = "seq" }
      animation "seq" { )" + sequence_members + R"(
        animation "first" { Duration = 1 }
        anmcheckpoint "check" {}
        animation "second" { Duration = 1 }
      }
    })");
    EXPECT_NE(root, nullptr);
    Play("seq");
    return root;
  }
  static JAnimation* Anim(const char* name) { return Find<JAnimation>(name); }
  static JAnmSkip* Skip() { return Find<JAnmSkip>("skip"); }
};

TEST_F(SkipTest, OneSkipStopsAtTheCheckPointAndSkipAllRunsToTheEnd) {
  JObject* root = Start();
  ASSERT_NE(Skip()->Animation(), nullptr);
  EXPECT_EQ(Find<JAnmCheckPoint>("check")->Skip(), Skip());
  Frame(root, 0.1);
  ASSERT_TRUE(Skip()->InvokeMember("Skip", -1));
  EXPECT_FALSE(Anim("first")->IsPlaying());
  EXPECT_TRUE(Anim("check")->IsPlaying());  // plays on for its own short time inside the skip
  EXPECT_TRUE(Anim("seq")->IsPlaying());
  EXPECT_FALSE(Skip()->IsSkipping());
  EXPECT_EQ(TraversalStack::Instance().Depth(), 1);
  Frame(root, 0.1);
  EXPECT_TRUE(Anim("second")->IsPlaying());
  EXPECT_LT(Anim("second")->GetCurTime(), 0.2f);  // play goes on normally from there

  ASSERT_TRUE(Skip()->InvokeMember("SkipAll", -1));
  EXPECT_FALSE(Anim("seq")->IsPlaying());
}

TEST_F(SkipTest, CheckPointOutsideASkipEndsAtOnce) {
  JObject* root = Start();
  for (int i = 0; i < 11; ++i) Frame(root, 0.1);
  EXPECT_FALSE(Anim("check")->IsPlaying());
  EXPECT_TRUE(Anim("second")->IsPlaying());
}

TEST_F(SkipTest, SpaceBarUpSkipsOnlyWhileTheAnimationPlays) {
  Start();
  KeyEvent down{false, kKeyDown, 0, 32};
  Skip()->OnKey(&down);
  EXPECT_FALSE(down.handled);
  KeyEvent other{false, kKeyUp, 0, 13};
  Skip()->OnKey(&other);
  EXPECT_FALSE(other.handled);
  EXPECT_TRUE(Anim("first")->IsPlaying());
  KeyEvent space{false, kKeyUp, 0, 32};
  Skip()->OnKey(&space);
  EXPECT_TRUE(space.handled);
  EXPECT_FALSE(Anim("first")->IsPlaying());
  Skip()->SkipAll();
  KeyEvent late{false, kKeyUp, 0, 32};
  Skip()->OnKey(&late);
  EXPECT_FALSE(late.handled);
}

TEST_F(SkipTest, ASkipThatNeverEndsGivesUpWithAWarning) {
  Load(R"(object "root" { anmskip "skip" { Animation = "loop" } animation "loop" { Looped = true; Duration = 1 } })");
  ASSERT_TRUE(Play("loop"));
  LogCapture log;
  Skip()->Skip();
  EXPECT_TRUE(Anim("loop")->IsPlaying());
  EXPECT_TRUE(log.Contains("JAnmSkip at path <root.skip>: Gave up skipping <loop> after 200000 steps"));
  log.Clear();
  Skip()->SkipAll();
  EXPECT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(TraversalStack::Instance().Depth(), 1);
}

TEST_F(SkipTest, MissingAnimationDoesNothing) {
  Load(R"(object "root" { anmskip "skip" { Animation = "nothing" } })");
  LogCapture log;
  Skip()->Skip();
  Skip()->SkipAll();
  KeyEvent space{false, kKeyUp, 0, 32};
  Skip()->OnKey(&space);
  EXPECT_FALSE(space.handled);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(OwnMemberNames("anmskip"), (std::vector<std::string>{"Animation", "TimeDelta", "Skip", "SkipAll"}));
  EXPECT_TRUE(OwnMemberNames("anmcheckpoint").empty());
  Load(R"(object "root" { anmcheckpoint "check" { } })");
  EXPECT_EQ(Text("check", "Duration"), "0.01") << "a check point's own default";
}
