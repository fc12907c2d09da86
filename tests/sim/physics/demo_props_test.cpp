// The physics demo with its bundled props on the real model and physics servers: a crate and
// a ball come to rest on the bundled floor with their bones; holding Space lifts the ball the
// force control pushes; and the scene, removed and loaded again, takes its physics with it,
// so the new crates and balls land on the floor as the first ones did.
#include <fstream>
#include <iterator>

#include "core/files/file_server.h"
#include "physics_fixture.h"
#include "scene/instances/model_instance.h"
#include "scene/logic/logic_module.h"
#include "scene/nature/nature_module.h"
#include "support/fake_render.h"
#include "window/window_module.h"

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

class PhysicsDemoTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    RegisterWindowClasses();  // the demo is a dialog
    RegisterLogicModule();
    RegisterNatureModule();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    platform::DiscardMessages();
    RegisterClassOf<JFileServer>("JFileServer");
    auto* files = Keep(new JFileServer);
    ASSERT_TRUE(files->AddSearchPath(ENGINE_MEDIA_DIR));
    std::ifstream file(std::string(ENGINE_MEDIA_DIR) + "/physics_demo.tjml", std::ios::binary);
    demo_text_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    ASSERT_FALSE(demo_text_.empty());
    // One tree, as in the program, where the demo's steps find the physics server by name.
    core_ = Keep(new JObject);
    core_->SetName("core");
    core_->AddChild(physics_);
  }
  void TearDown() override {
    platform::DiscardMessages();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    PhysicsTest::TearDown();
  }
  // The demo beside the physics server; RemoveScene takes it away again.
  JObject* LoadScene() {
    MemInStream in(demo_text_.data(), static_cast<int32_t>(demo_text_.size()));
    JObject* demo = persist_->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr);
    EXPECT_NE(demo, nullptr);
    if (!demo) return nullptr;
    core_->AddChild(demo);
    JObject* scene = Registry().FindObject("scene", demo, demo);
    EXPECT_NE(scene, nullptr);
    scene->InitTree();
    return demo;
  }
  // A frame of 0.02 s as the program runs it: the scene's models and timeline, then physics.
  void DemoFrame(JObject* demo) {
    TraversalStack::Instance().Base().DeltaTime = 0.02;
    JObject* scene = Registry().FindObject("scene", demo, demo);
    for (int32_t i = 0; i < scene->NumChildren(); ++i) {
      JObject* child = scene->GetChild(i);
      if (AsModelInstance(child) || child->GetName() == InlineString("setup")) child->RenderTree();
    }
    physics_->Update();
  }
  Vec3 Place(JObject* demo, const char* instance) {
    JModelInstance* found = FindModelInstance(instance, demo);
    Mat4 bone;
    models_->GetBoneWorld(found ? found->GetInstanceID() : -1, 0, &bone);
    return bone.Translation();
  }
  float Height(JObject* demo, const char* instance) { return Place(demo, instance).z; }

  void RemoveScene(JObject* demo) { core_->RemoveChild(demo); }

  FakeRender render_;
  std::string demo_text_;
  JObject* core_ = nullptr;
};

TEST_F(PhysicsDemoTest, HoldingSpaceLiftsTheBallWhileWSADStillPushIt) {
  JObject* demo = LoadScene();
  ASSERT_NE(demo, nullptr);
  for (int32_t i = 0; i < 100; ++i) DemoFrame(demo);
  const float resting = Height(demo, "ball1");
  EXPECT_NEAR(resting, 0.4f, 0.03f) << "on the ground";

  HoldKeys(" ", true);
  for (int32_t i = 0; i < 25; ++i) DemoFrame(demo);
  HoldKeys(" ", false);
  EXPECT_GT(Height(demo, "ball1"), resting + 0.5f) << "half a second of Space lifts it";

  for (int32_t i = 0; i < 150; ++i) DemoFrame(demo);
  EXPECT_NEAR(Height(demo, "ball1"), resting, 0.03f) << "let go, it falls back";

  // The demo's camera looks along +y, flattened.
  render_.view.m[1][2] = 1.0f;
  render_.view.m[2][2] = 0.0f;
  const float start = Place(demo, "ball1").y;
  HoldKeys("W", true);
  for (int32_t i = 0; i < 25; ++i) DemoFrame(demo);
  HoldKeys("W", false);
  for (int32_t i = 0; i < 25; ++i) DemoFrame(demo);
  EXPECT_GT(Place(demo, "ball1").y - start, 0.1f) << "W pushes it the way the camera looks";
  RemoveScene(demo);
}

TEST_F(PhysicsDemoTest, ARemovedSceneTakesItsPhysicsWithIt) {
  auto rest_heights = [&](JObject* demo) {
    std::vector<float> heights;
    for (const char* prop : {"crate1", "crate2", "crate3", "crate4", "ball1", "ball2", "ball3"}) {
      heights.push_back(Height(demo, prop));
    }
    return heights;
  };
  std::vector<float> first;
  int32_t children = -1, geoms = -1;
  for (int32_t run = 0; run < 3; ++run) {
    dRandSetSeed(1);  // the stepper's order of constraints: the same each run
    JObject* demo = LoadScene();
    ASSERT_NE(demo, nullptr);
    for (int32_t i = 0; i < 200; ++i) DemoFrame(demo);
    const std::vector<float> heights = rest_heights(demo);
    if (run == 0) {
      first = heights;
      children = physics_->NumChildren();
      geoms = dSpaceGetNumGeoms(physics_->Space());
      EXPECT_EQ(geoms, 8) << "the floor, four crates and three balls";
    } else {
      for (size_t i = 0; i < heights.size(); ++i) {
        EXPECT_NEAR(heights[i], first[i], 0.05f) << "run " << run << ", prop " << i << ": on the floor as before";
      }
      EXPECT_EQ(physics_->NumChildren(), children) << "run " << run;
      EXPECT_EQ(dSpaceGetNumGeoms(physics_->Space()), geoms) << "run " << run;
    }
    RemoveScene(demo);
    EXPECT_EQ(dSpaceGetNumGeoms(physics_->Space()), 0) << "run " << run << ": nothing left in the world";
  }
}
