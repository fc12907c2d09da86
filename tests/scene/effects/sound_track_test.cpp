// The sound track on the sound fake: loading, playing and stopping its sound, its length as
// the duration, a sound that outlasts the track's time, pauses and skips.
#include "scene/effects/sound_track.h"

#include "effects_fixture.h"

class SoundTrackTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    sound_.sounds["click.wav"] = 4;
    sound_.lengths[4] = 0.5f;
  }
  // A sound track "t" for click.wav with those members, its resources loaded.
  JObject* Build(const std::string& members) {
    JObject* root = Load(R"(object "root" { anmsound "t" { File = "click.wav"; )" + members + " } }");
    EXPECT_NE(root, nullptr);
    return root;
  }
  static JAnmSound* Track() { return Find<JAnmSound>("t"); }
};

TEST_F(SoundTrackTest, PlayStartsTheSoundOnceLoadedAndStopStopsIt) {
  Build("");
  EXPECT_EQ(Track()->GetTag(), 0);
  ASSERT_TRUE(Play("t"));
  EXPECT_EQ(sound_.Calls(), (CallList{"LoadSound click.wav 0", "GetLength 4", "Play 4 0"}));
  EXPECT_FLOAT_EQ(Track()->duration_, 0.5f);
  sound_.calls.clear();
  Track()->Stop();
  EXPECT_EQ(sound_.Calls(), CallList{"Stop 4"});
}

TEST_F(SoundTrackTest, TagNamesTheGroupAndLoopedLoops) {
  Build("Tag = 1; Looped = true; Duration = 3");
  Track()->LoadResources();
  ASSERT_TRUE(Play("t"));
  EXPECT_EQ(sound_.Calls(), (CallList{"LoadSound click.wav 1", "Play 4 1"}));  // a set duration stays
  EXPECT_FLOAT_EQ(Track()->duration_, 3.0f);
}

TEST_F(SoundTrackTest, EndsWithItsTimeUnlessTheSoundStillPlays) {
  JObject* root = Build("");
  ASSERT_TRUE(Play("t"));
  Frame(root, 0.3);
  EXPECT_EQ(Only(sound_, "Pause"), CallList{"Pause 4 0"});
  Frame(root, 0.3);  // past 0.5: the timeline ends it after the children
  EXPECT_FALSE(Track()->IsPlaying());
  EXPECT_EQ(sound_.Calls().back(), "Stop 4");

  // A slow tempo: the sound still plays when the track's own time is up, so the track waits.
  JObject* slow = Build("Tempo = 0.5");
  ASSERT_TRUE(Play("t"));
  sound_.playing.insert(4);
  for (int i = 0; i < 4; ++i) Frame(slow, 0.25);  // CurTime 0.5, context time 0.25
  EXPECT_TRUE(Track()->IsPlaying());
  Frame(slow, 0.25);
  Frame(slow, 0.25);
  EXPECT_GT(Track()->duration_, 0.5f);  // moved along with CurTime
  EXPECT_TRUE(Track()->IsPlaying());
  sound_.playing.clear();
  for (int i = 0; i < 8; ++i) Frame(slow, 0.25);
  EXPECT_FALSE(Track()->IsPlaying());
}

TEST_F(SoundTrackTest, StillTimePausesAndASkipStops) {
  JObject* root = Build("Duration = 10");
  ASSERT_TRUE(Play("t"));
  Frame(root, 0.0);
  Frame(root, 0.1);
  EXPECT_EQ(Only(sound_, "Pause"), (CallList{"Pause 4 1", "Pause 4 0"}));
  Track()->SetPaused(true);
  Frame(root, 0.1);
  EXPECT_EQ(Only(sound_, "Pause").back(), "Pause 4 1");
  TraversalStack::Instance().Base().Skipping = true;
  Frame(root, 0.1);
  EXPECT_FALSE(Track()->IsPlaying());
  EXPECT_EQ(sound_.Calls().back(), "Stop 4");
}

TEST_F(SoundTrackTest, WithoutASoundServerNothingIsCalled) {
  sound_.sounds.clear();
  JObject* root = Build("Duration = 1");
  {
    SoundInterface* saved = g_sound_interface;
    g_sound_interface = nullptr;
    ASSERT_TRUE(Play("t"));
    Frame(root, 0.1);
    EXPECT_TRUE(Track()->IsPlaying());
    Track()->Stop();
    g_sound_interface = saved;
  }
  EXPECT_TRUE(sound_.Calls().empty());
  EXPECT_EQ(OwnMemberNames("anmsound"), std::vector<std::string>{"File"});
}
