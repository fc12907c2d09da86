// The character and its controller: a walk along two segments frame by frame (turn, walk,
// run on the long one, stop, stand idle), the shorter turn, merged points, perspective
// scales, idle variations by weight, the ground through a camera (a character off an area on
// the ground is put on the area it is walked onto), and the move track (a character it puts
// somewhere mid-walk stays there).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/files/stream.h"
#include "core/members/member.h"
#include "game/character/character.h"
#include "game/game_fixture.h"
#include "game/hotspots/hot_spots.h"
#include "support/fake_render.h"

namespace {

class WalkingTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    stage_ = Keep(new JWidget);
    stage_->SetExtents({0, 0, 800, 600});
    cast_ = new JWidget;
    cast_->SetVisible(false);  // drawn by the controller alone
    stage_->AddChild(cast_);
    character_ = new JCharacter;
    character_->SetName("Char");
    cast_->AddChild(character_);
    control_ = new JCharControl;
    stage_->AddChild(control_);
    control_->SetChar("Char");
    control_->Realign();
  }
  void Frame(double step) {
    TraversalStack::Instance().Base().DeltaTime = step;
    control_->RenderTree();
    ASSERT_EQ(TraversalStack::Instance().Depth(), 1);
  }

  JWidget* stage_ = nullptr;
  JWidget* cast_ = nullptr;
  JCharacter* character_ = nullptr;
  JCharControl* control_ = nullptr;
};

TEST_F(WalkingTest, TwoSegmentsTurnWalkRunStopAndStandIdle) {
  control_->run_distance_ = 200;  // the second segment, 250 long, is run
  ASSERT_TRUE(control_->WalkTo({100, 0, 0}, true, -1));
  ASSERT_TRUE(control_->WalkTo({100, 250, 0}, false, -1));
  struct Row {
    float x, y, dir;
    const char* state;
    int32_t move;
  };
  // One visit a quarter second; a segment starts at the visit after the last one ended, and
  // each position uses the time before that visit's step.
  const Row rows[] = {
      {0, 0, 0, "move", kMoveWalk},      {0, 0, 0, "move", kMoveWalk},     {25, 0, 0, "move", kMoveWalk},
      {50, 0, 0, "move", kMoveWalk},     {75, 0, 0, "move", kMoveWalk},    {100, 0, 0, "move", kMoveIdle},
      {100, 0, 0, "run", kMoveRun},      {100, 0, 0, "run", kMoveRun},     {100, 45, 90, "run", kMoveRun},
      {100, 90, 90, "run", kMoveRun},    {100, 135, 90, "run", kMoveRun},  {100, 180, 90, "run", kMoveRun},
      {100, 225, 90, "run", kMoveRun},   {100, 250, 90, "run", kMoveIdle}, {100, 250, 90, "idle", kMoveIdle},
  };
  int visit = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "visit " << ++visit);
    Frame(0.25);
    EXPECT_NEAR(character_->GetPosition().x, row.x, 1e-3f);
    EXPECT_NEAR(character_->GetPosition().y, row.y, 1e-3f);
    EXPECT_NEAR(character_->GetDir(), row.dir, 1e-3f);
    EXPECT_STREQ(character_->GetState(), row.state);
    EXPECT_EQ(control_->GetMoveState(), row.move);
  }
}

TEST_F(WalkingTest, TurnsTheShorterWayAndArrivesWhenBothAreDone) {
  struct Case {
    float from_dir;
    Vec3 to;
    float delta;
  };
  const Case cases[] = {
      {170, {-100, -17.6327f, 0}, 20},  // 170 to -170: +20, not -340
      {-170, {-100, 17.6327f, 0}, -20},
      {0, {0, 100, 0}, 90},
      {90, {0, -100, 0}, 180},  // half a turn goes the positive way
      {45, {0, 0, 0}, 0},       // no distance: the heading stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from_dir);
    control_->Stop({0, 0, 0}, c.from_dir);
    control_->WalkTo(c.to, true, -1);
    control_->StartNextPathPoint();
    EXPECT_NEAR(control_->dir_delta_, c.delta, 1e-2f);
  }
  // A 20 degree turn at 360 a second takes 1/18 s, longer than a 1 unit walk at 100: the
  // arrival waits for the turn.
  control_->Stop({0, 0, 0}, 170);
  control_->WalkTo({-1, -0.176327f, 0}, true, -1);
  Frame(0.01);  // starts the segment
  Frame(0.01);
  Frame(0.02);
  EXPECT_EQ(control_->GetMoveState(), kMoveWalk) << "the distance is done, the turn is not";
  for (int i = 0; i < 3; ++i) Frame(0.02);
  EXPECT_EQ(control_->GetMoveState(), kMoveIdle);
  EXPECT_NEAR(character_->GetDir(), -170.0f, 1e-3f);
}

