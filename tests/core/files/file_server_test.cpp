/*
 * Tests JFileServer, which keeps an index of search folders and answers name lookups from it. Each
 * test gets a new server from the fixture, built on top of RegistryTest, plus a temporary folder;
 * roots are added in the engine form with '\' separators. FindFile and OpenFile answer from the
 * index built when the last root was added, not from the disk. The cases cover search order, names
 * in any case, repeated roots, file paths and missing folders given as roots, entries the index
 * leaves out, and a walk that stops on a termination signal.
 */
#include "core/files/file_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include "core/base/inline_string.h"
#include "core/files/stream.h"
#include "platform/system/stop_signals.h"
#include "support/current_folder.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"

namespace {

// The server is built after RegistryTest's setup and destroyed before its teardown, so it lives
// wholly inside what the registry fixture prepares.
class FileServerTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    server_ = std::make_unique<JFileServer>();
  }
  void TearDown() override {
    server_.reset();
    RegistryTest::TearDown();
  }

  // The engine form of an entry below the temporary folder ('\' separators).
  std::string EnginePath(const std::string& relative = "") const {
    // Turns the native path's '/' into '\', the form the server reports, so expected paths can be
    // compared as plain strings.
    std::string path = folder_.Native(relative);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  bool AddRoot(const std::string& relative) { return server_->AddSearchPath(EnginePath(relative).c_str()); }
  // The full path FindFile answers, or "(none)".
  std::string Found(const char* name, const char* extension = "") {
    InlineString path;
    return server_->FindFile(name, extension, &path) ? std::string(path.c_str()) : std::string("(none)");
  }

  TempFolder folder_;
  std::unique_ptr<JFileServer> server_;
};

TEST_F(FileServerTest, PublishesItselfWhileItLives) {
  // Building a server points g_file_interface at it, and a second server takes over while it
  // lives; destroying that second server sets the global to null rather than back to server_.
  EXPECT_EQ(g_file_interface, static_cast<FileInterface*>(server_.get()));
  EXPECT_STREQ(server_->GetName(), "file");
  {
    JFileServer second;
    EXPECT_EQ(g_file_interface, static_cast<FileInterface*>(&second));
  }
  EXPECT_EQ(g_file_interface, nullptr);
}

TEST_F(FileServerTest, LooksUpInSearchOrder) {
  folder_.WriteFile("A/x.tjml", "a");
  folder_.WriteFile("B/x.tjml", "b");
  folder_.WriteFile("A/sub/y.tjml", "a");
  folder_.WriteFile("B/y.tjml", "b");
  folder_.WriteFile("A/sub/z.tjml", "a");
  folder_.WriteFile("A/z.tjml", "a");
  folder_.WriteFile("A/b2/w.tjml", "a");
  folder_.WriteFile("A/a1/w.tjml", "a");
  folder_.WriteFile("A/a1/Deep/Mixed.TJML", "a");
  folder_.WriteFile("B/only.dat", "b");
  ASSERT_TRUE(AddRoot("A"));
  ASSERT_TRUE(AddRoot("B"));

  struct Case {
    const char* name;
    const char* extension;
    const char* expected;  // relative to the temporary folder, "" for not found
  };
  const Case cases[] = {
      {"x", "tjml", "A\\x.tjml"},                      // the earlier root wins
      {"y", "tjml", "A\\sub\\y.tjml"},                 // even from a subfolder
      {"z", "tjml", "A\\z.tjml"},                      // files before subfolders
      {"w", "tjml", "A\\a1\\w.tjml"},                  // the subfolder listed first
      {"X", "TJML", "A\\x.tjml"},                      // no regard to case
      {"mixed", "tjml", "A\\a1\\Deep\\Mixed.TJML"},    // names as stored on disk
      {"x.tjml", "", "A\\x.tjml"},                     // the name may carry the extension
      {"only", "dat", "B\\only.dat"},
      {"x", "", ""},                                   // no extension: exactly "x"
      {"sub\\x", "tjml", ""},                          // FindFile does not split names
      {"missing", "tjml", ""},
  };
  // An empty expectation maps to "(none)"; any other is the temporary folder in engine form, then
  // '\', then the path under it.
  for (const Case& c : cases) {
    const std::string expected = *c.expected ? EnginePath() + "\\" + c.expected : "(none)";
    EXPECT_EQ(Found(c.name, c.extension), expected) << c.name << "." << c.extension;
  }
  // A null name is never found, and a null output path is allowed when only the answer is wanted.
  EXPECT_FALSE(server_->FindFile(nullptr, "tjml", nullptr));
  EXPECT_TRUE(server_->FindFile("x", "tjml", nullptr));
}

