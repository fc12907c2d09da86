#pragma once
// The effect tracks built from object files on the logic fixture's registry, with the widget
// base registered and recording draw, render and sound servers, so tests read back what a
// track drew, set and played at known times.
#include <gtest/gtest.h>

#include <string>

#include "scene/logic/logic_fixture.h"
#include "support/fake_draw.h"
#include "support/fake_render.h"
#include "support/fake_sound.h"
#include "window/base/widget.h"

class EffectsTest : public LogicTest {
 protected:
  void SetUp() override {
    LogicTest::SetUp();
    RegisterClassOf<JWidget>("JWidget");
  }

  // The calls of the fake that start with the prefix.
  static CallList Only(const CallRecorder& fake, const std::string& prefix) {
    CallList out;
    for (const std::string& call : fake.Calls()) {
      if (call.rfind(prefix, 0) == 0) out.push_back(call);
    }
    return out;
  }

  FakeDraw draw_;
  FakeRender render_;
  FakeSound sound_;
};
