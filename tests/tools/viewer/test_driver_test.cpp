// The test driver: the test folder's object files listed, ActiveTests kept across a restart in
// the user's own "testdriver.ini" (the bundled one only read), a damaged settings file refused.
#include "tools/viewer/test_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/environment_value.h"
#include "support/log_capture.h"
#include "tools/viewer/viewer_fixture.h"

namespace {

// The page gives the driver an ActiveTests value of its own, which is what a driver keeps whenever
// no settings file supplies one.
constexpr const char* kDriverPage = "testdriver \"driver\" { ActiveTests = \"from_the_page\"; }";

// Copies the driver's names into std::string so that a failed vector comparison prints readable
// text.
std::vector<std::string> Names(const TestDriver& driver) {
  std::vector<std::string> names;
  for (const InlineString& name : driver.TestNames()) names.emplace_back(name.c_str());
  return names;
}

class TestDriverTest : public ViewerTest {
 protected:
  // A page started over the media written so far, through a file server of its own (the
  // index is made when the folder is added).
  TestDriver* Start(bool with_media = true) {
    // Each start makes a new file server, so media written after an earlier start is seen by the
    // next one; Keep holds the server until the test ends.
    auto* files = Keep(new JFileServer);
    // With with_media false the server has no search path, so neither tests nor settings can be
    // found; a failed AddSearchPath gives nullptr, which the callers' ASSERT_NE catches.
    if (with_media && !files->AddSearchPath(folder_.Native("media").c_str())) return nullptr;
    return LoadPage<TestDriver>(kDriverPage);
  }
};

TEST_F(TestDriverTest, TheTestFolderIsListedWithoutHiddenFilesOrSubfolders) {
  // The registry must build the class from the name "testdriver" alone.
  EXPECT_STREQ(Keep(Registry().CreateObject("testdriver"))->GetName(), "testdriver");
  // Only a settings file is written, with no tests/tests_dir_root marker, so no tests are listed
  // yet.
  folder_.WriteFile("media/testdriver.ini");
  auto* without_marker = Start();
  ASSERT_NE(without_marker, nullptr);
  EXPECT_TRUE(without_marker->TestNames().empty());
  EXPECT_STRNE(without_marker->SettingsPath(), "") << "the settings are found all the same";

  // Of these, only a and b pass: the hidden file, the non-tjml file, the subfolder's file, the
  // file outside tests/ and the marker itself are all left out.
  for (const char* file : {"tests/tests_dir_root", "tests/b.tjml", "tests/a.tjml", "tests/.hidden.tjml",
                           "tests/notes.txt", "tests/deeper/c.tjml", "elsewhere/d.tjml"}) {
    folder_.WriteFile(std::string("media/") + file);
  }
  auto* driver = Start();
  ASSERT_NE(driver, nullptr);
  // The names lose their extension, and a comes before b even though b was written first.
  EXPECT_EQ(Names(*driver), (std::vector<std::string>{"a", "b"}));

  // Without a search path nothing is found, so ActiveTests stays at the page's value.
  auto* without_paths = Start(false);
  ASSERT_NE(without_paths, nullptr);
  EXPECT_TRUE(without_paths->TestNames().empty());
  EXPECT_STREQ(without_paths->GetActiveTests(), "from_the_page");
}

TEST_F(TestDriverTest, ActiveTestsAreKeptAcrossARestartInTheUsersOwnCopy) {
  // The bundled file is still found under the media's settings/ subfolder.
  folder_.WriteFile("media/settings/testdriver.ini");  // bundled, and empty
  // The user's copy lives under XDG_STATE_HOME/engine, and the fixture points XDG_STATE_HOME at
  // the test folder's state/.
  const std::string own = folder_.Native("state/engine/testdriver.ini");
  EXPECT_EQ(UserTestSettingsPath(), own);
  auto* first = Start();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->GetActiveTests(), "from_the_page") << "an empty file holds nothing yet";
  EXPECT_EQ(first->SettingsPath(), own);
  // Reaching ActiveTests and SaveSettings by member name must work just like the typed calls used
  // later.
  ASSERT_TRUE(first->SetMemberText("ActiveTests", "sky"));
  ASSERT_TRUE(first->InvokeMember("SaveSettings", -1));
  // The saved file is the text's length in four bytes followed by the text itself.
  EXPECT_EQ(folder_.ReadFile("state/engine/testdriver.ini"), std::string("\x03\0\0\0sky", 7));
  EXPECT_EQ(folder_.ReadFile("media/settings/testdriver.ini"), "") << "the bundled file stays as it was";
  // A save leaves no temporary ".tmp" file beside the user's copy.
  EXPECT_FALSE(std::filesystem::exists(own + ".tmp"));

