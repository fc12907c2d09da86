// Tracks that write, flip, swap and call members of other objects, built from object files.
#include "scene/logic/property_tracks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/system/random.h"
#include "scene/logic/logic_fixture.h"
#include "scene/timeline/script_tracks.h"
#include "support/fake_lua.h"
#include "support/log_capture.h"

namespace {

using Texts = std::vector<std::string>;

// Each case loads a fresh tree with the target "g" (Label "start", Level 5) and the source
// "source" (Level 42), plays the setprop "s" once, and reads one member of "g".
TEST_F(LogicTest, SetPropWritesAValueAnotherPropertyOrAnElement) {
  struct Case {
    const char* track;  // the setprop's members
    const char* member;  // of "g" afterwards
    const char* expected;
  };
  // Worked ranges: MinVal 6 and MaxVal 6 write 6 instead of Value 5, and MinVal 9 with MaxVal 2
  // writes 9, so a range that is empty or reversed gives MinVal; a SrcObject that cannot be found
  // falls back to Value, and a missing Object or Prop leaves "start".
  const Case cases[] = {
      {R"(Object = "g"; Prop = "Label"; Value = "hello")", "Label", "hello"},
      {R"(Object = "g"; Prop = "Level"; Value = "12")", "Level", "12"},
      {R"(Object = "g"; Prop = "Level"; Value = "many")", "Level", "5"},  // refused by the member
      {R"(Object = "g"; Prop = "Lit"; Value = "true")", "Lit", "true"},
      {R"(Object = "g"; Prop = "Label"; Value = "v"; SrcObject = "source"; SrcProp = "Level")", "Label", "42"},
      {R"(Object = "g"; Prop = "Label"; Value = "v"; SrcObject = "nobody"; SrcProp = "Level")", "Label", "v"},
      {R"(Object = "g"; Prop = "Label"; Value = "5"; MinVal = 6; MaxVal = 6)", "Label", "6"},
      {R"(Object = "g"; Prop = "Label"; Value = "5"; MinVal = 9; MaxVal = 2)", "Label", "9"},
      {R"(Object = "nobody"; Prop = "Label"; Value = "x")", "Label", "start"},
      {R"(Object = "g"; Prop = "Nothing"; Value = "x")", "Label", "start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    JObject* root = Load(std::string(R"(object "root" { gauge "g" { Label = "start"; Level = 5 })") +
                         R"( gauge "source" { Level = 42 } setprop "s" { )" + c.track + " } }");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(Play("s"));
    EXPECT_EQ(Text("g", c.member), c.expected);
    // Empties the root, so the next case loads its own "g", "source" and "s" without the previous
    // case's objects still in the tree.
    root->RemoveAllChildren();
  }

  // The track's Tag is the element index for both the read and the write.
  Load(R"(
    object "slots" {
      gauge "from" { Slot = "zero" }
      gauge "to" {}
      setprop "copy" { Tag = 2; Object = "to"; Prop = "Slot"; SrcObject = "from"; SrcProp = "Slot" }
    }
  )");
  // Both lookups are checked before slots is indexed, so a failed load stops the test here and
  // does not dereference null.
  auto* from = Find<Gauge>("from");
  auto* to = Find<Gauge>("to");
  ASSERT_TRUE(from && to);
  // Only element 2 of the source is set; an empty element 0 on the target afterwards shows that
  // the Tag chose element 2 for both the read and the write, and that nothing else was copied.
  from->slots[2] = "two";
  Play("copy");
  EXPECT_EQ(to->slots[2], "two");
  EXPECT_EQ(to->slots[0], "");
}

// MaxVal is exclusive: 1..4 draws only 1, 2 and 3, -3..0 draws -3 to -1, and 0..1 draws only 0.
TEST_F(LogicTest, SetPropDrawsWholeNumbersFromItsRange) {
  struct Case {
    int32_t min;
    int32_t max;
    std::set<std::string> expected;  // every value drawn, over enough draws to see them all
  };
  const Case cases[] = {
      {1, 4, {"1", "2", "3"}},
      {-3, 0, {"-3", "-2", "-1"}},
      {0, 1, {"0"}},
  };
  // Seeding once before the loop makes the 60 draws per case the same on every run, so "saw every
  // value" does not depend on chance.
  platform::SeedRandom(1);
  for (const Case& c : cases) {
    JObject* root = Load(R"(object "root" { gauge "g" {} setprop "s" { Object = "g"; Prop = "Label" } })");
    ASSERT_NE(root, nullptr);
    auto* track = Find<JSetProp>("s");
    // The range is written straight into the track's fields after loading, so the Load text needs
    // no MinVal or MaxVal.
    track->min_val_ = c.min;
    track->max_val_ = c.max;
    std::set<std::string> drawn;
    for (int i = 0; i < 60; ++i) {
      Play("s");
      drawn.insert(Text("g", "Label"));
    }
    EXPECT_EQ(drawn, c.expected) << c.min << ".." << c.max;
    root->RemoveAllChildren();
  }
  // A range wider than 32 bits neither overflows nor leaves it.
  Load(R"(object "wide" { gauge "w" {} setprop "s2" { Object = "w"; Prop = "Level"; MinVal = -2000000000; MaxVal = 2000000000 } })");
  for (int i = 0; i < 20; ++i) {
    Play("s2");
    const int32_t level = Find<Gauge>("w")->level;
    EXPECT_TRUE(level >= -2000000000 && level < 2000000000) << level;
  }
}

// By the cases, "true" in any letter case reads as true and becomes "false"; every other text,
// including "1", "yes" and the empty text, reads as false and becomes "true".
TEST_F(LogicTest, TogglePropFlipsBetweenTrueAndFalse) {
  struct Case {
    const char* member;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"Lit", "false", "true"}, {"Lit", "true", "false"},   {"Label", "TRUE", "false"},
      {"Label", "1", "true"},   {"Label", "", "true"},      {"Label", "yes", "true"},
  };
  for (const Case& c : cases) {
    JObject* root = Load(std::string(R"(object "root" { gauge "g" {} toggleprop "t" { Object = "g"; Prop = ")") +
                         c.member + R"(" } })");
    ASSERT_NE(root, nullptr);
    // The starting text is set after loading, so each case begins from its own value whatever the
    // member's default is.
    Find("g")->SetMemberText(c.member, c.before);
    Play("t");
    EXPECT_EQ(Text("g", c.member), c.after) << c.member << " " << c.before;
    root->RemoveAllChildren();
  }
}

