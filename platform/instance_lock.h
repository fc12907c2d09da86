#pragma once
// One running instance per window title and user: a lock file under the user's runtime folder
// ($XDG_RUNTIME_DIR, or /tmp with the user id in the name), held with flock while the lock
// object lives. The title only ever picks a file name: anything but letters, digits, '-' and
// '_' is replaced and a hash of the whole title keeps different titles apart, so no title
// can name another folder. The lock is released when its holder ends, however it ends.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class InstanceLockState : uint8_t {
  Acquired,  // this object holds the title's lock
  Busy,      // another holder has it: another instance runs
  Failed,    // the lock file cannot be used (not ours, not a file, no folder)
};

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  InstanceLockState Acquire(std::string_view title);  // releases a held lock first
  void Release();                                      // lets the lock go; nothing when none is held
  bool Held() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }    // the lock file of the last Acquire

 private:
  int fd_ = -1;
  std::string path_;
};

// The lock file a title maps to, for the user running the program.
std::string InstanceLockPath(std::string_view title);

}  // namespace platform
