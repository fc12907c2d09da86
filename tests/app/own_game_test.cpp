// An author's own game of two pages, run with --script from a folder of its own, its second
// page in a folder of its own --media given before the bundled media: the game changes its own
// pages, saves into its own folder and loads from it, through its own object, with a window file
// of its own (whose title and size the window takes) and without one (the bundled window file's
// settings, which hold no game). HOME points at a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/interfaces/window_interface.h"
#include "core/members/member_binders.h"
#include "core/objects/class_registry.h"
#include "game/locations/location.h"
#include "game/quest/quest_game.h"
#include "support/environment_value.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"
#include "window/base/widget.h"

namespace {

std::vector<std::string> g_notes;
int g_frame = 0;

// Sits in the game and plays it frame by frame: the second page, a save into slot 1, the first
// page, the load of slot 1; notes what the game says after each. A load builds the game's tree
// again, this probe with it: the frame count lives outside.
class GameProbe : public JObject {
  ENGINE_CLASS(GameProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void PreRender() override {
    KeepAlive hold(this);
    JQuestGame* game = AsQuestGame(GetParent());
    if (!game) return;
    auto play = [this](const char* track) {
      if (JObject* found = ClassRegistry::Instance().FindObject(track, nullptr, this)) found->InvokeMember("Play", -1);
    };
    switch (++g_frame) {
      case 2: {
        const JQuestGame* instance = JQuestGame::Instance();
        g_notes.push_back(std::string("instance ") + (instance ? instance->GetName() : "none"));
        const JWidget* window = AsWidget(ClassRegistry::Instance().FindObject("wnd", nullptr, nullptr));
        g_notes.push_back(std::string("window ") + (window ? window->GetText() : "none") + " " +
                          (window ? std::to_string(static_cast<int>(window->GetExtents().Width)) : ""));
        NotePage(*game);
        play("to_shed");
        break;
      }
      case 5:
        NotePage(*game);
        game->InvokeMember("Save", 1);  // as a button with Tag 1 connected to Save does
        g_notes.push_back(std::string("slot 1 ") + (game->SaveGameExists(1) ? "saved" : "empty"));
        play("to_lawn");
        break;
      case 8:
        NotePage(*game);
        game->InvokeMember("Load", 1);
        break;
      case 10:
        NotePage(*game);
        if (g_window_interface) g_window_interface->Exit();
        break;
      default:
        break;
    }
  }

 private:
  static void NotePage(const JQuestGame& game) {
    const JLocation* page = game.CurrentLocation();
    g_notes.push_back(std::string("page ") + (page ? page->GetName() : "none") +
                      (page && page->IsVisible() ? " shown" : " hidden"));
  }
};

class OwnGameTest : public RegistryTest {
 protected:
  TempFolder home_;
  EnvironmentValue home_value_{"HOME", home_.Path().c_str()};
  EnvironmentValue config_value_{"XDG_CONFIG_HOME", nullptr};
};

TEST_F(OwnGameTest, ItChangesItsPagesAndSavesAndLoadsThroughItsOwnObject) {
  RegisterClassOf<GameProbe>("GameProbe");
  struct Case {
    bool window_file;
    const char* window;  // what the window server holds: title and width
  };
  for (const Case& c : {Case{true, "window Garden Gate 320"}, Case{false, "window Hollow Hill 800"}}) {
    TempFolder folder;
    const std::string script = folder.WriteFile("media/garden.tjml",
                                                "questgame \"garden\" {\n"
                                                "  GameTitle = \"Garden\"; XAlign = Parent; YAlign = Parent;\n"
                                                "  switch \"Locations\" { ActiveIdx = -1; location \"lawn\"; location \"shed\"; }\n"
                                                "  setlocation \"SetLocationDelegate\" { AutoPlay = true; Visible = true; Location = \"lawn\"; }\n"
                                                "  setlocation \"to_shed\" { Location = \"shed\"; }\n"
                                                "  setlocation \"to_lawn\" { Location = \"lawn\"; }\n"
                                                "  gameprobe \"probe\" {}\n"
                                                "}\n");
    folder.WriteFile("media/lawn.tjml", "location \"lawn\" { }\n");
    folder.WriteFile("pages/shed.tjml", "location \"shed\" { }\n");  // found through --media only
    if (c.window_file) {
      folder.WriteFile("media/rootwindow.tjml",
                       "windowserver \"wnd\" { Text = \"Garden Gate\"; ScreenMode = Window; DisplayWidth = 320;\n"
                       "  DisplayHeight = 240; FPSCap = 1000; }\n");
    }
    g_notes.clear();
    g_frame = 0;
    LogCapture log;
    const std::string options = "--script=" + script + " --media=" + folder.Native("pages") + " --media=" + ENGINE_MEDIA_DIR;
    EXPECT_EQ(RunEngine(options.c_str()), 0) << options;
    EXPECT_EQ(g_notes, (std::vector<std::string>{"instance garden", c.window, "page lawn shown", "page shed shown",
                                                 "slot 1 saved", "page lawn shown", "page shed shown"}))
        << ::testing::PrintToString(log.Messages());
    const std::filesystem::path games = home_.Path() / "Documents" / "My Games";
    EXPECT_TRUE(std::filesystem::exists(games / "Garden" / "save01.sav"));
    EXPECT_FALSE(std::filesystem::exists(games / "Hollow Hill")) << "nothing of the demo's";
    std::filesystem::remove_all(games);
  }
}

}  // namespace
