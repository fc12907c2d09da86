// An author's game with one mistake of each kind, run through the real program: a page in the
// game's list, a sprite pack (on a widget, a sprite track, a particle file's sprite), a font (on
// a label, a particle file's text), a particle effect, a Lua script and a texture a model's
// material names that are nowhere, each named once with the file and line that wrote it (the
// texture with its model, on a page and in the model viewer), a misspelt class and a script's
// call on an object that is not there (with the script and its line), however often the page is
// visited; a door to a page that is not in the game's list keeps the page on screen and the
// character where it stood, and names the track and its file; a --script file outside every
// media folder is told at the start that its own folder is not searched; mistakes inside files
// (a lost closing quote, a WAV file renamed ".ogg", an XML page that does not parse, pages that
// name themselves or each other) are named once with their lines. Mistakes that show
// nothing are named once too: a connection to an object that is not there (when a signal
// goes along it; one made afterwards says nothing), to a member its object lacks or from a
// member its own object lacks, a misspelt enum value, a text whose string table key is missing
// (or that the table cannot yet give, in the --script file), a glyph's frame past its pack's
// end, a door that puts the character off every walkable area (a click still walks it onto the
// area) and a Save button without a Tag (nothing is written). HOME points at a temporary
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/interfaces/window_interface.h"
#include "core/members/member_binders.h"
#include "core/objects/class_registry.h"
#include "game/character/character.h"
#include "game/hotspots/hot_spots.h"
#include "game/locations/location.h"
#include "game/quest/quest_game.h"
#include "support/environment_value.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"
#include "window/input/input_events.h"
#include "window/widgets/buttons.h"

