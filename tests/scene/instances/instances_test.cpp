// Model, animation and effect instances on the recording model fake: what is drawn where,
// the poses and weights applied at known times, durations from animations and sections,
// attachments, and the failures they log.
#include <cmath>

#include "scene/camera/camera.h"
#include "scene/instances/anim_instance.h"
#include "scene/instances/effect_instance.h"
#include "scene/instances/model_instance.h"
#include "scene/logic/logic_fixture.h"
#include "support/fake_model.h"
#include "support/fake_particle.h"
#include "support/fake_render.h"
#include "support/log_capture.h"

namespace {

// Fixture whose model fake knows one model, one animation, its lengths, one section and one bone,
// so each test names them by text and finds the ids 3, 7, 1 and 4 in the fake's call lines.
class InstancesTest : public LogicTest {
 protected:
  void SetUp() override {
    LogicTest::SetUp();
    model_.models = {{"figure", 3}};
    model_.anims = {{"walk", 7}};
    // Lengths are keyed by animation id and section: walk lasts 3 as a whole ("-1") and 1.2 for
    // section 1, the index the fake gives "stride".
    model_.anim_lengths = {{"7:-1", 3.0f}, {"7:1", 1.2f}};
    model_.sections = {{"7:stride", 1}};
    model_.bones = {{"3:hand", 4}};
  }

  // The ApplyAnim lines noted so far.
  CallList Applied() const {
    CallList out;
    for (const std::string& call : model_.Calls()) {
      // rfind from position 0 can only match at the start, so this keeps exactly the calls whose
      // text begins with ApplyAnim.
      if (call.rfind("ApplyAnim", 0) == 0) out.push_back(call);
    }
    return out;
  }

  FakeModel model_;
  FakeRender render_;
};

// Scale 2 shows on the diagonal rows and the context world adds 5 along y, so the placement
// (1,0,0) is drawn at (1,5,0); the second frame checks that no second pose is made.
TEST_F(InstancesTest, ModelIsDrawnAtItsPlacementUnderTheContextWorld) {
  JObject* root = Load(R"(object "root" { modelinstance "m" { Model = "figure"; Scale = 2; Position = {1, 0, 0}; HasShadow = true } })");
  ASSERT_NE(root, nullptr);
  // Row 3 holds the translation, so this lifts the context world 5 along y before the frame.
  TraversalStack::Instance().Base().World.m[3][1] = 5.0f;
  Frame(root, 0.1);
  const Mat4& w = model_.last_world;
  EXPECT_EQ(w.Row(0), (Vec3{2, 0, 0}));
  EXPECT_EQ(w.Row(2), (Vec3{0, 0, 2}));
  EXPECT_EQ(w.Translation(), (Vec3{1, 5, 0}));
  // ModelID is the fake's id for "figure"; InstanceID is the first instance the fake hands out.
  EXPECT_EQ(Text("m", "ModelID"), "3");
  EXPECT_EQ(Text("m", "InstanceID"), "0");
  EXPECT_EQ(model_.Count("DrawModel 3 0"), 1);
  EXPECT_EQ(model_.Count("AddShadowCaster 0"), 1);
  Frame(root, 0.1);
  EXPECT_EQ(model_.Count("CreatePose 3"), 1) << "the pose is made once";
}

// "nothing" is not in the fake's table, so the instance id stays -1 and no call beginning with
// DrawModel may appear.
TEST_F(InstancesTest, AModelThatDoesNotLoadWarnsAndDrawsNothing) {
  LogCapture log;
  JObject* root = Load(R"(object "root" { modelinstance "m" { Model = "nothing" } })");
  Frame(root, 0.1);
  EXPECT_TRUE(log.Contains("Could not instance model nothing"));
  EXPECT_EQ(Text("m", "InstanceID"), "-1");
  // Each recorded call is printed on failure, so a stray draw shows in full.
  for (const std::string& call : model_.Calls()) EXPECT_NE(call.rfind("DrawModel", 0), 0u) << call;
}

// The top byte is Transparency × 255: 0.5 gives 127.5, stored as 0x7f, while the low three bytes
// of the color stay as they were.
TEST_F(InstancesTest, TransparencyIsTheTopByteOfColor) {
  JObject* root = Load(R"(object "root" { modelinstance "m" { Color = 0xff336699; Transparency = 0.5 } })");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Text("m", "Color"), "0x7f336699");
  // Outside 0..1 the byte is held at its ends instead of wrapping.
  for (const auto& [alpha, color] : {std::pair{"2", "0xff336699"}, {"-1", "0x336699"}}) {
    // 2 is held at 1, giving 0xff; -1 is held at 0, giving a zero top byte.
    ASSERT_TRUE(Find<JModelInstance>("m")->SetMemberText("Transparency", alpha)) << alpha;
    // With a zero top byte the text is written without leading zeros, as 0x336699.
    EXPECT_EQ(Text("m", "Color"), color) << alpha;
  }
}