  auto* second = Start();
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->GetActiveTests(), "sky") << "the user's copy comes first";
  second->SetActiveTests("");
  second->SaveSettings();
  // Empty text is saved as a zero length with no text after it.
  EXPECT_EQ(folder_.ReadFile("state/engine/testdriver.ini"), std::string(4, '\0'));
  EXPECT_EQ(folder_.ReadFile("media/settings/testdriver.ini"), "");
}

TEST_F(TestDriverTest, TheBundledSettingsAreReadUntilTheUserHasACopy) {
  folder_.WriteFile("media/testdriver.ini", std::string("\x03\0\0\0sky", 7));
  auto* fresh = Start();
  ASSERT_NE(fresh, nullptr);
  EXPECT_STREQ(fresh->GetActiveTests(), "sky");
  // Reading settings must not create the user's state folder.
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("state"))) << "nothing written by reading";
  // Without a home folder there is no user's copy: nothing is written anywhere.
  EnvironmentValue no_state("XDG_STATE_HOME", nullptr);
  EnvironmentValue no_home("HOME", nullptr);
  EXPECT_EQ(UserTestSettingsPath(), "");
  auto* homeless = Start();
  ASSERT_NE(homeless, nullptr);
  EXPECT_STREQ(homeless->GetActiveTests(), "sky");
  homeless->SetActiveTests("figure");
  // With no user path, this save changes neither the bundled file nor the state folder.
  homeless->SaveSettings();
  EXPECT_EQ(folder_.ReadFile("media/testdriver.ini"), std::string("\x03\0\0\0sky", 7));
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("state")));
}

TEST_F(TestDriverTest, WithoutASettingsFileNothingIsWritten) {
  // The .keep file makes the media folder exist without any settings file in it.
  folder_.WriteFile("media/.keep");
  auto* driver = Start();
  ASSERT_NE(driver, nullptr);
  EXPECT_STREQ(driver->SettingsPath(), "");
  driver->SetActiveTests("sky");
  LogCapture log;
  // A save with no settings path is silent as well as writing nothing.
  driver->SaveSettings();
  EXPECT_TRUE(log.Messages().empty());
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.Path())) {
    entries.push_back(entry.path().filename().string());
  }
  // The whole test folder holds only media and its .keep, so nothing was created anywhere.
  EXPECT_EQ(entries, (std::vector<std::string>{"media", ".keep"}));
}

TEST_F(TestDriverTest, ADamagedSettingsFileIsRefusedWithOneLine) {
  // The third case's length field is all ones.
  const std::string cases[] = {
      std::string("\x05\0\0\0sky", 7),  // longer than the file
      std::string("\x03\0", 2),         // not even the length
      std::string("\xff\xff\xff\xff", 4) + "sky",
  };
  for (const std::string& bytes : cases) {
    // Each round overwrites the same file and starts a fresh driver over it.
    const std::string path = folder_.WriteFile("media/testdriver.ini", bytes);
    LogCapture log;
    auto* driver = Start();
    ASSERT_NE(driver, nullptr);
    EXPECT_STREQ(driver->GetActiveTests(), "from_the_page") << ::testing::PrintToString(bytes);
    // A damaged file gives exactly one log line, and that line names the file.
    ASSERT_EQ(log.Messages().size(), 1u) << ::testing::PrintToString(log.Messages());
    EXPECT_NE(log.Messages()[0].find("testdriver.ini"), std::string::npos) << log.Messages()[0];
  }
}

}  // namespace