namespace {

std::vector<std::string> g_notes;
int g_frame = 0;

// Sits in the game: plays the door with the typo, then the right door there and back, noting
// the page and the character after each; ends the run. Outside a game it only ends the run.
class MistakeProbe : public JObject {
  ENGINE_CLASS(MistakeProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void PreRender() override {
    ++g_frame;
    JQuestGame* game = AsQuestGame(GetParent());
    auto play = [this](const char* track) {
      if (JObject* found = ClassRegistry::Instance().FindObject(track, nullptr, this)) found->InvokeMember("Play", -1);
    };
    if (!game) {
      if (g_frame == 6 && g_window_interface) g_window_interface->Exit();
      return;
    }
    switch (g_frame) {
      case 3: play("to_yardd"); break;
      case 6: Note(*game); play("to_yard"); break;
      case 9: Note(*game); play("back"); break;
      case 12: Note(*game); if (g_window_interface) g_window_interface->Exit(); break;
      default: break;
    }
  }

 private:
  static void Note(const JQuestGame& game) {
    const JLocation* page = game.CurrentLocation();
    JCharacter* walker = AsCharacter(ClassRegistry::Instance().FindObject("Char", nullptr, nullptr));
    char where[64] = "";
    if (walker) std::snprintf(where, sizeof where, " at %g,%g", walker->GetPosition().x, walker->GetPosition().y);
    g_notes.push_back(std::string(page ? page->GetName() : "no page") + (page && page->IsVisible() ? " shown" : "") +
                      where);
  }
};

std::string g_slot_edit;  // the name put in the saved slot in place of the right one

// Saves slot 1, damages a sprite pack's name in it as a hand edit would, loads it, ends the run.
class SlotProbe : public JObject {
  ENGINE_CLASS(SlotProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void PreRender() override {
    KeepAlive hold(this);
    JQuestGame* game = AsQuestGame(GetParent());
    if (!game) return;
    switch (++g_frame) {
      case 3: {
        game->InvokeMember("Save", 1);
        std::string path;
        ASSERT_TRUE(game->GetSaveSlotPath(path, 1, false));
        std::FILE* file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        std::string bytes;
        char block[4096];
        for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) bytes.append(block, got);
        const size_t at = bytes.find("puzzle_pieces");
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, g_slot_edit.size(), g_slot_edit);
        std::fseek(file, 0, SEEK_SET);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        break;
      }
      case 4: game->InvokeMember("Load", 1); break;
      case 8: if (g_window_interface) g_window_interface->Exit(); break;
      default: break;
    }
  }
};

// Sits in a game that a title screen starts: makes the object one door's connection waits
// for, presses every button of the page twice, then clicks the walkable area and notes where
// the character stands once it has walked; ends the run.
class SilentProbe : public JObject {
  ENGINE_CLASS(SilentProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void PreRender() override {
    KeepAlive hold(this);
    JQuestGame* game = AsQuestGame(GetParent());
    if (!game) return;
    ClassRegistry& registry = ClassRegistry::Instance();
    JCharacter* walker = AsCharacter(registry.FindObject("Char", nullptr, nullptr));
    switch (++g_frame) {
      case 2:
        if (JObject* later = registry.CreateObject("animation")) {
          later->SetName("made_later");
          game->AddChild(later);
        }
        break;
      case 3:
      case 4:
        for (const char* name : {"door1", "door2", "door3", "door4", "save", "load"}) {
          if (auto* button = ObjectCast<JButton>(registry.FindObject(name, nullptr, this))) {
            button->Press();
            button->Unpress();
          }
        }
        break;
      case 5:
        if (walker) Note("placed", *walker);
        if (auto* area = AsAreaControl(registry.FindObject("ground", nullptr, this))) {
          MouseEvent press;
          press.button = kMouseLeft;
          press.type = kMouseDown;
          press.x = 400;
          press.y = 450;
          area->OnMouse(&press);
        }
        break;
      default:
        if (g_frame > 5 && walker && (walker->GetPosition().y > 449.0f || g_frame > 300)) {
          Note("walked", *walker);
          if (g_window_interface) g_window_interface->Exit();
          g_frame = -1000000;
        }
        break;
    }
  }

 private:
  static void Note(const char* what, const JCharacter& walker) {
    char where[64] = "";
    std::snprintf(where, sizeof where, " at %g,%g", walker.GetPosition().x, walker.GetPosition().y);
    g_notes.push_back(what + std::string(where));
  }
};

std::vector<std::string> g_doors;  // the tracks DoorProbe plays, one every three frames

// Sits in the game: plays each door of g_doors in turn, noting the page shown after each; ends
// the run after the last.
class DoorProbe : public JObject {
  ENGINE_CLASS(DoorProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void PreRender() override {
    KeepAlive hold(this);
    JQuestGame* game = AsQuestGame(GetParent());
    if (!game || ++g_frame % 3 != 0) return;
    const size_t door = static_cast<size_t>(g_frame / 3 - 1);
    if (door > 0) {
      const JLocation* page = game->CurrentLocation();
      g_notes.push_back(page && page->IsVisible() ? page->GetName() : "no page");
    }
    if (door >= g_doors.size()) {
      if (g_window_interface) g_window_interface->Exit();
      return;
    }
    if (JObject* found = ClassRegistry::Instance().FindObject(g_doors[door].c_str(), nullptr, this)) {
      found->InvokeMember("Play", -1);
    }
  }
};


// One triangle whose material names a texture that is not there, for --convert.
void WriteBeacon(const TempFolder& folder) {
  folder.WriteFile("media/beacon.tbm",
                   "JModel \"beacon\" {\n"
                   "  GeomFile = \"beacon.tbg\";\n"
                   "  JMaterial \"glass\" { Shader = \"model_lit\"; DiffuseMap = \"beacon_glas.tga\"; }\n"
                   "  JMesh \"lamp\" { Material = \"glass\"; VertexType = \"XYZNUV\"; FirstVByte = 0; NumVertices = 3;\n"
                   "    FirstIndex = 0; NumIndices = 3; }\n"
                   "}\n");
  std::string geometry;
  auto put = [&geometry](const void* bytes, size_t size) { geometry.append(static_cast<const char*>(bytes), size); };
  const uint16_t indices[3] = {0, 1, 2};
  const float vertices[3][8] = {{0, 0, 0, 0, -1, 0, 0, 0}, {1, 0, 0, 0, -1, 0, 0, 0}, {0, 0, 1, 0, -1, 0, 0, 0}};
  const uint32_t index_bytes = sizeof indices, vertex_bytes = sizeof vertices;
  put(&index_bytes, 4);
  put(indices, sizeof indices);
  put(&vertex_bytes, 4);
  put(vertices, sizeof vertices);
  folder.WriteFile("media/beacon.tbg", geometry);
}

constexpr const char* kGame =
    "questgame \"keep\" {\n"
    "  GameTitle = \"Keep\"; XAlign = Parent; YAlign = Parent;\n"
    "  switch \"Locations\" { ActiveIdx = -1; location \"gate\"; location \"yard\"; location \"cellar\"; }\n"
    "  widget \"cast\" { Visible = false; character \"Char\" { Position = {400, 450, 0}; } }\n"
    "  setlocation \"SetLocationDelegate\" { AutoPlay = true; Visible = true; Location = \"gate\"; CharPos = {400, 450, 0}; }\n"
    "  mistakeprobe \"probe\" {}\n"
    "}\n";

constexpr const char* kGate =
    "location \"gate\" {\n"
    "  glyph \"stone\" { SkinPack = \"puzle_pieces\"; SkinFrame = 0; Extents = {10, 10, 40, 40}; }\n"
    "  button \"ring\" { SkinPack = \"buton\"; Extents = {60, 10, 80, 24}; Text = \"Ring\"; }\n"
    "  label \"title\" { Font = \"font_titel\"; Text = \"Gate\"; Extents = {10, 60, 200, 20}; }\n"
    "  label \"plain\" { Font = \"\"; SkinPack = \"\"; Text = \"none meant\"; Extents = {10, 90, 200, 20}; }\n"
    "  ambient \"light\" { Color = 0xffa0a0a0; }\n"
    "  effectinstance \"glow\" { Effect = \"firefly\"; Duration = 100; AutoPlay = true; Visible = true; }\n"
    "  modelinstance \"lamp\" { Model = \"beacon\"; }\n"
    "  script \"keeper\" { Script = \"keeper_begin\"; AutoPlay = true; Visible = true; }\n"
    "  setlocation \"to_yardd\" {\n"
    "    Location = \"yardd\"; CharPos = {100, 100, 0}; }\n"
    "  setlocation \"to_yard\" { Location = \"yard\"; CharPos = {200, 450, 0}; }\n"
    "  anmsprite \"sparks\" { Package = \"sparkls\"; AutoPlay = true; Visible = true; }\n"
    "  effectinstance \"embers\" { Effect = \"embers\"; Duration = 100; AutoPlay = true; Visible = true; }\n"
    "  panle \"counter\" { Extents = {10, 120, 100, 20}; }\n"
    "  script \"clockwork\" { Script = \"clock\"; AutoPlay = true; Visible = true; }\n"
    "}\n";

// The page's script: on its third line, a call on an object that is not there.
constexpr const char* kClock =
    "-- the pendulum swings from the start\n"
    "local swinging = true\n"
    "set(obj(\"no_such_pendulum\"), \"Visible\", swinging)\n"
    "while true do wait(3600) end\n";

// A particle system of the game's own whose sprite and text name packs that are nowhere.
constexpr const char* kEmbers =
    "psemitter \"embers\" {\n"
    "  Rate = 20;\n"
    "  pssprite \"glow\" { Package = \"particls\"; }\n"
    "  pstext \"writing\" { Font = \"font_bse\"; }\n"
    "}\n";

constexpr const char* kYard = "location \"yard\" { setlocation \"back\" { Location = \"gate\"; CharPos = {300, 450, 0}; } }\n";

// Sits in a game and ends the run once its scripts have had their frames.
class EndProbe : public JObject {
  ENGINE_CLASS(EndProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void PreRender() override {
    if (++g_frame == 20 && g_window_interface) g_window_interface->Exit();
  }
};

class NamedMistakesTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterClassOf<MistakeProbe>("MistakeProbe");
    RegisterClassOf<SlotProbe>("SlotProbe");
    RegisterClassOf<SilentProbe>("SilentProbe");
    RegisterClassOf<EndProbe>("EndProbe");
  }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
  static size_t Count(const std::vector<std::string>& lines, const std::string& start) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.rfind(start, 0) == 0;
    }));
  }
  // Runs the program on the game with the bundled media; the lines it logged.
  static std::vector<std::string> RunGame(const std::string& script) {
    g_frame = 0;
    LogCapture log;
    const std::string options = "--script=" + script + " --media=" + ENGINE_MEDIA_DIR;
    EXPECT_EQ(RunEngine(options.c_str()), 0) << options;
    return log.Messages();
  }
  static size_t Containing(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    }));
  }

  TempFolder home_;
  EnvironmentValue home_value_{"HOME", home_.Path().c_str()};
  EnvironmentValue config_value_{"XDG_CONFIG_HOME", nullptr};
};

