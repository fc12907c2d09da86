// An author's own game of two pages, run with --script from a folder of its own, its second
// page in a folder of its own --media given before the bundled media: the game changes its own
// pages, saves into its own folder and loads from it, through its own object, with a window file
// of its own (whose title and size the window takes) and without one (the bundled window file's
// settings, which hold no game); its character, led through a door from a page whose camera is
// 16 away to one 40 away, is drawn at the new page's size from the page's first frame (rows of
// the window read back); a new game whose first page both the game and its delegate name
// shows it once (its OnShow counts one visit); a door to the page on screen closes it, blanks
// the window's frame and shows it again, with both signals of the game for each change; a page whose gear falls at its start, saved
// after the fall and loaded, begins again: the gear falls again and comes to rest where it lay.
// HOME points at a temporary folder.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/interfaces/draw_interface.h"
#include "core/interfaces/physics_interface.h"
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

// The rows the drawing so far covers in the window's back buffer: those holding a pixel other
// than the clear colour of the top left corner. Read from a probe after the page's children.
int CoveredRows() {
  const Rect window = g_window_interface ? g_window_interface->GetExtents() : Rect{};
  const int width = static_cast<int>(window.Width), height = static_cast<int>(window.Height);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
  const uint32_t clear = pixels[static_cast<size_t>(height - 1) * static_cast<size_t>(width)];
  int rows = 0;
  for (int y = 0; y < height; ++y) {
    const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
    if (std::any_of(row, row + width, [clear](uint32_t pixel) { return pixel != clear; })) ++rows;
  }
  return rows;
}

std::vector<int> g_heights;