TEST_F(FileServerTest, OpenFileTakesTheLastComponentAndRefusesEmptyFiles) {
  folder_.WriteFile("m/x.tjml", "root x");
  folder_.WriteFile("m/x.tbin", "binary x");
  folder_.WriteFile("m/a.b.txt", "dotted");
  folder_.WriteFile("m/empty.tjml", "");
  ASSERT_TRUE(AddRoot("m"));

  struct Case {
    const char* name;
    const char* extension;
    const char* content;  // null: OpenFile answers false
  };
  const Case cases[] = {
      {"sub\\x", "tjml", "root x"},    // only the last component counts
      {"x.tjml", "", "root x"},        // the extension written in the name
      {"x.tjml", "tbin", "binary x"},  // replaced by the argument
      {"a.b.c", "txt", "dotted"},
      {"X", "TJML", "root x"},
      {"empty", "tjml", nullptr},      // found, but empty
      {"missing", "tjml", nullptr},
      {"", "tjml", nullptr},
  };
  // Each opened stream is read whole and compared, so a case passes only when the chosen file's
  // bytes come back.
  for (const Case& c : cases) {
    FileInStream stream;
    const bool opened = server_->OpenFile(c.name, c.extension, stream);
    ASSERT_EQ(opened, c.content != nullptr) << c.name << "." << c.extension;
    if (!opened) continue;
    std::string bytes(static_cast<size_t>(stream.Size()), '\0');
    EXPECT_EQ(stream.Read(bytes.data(), stream.Size()), stream.Size());
    EXPECT_EQ(bytes, c.content);
  }
  EXPECT_TRUE(server_->FindFile("empty", "tjml", nullptr));
}

// A stop asked from outside while folders are indexed ends the walk: a media folder of
// very many folders does not hold the ending program.
TEST_F(FileServerTest, AFolderIndexedWhenTheProgramIsAskedToEndIsLeftEmpty) {
  folder_.WriteFile("A/x.tjml", "a");
  folder_.WriteFile("A/sub/y.tjml", "a");
  // With stop_signals in scope, the raised SIGTERM does not end the test; AddSearchPath still
  // returns true, but the index holds neither file.
  const platform::StopSignals stop_signals;
  std::raise(SIGTERM);
  ASSERT_TRUE(AddRoot("A"));
  EXPECT_EQ(Found("x", "tjml"), "(none)");
  EXPECT_EQ(Found("y", "tjml"), "(none)");
}

TEST_F(FileServerTest, AddsEachFolderOnce) {
  folder_.WriteFile("Media/x.tjml", "x");
  EXPECT_FALSE(server_->AddSearchPath(nullptr));
  EXPECT_FALSE(server_->AddSearchPath(""));
  EXPECT_EQ(server_->NumSearchPaths(), 0);

  // A trailing separator, another letter case, or "./sub/.." that folds away each names the same
  // folder, so the call returns true without adding a second root. GetSearchPath gives the path
  // without a trailing separator, Roots() gives it with one, and indexes out of range give null.
  ASSERT_TRUE(AddRoot("Media"));
  EXPECT_TRUE(AddRoot("Media/"));
  EXPECT_TRUE(AddRoot("MEDIA"));
  EXPECT_TRUE(AddRoot("Media/./sub/.."));
  ASSERT_EQ(server_->NumSearchPaths(), 1);
  EXPECT_EQ(std::string(server_->GetSearchPath(0)), EnginePath("Media"));
  EXPECT_EQ(server_->Roots()[0].path, EnginePath("Media") + "\\");
  EXPECT_EQ(server_->GetSearchPath(1), nullptr);
  EXPECT_EQ(server_->GetSearchPath(-1), nullptr);
}

TEST_F(FileServerTest, AFilePathIndexesItsFolder) {
  folder_.WriteFile("m/boot.tjml", "boot");
  folder_.WriteFile("m/other.tjml", "other");
  // A path to a file, existing or not, indexes the folder that holds it when that folder exists.
  ASSERT_TRUE(AddRoot("m/boot.tjml"));
  ASSERT_TRUE(AddRoot("m/not_there.tjml"));  // its folder exists: the same root
  ASSERT_EQ(server_->NumSearchPaths(), 1);
  EXPECT_EQ(Found("other", "tjml"), EnginePath("m") + "\\other.tjml");
}

