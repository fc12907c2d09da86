// The model server: models and animations cached by bare name, poses and their bones,
// animations applied and blended onto poses, skinning, and models drawn on a real device and
// read back pixel by pixel.
#include "render/modelserver/model_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "render/anim/anim_section.h"
#include "render/anim/model_anim.h"
#include "render/draw/draw_server.h"
#include "render/models/mesh.h"
#include "render/model_server_fixture.h"
#include "support/gpu_fixture.h"
#include "support/model_fixture.h"

namespace {

constexpr uint32_t kBackground = 0xff000000;
constexpr float kQuarterTurn = 3.1415927f / 2.0f;

// A bar along +x from the origin, 0.8 long and 0.2 high, at depth 0.5: in clip space (the
// tests draw with identity view and projection) it covers pixels 32 to 57 of row 24.
std::vector<SkinVertex> BarVertices() {
  return {{0.0f, -0.1f, 0.5f}, {0.8f, -0.1f, 0.5f}, {0.8f, 0.1f, 0.5f}, {0.0f, 0.1f, 0.5f}};
}

struct XyzNuv {
  float x, y, z, nx, ny, nz, u, v;
};
std::vector<XyzNuv> BarStatic() {
  std::vector<XyzNuv> out;
  for (const SkinVertex& s : BarVertices()) out.push_back({s.x, s.y, s.z, 0, 0, -1, 0, 0});
  return out;
}

// Two bones, "root" and its child "arm" (both at the origin), and the bar either skinned to
// "arm" or hosted by it.
std::string TwoBoneFile(const std::string& name, bool skinned) {
  const std::string mesh = skinned ? R"(VertexType = "XYZNUVW4"; BoneList = {"arm"};)" : R"(HostBone = "arm";)";
  const std::string text = "JModel \"" + name + R"("
{
    JBone "root" { JBone "arm" { } }
    JMesh "bar" { FirstVByte = 0; NumVertices = 4; FirstIndex = 0; NumIndices = 6; )" + mesh + R"( }
}
)";
  const std::vector<uint8_t> vertices = skinned ? VertexBytes(BarVertices()) : VertexBytes(BarStatic());
  return WithTail(text, name, GeometryRecord({0, 1, 2, 0, 2, 3}, vertices));
}

Mat4 Turned(float angle) {
  Mat4 m = Mat4::Compose(Vec3{1, 1, 1}, Mat3::FromAxisAngle(Vec3{0, 0, 1}, angle), Vec3{});
  return m;
}

// An animation of one track for "arm": a rotation about z, the same at every time.
JModelAnim* ArmTurn(float angle) {
  auto* anim = new JModelAnim;
  AnimTrack track;
  track.bone_name = "arm";
  track.rotation.times = {0.0f};
  track.rotation.values = {Quat::FromAxisAngle(Vec3{0, 0, 1}, angle)};
  anim->Tracks() = {track};
  anim->SetDuration(2.0f);
  return anim;
}

class ModelServerTest : public ModelServerRenderTest {
 protected:
  void SetUp() override {
    ModelServerRenderTest::SetUp();
    server_->SetView(Mat4::Identity());
    server_->SetProjection(Mat4::Identity());
    server_->SetAmbient(0xffffffff);  // every lit face white
    Device().SetRenderState(platform::RenderState::CullMode, platform::CullMode::None);
  }
  void WriteMedia() override {
    folder_.WriteFile("media/first/hero.tmdl", TwoBoneFile("hero", false));
    folder_.WriteFile("media/second/hero.tmdl", TwoBoneFile("other", true));
    folder_.WriteFile("media/walk.tanm", "JModelAnim \"walk\" { JAnmSection \"stride\" { Start = 1; End = 1.75; } }");
    folder_.WriteFile("media/notmodel.tmdl", "JObject \"plain\" { }");
  }

