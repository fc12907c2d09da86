#pragma once
// Points $XDG_RUNTIME_DIR, the folder of the instance locks, somewhere for one test (unsets it
// for null) and puts the old value back.
#include <cstdlib>
#include <string>

class RuntimeFolder {
 public:
  explicit RuntimeFolder(const char* value) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) setenv("XDG_RUNTIME_DIR", value, 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  ~RuntimeFolder() {
    if (had_) setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};
