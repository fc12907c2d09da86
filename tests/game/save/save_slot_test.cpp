// Save slots of a small game: a slot saved on the second page loads into a fresh program with
// the same page, variables and character's place, and the loaded page's walkable area and hot
// spot walk the character on clicks; damaged slots are refused with one line each and leave
// the running game, the pointer and the good slot beside them as they were; a write that fails
// keeps the old slot whole; a game whose page did not load is not saved, and a slot that would
// show no page is refused; a slot of a build with more members loads; widgets with different
// Tags save and show different slots; the pause goes with a slot, never with the game's own
// object file. HOME points at a temporary folder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/files/stream.h"
#include "game/character/character.h"
#include "game/game_fixture.h"
#include "game/hotspots/hot_spots.h"
#include "game/locations/location.h"
#include "game/quest/quest_game.h"
#include "game/save/slot_file.h"
#include "scene/logic/variables.h"
#include "scene/widgets/game_cursor.h"
#include "support/fake_sound.h"
#include "support/fake_window.h"
#include "support/log_capture.h"
#include "support/no_file_handles.h"
#include "support/temp_folder.h"
#include "window/server/window_server.h"
#include "window/widgets/buttons.h"
#include "window/widgets/text.h"

namespace {

constexpr const char* kGame = R"(
questgame "game"
{
    GameTitle = "Test Quest";
    CurLocation = "first";
    questsettings "gamesettings" { }
    var "coins" { Default = "0"; }
    switch "Locations"
    {
        location "first" { }
        location "second"
        {
            var "door_open" { Default = "false"; }
            var "arrivals" { Default = "0"; }
            setvar "arrived" { Var = "arrivals"; Operation = Add; Value = "1"; }
            areacontrol "yard"
            {
                Char = "Char";
                RotSpeed = 720;
                Contour = {{100, 100}, {700, 100}, {700, 500}, {100, 500}};
                hotspot "well"
                {
                    Pivot = {600, 150};
                    Contour = {{570, 120}, {630, 120}, {630, 180}, {570, 180}};
                    direction = 90;
                    OnCharIn = >>arrived.Play;
                }
            }
        }
    }
    widget "cast"
    {
        Visible = false;
        character "Char" { Position = {150, 450, 0}; }
    }
    label "slot1_text" { Tag = 1; Text = <<game.SaveGameText; }
    label "slot2_text" { Tag = 2; Text = <<game.SaveGameText; }
    button "save2" { Tag = 2; Unpress = >>game.Save; }
    button "save_untagged" { Unpress = >>game.Save; }
    button "load_untagged" { Unpress = >>game.Load; }
}
)";

// A class the registry never hears of: no record can be written for it.
class JUnregistered : public JObject {
  ENGINE_CLASS(JUnregistered)
};

constexpr Vec3 kStandsAt{320, 260, 0};

constexpr const char* kCursor = R"(cursor "GameCursor" { widget "default" { } })";