  // A model given as an object, from the text of a model file.
  int32_t GiveModel(const std::string& name, bool skinned) {
    return ModelServerRenderTest::GiveModel(name, TwoBoneFile(name, skinned));
  }
  bool Drawn(int x, int y) { return !ColourNear(ReadPixel(x, y), kBackground, 8); }
  void DrawAndExpect(int32_t model, int32_t pose, std::initializer_list<std::pair<int, int>> on,
                     std::initializer_list<std::pair<int, int>> off) {
    server_->Clear(kBackground);
    models_->DrawModel(model, Mat4::Identity(), pose);
    for (auto [x, y] : on) EXPECT_TRUE(Drawn(x, y)) << "expected drawn at " << x << "," << y;
    for (auto [x, y] : off) EXPECT_FALSE(Drawn(x, y)) << "expected clear at " << x << "," << y;
  }
};

// Pixels of the bar lying along +x, along +y and along the diagonal between them.
constexpr std::pair<int, int> kAlongX[] = {{44, 24}, {54, 24}};
constexpr std::pair<int, int> kAlongY[] = {{32, 14}, {32, 7}};
constexpr std::pair<int, int> kDiagonal[] = {{43, 16}, {39, 19}};

TEST_F(ModelServerTest, TwoAsksForOneBareNameLoadOnce) {
  const int32_t hero = models_->LoadModel("first\\hero", nullptr);
  ASSERT_EQ(hero, 0);
  EXPECT_STREQ(models_->GetModel(hero)->GetName(), "hero");
  EXPECT_EQ(models_->GetModel(hero)->ServerIndex(), 0);
  std::filesystem::remove(folder_.Native("media/first/hero.tmdl"));  // a second load would find nothing
  EXPECT_EQ(models_->LoadModel("HERO.tmdl", nullptr), hero);
  EXPECT_EQ(models_->LoadModel("second/hero", nullptr), hero);  // the key is the bare file name
  EXPECT_EQ(models_->NumModels(), 1);
  EXPECT_EQ(models_->NumChildren(), 1);
  EXPECT_EQ(models_->GetModel(hero)->GetParent(), models_);

  EXPECT_EQ(models_->LoadModel("missing", nullptr), -1);
  EXPECT_EQ(models_->LoadModel("notmodel", nullptr), -1);  // another class
  EXPECT_EQ(models_->LoadModel(nullptr, nullptr), -1);
  EXPECT_EQ(models_->NumModels(), 1);

  const int32_t walk = models_->LoadAnim("anims\\walk", nullptr);
  ASSERT_EQ(walk, 0);
  EXPECT_EQ(models_->LoadAnim("WALK", nullptr), walk);
  EXPECT_STREQ(models_->GetAnim(walk)->GetName(), "walk");
  EXPECT_EQ(models_->LoadAnim("first\\hero", nullptr), -1);  // a model is no animation
  EXPECT_EQ(models_->NumAnims(), 1);
}

TEST_F(ModelServerTest, AReleasedModelsHandleIsRefused) {
  const int32_t hero = models_->LoadModel("hero", nullptr);
  const int32_t pose = models_->CreatePose(hero);
  ASSERT_GE(pose, 0);
  JModel* model = models_->GetModel(hero);
  models_->RemoveChild(model);  // the child's count
  model->Release();             // and the list's: the model is gone
  EXPECT_EQ(models_->GetModel(hero), nullptr);
  EXPECT_EQ(models_->GetPoseModel(pose), nullptr);
  EXPECT_EQ(models_->CreatePose(hero), -1);
  EXPECT_EQ(models_->FindBone(hero, "arm"), -1);
  models_->DrawModel(hero, Mat4::Identity(), pose);  // nothing, and no crash
  // The name is free again: asking for it loads the file anew, under a new handle.
  EXPECT_EQ(models_->LoadModel("hero", nullptr), 1);
}

