// The path movement track: where its children are placed while it plays, how it ends, and
// its bounds drawing, built from object files.
#include "scene/move/move_track.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scene/logic/logic_fixture.h"
#include "support/fake_draw.h"

namespace {

using Texts = std::vector<std::string>;

// Notes the context its subtree is drawn with at each visit: "x,y angle state".
class ContextProbe : public JObject {
  ENGINE_CLASS(ContextProbe)

  void PreRender() override {
    const TraversalContext& top = CurrentContext();
    char text[96];
    std::snprintf(text, sizeof text, "%g,%g %g %s", top.Offset.x, top.Offset.y, top.Angle, top.StateName.c_str());
    seen.push_back(text);
  }

  Texts seen;
};

class MoveTest : public LogicTest {
 protected:
  void SetUp() override {
    LogicTest::SetUp();
    RegisterClassOf<ContextProbe>("JContextProbe");
  }

  // Loads a JMove "m" with those members and a probe "p" below it, plays it and runs frames
  // of that step; the probe's notes, "-" for each frame it was not visited.
  Texts Run(const std::string& members, double step, int frames) {
    JObject* root = Load(R"(object "root" { move "m" { )" + members + R"( contextprobe "p" {} } })");
    EXPECT_NE(root, nullptr);
    if (!root) return {};
    Play("m");
    return RunFrames(root, step, frames);
  }
  Texts RunFrames(JObject* root, double step, int frames) {
    auto* probe = Find<ContextProbe>("p");
    Texts notes;
    for (int i = 0; i < frames; ++i) {
      const size_t before = probe->seen.size();
      Frame(root, step);
      notes.push_back(probe->seen.size() > before ? probe->seen.back() : "-");
    }
    return notes;
  }
};

TEST_F(MoveTest, ChildrenFollowThePathWithItsHeading) {
  struct Case {
    const char* members;
    Texts expected;  // frames of 0.5 s
  };
  const Case cases[] = {
      {R"(Path = {{0, 0}, {100, 0}}; Duration = 2)",
       {"25,0 0 move", "50,0 0 move", "75,0 0 move", "100,0 0 move", "-"}},  // the end still places them
      {R"(Path = {{100, 0}, {0, 0}}; Duration = 2)", {"75,0 180 move", "50,0 180 move"}},
      {R"(Path = {{0, 0}, {0, -100}}; Duration = 2)", {"0,-25 270 move"}},
      {R"(Path = {{0, 0}, {0, 100}}; Duration = 2)", {"0,25 90 move"}},
      {R"(Path = {{0, 0}, {10, 10}}; Duration = 1)", {"5,5 45 move"}},
      // A heading a hair below 0 is 0, never 360.
      {R"(Path = {{0, 0}, {100000, -0.0001}}; Duration = 2)", {"25000,-2.5e-05 0 move"}},
      // Corners: the heading is the current edge's; a closed path comes back to its start.
      {R"(Path = {{0, 0}, {10, 0}, {10, 10}, {0, 10}}; Closed = true; Duration = 4)",
       {"5,0 0 move", "10,0 0 move", "10,5 90 move", "10,10 90 move", "5,10 180 move", "0,10 180 move",
        "0,5 270 move", "0,0 270 move", "-"}},
  };
  for (const Case& c : cases) {
    Texts notes = Run(c.members, 0.5, static_cast<int>(c.expected.size()));
    EXPECT_EQ(notes, c.expected) << c.members;
    Find("root")->RemoveAllChildren();
  }
}

TEST_F(MoveTest, TheMoveAddsToThePlacementAroundIt) {
  TraversalStack::Instance().Base().Offset = {10.0f, 20.0f, 3.0f};
  TraversalStack::Instance().Base().Angle = 33.0f;
  EXPECT_EQ(Run(R"(Path = {{0, 0}, {100, 0}}; Duration = 2)", 1.0, 1), (Texts{"60,20 0 move"}));
  EXPECT_FLOAT_EQ(TraversalStack::Instance().Base().Offset.z, 3.0f);  // the base entry is untouched
}

TEST_F(MoveTest, SpeedAndTempoTimeAMoveWithoutDuration) {
  struct Case {
    const char* members;
    Texts expected;  // frames of 1 s
  };
  const Case cases[] = {
      // 25 units a second along 100: the end after 4 s, the stop at the first frame past it.
      {R"(Path = {{0, 0}, {100, 0}}; Speed = 25)",
       {"25,0 0 move", "50,0 0 move", "75,0 0 move", "100,0 0 move", "-"}},
      {R"(Path = {{0, 0}, {100, 0}}; Speed = 50)", {"50,0 0 move", "100,0 0 move", "-"}},
      // Tempo scales the local clock and the context time again: four times as fast.
      {R"(Path = {{0, 0}, {100, 0}}; Speed = 12.5; Tempo = 2)", {"50,0 0 move", "100,0 0 move", "-"}},
      {R"(Path = {{0, 0}, {60, 0}, {60, 40}}; Speed = 25)", {"25,0 0 move", "50,0 0 move", "60,15 90 move"}},
      // Standing still.
      {R"(Path = {{0, 0}, {100, 0}}; Speed = 0)", {"0,0 0 move", "0,0 0 move"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.members, 1.0, static_cast<int>(c.expected.size())), c.expected) << c.members;
    Find("root")->RemoveAllChildren();
  }
}

TEST_F(MoveTest, ASpeedChangedDuringTheMoveTakesEffectAtTheNextFrame) {
  JObject* root = Load(R"(object "root" { move "m" { Path = {{0, 0}, {100, 0}}; Speed = 10 contextprobe "p" {} } })");
  ASSERT_NE(root, nullptr);
  Play("m");
  Texts notes = RunFrames(root, 1.0, 2);
  Find("m")->SetMemberText("Speed", "20");
  for (const std::string& note : RunFrames(root, 1.0, 3)) notes.push_back(note);
  // The position is Speed times the time so far: doubling it doubles the distance covered.
  EXPECT_EQ(notes, (Texts{"10,0 0 move", "20,0 0 move", "60,0 0 move", "80,0 0 move", "100,0 0 move"}));
}

TEST_F(MoveTest, TheEndIsReachedAndTheSequenceGoesOn) {
  JObject* root = Load(R"(
    object "root" {
      var "where" { Value = "home"; Value = >>lamp.Label }
      gauge "lamp" {}
      animation "walk" {
        move "m" { Path = {{0, 0}, {30, 40}}; Speed = 25; Visible = >>lamp.Lit; contextprobe "p" {} }
        setvar { Var = "where"; Value = "arrived" }
      }
    }
  )");
  ASSERT_NE(root, nullptr);
  Play("walk");
  EXPECT_EQ(Text("lamp", "Lit"), "true");  // the move shows itself as it starts
  const Texts notes = RunFrames(root, 1.0, 3);
  EXPECT_EQ(notes, (Texts{"15,20 53.1301 move", "30,40 53.1301 move", "-"}));
  EXPECT_EQ(Text("lamp", "Lit"), "false");  // and hides at its end
  EXPECT_EQ(Text("lamp", "Label"), "arrived");
  EXPECT_FALSE(Find<JAnimation>("walk")->IsPlaying());
}

TEST_F(MoveTest, APathOfNoLengthEndsAMoveWithoutDurationAtOnce) {
  // Speed 0 over no length would be 0 / 0: a move that never ends.
  for (const char* path : {"{}; Speed = 10", "{{5, 5}}; Speed = 10", "{{5, 5}, {5, 5}}; Speed = 10",
                           "{{5, 5}, {5, 5}}; Speed = 0"}) {
    JObject* root = Load(std::string(R"(object "root" { var "v" {} animation "walk" { move "m" { Path = )") + path +
                         R"( contextprobe "p" {} } setvar { Var = "v"; Value = "done" } } })");
    ASSERT_NE(root, nullptr);
    Play("walk");
    EXPECT_EQ(RunFrames(root, 0.5, 1), (Texts{"-"})) << path;
    EXPECT_FALSE(Find<JAnimation>("m")->IsPlaying()) << path;
    EXPECT_EQ(Text("v", "Value"), "done") << path;
    root->RemoveAllChildren();
  }
  // With a Duration it stands on its one point for that long.
  EXPECT_EQ(Run(R"(Path = {{5, 5}}; Duration = 1)", 0.5, 3), (Texts{"5,5 0 move", "5,5 0 move", "-"}));
}

TEST_F(MoveTest, OnlyAPlayingMoveMovesAndItsStateGatesTracksBelow) {
  JObject* root = Load(R"(
    object "root" {
      move "m" { Path = {{0, 0}, {100, 0}}; Duration = 2; AutoPlay = false
        contextprobe "p" {}
        animation "gait" { Visible = true; State = "move"; AutoPlay = true; Duration = 100 }
      }
    }
  )");
  ASSERT_NE(root, nullptr);
  auto* move = Find<JMove>("m");
  auto* gait = Find<JAnimation>("gait");
  move->SetVisible(true);  // visited but not playing: nothing moves
  EXPECT_EQ(RunFrames(root, 0.5, 1), (Texts{"0,0 0 "}));
  EXPECT_FALSE(gait->IsPlaying());
  Play("m");
  EXPECT_EQ(RunFrames(root, 0.5, 1), (Texts{"25,0 0 move"}));
  EXPECT_TRUE(gait->IsPlaying());
}

TEST_F(MoveTest, BoundsShowThePointsAndEdges) {
  struct Case {
    const char* members;
    Texts expected;
  };
  const Case cases[] = {
      {R"(Path = {{10, 20}, {30.7, 20}, {30, -5.5}})",
       {"LoadSpritePack quest_base 0", "DrawSpriteAt 7 17 4 0 ff000044 0 0", "DrawSpriteAt 27.7 17 4 0 ff000044 0 0",
        "DrawLine2D 10 20 30 20 ff0000ff ff0000ff", "DrawLine2D 30 20 30 -5 ff0000ff ff0000ff", "Flush",
        "DrawSpriteAt 7 17 4 0 ff000044 0 0", "DrawSpriteAt 27.7 17 4 0 ff000044 0 0",
        "DrawLine2D 10 20 30 20 ff0000ff ff0000ff", "DrawLine2D 30 20 30 -5 ff0000ff ff0000ff", "Flush"}},
      {R"(Path = {{0, 0}, {4, 0}, {4, 4}}; Closed = true; Smooth = true)",
       {"LoadSpritePack quest_base 0", "DrawSpriteAt -3 -3 4 0 ff000044 0 0", "DrawSpriteAt 1 -3 4 0 ff000044 0 0",
        "Flush", "DrawSpriteAt -3 -3 4 0 ff000044 0 0", "DrawSpriteAt 1 -3 4 0 ff000044 0 0", "Flush"}},
      {R"(Path = {{0, 0}, {4, 0}}; Closed = true)",
       {"LoadSpritePack quest_base 0", "DrawSpriteAt -3 -3 4 0 ff000044 0 0", "DrawLine2D 0 0 4 0 ff0000ff ff0000ff",
        "DrawLine2D 4 0 0 0 ff0000ff ff0000ff", "Flush", "DrawSpriteAt -3 -3 4 0 ff000044 0 0",
        "DrawLine2D 0 0 4 0 ff0000ff ff0000ff", "DrawLine2D 4 0 0 0 ff0000ff ff0000ff", "Flush"}},
      // Coordinates beyond the int range are held at its ends.
      {R"(Path = "{{0, 0}, {1e20, -1e20}}")",
       {"LoadSpritePack quest_base 0", "DrawSpriteAt -3 -3 4 0 ff000044 0 0",
        "DrawLine2D 0 0 2147483520 -2147483520 ff0000ff ff0000ff", "Flush", "DrawSpriteAt -3 -3 4 0 ff000044 0 0",
        "DrawLine2D 0 0 2147483520 -2147483520 ff0000ff ff0000ff", "Flush"}},
  };
  for (const Case& c : cases) {
    FakeDraw draw;
    draw.packs["quest_base"] = 4;
    Run(std::string(c.members) + "; Duration = 10; DrawBounds = true", 0.5, 2);
    EXPECT_EQ(draw.Calls(), c.expected) << c.members;
    Find("root")->RemoveAllChildren();
  }
}

}  // namespace
