/*
 * Checks the window layer's instance lock, which takes a title and a Sole or Shared mode. From the
 * cases, a Shared acquire succeeds beside any holder, while a Sole acquire is Busy whenever anyone
 * else holds the title, Shared or Sole; a holder keeps the title until Release or destruction. The
 * path tests match the other lock: titles map to distinct short names inside $XDG_RUNTIME_DIR or
 * fall back under /tmp with the user id. A folder or symlink in the lock's place fails in both
 * modes, and RuntimeFolder restores the variable after each test.
 */
#include "platform/window/instance_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/runtime_folder.h"
#include "support/temp_folder.h"

namespace {

using platform::InstanceLock;
using platform::InstanceLockState;

// A second Acquire with no mode gets Busy against a held title, so the default does not behave as
// Shared.
TEST(InstanceLock, OneHolderPerTitle) {
  TempFolder folder;
  RuntimeFolder runtime(folder.Path().c_str());
  InstanceLock first;
  InstanceLock second;
  InstanceLock other;
  EXPECT_EQ(first.Acquire("My Game"), InstanceLockState::Acquired);
  EXPECT_TRUE(first.Held());
  EXPECT_EQ(second.Acquire("My Game"), InstanceLockState::Busy);
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(other.Acquire("Other Game"), InstanceLockState::Acquired);
  EXPECT_EQ(second.Acquire("My Game"), InstanceLockState::Busy) << "asking again changes nothing";
  first.Release();
  EXPECT_EQ(second.Acquire("My Game"), InstanceLockState::Acquired) << "a released lock is free";
  {
    InstanceLock scoped;
    EXPECT_EQ(scoped.Acquire("Scoped"), InstanceLockState::Acquired);
  }
  EXPECT_EQ(first.Acquire("Scoped"), InstanceLockState::Acquired) << "the lock ends with its holder";
}

// Every instance holds the lock shared; a sole acquire passes only when nobody else holds it.
TEST(InstanceLock, SoleAcquireSeesSharedHolders) {
  TempFolder folder;
  RuntimeFolder runtime(folder.Path().c_str());
  using Mode = platform::InstanceLockMode;
  const struct {
    Mode first;
    Mode second;
    InstanceLockState second_gets;
  } cases[] = {
      {Mode::Shared, Mode::Shared, InstanceLockState::Acquired},
      {Mode::Shared, Mode::Sole, InstanceLockState::Busy},
      {Mode::Sole, Mode::Shared, InstanceLockState::Acquired},
      {Mode::Sole, Mode::Sole, InstanceLockState::Busy},
  };
  for (const auto& c : cases) {
    // The two modes as integers name the case in failure output.
    const std::string name = std::to_string(static_cast<int>(c.first)) + "," + std::to_string(static_cast<int>(c.second));
    InstanceLock first;
    InstanceLock second;
    ASSERT_EQ(first.Acquire("game", c.first), InstanceLockState::Acquired) << name;
    EXPECT_EQ(second.Acquire("game", c.second), c.second_gets) << name;
    EXPECT_EQ(second.Held(), c.second_gets == InstanceLockState::Acquired) << name;
    // With first gone, only second can block the title: a Sole acquire by a third holder is Busy
    // exactly when second got the lock. In the Sole then Shared case, second holds Shared, so
    // later is Busy.
    first.Release();
    InstanceLock later;
    EXPECT_EQ(later.Acquire("game", Mode::Sole),
              second.Held() ? InstanceLockState::Busy : InstanceLockState::Acquired)
        << name << ": the second holder alone still counts";
  }
}

TEST(InstanceLock, TitlesOnlyPickAFileName) {
  TempFolder folder;
  RuntimeFolder runtime(folder.Path().c_str());
  const std::string base = folder.Path().string() + "/";
  const std::string titles[] = {"../../etc/passwd", "a/b", "", "a b", "a_b", "\xC3\xA9t\xC3\xA9",
                                std::string(500, 'x'), std::string("nul\0inside", 10)};
  std::string seen[std::size(titles)];
  for (size_t i = 0; i < std::size(titles); ++i) {
    const std::string path = platform::InstanceLockPath(titles[i]);
    ASSERT_EQ(path.compare(0, base.size(), base), 0) << path;
    const std::string name = path.substr(base.size());
    // No slash in the rest means the title cannot reach a subfolder or climb out with ../.
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_LT(name.size(), 120u) << name;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(path, seen[j]) << "titles " << i << " and " << j << " share a lock";
    seen[i] = path;
  }
  EXPECT_EQ(platform::InstanceLockPath("same"), platform::InstanceLockPath("same"));
}

TEST(InstanceLock, WithoutARuntimeFolderTheUserIdNamesTheFile) {
  for (const char* value : {static_cast<const char*>(nullptr), "relative/folder", "/no/such/folder"}) {
    RuntimeFolder runtime(value);
    const std::string path = platform::InstanceLockPath("t");
    EXPECT_EQ(path.rfind("/tmp/engine-" + std::to_string(geteuid()) + "-t-", 0), 0u) << path;
  }
}

TEST(InstanceLock, FilesThatAreNotAPlainLockFail) {
  TempFolder folder;
  RuntimeFolder runtime(folder.Path().c_str());
  std::filesystem::create_directory(platform::InstanceLockPath("a folder"));
  std::filesystem::create_symlink(folder.Native("target"), platform::InstanceLockPath("a link"));
  for (const char* title : {"a folder", "a link"}) {
    // Each mode is tried on each planted path, four acquires in all, and none may create the
    // link's target.
    for (const auto mode : {platform::InstanceLockMode::Sole, platform::InstanceLockMode::Shared}) {
      InstanceLock lock;
      EXPECT_EQ(lock.Acquire(title, mode), InstanceLockState::Failed) << title;
      EXPECT_FALSE(lock.Held());
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Native("target"))) << "a link is never followed";
}

}  // namespace