// Sits in the game after its pages and the delegate: notes how many rows the character covers
// on the first page, at the frame its door is played, at the next (the delegate's change, which
// blanks the screen), on the first frame of the next page, and after a step there; ends the run.
class SizeProbe : public JObject {
  ENGINE_CLASS(SizeProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void PreRender() override {
    KeepAlive hold(this);
    auto play = [this](const char* track) {
      if (JObject* found = ClassRegistry::Instance().FindObject(track, nullptr, this)) found->InvokeMember("Play", -1);
    };
    switch (++g_frame) {
      case 3: case 9: case 10: case 30: g_heights.push_back(CoveredRows()); break;
      case 8: g_heights.push_back(CoveredRows()); play("to_vault"); break;
      case 11: play("step"); break;
      case 31: if (g_window_interface) g_window_interface->Exit(); break;
      default: break;
    }
  }
};

std::string g_visits;  // the visit counter's value when the probe ended the run

// Sits in a game that a title screen starts: at its tenth frame notes the counter "visits"
// and ends the run.
class VisitProbe : public JObject {
  ENGINE_CLASS(VisitProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void PreRender() override {
    if (++g_frame != 10) return;
    InlineString value;
    JObject* visits = ClassRegistry::Instance().FindObject("visits", nullptr, this);
    if (visits && visits->GetMemberText("Value", value, -1)) g_visits = value.c_str();
    if (g_window_interface) g_window_interface->Exit();
  }
};

// The window's pixel at its centre, once what is queued so far is drawn.
uint32_t CentrePixel() {
  if (g_draw_interface) g_draw_interface->Flush();
  const Rect window = g_window_interface ? g_window_interface->GetExtents() : Rect{};
  uint8_t bgra[4] = {};
  glReadPixels(static_cast<int>(window.Width) / 2, static_cast<int>(window.Height) / 2, 1, 1, GL_BGRA,
               GL_UNSIGNED_BYTE, bgra);
  return static_cast<uint32_t>(bgra[0] | bgra[1] << 8 | bgra[2] << 16);  // RGB
}

std::vector<std::string> g_door_notes;
std::string g_door;  // the track the probe plays at its third frame

// Sits in a game that a title screen starts, after its pages and the delegate: at its third
// frame notes the counters and the page's centre, plays the door and notes the centre again;
// notes the centre at the next frame; at the tenth notes the counters and ends the run.
class DoorProbe : public JObject {
  ENGINE_CLASS(DoorProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void PreRender() override {
    KeepAlive hold(this);
    auto centre = [](const char* when) {
      char text[64];
      std::snprintf(text, sizeof text, "%s %06x", when, CentrePixel());
      g_door_notes.push_back(text);
    };
    switch (++g_frame) {
      case 3:
        NoteCounters();
        centre("before");
        if (JObject* door = ClassRegistry::Instance().FindObject(g_door.c_str(), nullptr, this)) {
          door->InvokeMember("Play", -1);
        }
        centre("played");
        break;
      case 4: centre("next"); break;
      case 10:
        NoteCounters();
        if (g_window_interface) g_window_interface->Exit();
        break;
      default: break;
    }
  }

 private:
  void NoteCounters() {
    std::string text;
    for (const char* name : {"visits", "closes", "fades", "changes", "curs"}) {
      InlineString value;
      JObject* counter = ClassRegistry::Instance().FindObject(name, nullptr, this);
      text += std::string(text.empty() ? "" : " ") + name + " " +
              (counter && counter->GetMemberText("Value", value, -1) ? value.c_str() : "?");
    }
    g_door_notes.push_back(text);
  }
};

std::vector<float> g_heights_of_gear;  // where the gear's body stood at the moments noted

// Sits in a game whose page drops a gear at its start, after the page: once the gear has come
// to rest, notes the highest it stood and where it rests, saves slot 1 and loads it; notes the
// same of the loaded page; ends the run. The load builds the game again, this probe with it:
// the phase lives outside.
int g_phase = 0;
class GearProbe : public JObject {
  ENGINE_CLASS(GearProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void PreRender() override {
    KeepAlive hold(this);
    JQuestGame* game = JQuestGame::Instance();
    InlineString index;
    JObject* track = ClassRegistry::Instance().FindObject("gear_physics", nullptr, nullptr);
    if (!game || !track || !track->GetMemberText("PhysObjInstID", index, -1) || !g_physics_interface) return;
    const float z = g_physics_interface->GetPosition(std::atoi(index.c_str())).z;
    if (++g_frame > 5000) g_phase = 9;  // never at rest: the run ends with what it has
    if (g_phase == 0 || g_phase == 1) {
      highest_ = std::max(highest_, z);
      still_ = std::fabs(z - last_) < 1e-4f ? still_ + 1 : 0;
      last_ = z;
      if (still_ >= 20 && z < 1.0f) {
        g_heights_of_gear.push_back(highest_);
        g_heights_of_gear.push_back(z);
        if (g_phase == 0) {
          game->InvokeMember("Save", 1);
          g_phase = 1;
          game->InvokeMember("Load", 1);
          return;
        }
        g_phase = 9;
      }
    }
    if (g_phase == 9 && g_window_interface) g_window_interface->Exit();
  }

 private:
  float last_ = 0.0f;
  float highest_ = 0.0f;
  int still_ = 0;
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

namespace {

// The game "Shop" holding these lines.
std::string ShopGame(const std::string& lines) {
  return "questgame \"shop\" {\n  GameTitle = \"Shop\"; XAlign = Parent; YAlign = Parent;\n" + lines + "}\n";
}

// A page, its camera CameraDist away; the character stands on its ground, drawn by its area.
std::string Page(const char* name, int camera_dist) {
  return std::string("location \"") + name + "\" {\n  CameraTilt = 6.2; CameraDist = " + std::to_string(camera_dist) +
         ";\n  ambient \"light\" { Color = 0xffa0a0a0; }\n"
         "  areacontrol \"ground\" { Char = \"Char\"; Is3D = true; MoveSpeed = 1.1;\n"
         "    Contour = {{20, 300}, {780, 300}, {780, 590}, {20, 590}}; }\n"
         "  setlocation \"to_vault\" { Location = \"vault\"; CharPos = {400, 450, 0}; }\n"
         "  movechar \"step\" { CharControl = \"ground\"; Position = {402, 450, 0}; }\n"
         "}\n";
}

// A title screen whose script starts the game "shop" waiting in it, as the demo's "New game"
// does: a new game, the game beside the screen, the screen closed. Returns the title's file.
std::string WriteTitleThatStartsTheShop(const TempFolder& folder) {
  folder.WriteFile("media/start.lua",
                   "local game = obj(\"shop\")\n"
                   "call(game, \"StartNewGame\")\n"
                   "setparent(game, parent(obj(\"title\")))\n"
                   "call(\"title\", \"Close\")\n"
                   "set(game, \"Visible\", true)\n"
                   "while true do wait(3600) end\n");
  return folder.WriteFile("media/title.tjml",
                          "dialog \"title\" { XAlign = Parent; YAlign = Parent;\n"
                          "  script \"start\" { Script = \"start\"; AutoPlay = true; Visible = true; }\n"
                          "  questgame \"shop\" { Visible = false; } }\n");
}

}  // namespace

TEST_F(OwnGameTest, TheCharacterTakesTheSizeOfANewPageFromItsFirstFrame) {
  RegisterClassOf<SizeProbe>("SizeProbe");
  TempFolder folder;
  const std::string script = folder.WriteFile(
      "media/shop.tjml",
      ShopGame("  switch \"Locations\" { ActiveIdx = -1; location \"counter\"; location \"vault\"; }\n"
               "  widget \"cast\" { Visible = false;\n"
               "    character \"Char\" { modelinstance \"body\" { Model = \"figure\"; Scale = 0.7; } } }\n"
               "  setlocation \"SetLocationDelegate\" { AutoPlay = true; Visible = true; Location = \"counter\"; CharPos = {400, 450, 0}; }\n"
               "  sizeprobe \"probe\" {}\n"));
  folder.WriteFile("media/counter.tjml", Page("counter", 16));
  folder.WriteFile("media/vault.tjml", Page("vault", 40));
  g_heights.clear();
  g_frame = 0;
  LogCapture log;
  ASSERT_EQ(RunEngine(("--script=" + script + " --media=" + ENGINE_MEDIA_DIR).c_str()), 0);
  ASSERT_EQ(g_heights.size(), 5u) << ::testing::PrintToString(log.Messages());
  EXPECT_GT(g_heights[0], 100) << "the figure, 16 away";
  EXPECT_EQ(g_heights[1], g_heights[0]);
  EXPECT_EQ(g_heights[2], 0) << "the change blanks the screen";
  // Two and a half times as far away: well under half as high, from the first frame on.
  EXPECT_LT(g_heights[3] * 2, g_heights[0]);
  EXPECT_GT(g_heights[3], 0);
  EXPECT_EQ(g_heights[3], g_heights[4]) << "a step changes nothing of its size";
}

TEST_F(OwnGameTest, ANewGamesFirstPageNamedTwiceIsShownOnce) {
  RegisterClassOf<VisitProbe>("VisitProbe");
  // The game's CurLocation and its delegate's Location both name the first page; or only one.
  struct Case {
    const char* cur_location;
    const char* delegate;
  };
  for (const Case& c : {Case{"CurLocation = \"counter\";", "Visible = true; Location = \"counter\";"},
                        Case{"CurLocation = \"counter\";", ""}, Case{"", "Visible = true; Location = \"counter\";"}}) {
    SCOPED_TRACE(std::string(c.cur_location) + " " + c.delegate);
    TempFolder folder;
    const std::string script = WriteTitleThatStartsTheShop(folder);
    folder.WriteFile("media/shop.tjml",
                     ShopGame(std::string("  ") + c.cur_location +
                              "\n"
                              "  switch \"Locations\" { ActiveIdx = -1; location \"counter\"; }\n"
                              "  setlocation \"SetLocationDelegate\" { AutoPlay = true; " +
                              c.delegate +
                              " }\n"
                              "  var \"visits\" { Default = \"0\"; }\n"
                              "  setvar \"count_visit\" { Var = \"visits\"; Operation = Add; Value = \"1\"; }\n"
                              "  visitprobe \"probe\" {}\n"));
    folder.WriteFile("media/counter.tjml", "location \"counter\" { OnShow = >>count_visit.Play; }\n");
    g_frame = 0;
    g_visits.clear();
    LogCapture log;
    ASSERT_EQ(RunEngine(("--script=" + script + " --media=" + ENGINE_MEDIA_DIR).c_str()), 0);
    EXPECT_EQ(g_visits, "1") << ::testing::PrintToString(log.Messages());
  }
}

// A door to the page on screen ("look again") closes it, blanks the screen for the frame, shows
// it again, and the game says both signals of each change; the first page, which the game and
// its delegate both name, was shown once. Through the delegate, and by a door that changes the
// page itself (at once, in the frame it is played).
TEST_F(OwnGameTest, ADoorToThePageOnScreenShowsItAgain) {
  RegisterClassOf<DoorProbe>("DoorProbe");
  struct Case {
    const char* door;
    std::vector<std::string> centres;  // the centre before the door, after its play, at the next frame
  };
  const Case cases[] = {
      {"look_again", {"before ffffff", "played ffffff", "next 000000"}},
      {"look_here", {"before ffffff", "played 000000", "next ffffff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.door);
    TempFolder folder;
    const std::string script = WriteTitleThatStartsTheShop(folder);
    std::string counters;
    for (const char* name : {"visits", "closes", "fades", "changes", "curs"}) {
      counters += std::string("  var \"") + name + "\" { Default = \"0\"; }\n  setvar \"count_" + name + "\" { Var = \"" +
                  name + "\"; Operation = Add; Value = \"1\"; }\n";
    }
    folder.WriteFile("media/shop.tjml",
                     ShopGame("  CurLocation = \"counter\";\n"
                              "  OnChangeLocation = >>count_changes.Play;\n"
                              "  CurLocation = >>count_curs.Play;\n"
                              "  switch \"Locations\" { ActiveIdx = -1; location \"counter\"; }\n"
                              "  setlocation \"SetLocationDelegate\" { AutoPlay = true; Visible = true; Location = \"counter\"; }\n" +
                              counters + "  doorprobe \"probe\" {}\n"));
    folder.WriteFile("media/counter.tjml",
                     "location \"counter\" {\n"
                     "  OnShow = >>count_visits.Play;\n"
                     "  OnClose = >>count_closes.Play;\n"
                     "  panel \"wall\" { XAlign = Parent; YAlign = Parent; BgColor = 0xffffffff; }\n"
                     "  setlocation \"look_again\" { Location = \"counter\"; }\n"
                     "  setlocation \"look_here\" { Delegate = \"look_here\"; Location = \"counter\"; }\n"
                     "  animation \"LocationFadeIn\" { setvar \"fading\" { Var = \"fades\"; Operation = Add; Value = \"1\"; } }\n"
                     "}\n");
    g_frame = 0;
    g_door = c.door;
    g_door_notes.clear();
    LogCapture log;
    ASSERT_EQ(RunEngine(("--script=" + script + " --media=" + ENGINE_MEDIA_DIR).c_str()), 0);
    std::vector<std::string> expected = {"visits 1 closes 0 fades 0 changes 1 curs 1"};
    expected.insert(expected.end(), c.centres.begin(), c.centres.end());
    // Closed with no page and shown again: two changes, each with both signals.
    expected.push_back("visits 2 closes 1 fades 1 changes 3 curs 3");
    EXPECT_EQ(g_door_notes, expected) << ::testing::PrintToString(log.Messages());
  }
}

TEST_F(OwnGameTest, APageWithPhysicsLoadsFromASlotAsItBegan) {
  RegisterClassOf<GearProbe>("GearProbe");
  TempFolder folder;
  const std::string script = folder.WriteFile(
      "media/shop.tjml",
      ShopGame("  switch \"Locations\" { ActiveIdx = -1; location \"workshop\"; }\n"
               "  setlocation \"SetLocationDelegate\" { AutoPlay = true; Visible = true; Location = \"workshop\"; }\n"
               "  gearprobe \"probe\" {}\n"));
  folder.WriteFile("media/workshop.tjml",
                   "location \"workshop\" {\n"
                   "  modelinstance \"floor\" { Model = \"floor\"; }\n"
                   "  modelinstance \"gear\" { Model = \"crate\"; Position = {0, 0, 2}; }\n"
                   "  animation \"drop\" { AutoPlay = true; Visible = true;\n"
                   "    setprop \"metres\" { Object = \"physics\"; Prop = \"WorldScale\"; Value = \"1\"; }\n"
                   "    setprop \"earth\" { Object = \"physics\"; Prop = \"Gravity\"; Value = \"{0, 0, -9.81}\"; }\n"
                   "    anmphysics \"floor_physics\" { ModelInstance = \"floor\"; }\n"
                   "    anmphysics \"gear_physics\" { ModelInstance = \"gear\"; } }\n"
                   "}\n");
  folder.WriteFile("media/rootwindow.tjml",
                   "windowserver \"wnd\" { Text = \"Shop\"; ScreenMode = Window; DisplayWidth = 320;\n"
                   "  DisplayHeight = 240; FPSCap = 1000; }\n");
  g_frame = 0;
  g_phase = 0;
  g_heights_of_gear.clear();
  LogCapture log;
  ASSERT_EQ(RunEngine(("--script=" + script + " --media=" + ENGINE_MEDIA_DIR).c_str()), 0);
  const std::string logged = ::testing::PrintToString(log.Messages());
  ASSERT_EQ(g_heights_of_gear.size(), 4u) << logged;
  const std::string heights = ::testing::PrintToString(g_heights_of_gear);
  EXPECT_GT(g_heights_of_gear[0], 1.9f) << heights;
  EXPECT_LT(g_heights_of_gear[1], 1.0f) << heights;
  // The slot holds the page's tree, not the bodies' places: the gear starts again where the
  // page put it, falls again and comes to rest where it lay when it was saved.
  EXPECT_GT(g_heights_of_gear[2], 1.9f) << heights;
  EXPECT_NEAR(g_heights_of_gear[3], g_heights_of_gear[1], 0.05f) << heights;
  const std::vector<std::string> lines = log.Messages();
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.find("physics") != std::string::npos &&
                                                                line.rfind("Servers:", 0) != 0; }))
      << logged;
}