TEST_F(WalkingTest, NearPointsMergeAndTheFinalDirectionWaitsForTheEnd) {
  ASSERT_TRUE(control_->WalkTo({100, 0, 0}, true, 45));
  ASSERT_TRUE(control_->WalkTo({104, 3, 0}, false, 60));  // 5 away: replaces the last point
  ASSERT_EQ(control_->Path().size(), 1u);
  EXPECT_EQ(control_->Path()[0].x, 104.0f);
  ASSERT_TRUE(control_->WalkTo({104, 100, 0}, false, 30));
  ASSERT_EQ(control_->Path().size(), 2u);
  for (int i = 0; i < 40; ++i) Frame(0.1);
  EXPECT_NEAR(character_->GetPosition().y, 100.0f, 1e-3f);
  EXPECT_NEAR(character_->GetDir(), 30.0f, 1e-3f) << "taken at the end of the last segment only";
  // A walk whose first segment has no length still ends facing the asked direction.
  ASSERT_TRUE(control_->WalkTo(character_->GetPosition(), true, 120));
  ASSERT_TRUE(control_->WalkTo({200, 100, 0}, false, 120));
  for (int i = 0; i < 40; ++i) Frame(0.1);
  EXPECT_NEAR(character_->GetPosition().x, 200.0f, 1e-3f);
  EXPECT_NEAR(character_->GetDir(), 120.0f, 1e-3f);
  // Without a character nothing is queued.
  control_->SetChar("nobody");
  EXPECT_FALSE(control_->WalkTo({0, 0, 0}, true, -1));
}

TEST_F(WalkingTest, PerspectiveScalesBetweenAndBeyondTheHorizons) {
  control_->top_horizon_ = 100;
  control_->bot_horizon_ = 500;
  control_->top_scale_ = 0.5f;
  control_->bot_scale_ = 1.0f;
  for (const auto& [y, scale] : {std::pair{100.0f, 0.5f}, {300.0f, 0.75f}, {500.0f, 1.0f}, {700.0f, 1.25f}, {-100.0f, 0.25f}}) {
    character_->SetPosition({0, y, 0});
    EXPECT_NEAR(control_->PerspectiveScale(), scale, 1e-6f) << y;
  }
  // Equal horizons give no scale: the last one stays, never a NaN or an infinity.
  control_->bot_horizon_ = 100;
  character_->SetPosition({0, 300, 0});
  EXPECT_EQ(control_->PerspectiveScale(), 0.25f);
  control_->SetChar("nobody");
  EXPECT_EQ(control_->PerspectiveScale(), 1.0f);
}

TEST_F(WalkingTest, IdleVariationsFollowTheirWeightsAndTimes) {
  ASSERT_TRUE(character_->SetMemberText("IdleStates", "{idle, idle_look}"));
  ASSERT_TRUE(character_->SetMemberText("IdleParam", "{{1, 1, 0}, {2, 2, 1}}"));
  control_->char_state_ = "Idle";  // any case is idle
  control_->SetEnabled(false);     // a disabled controller keeps the standing state it is given
  std::vector<std::string> states;
  for (int i = 0; i < 14; ++i) {
    Frame(0.5);
    states.push_back(character_->cur_idle_ >= 0 ? character_->idle_states_[character_->cur_idle_].c_str() : "-");
  }
  // The plain idle for 1 s, the weighted variation for 2 s, and round again; each lasts a
  // visit more, as the visit that starts one counts from zero.
  const std::vector<std::string> expected = {"idle",      "idle",      "idle",      "idle_look", "idle_look",
                                             "idle_look", "idle_look", "idle_look", "idle",      "idle",
                                             "idle",      "idle_look", "idle_look", "idle_look"};
  EXPECT_EQ(states, expected);
  control_->char_state_ = "sit";
  Frame(0.5);
  EXPECT_STREQ(character_->GetState(), "sit");
  EXPECT_EQ(character_->cur_idle_, -1);
}

