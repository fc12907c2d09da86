#pragma once
// While it lives, the process can open no more files: the limit of open descriptors is
// lowered to the lowest free one, so the next open fails with EMFILE (for root too, unlike
// a folder's permissions). The limit is put back when it dies.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

class NoFileHandles {
 public:
  NoFileHandles() {
    getrlimit(RLIMIT_NOFILE, &kept_);
    const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowest_free < 0) return;
    ::close(lowest_free);
    rlimit lowered = kept_;
    lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~NoFileHandles() { setrlimit(RLIMIT_NOFILE, &kept_); }
  NoFileHandles(const NoFileHandles&) = delete;
  NoFileHandles& operator=(const NoFileHandles&) = delete;

 private:
  rlimit kept_{};
};