// A bare name that is no folder falls back to the current folder, stored as ".\", so found paths
// start with ".\" as well.
TEST_F(FileServerTest, ABareMissingNameIndexesTheCurrentFolderNotTheRoot) {
  folder_.WriteFile("here.tjml", "here");
  CurrentFolder current(folder_.Path());
  LogCapture log;
  ASSERT_TRUE(server_->AddSearchPath("no_such_media"));
  ASSERT_EQ(server_->NumSearchPaths(), 1);
  EXPECT_EQ(server_->Roots()[0].path, ".\\");
  EXPECT_TRUE(log.Contains("Search path <no_such_media> is not a folder; the current folder is indexed instead."));
  EXPECT_EQ(Found("here", "tjml"), ".\\here.tjml");
  FileInStream stream;
  EXPECT_TRUE(server_->OpenFile("here", "tjml", stream));
}

// When a missing path's folder is the file-system root, the call fails and no root is added.
TEST_F(FileServerTest, AMissingPathInTheFileSystemRootIsRefused) {
  LogCapture log;
  EXPECT_FALSE(server_->AddSearchPath("\\no_such_media_folder_here"));
  EXPECT_EQ(server_->NumSearchPaths(), 0);
  EXPECT_TRUE(log.Contains("Search path <\\no_such_media_folder_here> is not a folder and its folder is the "
                           "file-system root; not indexed."));
}

// Left out of the index: entries starting with a dot, linked folders (including a loop back to m
// itself), names holding '\', pipes and links to pipes. A link to a regular file is kept as a
// file, and no subfolder is indexed at all.
TEST_F(FileServerTest, LeavesOutDotEntriesLinkedFoldersAndUnnameableFiles) {
  namespace fs = std::filesystem;
  folder_.WriteFile("m/.hidden.tjml", "h");
  folder_.WriteFile("m/.git/inside.tjml", "h");
  folder_.WriteFile("m/back\\slash.tjml", "b");
  folder_.WriteFile("elsewhere/linked.tjml", "l");
  folder_.WriteFile("m/real.tjml", "r");
  fs::create_directory_symlink(folder_.Native("elsewhere"), folder_.Native("m/link"));
  fs::create_symlink(folder_.Native("m/real.tjml"), folder_.Native("m/alias.tjml"));
  fs::create_directory_symlink(folder_.Native("m"), folder_.Native("m/loop"));  // would never end
  // A pipe would make every open of its name wait for a writer.
  ASSERT_EQ(::mkfifo(folder_.Native("m/pipe.tjml").c_str(), 0600), 0);
  fs::create_symlink(folder_.Native("m/pipe.tjml"), folder_.Native("m/pipe_alias.tjml"));
  ASSERT_TRUE(AddRoot("m"));

  EXPECT_EQ(Found(".hidden", "tjml"), "(none)");
  EXPECT_EQ(Found("inside", "tjml"), "(none)");
  EXPECT_EQ(Found("linked", "tjml"), "(none)");
  EXPECT_EQ(Found("back\\slash", "tjml"), "(none)");
  EXPECT_EQ(Found("link", ""), "(none)");  // neither a folder nor a file of the index
  EXPECT_EQ(Found("loop", ""), "(none)");
  EXPECT_TRUE(server_->Roots()[0].subdirectories.empty());
  EXPECT_EQ(Found("alias", "tjml"), EnginePath("m") + "\\alias.tjml");  // a link to a file is a file
  EXPECT_EQ(Found("pipe", "tjml"), "(none)");
  EXPECT_EQ(Found("pipe_alias", "tjml"), "(none)");
  FileInStream stream;
  EXPECT_FALSE(stream.Open(folder_.Native("m/pipe.tjml").c_str()));  // refused, not waited on
}

// The index is a snapshot: files added or removed after AddSearchPath are not seen until a later
// AddSearchPath scans every root again.
TEST_F(FileServerTest, TheIndexIsRebuiltOnlyWhenAPathIsAdded) {
  folder_.WriteFile("A/old.tjml", "old");
  ASSERT_TRUE(AddRoot("A"));
  folder_.WriteFile("A/new.tjml", "new");
  EXPECT_EQ(Found("new", "tjml"), "(none)");
  std::filesystem::remove(folder_.Native("A/old.tjml"));
  EXPECT_EQ(Found("old", "tjml"), EnginePath("A") + "\\old.tjml");  // no disk access

  folder_.WriteFile("B/b.tjml", "b");
  ASSERT_TRUE(AddRoot("B"));  // every root is scanned again
  EXPECT_EQ(Found("new", "tjml"), EnginePath("A") + "\\new.tjml");
  EXPECT_EQ(Found("old", "tjml"), "(none)");
  EXPECT_EQ(std::string(server_->GetSearchPath(1)), EnginePath("B"));
}

}  // namespace