// With Is3D the positions are screen points standing for the ground z = 0 seen through the
// current camera: screen points go to the ground and back, and a ray along the ground (the
// horizon of a level camera) gives no ground, so nothing moves.
TEST_F(WalkingTest, TheGroundThroughTheCamera) {
  FakeRender render;
  render.projection.SetPerspectiveFov(DegToRad(60.0f), 0.5f, 1000.0f, 800.0f / 600.0f);
  render.view.Invert(Mat4::FromAxes({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, -10, 2}));  // level, 2 up
  control_->is_3d_ = true;
  for (const Vec2& screen : {Vec2{400, 400}, Vec2{100, 590}, Vec2{700, 320}}) {
    Vec3 ground, back;
    ASSERT_TRUE(control_->ScreenToGround(screen, ground)) << screen.x << "," << screen.y;
    EXPECT_EQ(ground.z, 0.0f);
    ASSERT_TRUE(control_->GroundToScreen(ground, back));
    EXPECT_NEAR(back.x, screen.x, 1e-2f);
    EXPECT_NEAR(back.y, screen.y, 1e-2f);
  }
  Vec3 kept{7, 7, 7};
  EXPECT_FALSE(control_->ScreenToGround({400, 300}, kept)) << "the horizon";
  EXPECT_EQ(kept.x, 7.0f);
  character_->SetPosition({400, 400, 0});
  control_->WalkTo({400, 300, 0}, true, -1);  // towards the horizon
  for (int i = 0; i < 5; ++i) Frame(0.1);
  EXPECT_TRUE(std::isfinite(character_->GetPosition().x));
  EXPECT_TRUE(std::isfinite(character_->GetPosition().y));
  EXPECT_EQ(control_->GetMoveState(), kMoveIdle);
}

// Put off a walkable area on the ground (here above the horizon, where no ground is seen), the
// character is put on the area's nearest edge by a walk asked of the area, and walks from
// there to the point.
TEST_F(WalkingTest, ACharacterWithNoGroundUnderItIsPutOnTheAreaItIsWalkedOnto) {
  FakeRender render;
  render.projection.SetPerspectiveFov(DegToRad(60.0f), 0.5f, 1000.0f, 800.0f / 600.0f);
  render.view.Invert(Mat4::FromAxes({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, -10, 2}));  // level, 2 up
  auto* area = new JAreaControl;
  stage_->AddChild(area);
  area->SetChar("Char");
  area->Realign();
  area->is_3d_ = true;
  area->move_speed_ = 10.0f;
  area->contour_.points = {{20, 350}, {780, 350}, {780, 590}, {20, 590}};
  character_->SetPosition({400, 200, 0});
  ASSERT_TRUE(area->WalkTo({400, 500, 0}, true, -1));
  EXPECT_NEAR(character_->GetPosition().x, 400.0f, 1e-3f);
  EXPECT_NEAR(character_->GetPosition().y, 351.0f, 1e-3f) << "a pixel inside the edge";
  for (int i = 0; i < 200; ++i) {
    TraversalStack::Instance().Base().DeltaTime = 0.1;
    area->RenderTree();
  }
  EXPECT_NEAR(character_->GetPosition().x, 400.0f, 1e-2f);
  EXPECT_NEAR(character_->GetPosition().y, 500.0f, 1e-2f);
}

