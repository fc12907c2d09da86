// The bundled figure walking through a scene tree on the real model server: the track poses
// the instance's bones at the times the clock gives, also across a jump in time, as the
// server's own sampling of the walk does.
#include <string>

#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "render/modelserver/model_server.h"
#include "render/render_fixture.h"
#include "scene/clock/traversal_context.h"
#include "scene/instances/anim_instance.h"
#include "scene/instances/model_instance.h"
#include "scene/scene_module.h"

namespace {

class DemoFigureSceneTest : public MediaRenderTest {
 protected:
  void SetUp() override {
    MediaRenderTest::SetUp();
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
    RegisterModelClasses();
    RegisterSceneModule();
    TraversalStack::Instance().Base().Reset();
    Keep(models_ = new JModelServer);
    models_->Init();
    const std::string text = R"(object "scene" {
      animinstance "walk" { Model = "figure"; Animation = "figure_walk"; ModelInstance = "fig"; Looped = true }
      modelinstance "fig" { Model = "figure" } })";
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    root_ = Keep(persist_->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr));
    ASSERT_NE(root_, nullptr);
    root_->InitTree();
    figure_ = models_->LoadModel("figure", nullptr);
    walk_ = models_->LoadAnim("figure_walk", nullptr);
    reference_ = models_->CreatePose(figure_);
  }
  void TearDown() override {
    TraversalStack::Instance().Base().Reset();
    MediaRenderTest::TearDown();
  }

  void Frame(double step) {
    TraversalStack::Instance().Base().DeltaTime = step;
    root_->RenderTree();
  }
  // Where the bone of the scene's figure stands.
  Vec3 Bone(const char* name) {
    auto* fig = ObjectCast<JModelInstance>(ClassRegistry::Instance().FindObject("fig", nullptr, nullptr));
    Mat4 world;
    models_->GetBoneWorld(fig->GetInstanceID(), models_->FindBone(figure_, name), &world);
    return world.Translation();
  }
  // Where the bone stands in the walk sampled by the server itself at that time.
  Vec3 Sampled(const char* name, float t) {
    models_->ApplyAnim(figure_, 0, walk_, t, reference_, 1.0f, -1);
    models_->DrawModel(figure_, Mat4::Identity(), reference_);
    Mat4 world;
    models_->GetBoneWorld(reference_, models_->FindBone(figure_, name), &world);
    return world.Translation();
  }

  JModelServer* models_ = nullptr;
  JObject* root_ = nullptr;
  int32_t figure_ = -1;
  int32_t walk_ = -1;
  int32_t reference_ = -1;
};

void ExpectNear(const Vec3& a, const Vec3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST_F(DemoFigureSceneTest, TheWalkPosesTheFigureAtKnownTimesAndAcrossAJump) {
  ASSERT_GE(figure_, 0);
  ASSERT_GE(walk_, 0);
  ASSERT_GE(models_->FindBone(figure_, "leg_l"), 0);
  ASSERT_TRUE(ClassRegistry::Instance().FindObject("walk", nullptr, nullptr)->InvokeMember("Play", -1));
  Frame(0.0);
  const Vec3 standing = Bone("leg_l");
  ExpectNear(standing, Sampled("leg_l", 0.0f), "at 0");
  Frame(0.25);
  ExpectNear(Bone("leg_l"), Sampled("leg_l", 0.25f), "at 0.25");
  ExpectNear(Bone("hips"), Sampled("hips", 0.25f), "hips at 0.25");
  const Vec3 quarter = Bone("leg_l");
  EXPECT_GT(std::abs(quarter.x - standing.x) + std::abs(quarter.y - standing.y) + std::abs(quarter.z - standing.z),
            1e-3f)
      << "the leg moved";
  Frame(0.5);  // a jump of half the walk in one frame
  ExpectNear(Bone("leg_l"), Sampled("leg_l", 0.75f), "at 0.75");
}

}  // namespace
