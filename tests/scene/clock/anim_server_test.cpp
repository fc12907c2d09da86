/*
 * Drives JAnimServer against a fake millisecond counter and reads the step each AnimationClock
 * call writes into the base entry of the program-wide TraversalStack. The fixture sets the counter
 * and installs the fake source before any clock is built, so a clock's construction reading is
 * known. Frame moves the counter first and then runs the clock, so every step is the distance from
 * the previous reading. The tests cover clamping, the first step, what PreRender writes, pausing,
 * the reflected member and the scene module's class order.
 */
#include "scene/clock/anim_server.h"

#include <gtest/gtest.h>

#include "platform/system/clock.h"
#include "scene/scene_module.h"
#include "scene/clock/traversal_context.h"
#include "support/registry_fixture.h"

namespace {

int64_t g_counter = 0;  // in milliseconds: the fake counter runs at 1000 steps a second
// Handed to SetCounterSource as a plain function pointer, so the tests move time through the
// global between frames.
int64_t FakeCounter() { return g_counter; }

class AnimClockTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // Set before the source is installed and before the test builds its clock, so the construction
    // reading is 100000 and a first frame of 40 ms gives 0.04.
    g_counter = 100000;
    platform::SetCounterSource(FakeCounter, 1000);
    TraversalStack::Instance().Base().Reset();
  }
  void TearDown() override {
    platform::SetCounterSource(nullptr, 0);
    // The stack is a singleton that outlives each test, so its base entry is reset on both sides
    // of the test.
    TraversalStack::Instance().Base().Reset();
    RegistryTest::TearDown();
  }

  // Advances the fake counter by ms and runs one clock frame; the base entry's step.
  double Frame(JAnimServer& clock, int64_t ms) {
    g_counter += ms;
    clock.AnimationClock();
    return TraversalStack::Instance().Base().DeltaTime;
  }
};

}  // namespace

// All cases share one clock in order: after -700 the next 16 ms gives 0.016, so the backwards
// reading becomes the new reference; 500 ms sits exactly on the 0.5 cap and 501 is cut to it.
TEST_F(AnimClockTest, StepsAreClampedToZeroAndHalfASecond) {
  JAnimServer clock;
  struct Case {
    int64_t ms;
    double step;
  } cases[] = {
      {20, 0.02},    // an ordinary frame
      {3000, 0.5},   // a stall
      {-700, 0.0},   // a counter that went backwards
      {16, 0.016},
      {500, 0.5},
      {501, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Frame(clock, c.ms), c.step, 1e-9) << c.ms << " ms";
  }
}

TEST_F(AnimClockTest, TheFirstStepIsTheTimeSinceConstruction) {
  JAnimServer clock;
  EXPECT_EQ(clock.GetName(), std::string("anim"));
  EXPECT_NEAR(Frame(clock, 40), 0.04, 1e-9);
}

// PreRender puts the base World back to identity over the 9 written here, leaves Time and
// StateName alone and leaves the depth at 1.
TEST_F(AnimClockTest, TheClockWritesOnlyTheStepAndTheWorldOfTheBaseEntry) {
  JAnimServer clock;
  TraversalContext& base = TraversalStack::Instance().Base();
  base.World.m[3][1] = 9.0f;
  base.Time = 3.0;
  base.StateName = "idle";
  clock.PreRender();
  EXPECT_EQ(base.World, Mat4::Identity());
  EXPECT_EQ(base.Time, 3.0);
  EXPECT_EQ(base.StateName, "idle");
  EXPECT_EQ(TraversalStack::Instance().Depth(), 1);
}

// The 10 s and the frames spent paused are dropped: after thawing, one 20 ms frame still steps
// 0.02, and repeating a pause state changes neither the reading nor the next step.
TEST_F(AnimClockTest, PausingFreezesTheClockAndThawingDoesNotMakeUpTheTime) {
  JAnimServer clock;
  Frame(clock, 20);
  clock.SetPaused(true);
  EXPECT_TRUE(clock.IsPaused());
  EXPECT_EQ(Frame(clock, 20), 0.0);
  const double frozen = clock.Reading();
  g_counter += 10000;
  clock.SetPaused(true);  // the same state again changes nothing
  EXPECT_EQ(clock.Reading(), frozen);
  EXPECT_EQ(Frame(clock, 20), 0.0);
  clock.SetPaused(false);
  EXPECT_NEAR(Frame(clock, 20), 0.02, 1e-9);
  clock.SetPaused(false);
  EXPECT_NEAR(Frame(clock, 20), 0.02, 1e-9);
}

TEST_F(AnimClockTest, PausedIsTheReflectedMember) {
  RegisterObjectClass();
  RegisterSceneModule();
  JObject* clock = Registry().CreateObject("animserver");
  ASSERT_NE(clock, nullptr);
  EXPECT_TRUE(clock->SetMemberText("paused", "true"));
  EXPECT_TRUE(static_cast<JAnimServer*>(clock)->IsPaused());
  InlineString text;
  EXPECT_TRUE(clock->GetMemberText("paused", text));
  EXPECT_EQ(text, "true");
  clock->Release();
}

// The clock's class comes first in the scene module, and the module's classes follow in the
// engine's fixed order (each prototype made in turn).
TEST_F(AnimClockTest, TheSceneModuleRegistersItsClassesInTheFixedOrder) {
  // Classes counted before the call are skipped, so only what RegisterSceneModule adds is
  // compared.
  const int32_t before = Registry().NumClasses();
  RegisterSceneModule();
  std::vector<std::string> names;
  for (int32_t i = before; i < Registry().NumClasses(); ++i) names.emplace_back(Registry().ClassAt(i)->ClassName().c_str());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "animserver", "camera", "modelinstance", "animinstance", "effectinstance", "gridplane", "light",
                       "ambient", "pointlight", "dirlight", "uvscroll", "animation", "anmskip", "anmcheckpoint",
                       "anmsound", "anmsprite", "fade", "script", "scriptevent", "locator", "sensor", "shadowpass",
                       "rendertarget", "cameracontroller", "editcamera", "charcamera", "cursor", "path"}));
}