TEST_F(InstancesTest, AnAttachedModelFollowsTheBone) {
  // Unit scale, 90 degrees about z and a move to (4,5,6); the cup should take the move as its
  // position and the 90 as its z rotation in degrees.
  Mat4 bone = Mat4::Compose(Vec3{1, 1, 1}, Mat3::FromEuler(0, 0, DegToRad(90)), Vec3{4, 5, 6});
  // Bone 4 is what the fake gives "hand" on model 3, so this is the world the cup reads through
  // body.
  model_.bone_worlds[4] = bone;
  JObject* root = Load(R"(object "root" { modelinstance "body" { Model = "figure" } modelinstance "cup" { Model = "figure"; AttachInstance = "body"; AttachBone = "hand" } })");
  Frame(root, 0.1);
  auto* cup = Find<JModelInstance>("cup");
  EXPECT_EQ(cup->position_, (Vec3{4, 5, 6}));
  // The angle is read back out of a matrix, hence the tolerance rather than exact equality.
  EXPECT_NEAR(cup->rotation_.z, 90.0f, 1e-3f);
  model_.bone_worlds.clear();  // an unknown bone: the identity
  cup->SetAttachInstance("nobody");
  Frame(root, 0.1);
  EXPECT_EQ(cup->position_, (Vec3{0, 0, 0}));
}

// Frames of 0.5 and 1.0 place the animation at 0.5 and then 1.5 seconds on model 3 at weight 1;
// Duration shows the whole animation's 3 from the fake.
TEST_F(InstancesTest, AnimationPosesTheNamedInstanceAtKnownTimes) {
  JObject* root = Load(R"(object "root" { modelinstance "m" { Model = "figure" } animinstance "a" { Model = "figure"; Animation = "walk"; ModelInstance = "m" } })");
  Play("a");
  Frame(root, 0.5);
  Frame(root, 1.0);
  EXPECT_EQ(Applied(), (CallList{"ApplyAnim 3 7 0.5 0 1 -1", "ApplyAnim 3 7 1.5 0 1 -1"}));
  EXPECT_EQ(Text("a", "Duration"), "3");
}

// Weight is elapsed time over BlendInTime: 0.25 / 0.5 gives 0.5 on the first frame, and at 1.0 it
// is held at 1.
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
  // Tempo multiplies the length: 3 × 2 = 6, the stride section's 1.2 × 2 = 2.4, and an unknown
  // section falls back to the whole 3, again 6.
  const Case cases[] = {
      {"Tempo = 2", "6"},
      {"Section = \"stride\"", "1.2"},
      {"Tempo = 2; Section = \"stride\"", "2.4"},
      {"Tempo = 2; Section = \"none\"", "6"},
  };
  for (const Case& c : cases) {
    Load(std::string(R"(object "root" { animinstance "a" { Model = "figure"; Animation = "walk"; )") + c.members + " } }");
    // Duration is read after LoadResources, which fills it from the animation or the section.
    Find<JAnimInstance>("a")->LoadResources();
    EXPECT_EQ(Text("a", "Duration"), c.duration) << c.members;
  }
}

// Neither "ghost" nor "float" is in the fake's tables, so each load logs its own warning.
TEST_F(InstancesTest, LoadingFailuresWarn) {
  LogCapture log;
  Load(R"(object "root" { animinstance "a" { Model = "ghost"; Animation = "float" } })");
  Find<JAnimInstance>("a")->LoadResources();
  EXPECT_TRUE(log.Contains("Could not load model ghost"));
  EXPECT_TRUE(log.Contains("Could not load animation float"));
}

