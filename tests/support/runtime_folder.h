#pragma once
// Points $XDG_RUNTIME_DIR, the folder of the instance locks, somewhere for one test (unsets it
// for null) and puts the old value back.
#include "support/environment_value.h"

class RuntimeFolder : public EnvironmentValue {
 public:
  explicit RuntimeFolder(const char* value) : EnvironmentValue("XDG_RUNTIME_DIR", value) {}
};
