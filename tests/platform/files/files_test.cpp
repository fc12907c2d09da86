/*
 * Tests the platform file layer against real temporary folders: engine paths with a drive letter
 * and backslashes become native paths, names are matched without regard to case, and files are
 * read, written, queried and listed. Most tests cover ReplaceFileBytes. They check that a replaced
 * file holds either its old bytes or the whole new ones, that nothing planted beside it is written
 * through, and how leftovers of killed or concurrent saves are handled. The helpers build engine
 * paths from native ones and list a folder's names sorted, so results compare as plain vectors.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/no_file_handles.h"
#include "support/temp_folder.h"

namespace {

// The engine form of a Linux path: '\' separators behind a drive letter.
std::string EnginePath(const std::string& native) {
  // Prepending "D:" turns "/tmp/x/a" into "D:/tmp/x/a", and the loop below makes it "D:\tmp\x\a",
  // which NativePath maps back to the input.
  std::string path = "D:" + native;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// Keeps the order ListFolder gave, so a test checks the sort as well as the names.
std::vector<std::string> Names(const std::vector<platform::FolderEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  return names;
}

// The names in a folder, sorted.
std::vector<std::string> Entries(const TempFolder& folder) {
  std::vector<std::string> names;
  // Only bare file names are kept, so they compare against plain strings, and the sort below makes
  // the file system's listing order not matter.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(Files, NativePathDropsTheDriveAndTurnsSeparators) {
  struct Case {
    const char* engine;
    const char* native;
  };
  // A single letter before the colon is a drive and is dropped even with no separator after it, as
  // in "c:x" giving "x"; two letters are kept as they stand.
  const Case cases[] = {
      {"D:\\game\\media\\x.tjml", "/game/media/x.tjml"},
      {"media\\x", "media/x"},
      {"c:x", "x"},
      {"/already/native", "/already/native"},
      {"ab:c", "ab:c"},  // not a drive
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::NativePath(c.engine), c.native) << c.engine;
  EXPECT_EQ(platform::NativePath(nullptr), "");
}

TEST(Files, OpensWithoutRegardToCase) {
  TempFolder folder;
  folder.WriteFile("Media/Sub/File.TJML", "contents");
  // The file is made with one mix of case and asked for with another through the engine form, so
  // OpenRead must both convert the path and match each part without regard to case.
  const std::string asked = EnginePath(folder.Native("media/SUB/file.tjml"));

  platform::File file;
  ASSERT_TRUE(file.OpenRead(asked.c_str()));
  EXPECT_EQ(file.Size(), 8);
  char bytes[16] = {};
  EXPECT_TRUE(file.Skip(2));
  // Read returns the count actually read: 8 bytes less the 2 skipped leaves 6, and the zeroed
  // buffer keeps the result terminated.
  EXPECT_EQ(file.Read(bytes, 16), 6);  // until the end of the file
  EXPECT_STREQ(bytes, "ntents");
  EXPECT_EQ(file.Read(bytes, 16), 0);
  file.Close();
  EXPECT_FALSE(file.IsOpen());

  // ResolvePath gives the name as it stands on disk, and an empty string when any part is missing.
  EXPECT_EQ(platform::ResolvePath(asked.c_str()), folder.Native("Media/Sub/File.TJML"));
  EXPECT_EQ(platform::ResolvePath(EnginePath(folder.Native("media/none")).c_str()), "");
  EXPECT_FALSE(file.OpenRead(EnginePath(folder.Native("media/sub/missing.tjml")).c_str()));
  // A folder resolves but does not open for reading.
  EXPECT_FALSE(file.OpenRead(EnginePath(folder.Native("media")).c_str()));  // a folder
}

TEST(Files, ResolvesCaseDeterministicallyAndPrefersTheExactName) {
  TempFolder folder;
  folder.WriteFile("x/Data.bin", "upper");
  folder.WriteFile("x/data.bin", "lower");
  folder.WriteFile("x/DATA.bin", "caps");
  // Three names differ only in case; the one matching exactly wins over the others.
  EXPECT_EQ(platform::ResolvePath(folder.Native("x/data.bin").c_str()), folder.Native("x/data.bin"));
  // No exact match: the first in listing order, on every machine.
  EXPECT_EQ(platform::ResolvePath(folder.Native("x/dAtA.bin").c_str()), folder.Native("x/DATA.bin"));
}

TEST(Files, WritesIntoFoldersOfAnotherCase) {
  TempFolder folder;
  std::filesystem::create_directories(folder.Path() / "Saves");
  folder.WriteFile("Saves/Old.sav", "old contents");
  platform::File file;
  // Only "Saves" exists, so OpenWrite resolves the existing folders by case and keeps the new
  // file's name as asked, making "Saves/new.sav".
  ASSERT_TRUE(file.OpenWrite(EnginePath(folder.Native("saves/new.sav")).c_str()));
  EXPECT_EQ(file.Write("abc", 3), 3);
  file.Close();
  EXPECT_EQ(folder.ReadFile("Saves/new.sav"), "abc");

  ASSERT_TRUE(file.OpenWrite(folder.Native("saves/OLD.SAV").c_str()));  // empties the existing file
  file.Close();
  EXPECT_EQ(folder.ReadFile("Saves/Old.sav"), "");
  // A missing folder is not created, and Write on the unopened File returns 0.
  EXPECT_FALSE(file.OpenWrite(folder.Native("nowhere/x.sav").c_str()));
  EXPECT_EQ(file.Write("abc", 3), 0);
}

// A replaced file holds the old bytes or the whole new ones, and no temporary file is left.
TEST(Files, ReplacingAFileKeepsTheOldBytesWhenAStepFails) {
  TempFolder folder;
  const std::string path = folder.Native("slot.sav");
  // ReplaceFileBytes returns 0 on success and an errno value otherwise; a null pointer with length
  // 0 writes an empty file, while null with a nonzero length gives EINVAL.
  EXPECT_EQ(platform::ReplaceFileBytes(path, "first", 5), 0);
  EXPECT_EQ(folder.ReadFile("slot.sav"), "first");
  EXPECT_EQ(platform::ReplaceFileBytes(path, "second", 6), 0);
  EXPECT_EQ(folder.ReadFile("slot.sav"), "second");
  EXPECT_EQ(platform::ReplaceFileBytes(path, nullptr, 0), 0);
  EXPECT_EQ(folder.ReadFile("slot.sav"), "");

  EXPECT_EQ(platform::ReplaceFileBytes(folder.Native("nowhere/slot.sav"), "x", 1), ENOENT);
  EXPECT_EQ(platform::ReplaceFileBytes(path, nullptr, 1), EINVAL);
  // An empty path is EINVAL rather than a lookup that fails.
  EXPECT_EQ(platform::ReplaceFileBytes("", "x", 1), EINVAL);

  folder.WriteFile("kept.sav", "old");
  {
    const NoFileHandles none;  // the temporary file cannot be made
    EXPECT_EQ(platform::ReplaceFileBytes(folder.Native("kept.sav"), "new", 3), EMFILE);
  }
  // The EMFILE failure leaves the old bytes in place.
  EXPECT_EQ(folder.ReadFile("kept.sav"), "old");

  std::filesystem::create_directory(folder.Path() / "a_folder");  // the rename fails
  // Replacing a folder fails with EISDIR; the folder stays, and the listing below checks that no
  // temporary file remains beside it.
  EXPECT_EQ(platform::ReplaceFileBytes(folder.Native("a_folder"), "new", 3), EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "a_folder"));
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"a_folder", "kept.sav", "slot.sav"})) << "no temporary file left";
}

// Whatever stands at a name beside the file is never written through: the file becomes a
// plain file of its own, and what lies outside the folder keeps its bytes.
TEST(Files, ReplacingAFileNeverWritesThroughWhatStandsBesideIt) {
  struct Case {
    const char* name;
    std::function<void(const TempFolder& folder, const std::string& outside)> plant;
  };
  // Each case plants something at the plain temporary name "save01.sav.tmp", or makes the file
  // itself a link into another folder; the hard link shares its bytes with the outside file, so
  // writing into it in place would change them.
  const Case cases[] = {
      {"a link at the temporary name",
       [](const TempFolder& folder, const std::string& outside) {
         std::filesystem::create_symlink(outside, folder.Path() / "save01.sav.tmp");
       }},
      {"a hard link at the temporary name",
       [](const TempFolder& folder, const std::string& outside) {
         std::filesystem::create_hard_link(outside, folder.Path() / "save01.sav.tmp");
       }},
      {"a pipe at the temporary name",
       [](const TempFolder& folder, const std::string&) {
         ASSERT_EQ(::mkfifo(folder.Native("save01.sav.tmp").c_str(), 0644), 0);
       }},
      {"a folder at the temporary name",
       [](const TempFolder& folder, const std::string&) {
         std::filesystem::create_directory(folder.Path() / "save01.sav.tmp");
       }},
      {"the file itself a link",
       [](const TempFolder& folder, const std::string& outside) {
         std::filesystem::remove(folder.Path() / "save01.sav");
         std::filesystem::create_symlink(outside, folder.Path() / "save01.sav");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh folders for every case, so no plant carries over to the next.
    TempFolder outside_folder;
    const std::string outside = outside_folder.WriteFile("elsewhere.txt", "not the game's");
    TempFolder folder;
    folder.WriteFile("save01.sav", "old slot");
    c.plant(folder, outside);
    EXPECT_EQ(platform::ReplaceFileBytes(folder.Native("save01.sav"), "new slot", 8), 0);
    EXPECT_EQ(outside_folder.ReadFile("elsewhere.txt"), "not the game's");
    // symlink_status looks at the name itself, so a link left at save01.sav fails this even when
    // its target is a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder.Path() / "save01.sav")));
    EXPECT_EQ(folder.ReadFile("save01.sav"), "new slot");
    // A count of 1 shows the new file is not the one hard-linked to the outside file.
    EXPECT_EQ(std::filesystem::hard_link_count(folder.Path() / "save01.sav"), 1u);
    std::vector<std::string> left = Entries(folder);
    std::erase(left, "save01.sav.tmp");  // what was planted stays; nothing of ours is left
    EXPECT_EQ(left, std::vector<std::string>{"save01.sav"});
  }
}

// Saves killed part-way (a child process saving over and over, killed the moment a temporary
// file of it is there) leave their temporary files; the next save of the file removes them, so
// they never pile up, keeps the file's permissions, and fits its temporary name beside a name
// of any length.
TEST(Files, ReplacingAFileRemovesWhatKilledSavesLeftAndKeepsItsMode) {
  struct Case {
    const char* what;
    std::string name;
    mode_t mode;
  };
  // At 255 bytes the name is already the longest a usual Linux file system allows, so appending a
  // suffix to it would make a name too long.
  const Case cases[] = {
      {"a slot", "save01.sav", 0600},
      {"a name of 250 bytes", std::string(246, 'n') + ".sav", 0640},
      {"a name of 255 bytes", std::string(251, 'n') + ".sav", 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string path = folder.Native(c.name);
    ASSERT_EQ(platform::ReplaceFileBytes(path, "old", 3), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    // 8 << 20 is 8 MiB per save, keeping each save slow enough that the child can be caught with
    // its temporary file on disk.
    const std::string bytes(8 << 20, 's');
    int killed_part_way = 0;
    // Up to 20 tries to catch three saves killed part-way; a try where the child was killed before
    // or after its temporary file existed counts as none.
    for (int kill_count = 0; kill_count < 20 && killed_part_way < 3; ++kill_count) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      // The child saves until it is killed and never returns into the test body.
      if (child == 0) {
        for (;;) platform::ReplaceFileBytes(path, bytes.data(), bytes.size());
      }
      // Two entries mean the file plus one temporary file; the wait gives up after 30 seconds so a
      // stuck child cannot hang the test.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (Entries(folder).size() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      // One entry is the file itself and the rest are leftovers; more than one would mean an
      // earlier killed save's file was not removed.
      const size_t left = Entries(folder).size() - 1;
      EXPECT_LE(left, 1u) << "each save removes what the killed one before it left";
      killed_part_way += left > 0;
    }
    // Three killed saves have each left at most one file, which the next save below must clear.
    ASSERT_EQ(killed_part_way, 3) << "three saves were killed part-way";
    // The final save removes the last leftover and keeps the mode set by chmod above, for example
    // 0640 still reading as 0640 afterwards.
    EXPECT_EQ(platform::ReplaceFileBytes(path, "new", 3), 0);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{c.name});
    EXPECT_EQ(folder.ReadFile(c.name), "new");
    EXPECT_EQ(std::filesystem::status(path).permissions(), static_cast<std::filesystem::perms>(c.mode));
  }
}

// What stands at a name like a temporary one and is no leftover of the file's own saves is
// kept: a save still under way (its lock held), a folder, a pipe or a link at such a name, and
// the temporary files of another file.
TEST(Files, ReplacingAFileKeepsWhatIsNoLeftoverOfItsOwn) {
  TempFolder folder;
  folder.WriteFile("save01.sav", "old slot");
  folder.WriteFile("save01.sav.busy01.tmp", "under way");
  // Holding an exclusive flock marks this temporary file as a save still under way, so it must be
  // kept.
  const int busy = ::open(folder.Native("save01.sav.busy01.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  std::filesystem::create_directory(folder.Path() / "save01.sav.fold01.tmp");
  ASSERT_EQ(::mkfifo(folder.Native("save01.sav.pipe01.tmp").c_str(), 0644), 0);
  std::filesystem::create_symlink(folder.Native("save01.sav"), folder.Path() / "save01.sav.link01.tmp");
  folder.WriteFile("save02.sav.left01.tmp", "another slot's");
  // This regular, unlocked file named after save01.sav is the only leftover here; the same pattern
  // for save02.sav and the bare ".tmp" name below do not count.
  folder.WriteFile("save01.sav.left01.tmp", "unfinished");
  folder.WriteFile("save01.sav.tmp", "not a name of ours");
  EXPECT_EQ(platform::ReplaceFileBytes(folder.Native("save01.sav"), "new slot", 8), 0);
  ::close(busy);
  // Of everything planted, only save01.sav.left01.tmp is gone.
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"save01.sav", "save01.sav.busy01.tmp", "save01.sav.fold01.tmp",
                                                       "save01.sav.link01.tmp", "save01.sav.pipe01.tmp",
                                                       "save01.sav.tmp", "save02.sav.left01.tmp"}));
  EXPECT_EQ(folder.ReadFile("save01.sav"), "new slot");
}

// Writers replacing one file at once each make their own temporary file: each succeeds, and a
// reader meanwhile meets one writer's whole bytes every time, never an empty or cut file.
TEST(Files, ReplacingAFileFromTwoWritersAtOnceNeverShowsItEmptyOrCut) {
  TempFolder folder;
  const std::string path = folder.Native("save01.sav");
  // The two lengths differ, so any cut or mixed file differs from both.
  const std::string first(20000, 'a');
  const std::string second(30000, 'b');
  ASSERT_EQ(platform::ReplaceFileBytes(path, first.data(), first.size()), 0);
  // Counts the writers still running; the reader loops until both have finished, and reads at
  // least once.
  std::atomic<int> writing{2};
  std::atomic<int> failed_writes{0};
  auto writer = [&](const std::string& bytes) {
    for (int i = 0; i < 150; ++i) {
      if (platform::ReplaceFileBytes(path, bytes.data(), bytes.size()) != 0) ++failed_writes;
    }
    --writing;
  };
  std::thread a(writer, first);
  std::thread b(writer, second);
  int reads = 0;
  int bad_reads = 0;
  while (writing > 0 || reads == 0) {
    const std::string seen = folder.ReadFile("save01.sav");
    ++reads;
    // A read matching neither whole string counts as bad, an empty read included.
    if (seen != first && seen != second) ++bad_reads;
  }
  a.join();
  b.join();
  EXPECT_EQ(failed_writes, 0);
  EXPECT_EQ(bad_reads, 0) << "of " << reads << " reads";
  // With both writers done, neither left a temporary file behind.
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"save01.sav"});
}

TEST(Files, QueryPathKinds) {
  TempFolder folder;
  folder.WriteFile("Dir/file.txt", "x");
  struct Case {
    std::string path;
    platform::PathKind kind;
  };
  // A name below a file is Missing rather than an error, /dev/null is a device and counts as
  // Other, and an engine path with a backslash inside is converted too.
  const Case cases[] = {
      {folder.Native("Dir/file.txt"), platform::PathKind::File},
      {EnginePath(folder.Native("dir\\FILE.txt")), platform::PathKind::File},
      {folder.Native("DIR"), platform::PathKind::Folder},
      {folder.Native("Dir/none"), platform::PathKind::Missing},
      {folder.Native("Dir/file.txt/below"), platform::PathKind::Missing},
      {"/dev/null", platform::PathKind::Other},
      {"", platform::PathKind::Missing},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::QueryPath(c.path.c_str()), c.kind) << c.path;
}

// Opening for reading says why a path does not open, and never waits on a pipe.
TEST(Files, OpeningForReadingSaysWhyNot) {
  TempFolder folder;
  folder.WriteFile("Dir/file.txt", "x");
  // A link to itself gives ELOOP and a link to a missing name gives ENOENT.
  std::filesystem::create_symlink("loop", folder.Path() / "loop");
  std::filesystem::create_symlink("nowhere", folder.Path() / "dangling");
  ASSERT_EQ(mkfifo(folder.Native("pipe").c_str(), 0644), 0);
  struct Case {
    std::string path;
    int error;
  };
  // A folder gives EISDIR; a pipe and /dev/zero give ENXIO instead of being opened.
  const Case cases[] = {
      {EnginePath(folder.Native("dir\\FILE.txt")), 0},  {folder.Native("Dir/none"), ENOENT},
      {folder.Native("Dir/file.txt/below"), ENOENT},    {folder.Native("dangling"), ENOENT},
      {folder.Native("Dir"), EISDIR},                   {folder.Native("pipe"), ENXIO},
      {"/dev/zero", ENXIO},                             {folder.Native("loop"), ELOOP},
  };
  for (const Case& c : cases) {
    platform::File file;
    EXPECT_EQ(file.OpenReadReason(c.path.c_str()), c.error) << c.path;
    // A failed open leaves the File closed.
    EXPECT_EQ(file.IsOpen(), c.error == 0) << c.path;
  }
}

TEST(Files, OnlyNotFoundErrorsMeanMissing) {
  struct Case {
    int error;
    bool missing;
  };
  // Besides ENOENT and ENOTDIR, ENXIO, ENODEV, EINVAL and ENAMETOOLONG also mean missing; access
  // errors, link loops and I/O errors do not.
  const Case cases[] = {
      {ENOENT, true}, {ENOTDIR, true}, {ENXIO, true},  {ENODEV, true}, {EINVAL, true},
      {ENAMETOOLONG, true}, {EACCES, false}, {EPERM, false}, {ELOOP, false}, {EIO, false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::PathErrorMeansMissing(c.error), c.missing) << c.error;
}

TEST(Files, MatchesPatternsWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  // In "*.*" the dot may be absent, so "noext" matches; "?" takes exactly one character, so "b.c"
  // fails "?b.*"; "aa" lacks the third 'a' that "*a*a*a*" needs.
  const Case cases[] = {
      {"x.tjml", "*.tjml", true},   {"X.TJML", "*.tjml", true},  {"a.b.tjml", "*.TJML", true},
      {"x.tjmlx", "*.tjml", false}, {"xtjml", "*.tjml", false},  {"noext", "*.*", true},
      {".hidden", "*.*", true},     {"a.b", "*", true},          {"ab.c", "?b.*", true},
      {"b.c", "?b.*", false},       {"aaa", "*a*a*a*", true},    {"aa", "*a*a*a*", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::MatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
  }
  // A null name never matches, even "*".
  EXPECT_FALSE(platform::MatchesPattern(nullptr, "*"));
}

TEST(Files, ListsFolderSortedWithoutFollowingLinks) {
  TempFolder folder;
  for (const char* name : {"b.tjml", "B.txml", "a.TJML", "_x.tjml", "C.tjml"}) folder.WriteFile(std::string("Lib/") + name);
  std::filesystem::create_directories(folder.Path() / "Lib" / "Sub.tjml");
  // A folder link back to Lib itself: if it were followed, it would be taken for a folder.
  std::filesystem::create_directory_symlink(folder.Path() / "Lib", folder.Path() / "Lib" / "loop.tjml");

  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(EnginePath(folder.Native("lib\\*.tjml")).c_str(), entries));
  // The sort ignores case, comparing as lower case, so '_' (0x5F) comes before 'a' (0x61) and
  // "b.tjml" before "C.tjml"; "B.txml" fails the pattern.
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"_x.tjml", "a.TJML", "b.tjml", "C.tjml", "loop.tjml", "Sub.tjml"}));
  EXPECT_FALSE(entries[4].is_folder);  // the link to a folder is not taken for one
  EXPECT_TRUE(entries[4].is_link);
  EXPECT_TRUE(entries[5].is_folder);
  EXPECT_FALSE(entries[5].is_link);

  ASSERT_TRUE(platform::ListFolder(folder.Native("Lib/*.*").c_str(), entries));
  // Five files, Sub.tjml and loop.tjml make seven.
  EXPECT_EQ(entries.size(), 7u);  // every name; "." and ".." left out
  EXPECT_FALSE(platform::ListFolder(folder.Native("none/*.*").c_str(), entries));
  // A failed listing leaves the vector empty rather than holding the previous result.
  EXPECT_TRUE(entries.empty());
}