// Duration 10 keeps the track going through three frames of 0.1 while "float" never loads.
TEST_F(InstancesTest, AnAnimationThatDoesNotLoadMakesItsOwnPoseOnce) {
  JObject* root = Load(R"(object "root" { animinstance "a" { Model = "figure"; Animation = "float"; Duration = 10 } })");
  Play("a");
  for (int frame = 0; frame < 3; ++frame) Frame(root, 0.1);
  EXPECT_EQ(model_.Count("CreatePose 3"), 1) << "while the animation is tried again";
}

TEST_F(InstancesTest, NothingIsPosedInsideASkip) {
  JObject* root = Load(R"(object "root" { animinstance "a" { Model = "figure"; Animation = "walk" } })");
  Play("a");
  // With the base context skipping, the frame walks the tree but no ApplyAnim line may be noted.
  TraversalStack::Instance().Base().Skipping = true;
  Frame(root, 0.5);
  EXPECT_TRUE(Applied().empty());
}

// No particle fake exists here, so the effect has no server; its one message must name "smoke"
// only once over two frames.
TEST_F(InstancesTest, EffectWithoutAParticleServerSaysSoOnceAndFollowsItsBone) {
  // Identity rotation, so only the translation (4,5,6) reaches the effect's position.
  model_.bone_worlds[4] = Mat4::Compose(Vec3{1, 1, 1}, Mat3::Identity(), Vec3{4, 5, 6});
  LogCapture log;
  JObject* root = Load(R"(object "root" { modelinstance "body" { Model = "figure" } effectinstance "e" { Effect = "smoke"; Duration = 5; ScreenSpace = false; AttachInstance = "body"; AttachBone = "hand" } })");
  Play("e");
  Frame(root, 0.1);
  Frame(root, 0.1);
  int told = 0;
  // The comparison adds 0 or 1 for each log line that names the effect.
  for (const std::string& line : log.Messages()) told += line.find("smoke") != std::string::npos;
  EXPECT_EQ(told, 1);
  EXPECT_EQ(Find<JEffectInstance>("e")->position_, (Vec3{4, 5, 6}));
}

// The calls of the particle fake after the first n.
CallList CallsFrom(const FakeParticle& particles, size_t n) {
  // n is held at the size, so asking past the end gives an empty list rather than an iterator past
  // end.
  const CallList& all = particles.Calls();
  return CallList(all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end());
}

TEST_F(InstancesTest, EffectStepsItsParticleInstanceAndRestartsAfterAJump) {
  FakeParticle particles;
  particles.systems = {{"smoke", 2}};
  JObject* root = Load(R"(object "root" { effectinstance "e" { Effect = "smoke"; Duration = 10; Position = {1, 2, 3}; Scale = 2; Alpha = 0.5 } })");
  EXPECT_EQ(Text("e", "EffectID"), "2");
  Play("e");
  // The context offset of 10 along x is added to the effect's x of 1, so each update reports 11 2
  // 3.
  TraversalStack::Instance().Base().Offset = Vec3{10, 0, 0};
  Frame(root, 0.25);
  Frame(root, 0.25);
  Frame(root, 1.5);  // more than a second later: a new particle instance from the start time
  // The fake's handles start at 100: it is stepped to 0.25 and 0.5, destroyed on the jump, and 101
  // is stepped at 0 with the same scale 2 and alpha 0.5.
  EXPECT_EQ(particles.Calls(), (CallList{"LoadSystem smoke", "CreateInstance 2", "UpdateInstance 100 0.25 11 2 3 2 0.5",
                                         "UpdateInstance 100 0.5 11 2 3 2 0.5", "DestroyInstance 100",
                                         "CreateInstance 2", "UpdateInstance 101 0 11 2 3 2 0.5"}));
  // Only the calls after this mark are checked, so the skipped frame and Stop are seen alone.
  const size_t seen = particles.Calls().size();
  TraversalStack::Instance().Base().Skipping = true;
  Frame(root, 0.25);
  TraversalStack::Instance().Base().Skipping = false;
  Find<JEffectInstance>("e")->Stop();
  EXPECT_EQ(CallsFrom(particles, seen), (CallList{"DestroyInstance 101"})) << "nothing is stepped while skipping";
}

