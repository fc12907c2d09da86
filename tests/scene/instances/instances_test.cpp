// Model, animation and effect instances on the recording model fake: what is drawn where,
// the poses and weights applied at known times, durations from animations and sections,
// attachments, and the failures they log.
#include <cmath>

#include "scene/instances/anim_instance.h"
#include "scene/instances/effect_instance.h"
#include "scene/instances/model_instance.h"
#include "scene/logic/logic_fixture.h"
#include "support/fake_model.h"
#include "support/fake_render.h"
#include "support/log_capture.h"

namespace {

class InstancesTest : public LogicTest {
 protected:
  void SetUp() override {
    LogicTest::SetUp();
    model_.models = {{"figure", 3}};
    model_.anims = {{"walk", 7}};
    model_.anim_lengths = {{"7:-1", 3.0f}, {"7:1", 1.2f}};
    model_.sections = {{"7:stride", 1}};
    model_.bones = {{"3:hand", 4}};
  }

  // The ApplyAnim lines noted so far.
  CallList Applied() const {
    CallList out;
    for (const std::string& call : model_.Calls()) {
      if (call.rfind("ApplyAnim", 0) == 0) out.push_back(call);
    }
    return out;
  }

  FakeModel model_;
  FakeRender render_;
};

TEST_F(InstancesTest, ModelIsDrawnAtItsPlacementUnderTheContextWorld) {
  JObject* root = Load(R"(object "root" { modelinstance "m" { Model = "figure"; Scale = 2; Position = {1, 0, 0}; HasShadow = true } })");
  ASSERT_NE(root, nullptr);
  TraversalStack::Instance().Base().World.m[3][1] = 5.0f;
  Frame(root, 0.1);
  const Mat4& w = model_.last_world;
  EXPECT_EQ(w.Row(0), (Vec3{2, 0, 0}));
  EXPECT_EQ(w.Row(2), (Vec3{0, 0, 2}));
  EXPECT_EQ(w.Translation(), (Vec3{1, 5, 0}));
  EXPECT_EQ(Text("m", "ModelID"), "3");
  EXPECT_EQ(Text("m", "InstanceID"), "0");
  EXPECT_EQ(model_.Count("DrawModel 3 0"), 1);
  EXPECT_EQ(model_.Count("AddShadowCaster 0"), 1);
  Frame(root, 0.1);
  EXPECT_EQ(model_.Count("CreatePose 3"), 1) << "the pose is made once";
}

TEST_F(InstancesTest, AModelThatDoesNotLoadWarnsAndDrawsNothing) {
  LogCapture log;
  JObject* root = Load(R"(object "root" { modelinstance "m" { Model = "nothing" } })");
  Frame(root, 0.1);
  EXPECT_TRUE(log.Contains("Could not instance model nothing"));
  EXPECT_EQ(Text("m", "InstanceID"), "-1");
  for (const std::string& call : model_.Calls()) EXPECT_NE(call.rfind("DrawModel", 0), 0u) << call;
}

TEST_F(InstancesTest, TransparencyIsTheTopByteOfColor) {
  JObject* root = Load(R"(object "root" { modelinstance "m" { Color = 0xff336699; Transparency = 0.5 } })");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Text("m", "Color"), "0x7f336699");
}

TEST_F(InstancesTest, AnAttachedModelFollowsTheBone) {
  Mat4 bone = Mat4::Compose(Vec3{1, 1, 1}, Mat3::FromEuler(0, 0, DegToRad(90)), Vec3{4, 5, 6});
  model_.bone_worlds[4] = bone;
  JObject* root = Load(R"(object "root" { modelinstance "body" { Model = "figure" } modelinstance "cup" { Model = "figure"; AttachInstance = "body"; AttachBone = "hand" } })");
  Frame(root, 0.1);
  auto* cup = Find<JModelInstance>("cup");
  EXPECT_EQ(cup->position_, (Vec3{4, 5, 6}));
  EXPECT_NEAR(cup->rotation_.z, 90.0f, 1e-3f);
  model_.bone_worlds.clear();  // an unknown bone: the identity
  cup->SetAttachInstance("nobody");
  Frame(root, 0.1);
  EXPECT_EQ(cup->position_, (Vec3{0, 0, 0}));
}

