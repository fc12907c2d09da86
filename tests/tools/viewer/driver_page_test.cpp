// The bundled test driver page with its script: it lists the bundled test scenes, runs again
// the one its settings name, and on "Run" puts the scene chosen in the list on its stage in
// place of the last one and remembers it in the user's own settings. Every bundled test scene
// loads without a word.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scene/clock/traversal_context.h"
#include "scene/lua/lua_module.h"
#include "scene/lua/lua_server.h"
#include "sim/particles/particle_module.h"
#include "sim/particles/server/particle_server.h"
#include "sim/physics/physics_module.h"
#include "sim/physics/server/physics_server.h"
#include "support/fake_model.h"
#include "support/log_capture.h"
#include "tools/viewer/test_driver.h"
#include "tools/viewer/viewer_fixture.h"
#include "window/widgets/buttons.h"
#include "window/widgets/lists.h"

namespace {

class DriverPageTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    RegisterLuaModule();
    RegisterParticleModule();
    RegisterPhysicsModule();
    // The settings live in the test's folder, searched before the bundled media.
    folder_.WriteFile("media/testdriver.ini", std::string("\x08\0\0\0test_sky", 12));
    ASSERT_TRUE(files_->AddSearchPath(folder_.Native("media").c_str()));
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
    Keep(lua_ = new JLuaServer);
    lua_->Init();
    // The particle and physics scenes run on the real servers.
    Keep(new ParticleServer)->Init();
    Keep(new PhysicsServer)->Init();
    model_ = std::make_unique<FakeModel>();  // after the modules: in place of their prototype's
    model_->models = {{"figure", 0}, {"ground", 1}, {"skydome", 2}, {"skyplane", 3}, {"sun", 4},
                      {"floor", 5}, {"crate", 6}, {"ball", 7}};
    model_->anims = {{"figure_walk", 0}, {"figure_idle", 1}};
  }
  void TearDown() override {
    model_.reset();
    ViewerTest::TearDown();
  }

  TestDriver* StartPage() {
    std::ifstream file(std::string(ENGINE_MEDIA_DIR) + "/testdriver.tjml", std::ios::binary);
    auto* page = LoadPage<TestDriver>(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    if (!page) return nullptr;
    page->Show();
    Frame(page);
    return page;
  }
  static void Frame(JObject* page) {
    TraversalStack::Instance().Base().DeltaTime = 0.02;
    page->RenderTree();
  }
  static std::vector<std::string> StageScenes(JObject* page) {
    std::vector<std::string> names;
    JObject* stage = FindWidget("stage", page);
    for (int32_t i = 0; stage && i < stage->NumChildren(); ++i) names.emplace_back(stage->GetChild(i)->GetName());
    return names;
  }

  JLuaServer* lua_ = nullptr;
  std::unique_ptr<FakeModel> model_;
};

TEST_F(DriverPageTest, TheChosenSceneRunsOnTheStageAndIsRemembered) {
  LogCapture log;
  TestDriver* page = StartPage();
  ASSERT_NE(page, nullptr);
  auto* list = ObjectCast<JListBox>(FindWidget("tests", page));
  ASSERT_NE(list, nullptr);
  const StringList names = page->TestNames();
  EXPECT_EQ(list->GetNumItems(), static_cast<int32_t>(names.size()));
  for (const char* bundled : {"test_figure", "test_particles", "test_physics", "test_sky", "test_sprites"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), InlineString(bundled)), names.end()) << bundled;
  }
  EXPECT_EQ(StageScenes(page), (std::vector<std::string>{"test_sky"})) << "the one run last";
  EXPECT_STREQ(names[static_cast<size_t>(list->GetSelectedItem())].c_str(), "test_sky");

  auto* run = ObjectCast<JButton>(FindWidget("run", page));
  ASSERT_NE(run, nullptr);
  for (size_t i = 0; i < names.size(); ++i) {
    list->SetSelectedItem(static_cast<int32_t>(i));
    run->Press();
    run->Unpress();
    Frame(page);
    EXPECT_EQ(StageScenes(page), (std::vector<std::string>{names[i].c_str()}));
    EXPECT_EQ(folder_.ReadFile("state/engine/testdriver.ini"),
              std::string(1, static_cast<char>(names[i].Length())) + std::string(3, '\0') + names[i].c_str());
  }
  EXPECT_EQ(folder_.ReadFile("media/testdriver.ini"), std::string("\x08\0\0\0test_sky", 12))
      << "the bundled settings stay as they were";
  // Each scene said it ran; nothing else was logged.
  std::vector<std::string> expected = {"LUA: testdriver: running test_sky"};
  for (const InlineString& name : names) expected.push_back(std::string("LUA: testdriver: running ") + name.c_str());
  EXPECT_EQ(log.Messages(), expected);
}

}  // namespace