TEST_F(InstancesTest, EffectStopsWithoutDestroyingAfterTheParticleScriptsReload) {
  FakeParticle particles;
  particles.systems = {{"smoke", 0}};
  JObject* root = Load(R"(object "root" { effectinstance "e" { Effect = "smoke"; Duration = 10 } })");
  Play("e");
  Frame(root, 0.1);
  const size_t seen = particles.Calls().size();
  // A raised reload count makes the handle from before it stale; the next frame stops the effect
  // without touching that handle.
  particles.reload_count = 1;
  Frame(root, 0.1);
  EXPECT_FALSE(Find<JEffectInstance>("e")->IsPlaying());
  EXPECT_EQ(CallsFrom(particles, seen), CallList{}) << "the old handle is dropped, not destroyed or stepped";
}

TEST_F(InstancesTest, AnEffectThatEndsWhilePlayingDestroysItsParticleInstance) {
  FakeParticle particles;
  particles.systems = {{"smoke", 0}};
  JObject* root = Load(R"(object "root" { effectinstance "e" { Effect = "smoke"; Duration = 10 } })");
  Play("e");
  Frame(root, 0.1);
  // Removing the playing effect from the tree must destroy its particle instance at once.
  root->RemoveChild(Find("e"));
  EXPECT_EQ(particles.Count("DestroyInstance 100"), 1);
}

TEST_F(InstancesTest, AnEffectWhoseSystemDoesNotLoadStartsNothing) {
  FakeParticle particles;
  JObject* root = Load(R"(object "root" { effectinstance "e" { Effect = "missing"; Duration = 10 } })");
  Play("e");
  Frame(root, 0.1);
  // With no system named "missing" the load is tried twice and nothing is created or stepped.
  EXPECT_EQ(particles.Calls(), (CallList{"LoadSystem missing", "LoadSystem missing"}));
}

// Each lookup returns null for an object of the other class and for a null name.
TEST_F(InstancesTest, LookupsAnswerOnlyTheirOwnClass) {
  Load(R"(object "root" { modelinstance "m" {} animinstance "a" {} })");
  JObject* root = Find("root");
  EXPECT_EQ(FindModelInstance("m", root), Find("m"));
  EXPECT_EQ(FindAnimInstance("a", root), Find("a"));
  EXPECT_EQ(FindModelInstance("a", root), nullptr);
  EXPECT_EQ(FindAnimInstance("m", root), nullptr);
  EXPECT_EQ(FindModelInstance(nullptr, root), nullptr);
}

// A model server fake that also notes the view and projection each model is drawn with.
class DrawSpy : public FakeModel {
 public:
  // Passes the draw on to the recording fake, then copies the view and projection current at that
  // moment, before the instance puts the scene's camera back.
  void DrawModel(int32_t model, const Mat4& world, int32_t pose) override {
    FakeModel::DrawModel(model, world, pose);
    view_at_draw = g_render_interface->GetView();
    projection_at_draw = g_render_interface->GetProjection();
  }
  Mat4 view_at_draw;
  Mat4 projection_at_draw;
};

// A model whose file holds cameras: "shot" one level down (the first depth first), "second"
// after it; and a model without one.
class CameraPlacementTest : public LogicTest {
 protected:
  // Model 1's file tree holds "shot" under a rig and "second" directly under the root; model 2's
  // tree is empty.
  void SetUp() override {
    LogicTest::SetUp();
    model_.models = {{"with_camera", 1}, {"without", 2}};
    with_camera_ = Hold(new JObject);
    auto* rig = new JObject;
    with_camera_->AddChild(rig);
    // Eye at (0,-10,2) looking along +y with z up, near 1, far 100 and a horizontal angle of 60.
    shot_ = new JCamera;
    shot_->SetPos({0, -10, 2});
    shot_->SetViewDir({0, 1, 0});
    shot_->SetViewUp({0, 0, 1});
    shot_->SetZNear(1);
    shot_->SetZFar(100);
    shot_->SetFOVx(60);
    rig->AddChild(shot_);
    auto* second = new JCamera;
    second->SetPos({50, 50, 50});
    with_camera_->AddChild(second);
    model_.model_roots = {{1, with_camera_}, {2, Hold(new JObject)}};
    // The scene's own camera, moved to (3,4,5) with a 90 degree, near 10, far 5000, aspect 2
    // perspective, so a borrowed camera differs from it in every part.
    scene_view_ = Mat4::Compose(Vec3{1, 1, 1}, Mat3::Identity(), Vec3{3, 4, 5});
    scene_projection_.SetPerspectiveFov(DegToRad(90), 10, 5000, 2);
    render_.SetView(scene_view_);
    render_.SetProjection(scene_projection_);
  }