class SaveSlotTest : public GameTest {
 protected:
  // A program started afresh: an empty registry, new servers, the game loaded from its file
  // and a new game begun.
  JQuestGame* StartProgram() {
    UseMedia({{"game", kGame}, {"GameCursor", kCursor}});
    auto* game = Load<JQuestGame>("game");
    if (game) game->StartNewGame();
    return game;
  }
  void RestartProgram() {
    TearDown();
    SetUp();
  }
  // The game as played: on the second page with the character standing at a point, a coin
  // count, a door opened and a description.
  static void Play(JQuestGame* game, const char* coins, const char* description) {
    game->SetCurLocation("second");
    game->PlaceCharacter(kStandsAt, 135.0f);
    Var("coins", game)->SetValue(coins);
    Var("door_open", game)->SetValue("true");
    AsQuestSettings(Find("gamesettings"))->SetText(description);
  }
  static JVar* Var(const char* name, JObject* game) {
    return ObjectCast<JVar>(Registry().FindObject(name, nullptr, game));
  }
  std::string SlotFile(int slot) const {
    char name[32];
    std::snprintf(name, sizeof(name), "save%02d.sav", slot);
    return (home_.Path() / "Documents" / "My Games" / "Test Quest" / name).string();
  }
  static std::string Bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    ReadWholeFile(path.c_str(), bytes);
    return {bytes.begin(), bytes.end()};
  }
  static void Write(const std::string& path, const std::string& bytes) {
    FileOutStream out(path.c_str());
    out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  static std::string Text(const Vec3& v) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.1f,%.1f,%.1f", v.x, v.y, v.z);
    return text;
  }
  // Exactly one line was logged since the capture began, holding each of the texts.
  static void ExpectOneLine(const LogCapture& log, std::initializer_list<std::string> texts) {
    ASSERT_EQ(log.Messages().size(), 1u) << ::testing::PrintToString(log.Messages());
    for (const std::string& text : texts) {
      EXPECT_NE(log.Messages()[0].find(text), std::string::npos) << text << " in " << log.Messages()[0];
    }
  }
  // What the running game shows, to tell a game left alone from one a load touched.
  static std::string State(JQuestGame* game) {
    JLocation* current = game->CurrentLocation();
    std::string state = current ? current->GetName() : "none";
    state += current && current->IsVisible() ? " shown" : " hidden";
    for (const char* var : {"coins", "door_open"}) state += std::string(" ") + Var(var, game)->GetValue();
    return state;
  }

};

TEST_F(SaveSlotTest, ASlotLoadsIntoAFreshProgramAsItWasSaved) {
  JQuestGame* game = StartProgram();
  ASSERT_NE(game, nullptr);
  Play(game, "12", "In the cellar");
  ASSERT_NE(game->Cursor(), nullptr);
  game->Cursor()->SetPosition({10, 20});
  ASSERT_TRUE(game->Save(3));
  EXPECT_FALSE(std::filesystem::exists(SlotFile(3) + ".tmp"));

  RestartProgram();
  game = StartProgram();
  ASSERT_NE(game, nullptr);
  ASSERT_STREQ(game->CurrentLocation()->GetName(), "first") << "a new game, before the load";
  ASSERT_STREQ(Var("coins", game)->GetValue(), "0");
  FakeWindow window;
  window.mouse = {700, 40};
  LogCapture log;
  ASSERT_TRUE(game->Load(3));
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());

  // What a slot holds, as the loaded game shows it. The character is the one the slot built,
  // held by the game and by the page's controller.
  JCharacter* character = FindCharacter("Char", game);
  ASSERT_NE(character, nullptr);
  auto* yard = AsAreaControl(Registry().FindObject("yard", nullptr, game));
  ASSERT_NE(yard, nullptr);
  struct Row {
    const char* what;
    std::function<std::string()> read;
    std::string expected;
  };
  const Row rows[] = {
      {"current page", [&] { return std::string(game->CurrentLocation() ? game->CurrentLocation()->GetName() : "none"); },
       "second"},
      {"pages shown", [&] { return std::to_string(FindLocation("first", game)->IsVisible()) +
                                   std::to_string(FindLocation("second", game)->IsVisible()); }, "01"},
      {"CurLocation", [&] { return std::string(game->GetCurLocation()); }, "second"},
      {"the game's variable", [&] { return std::string(Var("coins", game)->GetValue()); }, "12"},
      {"a page's variable", [&] { return std::string(Var("door_open", game)->GetValue()); }, "true"},
      {"description", [&] { return std::string(game->SaveGameText(3).c_str()); }, "In the cellar"},
      {"the game named", [&] { return std::to_string(JQuestGame::Instance() == game); }, "1"},
      {"the character's position", [&] { return Text(game->GetCharacterPosition()); }, "320.0,260.0,0.0"},
      {"its previous position", [&] { return Text(character->prev_pos_); }, "320.0,260.0,0.0"},
      {"its heading", [&] { return std::to_string(std::lround(character->GetDir())); }, "135"},
      {"the game's character", [&] { return std::to_string(game->Character() == character); }, "1"},
      {"the page's controller's", [&] { return std::to_string(yard->Character() == character); }, "1"},
      {"the pointer, no part of the game", [&] { return Text({window.mouse.x, window.mouse.y, 0}); }, "700.0,40.0,0.0"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.read(), row.expected) << row.what;
}