TEST_F(NamedMistakesTest, EachNameThatFindsNothingIsNamedOnceWhereItStands) {
  TempFolder folder;
  WriteBeacon(folder);
  ASSERT_EQ(RunEngine(("--convert --model=" + folder.Native("media/beacon.tbm")).c_str()), 0);
  const std::string script = folder.WriteFile("media/keep.tjml", kGame);
  folder.WriteFile("media/gate.tjml", kGate);
  folder.WriteFile("media/yard.tjml", kYard);
  folder.WriteFile("media/embers.tjml", kEmbers);
  folder.WriteFile("media/clock.lua", kClock);
  g_notes.clear();
  g_frame = 0;
  LogCapture log;
  const std::string options = "--script=" + script + " --media=" + ENGINE_MEDIA_DIR;
  ASSERT_EQ(RunEngine(options.c_str()), 0) << options;
  const std::vector<std::string> lines = log.Messages();
  const std::string all = Joined(lines);
  // The door with the typo changed nothing; the right one there and back still works.
  EXPECT_EQ(g_notes, (std::vector<std::string>{"gate shown at 400,450", "yard shown at 200,450", "gate shown at 300,450"}))
      << all;
  for (const char* expected : {
           "Could not load sprite pack <puzle_pieces>: there is no puzle_pieces.tspr among the media (named in gate.tjml on line 2)",
           "Could not load sprite pack <buton>: there is no buton.tspr among the media (named in gate.tjml on line 3)",
           "Could not load font <font_titel>: there is no font_titel.tspr among the media (named in gate.tjml on line 4)",
           "Could not load particle effect <firefly>: there is no firefly.tjml among the media (named in gate.tjml on line 7)",
           "Could not load texture <beacon_glas.tga>: there is no beacon_glas.tga among the media (named by material glass "
           "of model beacon, the model named in gate.tjml on line 8)",
           "LUA: Could not find script <keeper_begin> (named in gate.tjml on line 9)",
           "Could not load location <cellar>: no object file of that name is among the media (named in keep.tjml on line 3)",
           "Could not load sprite pack <sparkls>: there is no sparkls.tspr among the media (named in gate.tjml on line 13)",
           "Could not load sprite pack <particls>: there is no particls.tspr among the media (named in embers.tjml on line 3)",
           "Could not load font <font_bse>: there is no font_bse.tspr among the media (named in embers.tjml on line 4)",
           "Could not set current location: yardd. Please, ensure, that it is in location list. (the track "
           "<core.srv.wnd.keep.Locations.gate.to_yardd>, named in gate.tjml on line 11)",
           "Could not create object of class <panle> (named in gate.tjml on line 15)",
           "LUA: Could not find object by name: no_such_pendulum (script <clock>, line 3)",
           "LUA: Trying to call <set> for the nil object (script <clock>, line 3).",
       }) {
    EXPECT_EQ(Count(lines, expected), 1u) << expected << "\n" << all;
  }
  for (const char* name : {"puzle_pieces", "buton", "font_titel", "firefly", "beacon_glas", "keeper_begin", "yardd", "cellar",
                           "sparkls", "particls", "font_bse", "panle", "no_such_pendulum"}) {
    EXPECT_EQ(Containing(lines, name), 1u) << name << " named once, not at every frame or visit\n" << all;
  }
  EXPECT_EQ(Containing(lines, "script file"), 0u) << "nothing is called a script file\n" << all;
  EXPECT_EQ(Containing(lines, "is not searched"), 0u) << "the game lies in a media folder\n" << all;
  EXPECT_EQ(Containing(lines, "<>"), 0u) << "an empty name means none\n" << all;

  // The model viewer names the same texture with the same model.
  LogCapture viewer_log;
  std::string page;
  {
    std::FILE* in = std::fopen((std::string(ENGINE_MEDIA_DIR) + "/modelviewer.tjml").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char block[4096];
    for (size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;) page.append(block, got);
    std::fclose(in);
  }
  const size_t last = page.rfind('}');
  ASSERT_NE(last, std::string::npos);
  page.insert(last, "    mistakeprobe \"probe\" {}\n");
  const std::string viewer_page = folder.WriteFile("viewer/media/modelviewer.tjml", page);
  g_frame = 0;
  const std::string viewer_options = "--script=" + viewer_page + " --model=" + folder.Native("media/beacon.tmdl") +
                                     " --media=" + ENGINE_MEDIA_DIR;
  ASSERT_EQ(RunEngine(viewer_options.c_str()), 0) << viewer_options;
  EXPECT_EQ(Count(viewer_log.Messages(),
                  "Could not load texture <beacon_glas.tga>: there is no beacon_glas.tga among the media (named by "
                  "material glass of model beacon)"),
            1u)
      << Joined(viewer_log.Messages());
}

TEST_F(NamedMistakesTest, AScriptOutsideEveryMediaFolderIsToldItsFolderIsNotSearched) {
  TempFolder folder;
  const std::string script = folder.WriteFile("keep/keep.tjml", "widget \"keep\" { mistakeprobe \"probe\" {} }\n");
  folder.WriteFile("keep/rootwindow.tjml", "windowserver \"wnd\" { Text = \"Keep\"; }\n");
  g_frame = 0;
  LogCapture log;
  const std::string options = "--script=" + script + " --media=" + ENGINE_MEDIA_DIR;
  ASSERT_EQ(RunEngine(options.c_str()), 0) << options;
  const std::vector<std::string> lines = log.Messages();
  EXPECT_EQ(Count(lines, "The folder of <" + script + "> is in no media search path and is not searched"), 1u)
      << Joined(lines);
  // Given as a media folder, it is searched, and nothing is said.
  LogCapture again;
  g_frame = 0;
  ASSERT_EQ(RunEngine((options + " --media=" + folder.Native("keep")).c_str()), 0);
  EXPECT_EQ(Containing(again.Messages(), "is not searched"), 0u) << Joined(again.Messages());
}

// Mistakes inside the files themselves, each named once with the file and line of it: a text
// whose closing quote is lost (the page keeps what comes before it, and nothing after it is
// taken for blocks of files that are nowhere), a WAV file renamed ".ogg" (with the line that
// named it), an XML page that does not parse, a page that names itself and two that name each
// other (with the line of the name that closes the ring, said once for the two).
TEST_F(NamedMistakesTest, MistakesInsideFilesAreNamedOnceWithTheirLines) {
  TempFolder folder;
  const std::string script = folder.WriteFile(
      "media/keep.tjml",
      "questgame \"keep\" {\n"
      "  GameTitle = \"Keep\"; XAlign = Parent; YAlign = Parent;\n"
      "  switch \"Locations\" { ActiveIdx = -1;\n"
      "    location \"gate\";\n"
      "    location \"yard\";\n"
      "    location \"tower\";\n"
      "    location \"cellar\";\n"
      "    location \"crypt\";\n"
      "  }\n"
      "  anmsound \"bell\" { File = \"bell.ogg\"; AutoPlay = true; Visible = true; }\n"
      "  setlocation \"SetLocationDelegate\" { AutoPlay = true; Visible = true; Location = \"gate\"; }\n"
      "  mistakeprobe \"probe\" {}\n"
      "}\n");
  folder.WriteFile("media/gate.tjml",
                   "location \"gate\"\n"
                   "{\n"
                   "    hotspot \"well\" { Extents = {10, 10, 50, 50}; }\n"
                   "    label \"sign\"\n"
                   "    {\n"
                   "        Extents = {100, 10, 200, 20};\n"
                   "        Text = \"To the yard;\n"  // line 7: the closing quote is lost
                   "    }\n"
                   "    hotspot \"door\" { Extents = {300, 300, 50, 80}; }\n"
                   "    label \"note\" { Text = \"Knock twice\"; }\n"
                   "    sprite \"lamp\" { SkinPack = \"button\"; }\n"
                   "}\n");
  {
    std::ifstream wave(std::string(ENGINE_MEDIA_DIR) + "/sounds/click.wav", std::ios::binary);
    folder.WriteFile("media/bell.ogg", std::string((std::istreambuf_iterator<char>(wave)), std::istreambuf_iterator<char>()));
  }
  folder.WriteFile("media/yard.txml",
                   "<location name=\"yard\">\n"
                   "  <hotspot name=\"cart\"/>\n"
                   "  <label name=\"sign\" text=\"Yard></location>\n");
  folder.WriteFile("media/tower.tjml", "location \"tower\"\n{\n    widget \"tower\";\n}\n");
  folder.WriteFile("media/cellar.tjml", "location \"cellar\" {\n  widget \"crypt\";\n}\n");
  folder.WriteFile("media/crypt.tjml", "location \"crypt\" {\n\n  widget \"cellar\";\n}\n");
  g_notes.clear();
  g_frame = 0;
  LogCapture log;
  ASSERT_EQ(RunEngine(("--script=" + script + " --media=" + ENGINE_MEDIA_DIR).c_str()), 0);
  std::vector<std::string> lines = log.Messages();
  for (std::string& line : lines) std::replace(line.begin(), line.end(), '\\', '/');  // engine paths
  const std::string all = Joined(lines);
  for (const std::string& expected : {
           std::string("gate.tjml(7): Error in script - the text begun on this line is not closed: the file's double "
                       "quotes do not pair up"),
           "File " + folder.Native("media/bell.ogg") + " is not vorbis file (named in keep.tjml on line 10)",
           std::string("Error parsing XML in yard.txml: Error parsing Element. (line 3, column 22)"),
           "Could not load script file <" + folder.Native("media/tower.tjml") +
               ">: it refers back to itself (named in tower.tjml on line 3)",
           "Could not load script file <" + folder.Native("media/cellar.tjml") +
               ">: it refers back to itself through crypt.tjml (named in crypt.tjml on line 3)",
       }) {
    EXPECT_EQ(Count(lines, expected), 1u) << expected << "\n" << all;
  }
  for (const char* name : {"gate.tjml", "bell.ogg", "yard.txml", "tower.tjml", "crypt.tjml"}) {
    EXPECT_EQ(Containing(lines, name), 1u) << name << " named once\n" << all;
  }
  EXPECT_EQ(Containing(lines, "no object file"), 0u) << "nothing after the lost quote is a block\n" << all;
  EXPECT_EQ(Containing(lines, "Could not create object"), 0u) << all;
  // The page keeps what came before the lost quote; the yard, which did not load, is left out.
  EXPECT_EQ(g_notes, (std::vector<std::string>{"gate shown", "gate shown", "gate shown"})) << all;
}

TEST_F(NamedMistakesTest, APackNameDamagedInASlotIsNamedWithTheSlot) {
  TempFolder folder;
  const std::string script = folder.WriteFile(
      "media/keep.tjml",
      "questgame \"keep\" {\n"
      "  GameTitle = \"Keep\"; XAlign = Parent; YAlign = Parent;\n"
      "  switch \"Locations\" { ActiveIdx = -1; location \"gate\"; }\n"
      "  setlocation \"SetLocationDelegate\" { AutoPlay = true; Visible = true; Location = \"gate\"; }\n"
      "  slotprobe \"probe\" {}\n"
      "}\n");
  folder.WriteFile("media/gate.tjml",
                   "location \"gate\" { glyph \"stone\" { SkinPack = \"puzzle_pieces\"; SkinFrame = 0; Extents = {10, 10, 40, 40}; } }\n");
  g_frame = 0;
  g_slot_edit = "puzzle_piecez";
  LogCapture log;
  ASSERT_EQ(RunEngine(("--script=" + script + " --media=" + ENGINE_MEDIA_DIR).c_str()), 0);
  const std::vector<std::string> lines = log.Messages();
  EXPECT_EQ(Count(lines, "Could not load sprite pack <puzzle_piecez>: there is no puzzle_piecez.tspr among the media "
                         "(named in save01.sav)"),
            1u)
      << Joined(lines);
  EXPECT_EQ(Containing(lines, "puzzle_piecez"), 1u) << Joined(lines);
}

// Each file line by line, so that the lines the log names can be read off.
constexpr const char* kTitle =
    "dialog \"title\" { XAlign = Parent; YAlign = Parent;\n"
    "  label \"heading\" { Text = \"#TOWER_TITLE\"; Extents = {10, 10, 200, 20}; }\n"
    "  script \"start\" { Script = \"start\"; AutoPlay = true; Visible = true; }\n"
    "  questgame \"tower\" { Visible = false; GameTitle = \"Tower\"; }\n"
    "}\n";

constexpr const char* kStart =
    "local game = obj(\"tower\")\n"
    "call(game, \"StartNewGame\")\n"
    "setparent(game, parent(obj(\"title\")))\n"
    "call(\"title\", \"Close\")\n"
    "set(game, \"Visible\", true)\n"
    "while true do wait(3600) end\n";

constexpr const char* kTowerGame =
    "questgame \"tower\" {\n"
    "  GameTitle = \"Tower\"; XAlign = Parent; YAlign = Parent;\n"
    "  switch \"Locations\" { ActiveIdx = -1; location \"yard\"; location \"top\"; }\n"
    "  widget \"cast\" { Visible = false; character \"Char\" { Position = {400, 450, 0}; } }\n"
    "  setlocation \"SetLocationDelegate\" { AutoPlay = true; Visible = true;\n"
    "    Location = \"yard\"; CharPos = {400, 100, 0}; }\n"
    "  silentprobe \"probe\" {}\n"
    "}\n";

constexpr const char* kYardPage =
    "location \"yard\" {\n"
    "  areacontrol \"ground\" { Char = \"Char\"; MoveSpeed = 2000; Contour = {{20, 300}, {780, 300}, {780, 590}, {20, 590}}; }\n"
    "  button \"door1\" { Extents = {10, 10, 60, 20};\n"
    "    Unpress = >>to_towr.Play; }\n"
    "  button \"door2\" { Extents = {80, 10, 60, 20}; Unpress = >>to_top.Plya; }\n"
    "  button \"door3\" { Extents = {150, 10, 60, 20}; Unpres = >>to_top.Play; }\n"
    "  button \"door4\" { Extents = {220, 10, 60, 20}; Unpress = >>made_later.Play; }\n"
    "  button \"save\" { Extents = {290, 10, 60, 20}; Unpress = >>tower.Save; }\n"
    "  label \"sign\" { Extents = {10, 40, 200, 20}; Text = \"#SPOT_DOR\";\n"
    "    TextXAlign = Centre; }\n"
    "  label \"plate\" { Extents = {10, 70, 200, 20}; Text = \"#SPOT_DOOR\"; TextXAlign = Center; }\n"
    "  glyph \"stone\" { SkinPack = \"puzzle_pieces\";\n"
    "    SkinFrame = 7; Position = {100, 200, 0}; }\n"
    "  glyph \"moon\" { SkinPack = \"puzzle_pieces\"; SkinFrame = 2; Position = {200, 200, 0}; }\n"
    "  setlocation \"to_top\" { Location = \"top\"; }\n"
    "  button \"load\" { Extents = {360, 10, 60, 20}; Unpress = >>tower.Load; }\n"
    "}\n";

TEST_F(NamedMistakesTest, MistakesThatShowNothingAreNamedOnceWhereTheyStand) {
  TempFolder folder;
  const std::string script = folder.WriteFile("media/title.tjml", kTitle);
  folder.WriteFile("media/start.lua", kStart);
  folder.WriteFile("media/tower.tjml", kTowerGame);
  folder.WriteFile("media/yard.tjml", kYardPage);
  folder.WriteFile("media/top.tjml", "location \"top\" { }\n");
  folder.WriteFile("media/strings.txt", "SPOT_DOOR The door\nTOWER_TITLE The Tower\n");
  g_notes.clear();
  g_frame = 0;
  LogCapture log;
  const std::string options = "--script=" + script + " --media=" + ENGINE_MEDIA_DIR;
  ASSERT_EQ(RunEngine(options.c_str()), 0) << options;
  const std::vector<std::string> lines = log.Messages();
  const std::string all = Joined(lines);
  const std::string yard = "core.srv.wnd.tower.Locations.yard.";  // a line without where names the path
  for (const std::string& expected : std::vector<std::string>{
           "Could not connect Unpress = >>to_towr.Play of <door1>: there is no object <to_towr> (named in "
           "yard.tjml on line 4)",
           "Could not connect Unpress = >>to_top.Plya of <door2>: <to_top> has no member Plya (named in "
           "yard.tjml on line 5)",
           "Could not connect Unpres = >>to_top.Play of <door3>: a button has no member Unpres (named in "
           "yard.tjml on line 6)",
           "Could not find the text of <#SPOT_DOR> for <sign>: strings.txt has no key SPOT_DOR (named in "
           "yard.tjml on line 9)",
           "Could not set TextXAlign of <sign> to <Centre>: it is one of None, Left, Center, Right, Parent, Content (named in "
           "yard.tjml on line 10)",
           "Could not find the text of <#TOWER_TITLE> for <heading>: the string table strings.txt is read after "
           "the --script file (named in title.tjml on line 2)",
           "Could not draw <" + yard + "stone>: frame 7 of sprite pack <puzzle_pieces> is past its end, it has 3 (0 to "
           "2) (named in yard.tjml on line 13)",
           "The character put at {400, 100, 0} on <yard> stands outside every walkable area of the page (the track "
           "<core.srv.wnd.tower.SetLocationDelegate>, named in tower.tjml on line 6)",
           "Could not save the game: slot -1 is no slot, slots are numbered from 0; <" + yard + "save> asked for it: "
           "give it a Tag with the slot's number (named in yard.tjml on line 8)",
           "Could not load the game: slot -1 is no slot, slots are numbered from 0; <" + yard + "load> asked for it: "
           "give it a Tag with the slot's number (named in yard.tjml on line 16)",
       }) {
    EXPECT_EQ(Count(lines, expected), 1u) << expected << "\n" << all;
  }
  for (const char* name : {"to_towr", "Plya", "Unpres =", "SPOT_DOR", "Centre", "TOWER_TITLE", "frame 7", "{400, 100",
                           "save the game: slot -1", "load the game: slot -1"}) {
    EXPECT_EQ(Containing(lines, name), 1u) << name << " named once, not at every frame or press\n" << all;
  }
  for (const char* right : {"made_later", "SPOT_DOOR", "moon", "door4", "GameTitle", "walkable area (an"}) {
    EXPECT_EQ(Containing(lines, right), 0u) << right << " is no mistake\n" << all;
  }
  // Put off the area, the character is walked onto it by a click, and on to where it points.
  EXPECT_EQ(g_notes, (std::vector<std::string>{"placed at 400,100", "walked at 400,450"})) << all;
  EXPECT_FALSE(std::filesystem::exists(home_.Path() / "Documents" / "My Games" / "Tower" / "save-1.sav"));
}

// A script's mistakes, each on a line of its own: each is named once with the script and that
// line, what was asked (the name not found, the argument of the wrong kind), and the script
// goes on to its end. A script that requires itself is named with its line when it runs too
// deep. A connection to a signal the object lacks is named from every route: the object file
// with its file and line, the script's connect with its script and line.
TEST_F(NamedMistakesTest, AScriptsMistakesAreNamedWithTheScriptAndLineAndTheScriptGoesOn) {
  const struct {
    const char* line;    // of captions.lua
    const char* logged;  // the line the log gets, up to where; null: nothing is said
  } cases[] = {
      {"get(spot, \"Txet\")", "LUA: Could not get property 'Txet' for object 'door' of type 'hotspot'."},
      {"call(\"count_star\", \"Plya\")", "LUA: Could not call method 'Plya' for object 'count_star' of type 'animation'."},
      {"call(\"helper\", \"Plya\")", "Lua function <Plya> does not exist in context of script <helper>"},
      {"call(\"helper\", \"Greet\")", nullptr},  // it ran, and finished at once
      {"fork(\"Cuont\")", "Lua function <Cuont> does not exist in context of script <captions>"},
      {"set(\"captoin\", \"Text\", \"Hello\")", "LUA: Trying to call <set> for the nil object: there is no object <captoin>"},
      {"set(spot, \"Text\", {})",
       "LUA: Incorrect command usage: <set>. Argument 3 is the value, as text, a number or a boolean; it was given a table"},
      {"get(spot, \"Text\", \"one\")",
       "LUA: Incorrect command usage: <get>. Argument 3 is a number, the tag; it was given the text \"one\""},
      {"wait(\"2s\")", "LUA: Incorrect command usage: <wait>. Argument 1 is a number of seconds; it was given the text \"2s\""},
      {"wait(\"0.01\")", nullptr},  // a number written as text is Lua's to read
      {"connect(obj(\"lens\"), \"OnPickUp\", \"Lifted\")",
       "Could not connect OnPickUp of <lens>: a glyph has no member OnPickUp, so no such signal comes"},
      {"pcall(wait, 2)",
       "LUA: <wait> cannot wait inside pcall, nor in a function that C code called (a metamethod, a sort's comparison): "
       "Lua raises an error there instead of waiting"},
  };
  std::string captions = "local spot = obj(\"door\")\n";
  for (const auto& c : cases) captions += c.line + std::string("\n");
  captions += "log(\"went on\")\nwhile true do wait(3600) end\n";
  TempFolder folder;
  const std::string script = folder.WriteFile(
      "media/study_game.tjml",
      "questgame \"study_game\" {\n"
      "  GameTitle = \"Study\"; XAlign = Parent; YAlign = Parent;\n"
      "  switch \"Locations\" { ActiveIdx = -1; location \"study\"; }\n"
      "  setlocation \"SetLocationDelegate\" { AutoPlay = true; Visible = true; Location = \"study\"; }\n"
      "  endprobe \"probe\" {}\n"
      "}\n");
  folder.WriteFile("media/study.tjml",
                   "location \"study\" {\n"
                   "  hotspot \"door\" { Extents = {300, 300, 50, 80}; }\n"
                   "  glyph \"lens\" { SkinPack = \"puzzle_pieces\"; SkinFrame = 0; Position = {100, 200, 0};\n"
                   "    OnPickUp = >>chime.Play; }\n"
                   "  animation \"count_star\" {}\n"
                   "  script \"helper\" { Script = \"helper\"; AutoPlay = true; Visible = true; }\n"
                   "  script \"again\" { Script = \"again\"; AutoPlay = true; Visible = true; }\n"
                   "  script \"captions\" { Script = \"captions\"; AutoPlay = true; Visible = true; }\n"
                   "}\n");
  folder.WriteFile("media/captions.lua", captions);
  folder.WriteFile("media/helper.lua", "function Greet() log(\"greeted\") end\nwhile true do wait(3600) end\n");
  folder.WriteFile("media/again.lua", "-- a leftover of a copy\nrequire(\"again\")\nwhile true do wait(3600) end\n");
  const std::vector<std::string> lines = RunGame(script);
  const std::string all = Joined(lines);
  int line = 1;
  for (const auto& c : cases) {
    const std::string where = "(script <captions>, line " + std::to_string(++line) + ")";
    EXPECT_EQ(Containing(lines, where), c.logged ? 1u : 0u) << c.line << "\n" << all;
    if (!c.logged) continue;
    const std::string start = c.logged;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& said) {
                return said.rfind(start, 0) == 0 && said.find(where) != std::string::npos;
              }),
              1)
        << c.line << "\n" << all;
  }
  for (const std::string& expected : {
           std::string("LUA: greeted"),
           std::string("LUA: went on"),
           std::string("LUA: Could not create thread for script <again>: 64 script threads already run inside one "
                       "another, the script among them (script <again>, line 2)"),
           std::string("Could not connect OnPickUp = >>chime.Play of <lens>: a glyph has no member OnPickUp (named "
                       "in study.tjml on line 4)"),
       }) {
    EXPECT_EQ(Count(lines, expected), 1u) << expected << "\n" << all;
  }
  EXPECT_EQ(Containing(lines, "Could not call method 'Greet'"), 0u) << all;
  EXPECT_EQ(Containing(lines, "Could not call method 'Plya' for object 'helper'"), 0u) << "named once\n" << all;
}