  // The near plane of the perspective the model was drawn with (a near plane so close that
  // the far plane can no longer be read back still reads here).
  float NearAtDraw() const { return -model_.projection_at_draw.m[3][2] / model_.projection_at_draw.m[2][2]; }

  // This fixture's model fake also records the camera of each draw.
  DrawSpy model_;
  FakeRender render_;
  JObject* with_camera_ = nullptr;
  JCamera* shot_ = nullptr;
  Mat4 scene_view_;
  Mat4 scene_projection_;
};

TEST_F(CameraPlacementTest, AModelsOwnCameraPlacesItWithTheNearPlaneMovedByZBias) {
  struct Case {
    const char* members;
    bool borrowed;
    float near_plane;  // of the borrowed camera
  };
  // ZBias is added to the borrowed near plane of 1: 0.5 gives 1.5, -5 would give -4 and is held at
  // 0.00001, 500 would give 501 and is held at the far plane 100.
  const Case cases[] = {
      {"Model = \"with_camera\"", true, 1.0f},
      {"Model = \"with_camera\"; ZBias = 0.5", true, 1.5f},
      {"Model = \"with_camera\"; ZBias = -5", true, 0.00001f},  // held inside the range
      {"Model = \"with_camera\"; ZBias = 500", true, 100.0f},
      {"Model = \"with_camera\"; CameraPlacement = false", false, 0.0f},
      {"Model = \"without\"; ZBias = 0.5", false, 0.0f},
  };
  for (const Case& c : cases) {
    // Each failure is labelled with the members of its case.
    SCOPED_TRACE(c.members);
    JObject* root = Load(std::string(R"(object "root" { modelinstance "m" { )") + c.members + " } }");
    Frame(root, 0.1);
    if (c.borrowed) {
      EXPECT_EQ(model_.view_at_draw, shot_->ViewMatrix());
      // The tolerance grows with the near plane: about 1e-5 at 0.00001 and about 1e-3 at 100.
      EXPECT_NEAR(NearAtDraw(), c.near_plane, 1e-5f + c.near_plane * 1e-5f);
    } else {
      EXPECT_EQ(model_.view_at_draw, scene_view_);
      EXPECT_EQ(model_.projection_at_draw, scene_projection_);
    }
    // The scene's camera is back for whatever draws next.
    EXPECT_EQ(render_.GetView(), scene_view_);
    EXPECT_EQ(render_.GetProjection(), scene_projection_);
  }
}

// With ZBias 2 only the near plane moves to 3; the angle, far plane and aspect stay the shot
// camera's.
TEST_F(CameraPlacementTest, ABorrowedCameraKeepsItsAngleAndFarPlane) {
  Frame(Load(R"(object "root" { modelinstance "m" { Model = "with_camera"; ZBias = 2 } })"), 0.1);
  float angle = 0, n = 0, f = 0, aspect = 0;
  // Asserted, since the angle and planes mean nothing if the matrix is not a perspective one.
  ASSERT_TRUE(model_.projection_at_draw.GetPerspectiveFov(angle, n, f, aspect));
  EXPECT_NEAR(RadToDeg(angle), 60.0f, 1e-3f);
  EXPECT_NEAR(f, 100.0f, 1e-2f);
  EXPECT_NEAR(aspect, shot_->GetAspect(), 1e-4f);
  // The camera's eye, 10 units before the origin, is the view's origin.
  EXPECT_TRUE(Vec3::NearEqual(model_.view_at_draw.TransformPoint({0, -10, 2}), Vec3{}, 1e-5f));
}

}  // namespace