// After a load the click road runs through the loaded page, through the window server's own
// mouse routing: a click in the walkable area walks the character there from where it was
// saved, and a click on a hot spot sends it to the anchor, which reports its arrival. Loaded
// into a fresh program, and into the game that saved it while its character walks elsewhere.
TEST_F(SaveSlotTest, ALoadedGameWalksOnClicksAndItsHotSpotsSendTheCharacter) {
  for (bool fresh : {true, false}) {
    SCOPED_TRACE(fresh ? "a fresh program" : "the game that saved it");
    JQuestGame* game = nullptr;
    JWindowServer* server = nullptr;
    auto start = [&] {  // a program whose window server shows the game
      RestartProgram();
      game = StartProgram();
      server = NewWindowServer();
      ASSERT_NE(game, nullptr);
      ASSERT_NE(server, nullptr);
      server->AddChild(game);
    };
    auto click = [&](int32_t x, int32_t y) { RouteClick(*server, x, y); };
    auto frames = [&](int count) { GuiFrames(*server, count); };
    ASSERT_NO_FATAL_FAILURE(start());
    Play(game, "1", "By the well");
    ASSERT_TRUE(game->Save(3));
    if (fresh) {
      ASSERT_NO_FATAL_FAILURE(start());
    } else {
      click(600, 400);  // away, under the pointer's hover, and stopped half way by the load
      frames(10);
      ASSERT_EQ(AsAreaControl(Registry().FindObject("yard", nullptr, game))->GetMoveState(), kMoveWalk);
    }
    frames(1);
    ASSERT_TRUE(game->Load(3));
    frames(1);
    JCharacter* character = FindCharacter("Char", game);
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(game->Character(), character);
    EXPECT_EQ(character->GetPosition(), kStandsAt);

    click(200, 400);
    frames(200);
    EXPECT_LT(Vec3::Distance(character->GetPosition(), {200, 400, 0}), 1e-3f) << "walked on a click on the loaded page";
    click(600, 150);
    frames(200);
    EXPECT_LT(Vec3::Distance(character->GetPosition(), {600, 150, 0}), 1e-3f) << "sent to the hot spot's anchor";
    EXPECT_NEAR(character->GetDir(), 90.0f, 1e-3f);
    EXPECT_STREQ(Var("arrivals", game)->GetValue(), "1") << "the arrival reported once";
  }
}