// In the third case the swap still writes the side that can take the value: a's Level refuses
// "right" and keeps 3, while b's Label takes "3". When one side cannot be read at all, neither
// side changes.
TEST_F(LogicTest, SwapPropExchangesTwoPropertiesOrNeither) {
  struct Case {
    const char* props;  // Prop1 and Prop2
    const char* expected;  // a.Label a.Level / b.Label b.Level afterwards
  };
  const Case cases[] = {
      {R"(Prop1 = "Label"; Prop2 = "Label")", "right 3 / left 4"},
      {R"(Prop1 = "Level"; Prop2 = "Level")", "left 4 / right 3"},
      {R"(Prop1 = "Level"; Prop2 = "Label")", "left 3 / 3 4"},  // "right" is no number: Level refuses it
      {R"(Prop1 = "Label"; Prop2 = "Nothing")", "left 3 / right 4"},  // one side unreadable: no change
  };
  for (const Case& c : cases) {
    JObject* root = Load(std::string(R"(object "root" { gauge "a" { Label = "left"; Level = 3 })") +
                         R"( gauge "b" { Label = "right"; Level = 4 } swapprop "s" { Object1 = "a"; Object2 = "b"; )" +
                         c.props + " } }");
    ASSERT_NE(root, nullptr);
    Play("s");
    EXPECT_EQ(Text("a", "Label") + " " + Text("a", "Level") + " / " + Text("b", "Label") + " " + Text("b", "Level"),
              c.expected)
        << c.props;
    root->RemoveAllChildren();
  }
}

