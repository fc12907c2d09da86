// The bundled test driver page with its script: it lists the bundled test scenes, runs again
// the one its settings name, and on "Run" puts the scene chosen in the list on its stage in
// place of the last one and remembers it in the user's own settings. Every bundled test scene
// loads without a word. The tools' hovered buttons keep their labels dark on the pale frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "scene/clock/traversal_context.h"
#include "scene/lua/lua_module.h"
#include "scene/lua/lua_server.h"
#include "sim/particles/particle_module.h"
#include "sim/particles/server/particle_server.h"
#include "sim/physics/physics_module.h"
#include "sim/physics/server/physics_server.h"
#include "support/fake_draw.h"
#include "support/fake_model.h"
#include "support/log_capture.h"
#include "tools/editor/editor_module.h"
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
  // Each scene said it ran, the one run again counted before the next line; nothing else was
  // logged.
  const std::string running = "LUA: testdriver: running ";
  std::vector<std::string> expected = {running + "test_sky"};
  std::string again;  // a line said again, counted before the next one
  for (const InlineString& name : names) {
    const std::string line = running + name.c_str();
    if (std::find(expected.begin(), expected.end(), line) != expected.end()) {
      again = line + " ... said 1 time more";
      continue;
    }
    if (!again.empty()) expected.push_back(std::exchange(again, ""));
    expected.push_back(line);
  }
  if (!again.empty()) expected.push_back(again);
  EXPECT_EQ(log.Messages(), expected);
}

// The tools' buttons light up under the pointer with the skin's pale hover frame: their labels
// stay dark there, as at rest, so they can still be read.
TEST_F(DriverPageTest, TheToolsHoveredButtonsKeepTheirLabelsReadable) {
  RegisterEditorModule();
  for (const char* name : {"testdriver.tjml", "modelviewer.tjml", "editor.tjml"}) {
    SCOPED_TRACE(name);
    std::ifstream file(std::string(ENGINE_MEDIA_DIR) + "/" + name, std::ios::binary);
    JObject* page = LoadPage(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    ASSERT_NE(page, nullptr);
    int hovered = 0;
    std::vector<JObject*> nodes{page};
    while (!nodes.empty()) {
      JObject* node = nodes.back();
      nodes.pop_back();
      for (int32_t i = 0; i < node->NumChildren(); ++i) nodes.push_back(node->GetChild(i));
      auto* button = ObjectCast<JButton>(node);
      InlineString frame;
      if (!button || !*button->GetText() || !button->GetMemberText("HoverFrame", frame) || frame == "-1") continue;
      SCOPED_TRACE(button->GetName());
      FakeDraw draw;
      const Rect at = button->GetAbsoluteExtents();
      MouseEvent over{false, kMouseNone, kMouseMove, static_cast<int32_t>(at.Left + at.Width / 2),
                      static_cast<int32_t>(at.Top + at.Height / 2)};
      DragState drag;
      button->DispatchMouse(&over, &drag);
      button->PreRender();
      const std::string text = std::string(" ") + button->GetText() + " ";
      const auto line = std::find_if(draw.Calls().begin(), draw.Calls().end(), [&](const std::string& call) {
        return call.rfind("DrawText ", 0) == 0 && call.find(text) != std::string::npos;
      });
      ASSERT_NE(line, draw.Calls().end());
      const uint32_t colour = static_cast<uint32_t>(std::stoul(line->substr(line->find(text) + text.size(), 8), nullptr, 16));
      for (int shift : {0, 8, 16}) EXPECT_LT((colour >> shift) & 0xffu, 0x80u) << std::hex << colour;
      ++hovered;
    }
    EXPECT_GT(hovered, 0);
  }
}

}  // namespace