TEST_F(WalkingTest, TheMoveTrackWalksOrPutsTheCharacterAndStopsOnArrival) {
  auto* walk = new JMoveChar;
  walk->position_ = {0, 50, 0};
  walk->dir_ = 180;
  stage_->AddChild(walk);
  walk->Init();  // "*": the nearest controller
  ASSERT_EQ(walk->Controller(), control_);
  walk->Play();
  for (int i = 0; i < 20 && walk->IsPlaying(); ++i) {
    Frame(0.1);
    TraversalStack::Instance().Base().DeltaTime = 0.1;
    walk->RenderTree();
  }
  EXPECT_FALSE(walk->IsPlaying());
  EXPECT_EQ(character_->GetPosition().y, 50.0f) << "put exactly on the point";
  EXPECT_NEAR(std::fabs(character_->GetDir()), 180.0f, 1e-3f);
  walk->teleport_ = true;
  walk->position_ = {300, 200, 3};
  walk->dir_ = 10;
  walk->Play();
  EXPECT_EQ(character_->GetPosition().x, 300.0f);
  EXPECT_EQ(character_->GetPosition().z, 0.0f) << "the ground under the point";
  EXPECT_NEAR(character_->GetDir(), 10.0f, 1e-3f);
  // Put somewhere mid-walk, the character stays there and stands (also without a Dir, with
  // which the track's end would stop the controller anyway).
  control_->WalkTo({0, 0, 0}, true, -1);
  for (int i = 0; i < 3; ++i) Frame(0.1);
  ASSERT_EQ(control_->GetMoveState(), kMoveWalk);
  walk->dir_ = -1;
  walk->Play();
  for (int i = 0; i < 10; ++i) Frame(0.1);
  EXPECT_EQ(character_->GetPosition(), (Vec3{300, 200, 0}));
  EXPECT_STREQ(character_->GetState(), "idle");
}

TEST(Vec3ListTest, TextAndBinaryForms) {
  struct Case {
    const char* text;
    bool ok;
    const char* written;
  };
  const Case cases[] = {
      {"{}", true, "{}"},
      {"", true, "{}"},
      {"{{1, 2, 0}, {3.5, 4, 0}}", true, "{{1, 2, 0}, {3.5, 4, 0}}"},
      {"{ {1,2,3},\n{-4 5 6e1} }", true, "{{1, 2, 3}, {-4, 5, 60}}"},
      {"{{1, 2}}", false, nullptr},
      {"{{1, x, 3}}", false, nullptr},
      {"{{nan, 1, 2}}", false, nullptr},
      // Read whole or refused: a closing brace after a blank ends nothing early.
      {"{} {4, 5, 6}", false, nullptr},  // a closing brace where a number is due
      {"{{1, 2, 3}} }", false, nullptr},
      {"1 2 3 }", false, nullptr},
      {"{1, 2, 3}, {4, 5, 6}}}", true, "{{1, 2, 3}, {4, 5, 6}}"},
      {"{{1, 2, 3}, {4, 5, 6}", false, nullptr},
      {"{{1, 2, 3 }, {4, 5, 6}}", true, "{{1, 2, 3}, {4, 5, 6}}"},
      {"{{1, 2}, {3, 4}, {5, 6}}", false, nullptr},
      {"{{1, 2, 3}} 4", false, nullptr},
      {"1 2 3 4 5 6", true, "{{1, 2, 3}, {4, 5, 6}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Vec3List list{{9, 9, 9}};
    EXPECT_EQ(TextToVec3List(c.text, list), c.ok);
    if (!c.ok) {
      EXPECT_EQ(list.size(), 1u) << "a bad text leaves the value";
      continue;
    }
    InlineString text;
    Vec3ListToText(list, text);
    EXPECT_STREQ(text.c_str(), c.written);
  }
  const Vec3List points = {{1, 2, 3}, {-4, 5.5f, 0}};
  MemOutStream out;
  ASSERT_EQ(Vec3ListTraits::Write(out, points), 28);
  out.Flush();
  std::string bytes(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
  MemInStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  Vec3List read;
  EXPECT_EQ(Vec3ListTraits::Read(in, read), 28);
  EXPECT_EQ(read, points);
  bytes[0] = 100;  // a count the bytes cannot hold
  MemInStream lying(bytes.data(), static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(Vec3ListTraits::Read(lying, read), 0);
}

}  // namespace