TEST_F(ModelServerTest, BadHandlesAnswerNothing) {
  const int32_t hero = GiveModel("hero", true);
  ASSERT_EQ(hero, 0);
  Mat4 out = Turned(1.0f);
  for (int32_t bad : {-1, 1, 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(models_->GetModel(bad), nullptr);
    EXPECT_EQ(models_->GetAnim(bad), nullptr);
    EXPECT_EQ(models_->CreatePose(bad), -1);
    EXPECT_EQ(models_->GetPoseModel(bad), nullptr);
    EXPECT_EQ(models_->FindBone(bad, "arm"), -1);
    EXPECT_EQ(models_->GetAnimLength(bad, -1), 0.0f);
    EXPECT_EQ(models_->FindAnimSection(bad, "stride"), -1);
    EXPECT_FALSE(models_->GetBoneWorld(bad, 0, &out));
    EXPECT_EQ(out, Mat4::Identity());
    EXPECT_FALSE(models_->SetBoneMatrix(bad, 0, Turned(1.0f), true));
    models_->ApplyAnim(bad, 0, bad, 0.0f, bad, 1.0f, -1);
    models_->DrawModel(bad, Mat4::Identity(), bad);
  }
  const int32_t pose = models_->CreatePose(hero);
  EXPECT_FALSE(models_->GetBoneWorld(pose, 2, &out));  // past its two bones
  EXPECT_FALSE(models_->SetBoneMatrix(pose, 2, Turned(1.0f), true));
  EXPECT_FALSE(models_->SetBoneMatrix(pose, -1, Turned(1.0f), true));
  EXPECT_EQ(models_->PassThrough(7, 9), 7);
}

TEST_F(ModelServerTest, PosesKeepTheirOwnBones) {
  const int32_t hero = GiveModel("hero", true);
  const int32_t pose = models_->CreatePose(hero);
  ASSERT_EQ(pose, 0);
  EXPECT_EQ(models_->GetPoseModel(pose), models_->GetModel(hero));
  const int32_t arm = models_->FindBone(hero, "ARM");
  ASSERT_EQ(arm, 1);

  Mat4 out;
  EXPECT_FALSE(models_->GetBoneWorld(pose, -1, &out));  // the root, and false
  EXPECT_EQ(out, Mat4::Identity());
  const Mat4 world = Mat4::Compose(Vec3{1, 1, 1}, Mat3::Identity(), Vec3{0.1f, 0.2f, 0});
  models_->DrawModel(hero, world, pose);
  EXPECT_FALSE(models_->GetBoneWorld(pose, -1, &out));
  EXPECT_EQ(out, world);  // drawing set the pose's root

  ASSERT_TRUE(models_->SetBoneMatrix(pose, arm, Turned(kQuarterTurn), true));
  ASSERT_TRUE(models_->GetBoneWorld(pose, arm, &out));
  EXPECT_TRUE(Vec3::NearEqual(out.TransformPoint(Vec3{1, 0, 0}), Vec3{0.1f, 1.2f, 0}, 1e-5f));
  EXPECT_EQ(models_->GetModel(hero)->Bones()[1].local, Mat4::Identity());  // the model's own are untouched

  // In scene space: the stored world is m times the inverse root.
  const Mat4 scene = Mat4::Compose(Vec3{1, 1, 1}, Mat3::Identity(), Vec3{0.5f, 0, 0});
  ASSERT_TRUE(models_->SetBoneMatrix(pose, 0, scene, false));
  ASSERT_TRUE(models_->GetBoneWorld(pose, 0, &out));
  EXPECT_TRUE(Vec3::NearEqual(out.Translation(), Vec3{0.5f, 0, 0}, 1e-5f));
  EXPECT_TRUE(Vec3::NearEqual(models_->GetModel(hero)->Bones()[0].world.Translation(), Vec3{}, 1e-6f));
  // A root drawn elsewhere since: the scene-space matrix is still where the bone ends up.
  models_->DrawModel(hero, Mat4::Compose(Vec3{2, 2, 2}, Mat3::Identity(), Vec3{3, 0, 0}), pose);
  ASSERT_TRUE(models_->SetBoneMatrix(pose, 0, scene, false));
  ASSERT_TRUE(models_->GetBoneWorld(pose, 0, &out));
  EXPECT_TRUE(Vec3::NearEqual(out.Translation(), Vec3{0.5f, 0, 0}, 1e-5f));
  // Drawn at the origin again: scene and model space are one, and the matrix comes back as set.
  models_->DrawModel(hero, Mat4::Identity(), pose);
  ASSERT_TRUE(models_->SetBoneMatrix(pose, 0, scene, false));
  ASSERT_TRUE(models_->GetBoneWorld(pose, 0, &out));
  EXPECT_EQ(out, scene);
  ASSERT_TRUE(models_->SetBoneMatrix(pose, arm, Turned(kQuarterTurn), true));
  ASSERT_TRUE(models_->GetBoneWorld(pose, arm, &out));
  EXPECT_TRUE(Vec3::NearEqual(out.TransformPoint(Vec3{1, 0, 0}), Vec3{0.5f, 1.0f, 0}, 1e-5f));
}

TEST_F(ModelServerTest, SectionsAndLengths) {
  const int32_t walk = models_->LoadAnim("walk", nullptr);
  JModelAnim* anim = models_->GetAnim(walk);
  ASSERT_NE(anim, nullptr);
  anim->SetDuration(3.0f);
  EXPECT_EQ(models_->FindAnimSection(walk, "STRIDE"), 0);
  EXPECT_EQ(models_->FindAnimSection(walk, "none"), -1);
  EXPECT_FLOAT_EQ(models_->GetAnimLength(walk, 0), 0.75f);
  for (int32_t other : {-1, 1, 99}) EXPECT_FLOAT_EQ(models_->GetAnimLength(walk, other), 3.0f) << other;

  // The section's start is added to the time: keys at 0 and 2 seconds, the section starting at 1.
  const int32_t hero = GiveModel("hero", true);
  AnimTrack track;
  track.bone_name = "arm";
  track.position.times = {0.0f, 2.0f};
  track.position.values = {Vec3{0, 0, 0}, Vec3{2, 0, 0}};
  anim->Tracks() = {track};
  const int32_t pose = models_->CreatePose(hero);
  models_->ApplyAnim(hero, 0, walk, 0.5f, pose, 1.0f, 0);
  models_->DrawModel(hero, Mat4::Identity(), pose);
  Mat4 out;
  ASSERT_TRUE(models_->GetBoneWorld(pose, 1, &out));
  EXPECT_TRUE(Vec3::NearEqual(out.Translation(), Vec3{1.5f, 0, 0}, 1e-5f));
}

TEST_F(ModelServerTest, APoseOfAnotherModelIsRefused) {
  const int32_t hero = GiveModel("hero", true);
  // One bone only: a pose of it must never take "arm"'s index 1.
  auto* stub = new JModel;
  auto* bone = new JBone;
  bone->SetName("arm");
  stub->AddChild(bone);
  const int32_t small = models_->LoadModel("stub", stub);
  ASSERT_EQ(small, 1);
  const int32_t stub_pose = models_->CreatePose(small);
  const int32_t walk = models_->LoadAnim("turn", ArmTurn(kQuarterTurn));
  models_->ApplyAnim(hero, 0, walk, 0.0f, stub_pose, 1.0f, -1);
  ModelBone before;
  EXPECT_EQ(models_->GetModel(small)->Bones()[0].local, before.local);
  Mat4 out;
  ASSERT_TRUE(models_->GetBoneWorld(stub_pose, 0, &out));
  EXPECT_EQ(out, Mat4::Identity());  // untouched
  // Drawn with it, the hero uses its own bones instead.
  DrawAndExpect(hero, stub_pose, {kAlongX[0], kAlongX[1]}, {kAlongY[0]});
}

TEST_F(ModelServerTest, TwoBonesDrawInTheirRestPoseAndTurned) {
  for (bool skinned : {true, false}) {
    SCOPED_TRACE(skinned ? "skinned" : "hosted");
    const std::string name = skinned ? "skinned" : "hosted";
    const int32_t model = GiveModel(name, skinned);
    ASSERT_GE(model, 0);
    const int32_t pose = models_->CreatePose(model);
    DrawAndExpect(model, pose, {kAlongX[0], kAlongX[1]}, {kAlongY[0], kAlongY[1], kDiagonal[0]});
    ASSERT_TRUE(models_->SetBoneMatrix(pose, 1, Turned(kQuarterTurn), true));
    DrawAndExpect(model, pose, {kAlongY[0], kAlongY[1]}, {kAlongX[0], kAlongX[1], kDiagonal[0]});
    // The model's own bones stayed at rest.
    DrawAndExpect(model, -1, {kAlongX[0], kAlongX[1]}, {kAlongY[0]});
  }
}

TEST_F(ModelServerTest, TwoPosesBlendedHalfAndHalfLieBetweenThem) {
  const int32_t model = GiveModel("hero", true);
  const int32_t rest = models_->LoadAnim("rest", ArmTurn(0.0f));
  const int32_t turn = models_->LoadAnim("turn", ArmTurn(kQuarterTurn));
  const int32_t pose = models_->CreatePose(model);
  models_->ApplyAnim(model, 0, rest, 0.0f, pose, 1.0f, -1);
  models_->ApplyAnim(model, 0, turn, 0.0f, pose, 0.5f, -1);
  DrawAndExpect(model, pose, {kDiagonal[0], kDiagonal[1]}, {kAlongX[1], kAlongY[1]});
  // Weight 1 replaces what the pose held.
  models_->ApplyAnim(model, 0, turn, 0.0f, pose, 1.0f, -1);
  DrawAndExpect(model, pose, {kAlongY[0], kAlongY[1]}, {kAlongX[1], kDiagonal[0]});
}

TEST_F(ModelServerTest, AMeshOnAHiddenBoneIsNotDrawn) {
  const int32_t model = GiveModel("hero", false);
  for (const uint8_t hidden : {0, 1}) {  // the same track showing the bone draws the bar
    auto* anim = new JModelAnim;
    AnimTrack track;
    track.bone_name = "arm";
    track.visibility.times = {0.0f};
    track.visibility.values = {hidden};
    anim->Tracks() = {track};
    const int32_t id = models_->LoadAnim(hidden ? "hide" : "show", anim);
    const int32_t pose = models_->CreatePose(model);
    models_->ApplyAnim(model, 0, id, 0.0f, pose, 1.0f, -1);
    if (hidden) {
      DrawAndExpect(model, pose, {}, {kAlongX[0], kAlongX[1]});
    } else {
      DrawAndExpect(model, pose, {kAlongX[0], kAlongX[1]}, {});
    }
  }
}

}  // namespace