// A page saved as UTF-16, as a text editor may save it: its byte order mark, then two bytes a
// character.
std::string Utf16(const std::string& text) {
  std::string wide = "\xFF\xFE";
  for (const char c : text) wide += std::string{c, '\0'};
  return wide;
}

constexpr const char* kDoorGame =
    "questgame \"keep\" {\n"
    "  GameTitle = \"Keep\"; XAlign = Parent; YAlign = Parent;\n"
    "  switch \"Locations\" { ActiveIdx = -1;\n"
    "    location \"gate\"; location \"library\"; location \"attic\"; location \"garden\"; location \"yard\"; }\n"
    "  widget \"cast\" { Visible = false; character \"Char\" { Position = {400, 450, 0}; } }\n"
    "  setlocation \"SetLocationDelegate\" { AutoPlay = true; Visible = true; Location = \"gate\"; CharPos = {400, 450, 0}; }\n"
    "  doorprobe \"probe\" {}\n"
    "}\n";

constexpr const char* kDoorGate =
    "location \"gate\" {\n"
    "  areacontrol \"ground\" { Char = \"Char\"; Contour = {{20, 300}, {780, 300}, {780, 590}, {20, 590}}; }\n"
    "  button \"start\" { Extents = {300, 280, 200}; Text = \"Start\"; }\n"
    "  label \"sign\" { Text = \"Gate\"; BgColor = 0xff60zz18; Extents = {10, 10, 100, 20}; }\n"
    "  setlocation \"to_library\" { Location = \"library\"; }\n"
    "  setlocation \"to_attic\" { Location = \"attic\"; }\n"
    "  setlocation \"to_garden\" { Location = \"garden\"; }\n"
    "  setlocation \"to_yard\" { Location = \"yard\"; CharPos = {400, 450, 0}; }\n"
    "}\n";