// At the first Play "b" does not exist yet and nothing changes; after "b" is added, the same track
// swaps, so Object2 is looked up again when the track plays and not only when it loads.
TEST_F(LogicTest, SwapPropFindsObjectsThatComeLater) {
  JObject* root = Load(R"(object "root" { gauge "a" { Label = "x" } swapprop "s" { Object1 = "a"; Prop1 = "Label"; Object2 = "b"; Prop2 = "Label" } })");
  ASSERT_NE(root, nullptr);
  Play("s");
  EXPECT_EQ(Text("a", "Label"), "x");
  auto* b = new Gauge;
  b->SetName("b");
  b->label = "y";
  root->AddChild(b);
  Play("s");
  EXPECT_EQ(Text("a", "Label") + Text("b", "Label"), "yx");
}

TEST_F(LogicTest, CallInvokesAMethodWithTheTrackTag) {
  LogCapture log;
  Load(R"(
    object "root" {
      gauge "g" {}
      animation "target" { Duration = 5 }
      call "bump" { Tag = 7; Object = "g"; Method = "Bump" }
      call "start" { Object = "target"; Method = "Play" }
      call "unknown" { Object = "g"; Method = "Explode" }
      call "missing" { Object = "nobody"; Method = "Play" }
    }
  )");
  // The two failed lookups are logged during Load, before any track plays, each naming the track's
  // path and the method or object that was not found.
  EXPECT_EQ(log.Messages(), (Texts{"JCall at path <root.unknown>: Could not find method <Explode> for object <g>.",
                                   "JCall at path <root.missing>: Could not find object <nobody>"}));
  for (const char* track : {"bump", "bump", "start", "unknown", "missing"}) Play(track);
  // "bump" was played twice and passed its Tag of 7 both times; the "unknown" and "missing" tracks
  // play without calling anything and without throwing.
  EXPECT_EQ(Find<Gauge>("g")->bumps, (std::vector<int32_t>{7, 7}));
  EXPECT_TRUE(Find<JAnimation>("target")->IsPlaying());
}

// A sequence whose last track plays the sequence again runs once per frame; a Stop from
// outside ends it.
TEST_F(LogicTest, CallThatPlaysItsOwnSequenceRunsItAgainAtTheNextFrame) {
  JObject* root = Load(R"(
    object "root" {
      gauge "g" {}
      animation "loop" {
        call "bump" { Tag = 1; Object = "g"; Method = "Bump" }
        call "again" { Object = "loop"; Method = "Play" }
      }
    }
  )");
  // Play runs the sequence's tracks at once, so the first bump is recorded before any frame; each
  // later Frame replays the sequence through "again", giving 1 + 3 = 4 bumps.
  ASSERT_TRUE(Play("loop"));
  EXPECT_EQ(Find<Gauge>("g")->bumps.size(), 1u);
  for (int frame = 0; frame < 3; ++frame) Frame(root, 0.1);
  EXPECT_EQ(Find<Gauge>("g")->bumps.size(), 4u);
  // Stop is invoked with tag -1 from outside the sequence; the next frame adds no bump and the
  // animation no longer plays.
  ASSERT_TRUE(Find<JAnimation>("loop")->InvokeMember("Stop", -1));
  Frame(root, 0.1);
  EXPECT_EQ(Find<Gauge>("g")->bumps.size(), 4u);
  EXPECT_FALSE(Find<JAnimation>("loop")->IsPlaying());
}

// The script class binds no OnOpen, so Load logs one lookup failure; when "open" plays, the call
// goes to the Lua function of that name through the fake Lua, which records it.
TEST_F(LogicTest, CallOfAMethodAScriptLacksRunsItsLuaFunction) {
  FakeLua lua;
  LogCapture log;
  Load(R"(
    object "root" {
      script "story" { Script = "story" }
      call "open" { Object = "story"; Method = "OnOpen" }
    }
  )");
  EXPECT_EQ(log.Messages().size(), 1u);  // the class binds no such method
  Play("story");
  // The recorded calls from playing "story" are cleared, so only the call that "open" makes is
  // compared.
  lua.calls.clear();
  Play("open");
  EXPECT_EQ(lua.Calls(), (CallList{"RunFunction 7 OnOpen -"}));
}

}  // namespace
