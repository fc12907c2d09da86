// A script that never waits, in the running program: it is stopped with a line naming it and
// the frames go on; a SIGTERM that comes while a script spins still ends the program.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/startup.h"
#include "core/interfaces/lua_interface.h"
#include "core/members/member_binders.h"
#include "scene/lua/lua_server.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"

namespace {

int g_frames = 0;

// The boot object: a small budget for the scripts below it; in its third frame a SIGTERM, and
// then a script that spins in the same frame.
class SpinProbe : public JObject {
  ENGINE_CLASS(SpinProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void Init() override {
    if (JLuaServer* lua = JLuaServer::Instance()) lua->SetInstructionBudget(1000000);
  }
  void PreRender() override {
    if (++g_frames != 3) return;
    std::raise(SIGTERM);
    if (g_lua_interface) g_lua_interface->RunString("while true do end", this, nullptr);
  }
};

class ScriptBudgetTest : public RegistryTest {};

TEST_F(ScriptBudgetTest, ASpinningScriptIsStoppedTheFramesGoOnAndSigtermEndsTheProgram) {
  RegisterClassOf<SpinProbe>("SpinProbe");
  TempFolder folder;
  const auto media = folder.Path() / "media";
  std::filesystem::create_directories(media);
  std::ofstream(media / "start.tjml")
      << "spinprobe \"start\" { script \"spin\" { Script = \"spin\"; AutoPlay = true; Visible = true; } }\n";
  std::ofstream(media / "spin.lua") << "log('spinning') while true do end";
  g_frames = 0;
  LogCapture log;
  EXPECT_EQ(RunEngine(("--script=" + (media / "start.tjml").string()).c_str()), 0);
  EXPECT_EQ(g_frames, 3);  // the script stopped in the first, the quit came after the third
  EXPECT_TRUE(log.Contains("LUA: spinning"));
  EXPECT_TRUE(log.Contains("LUA: Script <spin> ran 1000000 instructions without waiting: stopped"))
      << ::testing::PrintToString(log.Messages());
  EXPECT_TRUE(log.Contains("LUA: Script <command line> ran 1000000 instructions without waiting: stopped"));
}

}  // namespace
