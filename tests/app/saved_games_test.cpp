// The bundled demo's saves and options as the program loads them: a game saved from its page's
// Save panel (empty slots shown as such, a saved one by where and when) is listed on the next
// start's title screen, and choosing it loads it; one that cannot be read, like a new game
// that does not load, is said on the screen, which stays; the options
// panel shows and sets the game's settings, which the next start finds in force. HOME points
// at a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/files/file_replace.h"
#include "core/files/file_server.h"
#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "core/objects/core_registration.h"
#include "core/objects/object_lookup.h"
#include "core/signals/signal_server.h"
#include "game/locations/location.h"
#include "game/quest/quest_game.h"
#include "game/save/options_file.h"
#include "game/save/slot_file.h"
#include "scene/clock/traversal_context.h"
#include "scene/lua/lua_server.h"
#include "support/environment_value.h"
#include "support/fake_model.h"
#include "support/fake_sound.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"
#include "window/dialogs/dialog.h"
#include "window/widgets/buttons.h"
#include "window/widgets/lists.h"
#include "window/widgets/values.h"

namespace {

class SavedGamesTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterCoreClasses();
    RegisterModules();
    Keep(new JSignalServer);
    persist_ = Keep(new JPersistServer);
    auto* files = Keep(new JFileServer);
    ASSERT_TRUE(files->AddSearchPath(ENGINE_MEDIA_DIR));
    Keep(new JLuaServer)->Init();
    model_ = std::make_unique<FakeModel>();
    model_->models = {{"figure", 0}, {"ground", 1}, {"skydome", 2}, {"skyplane", 3}};
    model_->anims = {{"figure_walk", 0}, {"figure_idle", 1}};
    sound_ = std::make_unique<FakeSound>();
  }
  void TearDown() override {
    sound_.reset();
    model_.reset();
    TraversalStack::Instance().Base().Reset();
    RegistryTest::TearDown();
  }
  void RestartProgram() {
    TearDown();
    SetUp();
  }
  // The demo game from its file, as a new game leaves it.
  JQuestGame* StartGame() {
    auto* game = ObjectCast<JQuestGame>(Keep(persist_->Load("hollow_hill", nullptr)));
    if (!game) return nullptr;
    game->InitTree();
    game->StartNewGame();
    return game;
  }
  // The title screen with the game that waits in it shown, and its first frame drawn.
  JDialog* ShowTitle() {
    auto* title = ObjectCast<JDialog>(Keep(persist_->Load("qorbex", nullptr)));
    if (!title) return nullptr;
    title->InitTree();
    title->Show();
    Frame(title);
    return title;
  }
  // A frame, and the pulls of the signal sinks that the window server's GUI pass makes.
  static void Frame(JObject* root) {
    TraversalStack::Instance().Base().DeltaTime = 0.02;
    root->RenderTree();
    ObjectTreeIterator walk(root);
    for (JObject* object = walk.Current(); object; object = walk.Next()) {
      if (object->IsSignalSink() && object->IsVisible()) object->PullAll();
    }
  }
  static JComboBox* Detail() { return ObjectCast<JComboBox>(Find("detail")); }
  static void Click(const char* name) {
    auto* button = ObjectCast<JButton>(Find(name));
    ASSERT_NE(button, nullptr) << name;
    button->Press();
    button->Unpress();
  }
  static JObject* Find(const char* name) { return Registry().FindObject(name, nullptr, nullptr); }
  static JQuestSettings* Settings() { return AsQuestSettings(Find("options_settings")); }
  // The demo game that waits hidden in the boot file until a game starts.
  static JQuestGame* WaitingGame() { return ObjectCast<JQuestGame>(Find("hollow_hill")); }

  TempFolder home_;
  EnvironmentValue home_value_{"HOME", home_.Path().c_str()};
  EnvironmentValue config_value_{"XDG_CONFIG_HOME", nullptr};
  JPersistServer* persist_ = nullptr;
  std::unique_ptr<FakeModel> model_;
  std::unique_ptr<FakeSound> sound_;
};