TEST_F(InstancesTest, AnimationPosesTheNamedInstanceAtKnownTimes) {
  JObject* root = Load(R"(object "root" { modelinstance "m" { Model = "figure" } animinstance "a" { Model = "figure"; Animation = "walk"; ModelInstance = "m" } })");
  Play("a");
  Frame(root, 0.5);
  Frame(root, 1.0);
  EXPECT_EQ(Applied(), (CallList{"ApplyAnim 3 7 0.5 0 1 -1", "ApplyAnim 3 7 1.5 0 1 -1"}));
  EXPECT_EQ(Text("a", "Duration"), "3");
}

TEST_F(InstancesTest, BlendInWeightRisesOverItsTime) {
  JObject* root = Load(R"(object "root" { animinstance "a" { Model = "figure"; Animation = "walk"; BlendInTime = 0.5 } })");
  Play("a");
  Frame(root, 0.25);
  Frame(root, 0.75);
  // Without a model instance the track poses a pose of its own.
  EXPECT_EQ(Applied(), (CallList{"ApplyAnim 3 7 0.25 0 0.5 -1", "ApplyAnim 3 7 1 0 1 -1"}));
}

TEST_F(InstancesTest, DurationComesFromTheAnimationOrTheSection) {
  struct Case {
    const char* members;
    const char* duration;
  };
  const Case cases[] = {
      {"Tempo = 2", "6"},
      {"Section = \"stride\"", "1.2"},
      {"Tempo = 2; Section = \"stride\"", "2.4"},
      {"Tempo = 2; Section = \"none\"", "6"},
  };
  for (const Case& c : cases) {
    Load(std::string(R"(object "root" { animinstance "a" { Model = "figure"; Animation = "walk"; )") + c.members + " } }");
    Find<JAnimInstance>("a")->LoadResources();
    EXPECT_EQ(Text("a", "Duration"), c.duration) << c.members;
  }
}

TEST_F(InstancesTest, LoadingFailuresWarn) {
  LogCapture log;
  Load(R"(object "root" { animinstance "a" { Model = "ghost"; Animation = "float" } })");
  Find<JAnimInstance>("a")->LoadResources();
  EXPECT_TRUE(log.Contains("Could not load model ghost"));
  EXPECT_TRUE(log.Contains("Could not load animation float"));
}

TEST_F(InstancesTest, NothingIsPosedInsideASkip) {
  JObject* root = Load(R"(object "root" { animinstance "a" { Model = "figure"; Animation = "walk" } })");
  Play("a");
  TraversalStack::Instance().Base().Skipping = true;
  Frame(root, 0.5);
  EXPECT_TRUE(Applied().empty());
}

TEST_F(InstancesTest, EffectWithoutAParticleServerSaysSoOnceAndFollowsItsBone) {
  model_.bone_worlds[4] = Mat4::Compose(Vec3{1, 1, 1}, Mat3::Identity(), Vec3{4, 5, 6});
  LogCapture log;
  JObject* root = Load(R"(object "root" { modelinstance "body" { Model = "figure" } effectinstance "e" { Effect = "smoke"; Duration = 5; ScreenSpace = false; AttachInstance = "body"; AttachBone = "hand" } })");
  Play("e");
  Frame(root, 0.1);
  Frame(root, 0.1);
  int told = 0;
  for (const std::string& line : log.Messages()) told += line.find("smoke") != std::string::npos;
  EXPECT_EQ(told, 1);
  EXPECT_EQ(Find<JEffectInstance>("e")->position_, (Vec3{4, 5, 6}));
}

TEST_F(InstancesTest, LookupsAnswerOnlyTheirOwnClass) {
  Load(R"(object "root" { modelinstance "m" {} animinstance "a" {} })");
  JObject* root = Find("root");
  EXPECT_EQ(FindModelInstance("m", root), Find("m"));
  EXPECT_EQ(FindAnimInstance("a", root), Find("a"));
  EXPECT_EQ(FindModelInstance("a", root), nullptr);
  EXPECT_EQ(FindAnimInstance("m", root), nullptr);
  EXPECT_EQ(FindModelInstance(nullptr, root), nullptr);
}

}  // namespace
