#include "platform/window/instance_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

constexpr size_t kMaxNameChars = 64;

uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string SafeName(std::string_view title) {
  std::string name;
  for (unsigned char c : title.substr(0, kMaxNameChars)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    name.push_back(plain ? static_cast<char>(c) : '_');
  }
  return name;
}

// Sets an open-file-description lock over the whole file: such locks belong to the open file,
// so two opens in one process compete like two processes, and setting one over one already
// held replaces it in a single step. False with errno set when it cannot be had now.
bool SetLock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool IsConflict(int error) { return error == EAGAIN || error == EACCES; }

// $XDG_RUNTIME_DIR when it is an absolute folder of this user; else empty.
std::string RuntimeFolder() {
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  if (!folder || folder[0] != '/') return {};
  struct stat info {};
  if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return {};
  return folder;
}

}  // namespace

std::string InstanceLockPath(std::string_view title) {
  char tail[32];
  std::snprintf(tail, sizeof tail, "-%016llx.lock", static_cast<unsigned long long>(Fnv1a(title)));
  std::string folder = RuntimeFolder();
  std::string prefix = "engine-";
  if (folder.empty()) {
    folder = "/tmp";
    prefix += std::to_string(geteuid()) + "-";
  }
  return folder + "/" + prefix + SafeName(title) + tail;
}

InstanceLockState InstanceLock::Acquire(std::string_view title, InstanceLockMode mode) {
  Release();
  path_ = InstanceLockPath(title);
  const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return InstanceLockState::Failed;
  // In a shared folder the file could have been laid by someone else: only our own file counts.
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    close(fd);
    return InstanceLockState::Failed;
  }
  bool locked = false;
  if (mode == InstanceLockMode::Sole) {
    // Exclusive only for the check: turning it shared at once lets every later instance in.
    locked = SetLock(fd, F_WRLCK) && SetLock(fd, F_RDLCK);
  } else {
    // Only a sole check under way excludes a shared holder, and only for a moment.
    for (int tries = 50;; --tries) {
      locked = SetLock(fd, F_RDLCK);
      if (locked || !IsConflict(errno) || tries == 1) break;
      usleep(1000);
    }
  }
  if (!locked) {
    const int error = errno;
    close(fd);
    return IsConflict(error) ? InstanceLockState::Busy : InstanceLockState::Failed;
  }
  fd_ = fd;
  return InstanceLockState::Acquired;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  close(fd_);  // closing the only descriptor of the open file drops its lock
  fd_ = -1;
}

}  // namespace platform