TEST_F(SavedGamesTest, AGameSavedOnItsPageIsChosenFromTheNextTitleScreen) {
  JQuestGame* game = StartGame();
  ASSERT_NE(game, nullptr);
  game->SetCurLocation("burrow");
  JWidget* panel = AsWidget(Find("save_panel"));
  ASSERT_NE(panel, nullptr);
  Frame(game);  // the panel's script starts
  Click("save_button");
  EXPECT_TRUE(panel->IsVisible());
  EXPECT_STREQ(AsWidget(Find("save_slot2"))->GetText(), "Empty slot");
  LogCapture log;
  Click("save_slot2");
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
  EXPECT_FALSE(panel->IsVisible()) << "closed before the save, so the saved game opens without it";
  const std::string description = game->SaveGameText(2).c_str();
  EXPECT_EQ(description.rfind("Burrow - ", 0), 0u) << "where the game is, then when: " << description;
  EXPECT_GT(description.size(), std::string("Burrow - ").size()) << description;
  Click("save_button");
  Frame(game);
  EXPECT_EQ(AsWidget(Find("save_slot2"))->GetText(), description) << "the open panel shows the slots";
  EXPECT_STREQ(AsWidget(Find("save_slot1"))->GetText(), "Empty slot");

  RestartProgram();
  JDialog* title = ShowTitle();
  ASSERT_NE(title, nullptr);
  JQuestGame* waiting = WaitingGame();
  ASSERT_NE(waiting, nullptr);
  auto* saves = ObjectCast<JListBox>(Find("saves"));
  ASSERT_NE(saves, nullptr);
  std::vector<std::string> lines;
  for (int32_t i = 0; i < saves->GetNumItems(); ++i) lines.emplace_back(AsWidget(saves->GetChild(i))->GetText());
  EXPECT_EQ(lines, (std::vector<std::string>{"Slot 1: Empty slot", "Slot 2: " + description, "Slot 3: Empty slot"}));

  saves->SetSelectedItem(0);
  EXPECT_TRUE(title->IsVisible()) << "an empty slot loads nothing";
  saves->SetSelectedItem(1);
  EXPECT_FALSE(title->IsVisible());
  EXPECT_TRUE(waiting->IsVisible());
  ASSERT_NE(waiting->CurrentLocation(), nullptr);
  EXPECT_STREQ(waiting->CurrentLocation()->GetName(), "burrow");
  EXPECT_TRUE(waiting->CurrentLocation()->IsVisible());
  EXPECT_FALSE(FindLocation("hillside", waiting)->IsVisible());
  EXPECT_FALSE(AsWidget(Find("save_panel"))->IsVisible());
}

// A saved game that cannot be read, chosen on the title screen: the screen stays up and says
// so, and the waiting game is left as it was.
TEST_F(SavedGamesTest, AChosenSlotThatCannotBeReadIsSaidOnTheTitleScreen) {
  JQuestGame* game = StartGame();
  ASSERT_NE(game, nullptr);
  Frame(game);
  Click("save_button");
  Click("save_slot2");
  std::string path;
  ASSERT_TRUE(game->GetSaveSlotPath(path, 2));
  const std::filesystem::path slot(path);
  std::filesystem::resize_file(slot, std::filesystem::file_size(slot) / 2);  // a disk that lost its end

  RestartProgram();
  JDialog* title = ShowTitle();
  ASSERT_NE(title, nullptr);
  JQuestGame* waiting = WaitingGame();
  ASSERT_NE(waiting, nullptr);
  JWidget* note = AsWidget(Find("title_note"));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->IsVisible()) << "nothing to say yet";
  auto* saves = ObjectCast<JListBox>(Find("saves"));
  ASSERT_NE(saves, nullptr);
  LogCapture log;
  saves->SetSelectedItem(1);
  EXPECT_TRUE(log.Contains("save02.sav")) << ::testing::PrintToString(log.Messages());
  EXPECT_TRUE(title->IsVisible());
  EXPECT_TRUE(note->IsVisible());
  EXPECT_STREQ(note->GetText(), "Slot 2 could not be read");
  EXPECT_FALSE(waiting->IsVisible());
  EXPECT_STREQ(waiting->GetCurLocation(), "") << "the game as it was";
  EXPECT_EQ(waiting->CurrentLocation(), nullptr);
}

