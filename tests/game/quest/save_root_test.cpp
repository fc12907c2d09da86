// The save folder of a game: the documents folder the user-dirs file names (or $HOME's
// Documents), then "My Games" and the title, made when missing; titles that would leave
// that folder are refused, and a game without a title keeps its files in "My Games" itself. HOME points at a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/quest/quest_game.h"
#include "game/quest/save_root.h"
#include "support/environment_value.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

TEST(SaveRootTest, TheDocumentsFolderComesFromTheUserDirsFileOrHome) {
  struct Case {
    const char* user_dirs;  // the file's text; null: no file
    const char* config;     // XDG_CONFIG_HOME below the home folder; null: unset
    const char* documents;  // expected, below the home folder
  };
  const Case cases[] = {
      {nullptr, nullptr, "Documents"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n",
       nullptr, "Papiers"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n", "conf", "Elsewhere"},  // the configuration folder moved
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"\n", nullptr, "Documents"},      // not $HOME itself
      {"XDG_DOCUMENTS_DIR=relative/path\n", nullptr, "Documents"},      // not quoted
      {"XDG_DOCUMENTS_DIR=\"relative/path\"\n", nullptr, "Documents"},  // neither $HOME nor absolute
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", nullptr, "Documents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user_dirs ? c.user_dirs : "no file");
    TempFolder home;
    EnvironmentValue home_value("HOME", home.Path().c_str());
    const std::string config = c.config ? home.Native(c.config) : "";
    EnvironmentValue config_value("XDG_CONFIG_HOME", c.config ? config.c_str() : nullptr);
    if (c.user_dirs) home.WriteFile(std::string(c.config ? c.config : ".config") + "/user-dirs.dirs", c.user_dirs);
    EXPECT_EQ(DocumentsFolder(), home.Native(c.documents));
    std::string root;
    ASSERT_TRUE(MakeSaveRoot("Hollow Hill", root));
    const std::filesystem::path expected = home.Path() / c.documents / "My Games" / "Hollow Hill";
    EXPECT_EQ(root, expected.string());
    EXPECT_TRUE(std::filesystem::is_directory(expected)) << "made when missing";
    ASSERT_TRUE(MakeSaveRoot("Hollow Hill", root)) << "and found when there";
  }
  // An absolute documents folder in the file.
  TempFolder home, papers;
  EnvironmentValue home_value("HOME", home.Path().c_str());
  EnvironmentValue config_value("XDG_CONFIG_HOME", nullptr);
  home.WriteFile(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + papers.Native("docs") + "\"\n");
  EXPECT_EQ(DocumentsFolder(), papers.Native("docs"));
}

TEST(SaveRootTest, ATitleThatIsNoFolderNameIsRefused) {
  TempFolder home;
  EnvironmentValue home_value("HOME", home.Path().c_str());
  EnvironmentValue config_value("XDG_CONFIG_HOME", nullptr);
  for (const char* title : {".", "..", "../../etc", "a/b", "a\\b", "/abs"}) {
    SCOPED_TRACE(title);
    LogCapture log;
    std::string root = "unchanged";
    EXPECT_FALSE(MakeSaveRoot(title, root));
    EXPECT_EQ(root, "unchanged");
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("not a folder name"), std::string::npos) << log.Messages()[0];
  }
  EXPECT_FALSE(std::filesystem::exists(home.Path() / "Documents")) << "nothing made for a refused title";
  {
    EnvironmentValue no_home("HOME", nullptr);
    LogCapture log;
    std::string root;
    EXPECT_FALSE(MakeSaveRoot("Hollow Hill", root));
    EXPECT_EQ(log.Messages().size(), 1u);
  }
}

TEST(SaveRootTest, TheGameNamesItsSlotsInItsSaveFolder) {
  TempFolder home;
  EnvironmentValue home_value("HOME", home.Path().c_str());
  EnvironmentValue config_value("XDG_CONFIG_HOME", nullptr);
  JQuestGame game;
  game.SetGameTitle("Hollow Hill");
  const std::string folder = (home.Path() / "Documents" / "My Games" / "Hollow Hill").string();
  std::string path;
  for (const auto& [slot, name] : {std::pair{3, "save03.sav"}, {0, "save00.sav"}, {123, "save123.sav"}}) {
    ASSERT_TRUE(game.GetSaveSlotPath(path, slot));
    EXPECT_EQ(path, folder + "/" + name);
  }
  LogCapture log;
  game.SetGameTitle("..");
  EXPECT_FALSE(game.GetSaveSlotPath(path, 1));
  EXPECT_EQ(log.Messages().size(), 1u);
  // A game without a title keeps its slots in "My Games" itself.
  log.Clear();
  game.SetGameTitle("");
  ASSERT_TRUE(game.GetSaveSlotPath(path, 2));
  EXPECT_EQ(path, (home.Path() / "Documents" / "My Games" / "save02.sav").string());
  EXPECT_TRUE(std::filesystem::is_directory(home.Path() / "Documents" / "My Games"));
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
}

}  // namespace