// An XML page without a walkable area, whose values and text key are named by their own lines.
constexpr const char* kDoorYard =
    "<location name=\"yard\">\n"
    "  <label name=\"plate\" text=\"#YARD_PLATE\"\n"
    "    extents=\"{10, 10, 200}\"/>\n"
    "  <setlocation name=\"back\" location=\"gate\" charpos=\"{400, 450, 0}\"/>\n"
    "</location>\n";

// Pages that build nothing are told at their doors to be pages whose files did not load, and
// their files are named once with why (an encoding, an element left open with the line it
// begins on); a value that does not read whole is named once with its file and line (JML
// and XML alike) and keeps what was taken of it; a text key of an XML page is named with its
// line; a page without a walkable area is named once, however often it is shown.
TEST_F(NamedMistakesTest, PagesThatBuildNothingAndValuesThatDoNotReadWholeAreNamedWhereTheyStand) {
  RegisterClassOf<DoorProbe>("DoorProbe");
  TempFolder folder;
  const std::string script = folder.WriteFile("media/keep.tjml", kDoorGame);
  folder.WriteFile("media/gate.tjml", kDoorGate);
  folder.WriteFile("media/yard.txml", kDoorYard);
  struct Damaged {
    const char* page;
    const char* file;
    std::string bytes;
    int door_line;        // of the door to it, in gate.tjml
    std::string first;    // the line that names the file
  };
  const std::vector<Damaged> damaged = {
      {"library", "library.tjml", Utf16("location \"library\" { }\n"), 5,
       "Could not load object file <library.tjml>: it is in UTF-16 (it begins with its byte order mark); object "
       "files are read as UTF-8 or ASCII"},
      {"attic", "attic.tjml", "", 6, "attic.tjml>: it is empty"},
      {"garden", "garden.txml",
       "<location name=\"garden\">\n  <hotspot name=\"well\">\n  <label name=\"note\" text=\"Deep\"/>\n\n</location>\n", 7,
       "Error parsing XML in garden.txml: Error reading end tag. (line 5, column 1); <hotspot> begun on line 2 is not "
       "closed before </location> on line 5"},
  };
  for (const Damaged& page : damaged) folder.WriteFile(std::string("media/") + page.file, page.bytes);
  g_doors = {"to_library", "to_attic", "to_garden", "to_yard", "back", "to_yard", "back"};
  g_notes.clear();
  g_frame = 0;
  LogCapture log;
  ASSERT_EQ(RunEngine(("--script=" + script + " --media=" + ENGINE_MEDIA_DIR).c_str()), 0);
  const std::vector<std::string> lines = log.Messages();
  const std::string all = Joined(lines);
  for (const Damaged& page : damaged) {
    EXPECT_EQ(Containing(lines, page.first), 1u) << page.first << "\n" << all;
    EXPECT_EQ(Count(lines, std::string("Could not set current location: ") + page.page + ": its file " + page.file +
                               " did not load (the track <core.srv.wnd.keep.Locations.gate.to_" + page.page +
                               ">, named in gate.tjml on line " + std::to_string(page.door_line) + ")"),
              1u)
        << page.page << "\n" << all;
    EXPECT_EQ(Containing(lines, page.file), 2u) << page.file << ": its own line and its door's\n" << all;
  }
  EXPECT_EQ(Containing(lines, "ensure, that it is in location list"), 0u) << "every page is in the list\n" << all;
  for (const char* expected : {
           "Could not read <{300, 280, 200}> whole as Extents of <start>: Extents is { 0, 0, 0, 0 } (named in gate.tjml "
           "on line 3)",
           "Could not read <0xff60zz18> whole as BgColor of <sign>: BgColor is 0xff60 (named in gate.tjml on line 4)",
           "Could not read <{10, 10, 200}> whole as Extents of <plate>: Extents is { 0, 0, 0, 0 } (named in yard.txml "
           "on line 3)",
           "The character <Char> is not shown on <yard>: the page has no walkable area (an areacontrol) (yard.txml)",
       }) {
    EXPECT_EQ(Count(lines, expected), 1u) << expected << "\n" << all;
  }
  EXPECT_EQ(Containing(lines, "Could not find the text of <#YARD_PLATE> for <plate>: "), 1u) << all;
  EXPECT_EQ(Containing(lines, "(named in yard.txml on line 2)"), 1u) << "the key's own line\n" << all;
  EXPECT_EQ(Containing(lines, "walkable area"), 1u) << "the gate has one; the yard is named once\n" << all;
  // The doors to the damaged pages leave the gate on screen; the yard's go there and back.
  EXPECT_EQ(g_notes, (std::vector<std::string>{"gate", "gate", "gate", "yard", "gate", "yard", "gate"})) << all;
}