// A new game whose first page does not load (a broken install, its file found before the
// bundled one): the title screen stays up and says so for a few seconds; the game stays hidden.
TEST_F(SavedGamesTest, ANewGameThatDoesNotLoadIsSaidOnTheTitleScreen) {
  TempFolder damaged;
  damaged.WriteFile("hillside.tjml", std::string(64, '\0'));
  auto* files = Keep(new JFileServer);
  ASSERT_TRUE(files->AddSearchPath(damaged.Native().c_str()));
  ASSERT_TRUE(files->AddSearchPath(ENGINE_MEDIA_DIR));
  JDialog* title = ShowTitle();
  ASSERT_NE(title, nullptr);
  JQuestGame* waiting = WaitingGame();
  ASSERT_NE(waiting, nullptr);
  LogCapture log;
  Click("new_game");
  EXPECT_TRUE(log.Contains("Could not start a new game: its first page <hillside> does not load"))
      << ::testing::PrintToString(log.Messages());
  EXPECT_TRUE(title->IsVisible());
  JWidget* note = AsWidget(Find("title_note"));
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->IsVisible());
  EXPECT_STREQ(note->GetText(), "The game could not be started: its files are damaged");
  EXPECT_FALSE(waiting->IsVisible());
  for (int i = 0; i < 150; ++i) Frame(title);  // three seconds
  EXPECT_FALSE(note->IsVisible()) << "the line goes as the game's own lines do";
}

TEST_F(SavedGamesTest, TheOptionsPanelSetsTheSettingsInForceAtTheNextStart) {
  JDialog* title = ShowTitle();
  ASSERT_NE(title, nullptr);
  Click("options_button");
  EXPECT_EQ(sound_->Count("LoadSound title_music.ogg 1"), 1) << "the music's group";
  EXPECT_EQ(sound_->Count("LoadSound click.wav 0"), 1) << "the effects' group";
  auto* volume = ObjectCast<JSlider>(Find("volume"));
  auto* music_on = ObjectCast<JButton>(Find("music_on"));
  ASSERT_NE(volume, nullptr);
  ASSERT_NE(music_on, nullptr);
  EXPECT_EQ(volume->GetPosition(), 1.0f) << "the settings' default shown";
  EXPECT_TRUE(music_on->IsPressed());
  ASSERT_NE(Detail(), nullptr);
  EXPECT_EQ(Detail()->GetSelectedItem(), 1);
  Frame(title);
  EXPECT_EQ(Settings()->GetTier(), 1) << "untouched by showing the panel";
  // What a drag of the slider, a click on the box and a choice of detail leave behind.
  volume->SetPosition(0.25f);
  volume->Emit("Position");
  music_on->Unpress();
  Detail()->SetSelectedItem(2);
  EXPECT_EQ(Settings()->GetTier(), 2);
  EXPECT_EQ(Settings()->GetSoundVolume(), 0.25f);
  EXPECT_FALSE(Settings()->GetPlayMusic());
  EXPECT_EQ(sound_->Count("SetGroupVolume 0 0.25"), 1);
  EXPECT_EQ(sound_->Count("SetGroupMute 1 1"), 1) << "at once";
  Click("close_options");

  RestartProgram();
  ASSERT_NE(ShowTitle(), nullptr);  // its game's settings read as it loads
  EXPECT_GE(sound_->Count("SetGroupVolume 0 0.25"), 1) << "in force from the start";
  EXPECT_GE(sound_->Count("SetGroupMute 1 1"), 1);
  EXPECT_EQ(sound_->Count("SetGroupVolume 0 1"), 0);
  EXPECT_EQ(ObjectCast<JSlider>(Find("volume"))->GetPosition(), 0.25f);
  EXPECT_FALSE(ObjectCast<JButton>(Find("music_on"))->IsPressed());
  EXPECT_EQ(Detail()->GetSelectedItem(), 2);
}