namespace {

// The bundled figure seen from the side (world x across, z up, y into the screen), walking.
class DemoFigureTest : public ModelServerTest {
 protected:
  std::vector<uint32_t> Frame(int32_t model, int32_t anim, int32_t pose, float t) {
    Mat4 side;
    side.m[0][0] = 0.9f;  // x across
    side.m[1][1] = 0.0f;
    side.m[1][2] = 0.5f;  // y into the screen
    side.m[2][1] = 0.9f;  // z up
    side.m[2][2] = 0.0f;
    side.m[3][1] = -0.85f;
    side.m[3][2] = 0.5f;
    models_->ApplyAnim(model, 0, anim, t, pose, 1.0f, -1);
    server_->Clear(kBackground);
    server_->ClearDepth(true, false);
    models_->DrawModel(model, side, pose);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels.push_back(ReadPixel(x, y));
    }
    return pixels;
  }
  static int Lit(const std::vector<uint32_t>& pixels) {
    int count = 0;
    for (uint32_t p : pixels) count += !ColourNear(p, kBackground, 8);
    return count;
  }
};

TEST_F(DemoFigureTest, TheFigureWalks) {
  const int32_t figure = models_->LoadModel("figure", nullptr);
  const int32_t walk = models_->LoadAnim("figure_walk", nullptr);
  ASSERT_GE(figure, 0);
  ASSERT_GE(walk, 0);
  const int32_t pose = models_->CreatePose(figure);
  const float length = models_->GetAnimLength(walk, -1);
  ASSERT_GT(length, 0.0f);
  const std::vector<uint32_t> first = Frame(figure, walk, pose, 0.0f);
  const std::vector<uint32_t> later = Frame(figure, walk, pose, length / 4);
  EXPECT_GT(Lit(first), 100);  // a figure of some size stands there
  EXPECT_GT(Lit(later), 100);
  int changed = 0;
  for (size_t i = 0; i < first.size(); ++i) changed += !ColourNear(first[i], later[i], 8);
  EXPECT_GT(changed, 10) << "its limbs moved";
}

}  // namespace