// The title's waiting game and the game's own file under two titles: the saves would go to one
// folder and the title's Load look in the other. Named once, with both titles.
TEST_F(NamedMistakesTest, AGameWhoseTitleIsNotItsTitleScreensIsNamedWithBoth) {
  RegisterClassOf<DoorProbe>("DoorProbe");
  TempFolder folder;
  std::string title = kTitle;
  title.replace(title.find("GameTitle = \"Tower\""), 19, "GameTitle = \"The Star Tower\"");
  const std::string script = folder.WriteFile("media/title.tjml", title);
  folder.WriteFile("media/start.lua", kStart);
  folder.WriteFile("media/tower.tjml",
                   "questgame \"tower\" {\n"
                   "  GameTitle = \"My Game\"; XAlign = Parent; YAlign = Parent;\n"
                   "  switch \"Locations\" { ActiveIdx = -1; location \"top\"; }\n"
                   "  setlocation \"SetLocationDelegate\" { AutoPlay = true; Visible = true; Location = \"top\"; }\n"
                   "  doorprobe \"probe\" {}\n"
                   "}\n");
  folder.WriteFile("media/top.tjml", "location \"top\" { }\n");
  g_doors.clear();
  g_notes.clear();
  g_frame = 0;
  LogCapture log;
  ASSERT_EQ(RunEngine(("--script=" + script + " --media=" + ENGINE_MEDIA_DIR).c_str()), 0);
  const std::vector<std::string> lines = log.Messages();
  EXPECT_EQ(Count(lines, "The game <tower> started by the title has GameTitle \"The Star Tower\", and its file tower.tjml "
                         "says \"My Game\": the game saves under the file's title, and the title's Load looks under "
                         "its own"),
            1u)
      << Joined(lines);
  EXPECT_EQ(Containing(lines, "GameTitle"), 1u) << Joined(lines);
}

}  // namespace