// A tier beyond the panel's three, kept by a game whose Options offer more: the detail box
// holds it (and shows none of its three), and opening and closing the panel keeps it.
TEST_F(SavedGamesTest, ATierBeyondThePanelsThreeIsKeptByIt) {
  const std::filesystem::path folder = home_.Path() / "Documents" / "My Games" / "Hollow Hill";
  std::filesystem::create_directories(folder);
  for (const int32_t tier : {3, -1}) {
    SCOPED_TRACE(tier);
    OptionsRecord options;
    options.tier = tier;
    MemOutStream bytes;
    ComposeOptions(bytes, options);
    ASSERT_TRUE(ReplaceFile((folder / "options.ini").string(), bytes.Block(), static_cast<size_t>(bytes.Used())));
    RestartProgram();
    LogCapture log;
    JDialog* title = ShowTitle();
    ASSERT_NE(title, nullptr);
    Click("options_button");
    Frame(title);
    EXPECT_EQ(Settings()->GetTier(), tier);
    EXPECT_EQ(Detail()->GetSelectedItem(), tier) << "the box holds it";
    Click("close_options");
    Frame(title);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"LUA: intro: title screen shown"});
    std::vector<uint8_t> written;
    ASSERT_TRUE(ReadWholeFile((folder / "options.ini").string().c_str(), written));
    EXPECT_EQ(std::string(written.begin(), written.end()),
              std::string(reinterpret_cast<const char*>(bytes.Block()), static_cast<size_t>(bytes.Used())));
  }
}

// Files that are there but cannot be read: a link to itself, a pipe, a link to a device that
// never ends, and (for an ordinary user) a file without permission.
struct UnreadableKind {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;
  const char* why;
};
// Whether the entry at the path is as it was made: a link, pipe or file of the same permissions.
bool SameEntry(const std::filesystem::path& at, const std::filesystem::file_status& made) {
  const std::filesystem::file_status now = std::filesystem::symlink_status(at);
  return now.type() == made.type() && now.permissions() == made.permissions();
}
std::vector<UnreadableKind> UnreadableKinds() {
  namespace fs = std::filesystem;
  std::vector<UnreadableKind> kinds = {
      {"a link to itself", [](const fs::path& at) { fs::create_symlink(at.filename(), at); },
       "Too many levels of symbolic links"},
      {"a pipe", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); },
       "it is not a plain file (a pipe or a device)"},
      {"a link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
       "it is not a plain file (a pipe or a device)"},
  };
  if (geteuid() != 0) {  // root reads every file
    kinds.push_back({"a file without permission",
                     [](const fs::path& at) {
                       FileOutStream(at.string().c_str()).Write("QUSG", 4);
                       fs::permissions(at, fs::perms::none);
                     },
                     "Permission denied"});
  }
  return kinds;
}

