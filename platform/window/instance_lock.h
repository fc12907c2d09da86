#pragma once
// Which instances run, per window title and user: a lock file under the user's runtime folder
// ($XDG_RUNTIME_DIR, or /tmp with the user id in the name), locked while the lock object
// lives. The title only ever picks a file name: anything but letters, digits, '-' and
// '_' is replaced and a hash of the whole title keeps different titles apart, so no title
// can name another folder. The lock is released when its holder ends, however it ends.
//
// Every running instance holds its title's lock shared, so the lock tells whether any
// instance runs. A sole acquire (an instance that runs only alone) first checks that nobody
// else holds it, then holds it shared like the others; the check and the change to shared are
// one step, so two instances asking at once cannot both pass.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class InstanceLockState : uint8_t {
  Acquired,  // this object holds the title's lock
  Busy,      // sole: another instance holds it; shared: a sole check kept it past the wait
  Failed,    // the lock file cannot be used (not ours, not a file, no folder)
};

enum class InstanceLockMode : uint8_t {
  Sole,    // acquired only when no other instance holds the lock
  Shared,  // acquired beside any other holder
};

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Releases a held lock first.
  InstanceLockState Acquire(std::string_view title, InstanceLockMode mode = InstanceLockMode::Sole);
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
