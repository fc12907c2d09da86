// The sprite track: the frame shown at known times, where a screen sprite lands, the angle
// range, scene placement and the runs that have no frames or no speed.
#include "scene/effects/sprite_track.h"

#include "effects_fixture.h"
#include "support/fake_model.h"

class SpriteTest : public EffectsTest {
 protected:
  // The fake draw server loads pack "walk" as handle 3 with 16 frames of 20 by 30, the "20 30 3"
  // seen in the DrawSprite calls below.
  void SetUp() override {
    EffectsTest::SetUp();
    draw_.packs["walk"] = 3;
    draw_.frame_counts[3] = 16;
    draw_.frame_widths[3] = 20;
    draw_.frame_heights[3] = 30;
  }
  // A sprite track "s" with those members on the pack "walk", played.
  JObject* Start(const std::string& members) {
    JObject* root = Load(R"(object "root" { anmsprite "s" { Package = "walk"; )" + members + " } }");
    EXPECT_NE(root, nullptr);
    Play("s");
    return root;
  }
  static JAnmSprite* Sprite() { return Find<JAnmSprite>("s"); }
};

TEST_F(SpriteTest, FramesAtKnownTimes) {
  struct Case {
    const char* members;
    float time;
    int32_t frame;
  };
  const char* run = "NumFrames = 4; FPS = 8; StartFrame = 10";
  const std::string backwards = std::string(run) + "; Backwards = true";
  const std::string looped = std::string(run) + "; Looped = true";
  // From these cases, the frame is StartFrame plus the whole frames elapsed at FPS: 0.3 s at 8
  // gives 2.4, so frame 12; 0.5 s reaches 4 and holds at the last frame, 13; backwards at 0.3
  // gives 13 - 2 = 11; looped at 0.6 gives 4.8, wrapping to 10, and at 0.9 gives 7.2, so 13.
  const Case cases[] = {
      {run, 0.0f, 10},         {run, 0.3f, 12},           {run, 0.49f, 13},
      {run, 0.5f, 13},         {run, 0.9f, 13},           {backwards.c_str(), 0.3f, 11},
      {looped.c_str(), 0.6f, 10}, {looped.c_str(), 0.9f, 13},
      {run, -0.2f, 10},        {run, NAN, 10},            // held inside the run
      {"FPS = 16", 0.5f, 8},   // every frame of the pack
  };
  for (const Case& c : cases) {
    Start(c.members);
    EXPECT_EQ(Sprite()->FrameAt(c.time), c.frame) << c.members << " at " << c.time;
  }
  // From the last case: without NumFrames the whole pack of 16 runs at 16 per second.
  EXPECT_EQ(Sprite()->duration_, 1.0f);  // 16 frames at 16 per second
}

TEST_F(SpriteTest, PlaysOneRunAndStopsInTheFrameItEnds) {
  JObject* root = Start("NumFrames = 4; FPS = 8; StartFrame = 10; Position = {100, 50, 0}");
  // Four frames at 8 per second make a half-second run.
  EXPECT_FLOAT_EQ(Sprite()->duration_, 0.5f);
  Frame(root, 0.3);
  EXPECT_EQ(Only(draw_, "DrawSprite "), CallList{"DrawSprite 100 50 20 30 3 12 ffffffff 0 0"});
  draw_.calls.clear();
  // The frame that reaches 0.5 still draws the last frame, 13, before the track stops.
  Frame(root, 0.2);
  EXPECT_EQ(Only(draw_, "DrawSprite "), CallList{"DrawSprite 100 50 20 30 3 13 ffffffff 0 0"});
  EXPECT_FALSE(Sprite()->IsPlaying());
}