// A slot that is there but cannot be read is listed so on the title screen and in the Save
// panel, never as empty, and named once in the log with why; it is replaced only when the
// player saves into it from the panel that says so.
TEST_F(SavedGamesTest, ASlotThatCannotBeReadIsListedSoAndReplacedOnlyBySavingIntoIt) {
  const std::filesystem::path folder = home_.Path() / "Documents" / "My Games" / "Hollow Hill";
  for (const UnreadableKind& kind : UnreadableKinds()) {
    SCOPED_TRACE(kind.name);
    RestartProgram();
    std::filesystem::create_directories(folder);
    const std::filesystem::path slot = folder / "save02.sav";
    std::filesystem::remove(slot);
    kind.make(slot);
    const std::filesystem::file_status made = std::filesystem::symlink_status(slot);
    const std::string listed = "Could not be read";  // the log says why
    LogCapture log;
    for (int shown = 0; shown < 2; ++shown) {  // the screen lists the slots at each showing
      JDialog* title = ShowTitle();
      ASSERT_NE(title, nullptr);
      auto* saves = ObjectCast<JListBox>(Find("saves"));
      ASSERT_NE(saves, nullptr);
      ASSERT_EQ(saves->GetNumItems(), 3);
      EXPECT_EQ(std::string(AsWidget(saves->GetChild(1))->GetText()), "Slot 2: " + listed);
      saves->SetSelectedItem(1);
      EXPECT_TRUE(title->IsVisible()) << "it does not load";
      EXPECT_STREQ(AsWidget(Find("title_note"))->GetText(), "Slot 2 could not be read");
    }
    std::vector<std::string> said;
    for (const std::string& line : log.Messages()) {
      if (line.find("save02.sav") != std::string::npos) said.push_back(line);
    }
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(log.Messages());
    EXPECT_NE(said[0].find(kind.why), std::string::npos) << said[0];
    EXPECT_TRUE(SameEntry(slot, made)) << "kept";

    JQuestGame* game = StartGame();
    ASSERT_NE(game, nullptr);
    Frame(game);
    Click("save_button");
    EXPECT_EQ(std::string(AsWidget(Find("save_slot2"))->GetText()), listed) << "the Save panel says it";
    Click("save_slot2");
    EXPECT_FALSE(SameEntry(slot, made)) << "saved into";
    EXPECT_EQ(game->SaveGameText(2).c_str(), std::string(AsQuestSettings(Find("gamesettings"))->GetText()));
  }
}