TEST_F(SaveSlotTest, DamagedSlotsAreRefusedAndLeaveTheGameAndTheGoodSlot) {
  JQuestGame* game = StartProgram();
  ASSERT_NE(game, nullptr);
  Play(game, "7", "By the door");
  game->Cursor()->SetPosition({10, 20});
  ASSERT_TRUE(game->Save(1));
  const std::string good = Bytes(SlotFile(1));
  const std::string head = good.substr(0, 12 + std::strlen("By the door"));
  const size_t tree_end = good.size() - 8;  // the pause record follows the tree
  MemOutStream other;  // a whole slot whose tree is no game
  ASSERT_TRUE(ComposeSlot(other, "a variable", Var("coins", game)));
  std::mt19937 random(7);
  std::string noise(300, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  auto with_int = [&](size_t at, int32_t value) {
    std::string bytes = good;
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  game->SetCurLocation("first");  // the running game differs from both slots
  Var("coins", game)->SetValue("3");
  const std::string before = State(game);
  FakeWindow window;  // the slots' cursor stood elsewhere
  window.mouse = {700, 40};
  JLocation* first = FindLocation("first", game);
  const int32_t children = game->NumChildren();

  struct Case {
    const char* name;
    std::string bytes;  // of slot 2
    const char* logged;
  };
  const Case cases[] = {
      {"an empty slot", "", "Invalid save game fourcc ID"},
      {"a wrong magic", "QUSX" + good.substr(4), "Invalid save game fourcc ID"},
      {"a wrong version", with_int(4, 1), "Invalid save game version: expecting 2, got 1"},
      {"a description length past the end", with_int(8, static_cast<int32_t>(good.size())),
       "Invalid save game description"},
      {"a negative description length", with_int(8, -4), "Invalid save game description"},
      {"a head cut after its version", good.substr(0, 8), "the file ends after 8 bytes, before its description's length"},
      {"a head cut in its version", good.substr(0, 6), "before its version"},
      {"no tree", head, "Could not read binary object record"},
      {"a tree cut in its middle", good.substr(0, (head.size() + good.size()) / 2),
       "Could not read binary object record"},
      {"a tree cut at its last bytes", good.substr(0, tree_end - 2), "Could not read binary object record"},
      {"a tree cut at its last bytes before its pause record", good.substr(0, tree_end - 2) + good.substr(tree_end),
       "Could not read binary object record"},
      {"random bytes", noise, "Invalid save game fourcc ID"},
      {"random bytes after a good head", head + noise, "Could not read binary object record"},
      {"a tree that is no game", std::string(reinterpret_cast<const char*>(other.Block()), other.Used()),
       "does not fit the game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(SlotFile(2), c.bytes);
    LogCapture log;
    EXPECT_FALSE(game->Load(2));
    ASSERT_EQ(log.Messages().size(), 1u) << ::testing::PrintToString(log.Messages());
    EXPECT_NE(log.Messages()[0].find(c.logged), std::string::npos) << log.Messages()[0];
    EXPECT_NE(log.Messages()[0].find("save02.sav"), std::string::npos) << log.Messages()[0];
    EXPECT_EQ(State(game), before);
    EXPECT_EQ(FindLocation("first", game), first) << "the very same pages";
    EXPECT_EQ(game->NumChildren(), children);
    EXPECT_EQ(JQuestGame::Instance(), game);
    EXPECT_EQ(window.mouse, (Vec2{700, 40})) << "the pointer where it was";
    EXPECT_EQ(game->SaveGameExists(2), !c.bytes.empty());
    if (c.bytes.size() < head.size() || c.bytes.compare(0, 8, good, 0, 8) != 0) {
      EXPECT_STREQ(game->SaveGameText(2).c_str(), "") << "no description without a good head";
    }
    EXPECT_EQ(Bytes(SlotFile(1)), good);
    EXPECT_STREQ(game->SaveGameText(1).c_str(), "By the door");
  }
  // A missing slot reads as one without its magic.
  LogCapture log;
  EXPECT_FALSE(game->Load(9));
  EXPECT_TRUE(log.Contains("Invalid save game fourcc ID"));
  EXPECT_FALSE(game->SaveGameExists(9));
  // The game still runs, and the good slot still loads.
  ASSERT_TRUE(game->Load(1));
  EXPECT_EQ(State(game), "second shown 7 true");
}

// A slot whose end is damaged, its pause record cut short or garbled, or bytes after its tree,
// loads its tree with one warning naming the slot and what is wrong; a slot without its pause
// record loads running.
TEST_F(SaveSlotTest, ASlotWithADamagedEndLoadsItsTreeWithOneWarning) {
  JQuestGame* game = StartProgram();
  ASSERT_NE(game, nullptr);
  Play(game, "7", "By the door");
  game->Pause();
  ASSERT_TRUE(game->Save(1));
  const std::string good = Bytes(SlotFile(1));
  const std::string tree = good.substr(0, good.size() - 8);
  const std::string pause = good.substr(good.size() - 8);
  ASSERT_EQ(pause.substr(0, 4), "PAUS");
  const struct {
    const char* name;
    std::string bytes;
    const char* said;
    bool paused;
  } cases[] = {
      {"a pause record cut short", tree + pause.substr(0, 6), "its pause record is cut short or garbled", false},
      {"a pause record garbled", tree + "PAUS" + std::string("\x07\0\0\0", 4), "its pause record is cut short", false},
      {"bytes after the pause record", good + std::string(1 << 20, '\0'), "it holds 1048584 bytes after its tree",
       false},
      {"bytes between the tree and its pause record", tree + std::string(4096, 'x') + pause,
       "it holds 4096 bytes after its tree", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(SlotFile(2), c.bytes);
    game->SetCurLocation("first");
    Var("coins", game)->SetValue("3");
    LogCapture log;
    ASSERT_TRUE(game->Load(2));
    ExpectOneLine(log, {"save02.sav", c.said});
    EXPECT_EQ(State(game), "second shown 7 true") << "the tree loaded";
    EXPECT_EQ(game->IsPaused(), c.paused);
  }
}

// A game whose page did not load (its file is broken, or the page is missing) has nothing a
// player could come back to: the save is refused and the old slot kept. A slot that would
// show no page when loaded (made by a build that saved such a game) is refused with a line
// naming the slot and the page, and the game stays where it was.
TEST_F(SaveSlotTest, AGameWithoutItsPageIsNotSavedNorLoaded) {
  JQuestGame* game = StartProgram();
  ASSERT_NE(game, nullptr);
  Play(game, "7", "By the door");
  ASSERT_TRUE(game->Save(1));
  const std::string good = Bytes(SlotFile(1));
  JSwitch* pages = game->Locations();
  ASSERT_NE(pages, nullptr);
  struct Case {
    const char* name;
    std::function<void()> lose_the_page;
    const char* page;  // named in the lines
  };
  const Case cases[] = {
      {"a page that is not there", [&] { game->SetCurLocation("cellar"); }, "cellar"},
      {"no page active", [&] {
         game->SetCurLocation("second");
         ASSERT_TRUE(pages->SetMemberText("ActiveIdx", "-1"));
         game->ResolveGameObjects();
       },
       "second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.lose_the_page();
    ASSERT_EQ(game->CurrentLocation(), nullptr);
    {
      LogCapture log;
      EXPECT_FALSE(game->Save(1));
      ExpectOneLine(log, {"save01.sav", std::string("<") + c.page + "> did not load"});
      EXPECT_EQ(Bytes(SlotFile(1)), good);
    }
    MemOutStream pageless;  // the slot such a game made before saving was refused
    ASSERT_TRUE(ComposeSlot(pageless, "nowhere", game));
    Write(SlotFile(2), std::string(reinterpret_cast<const char*>(pageless.Block()), pageless.Used()));
    game->SetCurLocation("first");
    Var("coins", game)->SetValue("3");
    const std::string before = State(game);
    LogCapture log;
    EXPECT_FALSE(game->Load(2));
    ExpectOneLine(log, {"save02.sav", std::string("<") + c.page + "> cannot be shown"});
    EXPECT_EQ(State(game), before);
  }
  ASSERT_TRUE(game->Load(1));
  EXPECT_EQ(State(game), "second shown 7 true");
}

// A slot keeps the pause it was saved with, as it keeps whatever the game shows for it: a
// loaded game is paused, its sounds too, exactly when it was saved paused, whatever the running
// game was before the load (in a fresh program as well). A slot that does not load touches
// neither the pause nor the sounds; one without a pause record loads running.
TEST_F(SaveSlotTest, ALoadedGameIsPausedExactlyWhenItWasSavedPaused) {
  FakeSound sound;
  JQuestGame* game = StartProgram();
  ASSERT_NE(game, nullptr);
  Play(game, "7", "By the door");
  struct Case {
    bool saved_paused;
    bool paused_before;
  };
  for (const Case c : {Case{true, false}, Case{true, true}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(std::string(c.saved_paused ? "saved paused" : "saved running") +
                 (c.paused_before ? ", loaded into a paused game" : ", loaded into a running game"));
    c.saved_paused ? game->Pause() : game->Unpause();
    ASSERT_TRUE(game->Save(1));
    c.paused_before ? game->Pause() : game->Unpause();
    ASSERT_TRUE(game->Load(1));
    EXPECT_EQ(game->IsPaused(), c.saved_paused);
    EXPECT_EQ(sound.Calls().back(), c.saved_paused ? "PauseAll 1" : "PauseAll 0");
  }
  game->Pause();
  ASSERT_TRUE(game->Save(2));
  const std::string paused_slot = Bytes(SlotFile(2));
  // The tree cut short before the pause record.
  Write(SlotFile(3), paused_slot.substr(0, paused_slot.size() - 10) + paused_slot.substr(paused_slot.size() - 8));
  game->Unpause();
  const size_t calls = sound.Calls().size();
  {
    LogCapture log;
    EXPECT_FALSE(game->Load(3));
  }
  EXPECT_FALSE(game->IsPaused()) << "a slot that does not load leaves the pause";
  EXPECT_EQ(sound.Calls().size(), calls) << ::testing::PrintToString(sound.Calls());
  // Without its pause record, as the builds before wrote slots, it was saved running.
  Write(SlotFile(4), paused_slot.substr(0, paused_slot.size() - 8));
  game->Pause();
  ASSERT_TRUE(game->Load(4));
  EXPECT_FALSE(game->IsPaused());
  EXPECT_EQ(sound.Calls().back(), "PauseAll 0");

  RestartProgram();
  game = StartProgram();
  ASSERT_NE(game, nullptr);
  ASSERT_FALSE(game->IsPaused());
  ASSERT_TRUE(game->Load(2));
  EXPECT_TRUE(game->IsPaused()) << "in a fresh program";
}

// The pause is the running game's, not its object file's: the game's own file written while it
// is paused (by a script's SaveTree, as the editor's Save writes a tree) holds none, and a new
// game read from it in a fresh program starts running, with its sounds.
TEST_F(SaveSlotTest, TheGamesOwnFileWrittenWhilePausedStartsRunning) {
  JQuestGame* game = StartProgram();
  ASSERT_NE(game, nullptr);
  game->Pause();
  ASSERT_TRUE(game->InvokeMember("SaveTree", -1));
  const std::string file = Bytes(folder_.Native("media") + "/game.tjml");
  ASSERT_NE(file.find("Test Quest"), std::string::npos) << file;
  EXPECT_EQ(file.find("Paused"), std::string::npos) << file;

  RestartProgram();
  FakeSound sound;
  game = StartProgram();
  ASSERT_NE(game, nullptr);
  EXPECT_FALSE(game->IsPaused());
  for (const std::string& call : sound.Calls()) EXPECT_NE(call, "PauseAll 1");
}

// A slot written by a build whose classes have more members: a record's member index past its
// class's members ends that record's members there, and the rest of the slot is read on; one
// warning names the slot.
TEST_F(SaveSlotTest, ASlotWithAMemberTheClassLacksStillLoads) {
  JQuestGame* game = StartProgram();
  ASSERT_NE(game, nullptr);
  Play(game, "7", "From a newer build");
  ASSERT_TRUE(game->Save(2));
  std::string bytes = Bytes(SlotFile(2));
  // The variable's record ends its members with its name; in place of the end marker, the
  // index of a member the class does not have.
  const std::string name = std::string("\x09\0\0\0door_open", 13);
  const size_t at = bytes.find(name);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(static_cast<uint8_t>(bytes[at + name.size()]), 255) << "the end of its members";
  bytes[at + name.size()] = static_cast<char>(250);
  Write(SlotFile(2), bytes);
  game->SetCurLocation("first");
  Var("coins", game)->SetValue("3");
  LogCapture log;
  ASSERT_TRUE(game->Load(2));
  ExpectOneLine(log, {"save02.sav", "member index 250"});
  EXPECT_NE(log.Lines()[0].find("WARNING"), std::string::npos) << log.Lines()[0];
  EXPECT_EQ(State(game), "second shown 7 true") << "the records after it read on";
}

// Stand-ins for a disk that refuses the write: the temporary file cannot be made (no file
// can be opened), the disk fills up part way (a file size limit, which holds for root too), or
// the tree itself cannot be written (an object of a class the registry does not know).
TEST_F(SaveSlotTest, AFailedWriteKeepsTheOldSlotWhole) {
  JQuestGame* game = StartProgram();
  ASSERT_NE(game, nullptr);
  Play(game, "5", "The old slot");
  ASSERT_TRUE(game->Save(3));
  const std::string old = Bytes(SlotFile(3));
  Var("coins", game)->SetValue("99");
  AsQuestSettings(Find("gamesettings"))->SetText(std::string(5000, 'x').c_str());  // past the limit below

  struct Case {
    const char* name;
    std::function<void()> break_it, mend_it;
    const char* logged;
    bool reads_fail_too = false;  // the save reads the slots its members describe
  };
  std::optional<NoFileHandles> no_handles;
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit kept = limit;
  const Case cases[] = {
      {"no file can be opened for the temporary file", [&] { no_handles.emplace(); }, [&] { no_handles.reset(); },
       "Could not write", true},
      {"a disk that fills up",
       [&] {
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit small = kept;
         small.rlim_cur = 1024;
         setrlimit(RLIMIT_FSIZE, &small);
       },
       [&] {
         setrlimit(RLIMIT_FSIZE, &kept);
         std::signal(SIGXFSZ, SIG_DFL);
       },
       "Could not write"},
      {"a tree that cannot be written", [&] { game->AddChild(new JUnregistered); },
       [&] { game->GetChild(game->NumChildren() - 1)->Release(); }, "its tree cannot be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    c.break_it();
    const bool saved = game->Save(3);
    c.mend_it();
    EXPECT_FALSE(saved);
    std::vector<std::string> lines = log.Messages();
    if (c.reads_fail_too) {
      std::erase_if(lines, [](const std::string& line) { return line.rfind("Could not read save game", 0) == 0; });
    }
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(log.Messages());
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("save03.sav"), std::string::npos) << lines[0];
    EXPECT_EQ(Bytes(SlotFile(3)), old);
    EXPECT_FALSE(std::filesystem::exists(SlotFile(3) + ".tmp")) << "nothing left beside it";
  }
  ASSERT_TRUE(game->Load(3));
  EXPECT_STREQ(Var("coins", game)->GetValue(), "5");
}

// What stands at the name a save once wrote through is never followed: the slot becomes a
// plain file of its own in the save folder, the file a link leads to keeps its bytes, a pipe
// holds nothing up, and the save says it was made.
TEST_F(SaveSlotTest, ASaveNeverWritesThroughWhatStandsBesideTheSlot) {
  JQuestGame* game = StartProgram();
  ASSERT_NE(game, nullptr);
  const TempFolder elsewhere;
  struct Case {
    const char* name;
    std::function<void(const std::string& at, const std::string& outside)> plant;
  };
  const Case cases[] = {
      {"a link", [](const std::string& at, const std::string& outside) { std::filesystem::create_symlink(outside, at); }},
      {"a hard link",
       [](const std::string& at, const std::string& outside) { std::filesystem::create_hard_link(outside, at); }},
      {"a pipe", [](const std::string& at, const std::string&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
  };
  int coins = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string outside = elsewhere.WriteFile(std::string(c.name) + ".txt", "not the game's");
    std::filesystem::remove(SlotFile(1));
    c.plant(SlotFile(1) + ".tmp", outside);
    Play(game, std::to_string(++coins).c_str(), c.name);
    LogCapture log;
    EXPECT_TRUE(game->Save(1));
    EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
    EXPECT_EQ(Bytes(outside), "not the game's");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(SlotFile(1))));
    EXPECT_EQ(std::filesystem::hard_link_count(SlotFile(1)), 1u);
    EXPECT_STREQ(game->SaveGameText(1).c_str(), c.name);
    Var("coins", game)->SetValue("0");
    ASSERT_TRUE(game->Load(1));
    EXPECT_EQ(Var("coins", game)->GetValue(), std::to_string(coins));
    std::filesystem::remove(SlotFile(1) + ".tmp");
  }
}

// Two programs saving one slot at once: each save is made and says so, and the slot read
// meanwhile is always one of the two whole, never empty or cut.
TEST_F(SaveSlotTest, TwoProgramsSavingOneSlotAtOnceLeaveItWhole) {
  JQuestGame* game = StartProgram();
  ASSERT_NE(game, nullptr);
  Play(game, "7", "From the other program");
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {  // the other program: saves and says how many saves failed
    int failed = 0;
    for (int i = 0; i < 200; ++i) failed += game->Save(1) ? 0 : 1;
    ::_exit(failed);
  }
  AsQuestSettings(Find("gamesettings"))->SetText("From this program");
  LogCapture log;
  int saves = 0, failed = 0, reads = 0, bad_reads = 0, status = 0;
  // Whole: it reads as a slot of this game throughout, described by one of the two.
  auto whole = [&](const std::vector<uint8_t>& bytes) {
    SlotTree tree;
    if (!CheckSlot(bytes, "save01.sav", game->GetClassInfo(), tree)) return false;
    MemInStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    const std::string description = ReadSlotHead(in).description;
    return description == "From this program" || description == "From the other program";
  };
  while (::waitpid(other, &status, WNOHANG) == 0 || saves == 0) {
    failed += game->Save(1) ? 0 : 1;
    ++saves;
    std::vector<uint8_t> seen;
    ReadWholeFile(SlotFile(1).c_str(), seen);
    ++reads;
    if (!whole(seen)) ++bad_reads;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "saves the other program was refused";
  EXPECT_EQ(failed, 0) << "of " << saves;
  EXPECT_EQ(bad_reads, 0) << "of " << reads;
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
}

// SaveRoot names the object whose tree a slot holds: what lies outside it stays as it is.
TEST_F(SaveSlotTest, SaveRootNamesTheTreeASlotHolds) {
  JQuestGame* game = StartProgram();
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(game->SetMemberText("SaveRoot", "Locations"));
  EXPECT_EQ(game->SaveTree(), game->Locations());
  Play(game, "4", "Pages only");
  ASSERT_TRUE(game->Save(4));
  game->SetCurLocation("first");
  Var("coins", game)->SetValue("9");
  Var("door_open", game)->SetValue("false");
  ASSERT_TRUE(game->Load(4));
  EXPECT_EQ(State(game), "second shown 9 true");
  ASSERT_TRUE(game->SetMemberText("SaveRoot", "nothing of that name"));
  EXPECT_EQ(game->SaveTree(), game);
}

TEST_F(SaveSlotTest, WidgetsSaveAndShowTheSlotOfTheirTag) {
  JQuestGame* game = StartProgram();
  ASSERT_NE(game, nullptr);
  auto* save = ObjectCast<JButton>(Find("save2"));
  ASSERT_NE(save, nullptr);
  AsQuestSettings(Find("gamesettings"))->SetText("Second slot");
  save->Press();
  save->Unpress();
  EXPECT_TRUE(game->SaveGameExists(2));
  EXPECT_FALSE(game->SaveGameExists(1));
  EXPECT_STREQ(AsWidget(Find("slot2_text"))->GetText(), "Second slot") << "fed by the save's signal";
  EXPECT_STREQ(AsWidget(Find("slot1_text"))->GetText(), "");
  InlineString text;
  ASSERT_TRUE(game->GetMemberText("SaveGameText", text, 2));
  EXPECT_STREQ(text.c_str(), "Second slot");
  ASSERT_TRUE(game->GetMemberText("SaveGameExists", text, 1));
  EXPECT_STREQ(text.c_str(), "false");
  // Slots are not limited to two digits; a number below 0 (a button given no Tag) is no
  // slot: refused with one line naming the button, however often it is pressed, and nothing
  // is written or read.
  ASSERT_TRUE(game->Save(123));
  EXPECT_TRUE(std::filesystem::exists(SlotFile(123)));
  for (const char* name : {"save_untagged", "load_untagged"}) {
    SCOPED_TRACE(name);
    auto* button = ObjectCast<JButton>(Find(name));
    ASSERT_NE(button, nullptr);
    LogCapture log;
    for (int press = 0; press < 2; ++press) {
      button->Press();
      button->Unpress();
    }
    ASSERT_EQ(log.Messages().size(), 1u) << ::testing::PrintToString(log.Messages());
    EXPECT_NE(log.Messages()[0].find("slot -1 is no slot"), std::string::npos) << log.Messages()[0];
    EXPECT_NE(log.Messages()[0].find(std::string(name) + "> asked for it: give it a Tag"), std::string::npos)
        << log.Messages()[0];
  }
  EXPECT_FALSE(game->Save(-1));
  EXPECT_FALSE(std::filesystem::exists(SlotFile(-1)));
  EXPECT_FALSE(game->SaveGameExists(-1));
  EXPECT_STREQ(game->SaveGameText(-1).c_str(), "");
  EXPECT_TRUE(game->InvokeMember("Load", 2));
  EXPECT_STREQ(game->CurrentLocation()->GetName(), "first");
}

}  // namespace
