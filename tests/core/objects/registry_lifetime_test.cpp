// Process exit: the registry goes before the log (its prototypes may log as they die), and
// objects and weak holders that outlive the registry skip their unregistration quietly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "core/base/log.h"
#include "core/objects/class_registry.h"
#include "core/objects/object.h"
#include "core/objects/weak_handle.h"

namespace {

class LoudPrototype : public JObject {
  ENGINE_CLASS(LoudPrototype)
  LoudPrototype() { LogInfo("%s", "prototype made"); }  // the first log line of the process
  ~LoudPrototype() override {
    LogInfo("prototype released while the log %s", Log::HasEnded() ? "had ended" : "was open");
  }
};

// Built before the registry, so destroyed after it.
struct LateHolders {
  JObject* object = nullptr;
  std::unique_ptr<WeakHandle> handle;
  ~LateHolders() {
    handle.reset();
    if (object) object->Release();
  }
};

[[noreturn]] void ExitWithLateHolders() {
  static LateHolders late;
  RegisterClassOf<JObject>("JObject");
  RegisterClassOf<LoudPrototype>("JLoudPrototype");
  late.object = new JObject;
  late.object->SetName("late");
  late.object->AddRef();
  late.handle = std::make_unique<WeakHandle>(late.object);
  std::exit(0);
}

TEST(RegistryLifetimeDeathTest, ExitTearsDownTheRegistryBeforeTheLogAndSparesLateHolders) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: statics built in this order
  // The log writes to stderr: both of the prototype's lines get there, the second as the
  // registry releases it at exit, while the log is still open.
  EXPECT_EXIT(ExitWithLateHolders(), ::testing::ExitedWithCode(0),
              "prototype made.*prototype released while the log was open");
}

}  // namespace