// Each route a save of the game takes, a slot from its Save panel and the options, and a file
// the editor replaces by its engine path under a name of 250 bytes: over a file of mode 600
// that saves killed part-way left their temporary files beside, each is saved, keeps its mode
// and leaves nothing beside it.
TEST_F(SavedGamesTest, ASaveKeepsTheFilesModeAndLeavesNoTemporaryFilesBeside) {
  const std::filesystem::path folder = home_.Path() / "Documents" / "My Games" / "Hollow Hill";
  const std::string long_name = std::string(246, 'e') + ".txt";
  struct Route {
    const char* what;
    std::filesystem::path file;
    std::function<bool()> save;
  };
  const Route routes[] = {
      {"a slot from the Save panel", folder / "save02.sav",
       [this] {
         JQuestGame* game = StartGame();
         if (!game) return false;
         Frame(game);
         Click("save_button");
         Click("save_slot2");
         return game->SaveGameText(2).Length() > 0;
       }},
      {"the options from the title's panel", folder / "options.ini",
       [this] {
         if (!ShowTitle()) return false;
         Click("options_button");
         if (!Detail()) return false;
         Detail()->SetSelectedItem(Detail()->GetSelectedItem() == 2 ? 0 : 2);
         Click("close_options");
         return true;
       }},
      {"an editor's file of a 250-byte name", home_.Path() / long_name,
       [this, &long_name] {
         const std::string path = home_.Native(long_name);
         return ReplaceFileContents(path.c_str(), "edited", 6);
       }},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.what);
    RestartProgram();
    ASSERT_TRUE(route.save()) << "the file as an earlier save left it";
    struct stat before {};
    ASSERT_EQ(::stat(route.file.c_str(), &before), 0);
    std::filesystem::permissions(route.file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string stem = route.file.filename().string().size() > 244 ? "" : route.file.filename().string();
    for (const char* letters : {"a1b2c3", "d4e5f6", "g7h8i9"}) {
      if (!stem.empty()) std::ofstream(route.file.parent_path() / (stem + "." + letters + ".tmp")) << "unfinished";
    }
    ASSERT_TRUE(route.save());
    struct stat after {};
    ASSERT_EQ(::stat(route.file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "saved anew";
    EXPECT_EQ(std::filesystem::status(route.file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    for (const auto& entry : std::filesystem::directory_iterator(route.file.parent_path())) {
      EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
    }
  }
}

// An options file that is there but cannot be read is named once with why; closing the panel
// without a change keeps it, and options the player changed replace it.
TEST_F(SavedGamesTest, AnOptionsFileThatCannotBeReadIsNamedAndReplacedOnlyByAChange) {
  const std::filesystem::path folder = home_.Path() / "Documents" / "My Games" / "Hollow Hill";
  const std::filesystem::path options = folder / "options.ini";
  for (const UnreadableKind& kind : UnreadableKinds()) {
    SCOPED_TRACE(kind.name);
    RestartProgram();
    std::filesystem::create_directories(folder);
    std::filesystem::remove(options);
    kind.make(options);
    const std::filesystem::file_status made = std::filesystem::symlink_status(options);
    LogCapture log;
    JDialog* title = ShowTitle();
    ASSERT_NE(title, nullptr);
    for (int shown = 0; shown < 2; ++shown) {  // the screen reads the options at each showing
      if (shown > 0) title->Show();
      Click("options_button");
      Frame(title);
      Click("close_options");
    }
    const auto said = [&log] {
      std::vector<std::string> lines;
      for (const std::string& line : log.Messages()) {
        if (line.find("options.ini") != std::string::npos) lines.push_back(line);
      }
      return lines;
    };
    ASSERT_EQ(said().size(), 2u) << ::testing::PrintToString(log.Messages());
    EXPECT_NE(said()[0].find(std::string("Could not read the options file")), std::string::npos) << said()[0];
    EXPECT_NE(said()[0].find(kind.why), std::string::npos) << said()[0];
    EXPECT_NE(said()[1].find("no option changed; it is kept"), std::string::npos) << said()[1];
    EXPECT_TRUE(SameEntry(options, made)) << "kept";
    Click("options_button");
    ObjectCast<JButton>(Find("music_on"))->Unpress();
    Click("close_options");
    EXPECT_EQ(said().size(), 2u) << ::testing::PrintToString(log.Messages());
    EXPECT_FALSE(SameEntry(options, made)) << "replaced";
    RestartProgram();
    ASSERT_NE(ShowTitle(), nullptr);
    EXPECT_FALSE(Settings()->GetPlayMusic()) << "read back";
  }
}

// A slot or an options file that is a folder is never replaced: saving into the slot says it
// could not be saved, and a changed option holds for the run but is not there at the next
// start. The log says why, naming the file.
TEST_F(SavedGamesTest, ASlotOrOptionsFileThatIsAFolderIsKeptAndTheSaveSaysSo) {
  const std::filesystem::path folder = home_.Path() / "Documents" / "My Games" / "Hollow Hill";
  std::filesystem::create_directories(folder / "save02.sav");
  std::filesystem::create_directories(folder / "options.ini");
  LogCapture log;
  JDialog* title = ShowTitle();
  ASSERT_NE(title, nullptr);
  Click("options_button");
  ObjectCast<JButton>(Find("music_on"))->Unpress();
  Click("close_options");
  EXPECT_FALSE(Settings()->GetPlayMusic()) << "in force for the run";
  JQuestGame* game = StartGame();
  ASSERT_NE(game, nullptr);
  Frame(game);
  Click("save_button");
  Click("save_slot2");
  JWidget* note = AsWidget(Find("game_note"));
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->IsVisible());
  EXPECT_STREQ(note->GetText(), "Slot 2 could not be saved");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "save02.sav"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "options.ini"));
  for (const char* file : {"save02.sav", "options.ini"}) {
    bool said = false;
    for (const std::string& line : log.Messages()) {
      said = said || (line.find("Could not write") != std::string::npos && line.find(file) != std::string::npos);
    }
    EXPECT_TRUE(said) << file << " in " << ::testing::PrintToString(log.Messages());
  }
  RestartProgram();
  ASSERT_NE(ShowTitle(), nullptr);
  EXPECT_TRUE(Settings()->GetPlayMusic()) << "the change was not kept";
}

}  // namespace