TEST_F(SpriteTest, ScreenRectangleFollowsOffsetPivotAndScale) {
  JObject* root = Start("NumFrames = 1; Position = {10, 20, 0}; Pivot = {4, 6}; Scale = 1.5; Rotation = 90");
  TraversalStack::Instance().Base().Offset = {100.0f, 200.0f, 0.0f};
  TraversalStack::Instance().Base().Scale = 2.0f;
  Frame(root, 0.05);
  // Trace: size is 20 and 30 times the member Scale 1.5 times the base Scale 2, so 60 by 90; x is
  // 100 + 10 - 4 × 3 = 98 and y is 200 + 20 - 6 × 3 = 202; 90 degrees goes out as 1.5708 radians.
  const CallList expected = {"SetLinearFilter 1", "GetFrameWidth 3 0", "GetFrameHeight 3 0", "SetHalfTexelInset 1",
                             "DrawSprite 98 202 60 90 3 0 ffffffff 1.5708 0", "SetHalfTexelInset 0", "Flush"};
  CallList drawn = draw_.Calls();
  // Loading and playing record calls of their own, so only the trailing calls of this frame are
  // compared.
  drawn.erase(drawn.begin(), drawn.end() - static_cast<long>(expected.size()));
  EXPECT_EQ(drawn, expected);
}

TEST_F(SpriteTest, AngleRangeWrapsPast360) {
  struct Case {
    float angle;
    bool drawn;
  };
  const Case cases[] = {{350, true}, {30, true}, {60, false}, {200, false}, {300, true}, {360, true}};
  // The range 300 to 420 runs past 360: from these cases 300, 350 and 360 draw, and so does 30; 60
  // (420 less 360) and 200 do not. Duration 100 keeps the track playing across all the frames.
  JObject* root = Start("NumFrames = 1; StartAngle = 300; EndAngle = 420; Duration = 100");
  for (const Case& c : cases) {
    draw_.calls.clear();
    TraversalStack::Instance().Base().Angle = c.angle;
    Frame(root, 0.01);
    EXPECT_EQ(Only(draw_, "DrawSprite ").size(), c.drawn ? 1u : 0u) << c.angle;
  }
}

TEST_F(SpriteTest, NoFramesOrNoSpeedDivideByNothing) {
  struct Case {
    const char* members;
    size_t draws;  // sprites drawn in one frame
  };
  // With no frames nothing is drawn; with zero or negative FPS the sprite still draws, and its
  // length comes from Duration.
  const Case cases[] = {{"NumFrames = 0; Duration = 1", 0},
                        {"FPS = 0; Duration = 1", 1},
                        {"FPS = -5; Duration = 1", 1}};
  for (const Case& c : cases) {
    draw_.calls.clear();
    JObject* root = Start(c.members);
    Frame(root, 0.25);
    EXPECT_EQ(Only(draw_, "DrawSprite ").size(), c.draws) << c.members;
    EXPECT_EQ(Sprite()->duration_, 1.0f) << c.members;
  }
  // Reads the last case, FPS -5.
  EXPECT_EQ(Sprite()->FrameAt(0.25f), 0);  // standing at the first frame
  // With no packs, "none" does not load.
  draw_.packs.clear();                     // a pack that does not load: no frames, nothing drawn
  draw_.calls.clear();
  JObject* root = Load(R"(object "r2" { anmsprite "gone" { Package = "none"; Duration = 1 } })");
  Play("gone");
  Frame(root, 0.1);
  EXPECT_TRUE(Only(draw_, "DrawSprite").empty());
}

TEST_F(SpriteTest, SkippingDrawsNothing) {
  JObject* root = Start("NumFrames = 4; Duration = 10");
  // Skipping set on the base entry reaches the track, which keeps playing but draws nothing.
  TraversalStack::Instance().Base().Skipping = true;
  Frame(root, 0.1);
  EXPECT_TRUE(Only(draw_, "DrawSprite").empty());
  EXPECT_TRUE(Sprite()->IsPlaying());
}

TEST_F(SpriteTest, TransparencyIsTheAlphaByte) {
  struct Case {
    float alpha;
    const char* color;
  };
  // The alpha is the transparency times 255, cut down to a whole number and held between 0 and
  // 255: 0.5 gives 127 (7f), 2 gives ff, and -1 and NaN give 00.
  const Case cases[] = {{0.5f, "7fffffff"}, {1.0f, "ffffffff"}, {0.0f, "00ffffff"},
                        {2.0f, "ffffffff"}, {-1.0f, "00ffffff"}, {NAN, "00ffffff"}};
  Start("");
  for (const Case& c : cases) {
    Sprite()->SetTransparency(c.alpha);
    EXPECT_EQ(HexText(Sprite()->color_), c.color) << c.alpha;
  }
  Sprite()->SetTransparency(0.5f);
  // Only the byte is kept, so 0.5 reads back as 127/255.
  EXPECT_NEAR(Sprite()->GetTransparency(), 127.0f / 255.0f, 1e-6f);
}

