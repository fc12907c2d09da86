/*
 * Checks the per-title instance lock and the path it uses. A second holder of a title gets Busy
 * until the first releases it or is destroyed, while other titles stay independent.
 * InstanceLockPath must turn any title into a distinct, bounded file name directly inside
 * $XDG_RUNTIME_DIR. When that variable is unset, relative or names no folder, the path falls back
 * to /tmp with the effective user id. A folder or symlink already in the lock's place makes
 * Acquire fail without touching the link's target, and RuntimeFolder sets the variable for one
 * test and restores it when it goes out of scope.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace {

using platform::InstanceLock;
using platform::InstanceLockState;

// Points $XDG_RUNTIME_DIR somewhere for one test and puts the old value back.
class RuntimeFolder {
 public:
  // A null value unsets the variable instead of setting it, which the fallback test relies on.
  explicit RuntimeFolder(const char* value) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    had_ = old != nullptr;
    // The text is copied now because the setenv below may invalidate the pointer getenv returned.
    if (had_) old_ = old;
    if (value) setenv("XDG_RUNTIME_DIR", value, 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  // Puts back the exact earlier state, either set to the saved text or unset, so later tests and
  // the real environment see no change.
  ~RuntimeFolder() {
    if (had_) setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  bool had_ = false;
  std::string old_;
};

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
  // The destructor of scoped freed Scoped, and first, released above, can acquire again.
  EXPECT_EQ(first.Acquire("Scoped"), InstanceLockState::Acquired) << "the lock ends with its holder";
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
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(path.rfind("/tmp/engine-" + std::to_string(geteuid()) + "-t-", 0), 0u) << path;
  }
}

TEST(InstanceLock, FilesThatAreNotAPlainLockFail) {
  TempFolder folder;
  RuntimeFolder runtime(folder.Path().c_str());
  std::filesystem::create_directory(platform::InstanceLockPath("a folder"));
  std::filesystem::create_symlink(folder.Native("target"), platform::InstanceLockPath("a link"));
  for (const char* title : {"a folder", "a link"}) {
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(title), InstanceLockState::Failed) << title;
    EXPECT_FALSE(lock.Held());
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Native("target"))) << "a link is never followed";
}

}  // namespace
