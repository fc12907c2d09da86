// The physics demo's bundled props carry their physics: a crate and a ball from media/, dropped
// in a world in metres, come to rest on the bundled floor with their bones.
#include "core/files/file_server.h"
#include "physics_fixture.h"

TEST_F(PhysicsTest, TheBundledCrateAndBallFallAndRestOnTheBundledGround) {
  RegisterClassOf<JFileServer>("JFileServer");
  auto* files = Keep(new JFileServer);
  ASSERT_TRUE(files->AddSearchPath(ENGINE_MEDIA_DIR));
  physics_->world_scale_ = 1.0f;
  physics_->SetGravity({0.0f, 0.0f, -9.81f});
  ASSERT_GE(physics_->Instantiate(models_->CreatePose(models_->LoadModel("floor", nullptr))), 0);
  struct Case {
    const char* model;
    float rest;  // the height its bone comes to rest at
  };
  const Case cases[] = {{"crate", 0.5f}, {"ball", 0.4f}};
  float x = 0.0f;
  std::vector<std::pair<int32_t, float>> poses;
  for (const Case& c : cases) {
    const int32_t model = models_->LoadModel(c.model, nullptr);
    ASSERT_GE(model, 0) << c.model;
    const int32_t pose = models_->CreatePose(model);
    models_->SetBoneMatrix(pose, models_->FindBone(model, "body"), Mat4::Compose({1, 1, 1}, Mat3::Identity(), {x, 0, 2}),
                           false);
    ASSERT_GE(physics_->Instantiate(pose), 0) << c.model;
    poses.emplace_back(pose, c.rest);
    x += 3.0f;
  }
  for (int32_t i = 0; i < 200; ++i) Frame(0.02);
  for (const auto& [pose, rest] : poses) {
    Mat4 bone;
    models_->GetBoneWorld(pose, 0, &bone);
    EXPECT_NEAR(bone.m[3][2], rest, 0.03f) << "pose " << pose;
  }
}