TEST_F(SpriteTest, SceneSpritesArePlacedAndAligned) {
  struct Case {
    const char* align;
    Vec3 corner;  // where the frame's point (1, 0, 0) lands
  };
  // Position (5, 6, 7), scale 2, pivot (1, 0): the anchor sits on the position.
  const Case cases[] = {{"Ground", {5, 6, 7}}, {"Vertical", {5, 6, 7}}, {"None", {7, 6, 7}}};
  for (const Case& c : cases) {
    JObject* root = Start(std::string("NumFrames = 1; Screenspace = false; Scale = 2; Pivot = {1, 0}; "
                                      "Position = {5, 6, 7}; Align = ") + c.align);
    draw_.calls.clear();
    Frame(root, 0.01);
    // Scene sprites draw with depth test and depth writes on.
    EXPECT_EQ(Only(draw_, "SetZ"), (CallList{"SetZTest 1", "SetZWrite 1"}));
    EXPECT_EQ(Only(draw_, "DrawSprite3D"), CallList{"DrawSprite3D 3 0 ffffffff"});
    const Vec3 p = draw_.placement.TransformPoint({1, 0, 0});
    EXPECT_NEAR(p.x, c.corner.x, 1e-4f) << c.align;
    EXPECT_NEAR(p.y, c.corner.y, 1e-4f) << c.align;
    EXPECT_NEAR(p.z, c.corner.z, 1e-4f) << c.align;
  }
  // Upright: the frame's y runs down the Z axis.
  const Vec3 below = draw_.placement.TransformPoint({0, 1, 0});
  // The point (0, 1, 0) keeps its height at the position's z of 7 after the last case, Vertical.
  EXPECT_NEAR(below.z, 7.0f, 1e-4f);
}

TEST_F(SpriteTest, SceneSpriteFollowsTheAttachedBone) {
  FakeModel model;
  model.models = {{"figure", 3}};
  model.bones = {{"3:hand", 4}};
  model.bone_worlds[4] = Mat4::Compose(Vec3{1, 1, 1}, Mat3::FromEuler(0, 0, DegToRad(90)), Vec3{10, 0, 0});
  struct Case {
    const char* align;
    Vec3 corner;  // where the frame's point (1, 0, 0) lands
  };
  // Without alignment the bone turns the placement a quarter about Z; facing the camera only
  // its translation counts.
  const Case cases[] = {{"None", {4, 7, 7}}, {"Camera", {15, 6, 7}}};
  for (const Case& c : cases) {
    JObject* root = Load(std::string(R"(object "root" { modelinstance "body" { Model = "figure" } anmsprite "s" { Package = "walk"; )") +
                         "NumFrames = 1; Screenspace = false; Scale = 2; Pivot = {1, 0}; Position = {5, 6, 7}; "
                         "Attachinstance = \"body\"; Attachbone = \"hand\"; Align = " + c.align + " } }");
    Play("s");
    Frame(root, 0.01);
    const Vec3 p = draw_.placement.TransformPoint({1, 0, 0});
    EXPECT_NEAR(p.x, c.corner.x, 1e-4f) << c.align;
    EXPECT_NEAR(p.y, c.corner.y, 1e-4f) << c.align;
    EXPECT_NEAR(p.z, c.corner.z, 1e-4f) << c.align;
  }
}

TEST_F(SpriteTest, MembersInBindingOrder) {
  const std::vector<std::string> names = {
      "StartAngle", "EndAngle", "Package",     "StartFrame", "NumFrames",      "FPS",          "Pivot",
      "Mirrored",   "Backwards", "AlwaysCache", "Filter",     "Color",          "Transparency", "Screenspace",
      "Scale",      "Position", "Rotation",    "PosX",       "PosY",           "PosZ",         "BlendFrames",
      "Attachinstance", "Attachbone", "Align"};
  EXPECT_EQ(OwnMemberNames("anmsprite"), names);
}
