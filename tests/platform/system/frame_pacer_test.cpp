#include "platform/system/frame_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::AutoResetEvent;
using platform::FramePacer;

TEST(FramePacer, PeriodIsTruncatedMilliseconds) {
  const struct {
    float fps_cap;
    int want_ms;
  } cases[] = {
      {50.0f, 20}, {60.0f, 16}, {144.0f, 6}, {1.0f, 1000}, {0.5f, 2000}, {1000.0f, 1}, {3000.0f, 0},
      // Caps that make no sense are taken as one frame a second; tiny ones are held to an hour.
      {0.0f, 1000}, {-5.0f, 1000}, {std::nanf(""), 1000}, {1e-9f, 3600000},
      {std::numeric_limits<float>::infinity(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::PacerPeriodMs(c.fps_cap), c.want_ms) << c.fps_cap;
}

TEST(FramePacer, EventResetsWhenTaken) {
  AutoResetEvent event;
  EXPECT_FALSE(event.WaitFor(0ms));
  event.Signal();
  event.Signal();  // still one wake-up
  event.Wait();
  EXPECT_FALSE(event.WaitFor(10ms));
  event.Signal();
  EXPECT_TRUE(event.WaitFor(0ms));
}

// Sleeps are never shorter than asked, so frames cannot come faster than the cap; the upper
// bounds only catch a pacer that stopped signalling.
TEST(FramePacer, SignalsNoFasterThanTheCap) {
  FramePacer pacer;
  ASSERT_TRUE(pacer.Start(100.0f));
  EXPECT_TRUE(pacer.Running());
  EXPECT_FALSE(pacer.Start(100.0f)) << "one thread at a time";
  pacer.Event().WaitFor(1s);  // line up with a period boundary
  auto start = Clock::now();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(pacer.Event().WaitFor(5s));
  EXPECT_GE(Clock::now() - start, 90ms);

  pacer.SetFpsCap(20.0f);  // 50 ms from the next period on
  EXPECT_EQ(pacer.FpsCap(), 20.0f);
  pacer.Event().WaitFor(1s);
  pacer.Event().WaitFor(1s);
  start = Clock::now();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pacer.Event().WaitFor(5s));
  EXPECT_GE(Clock::now() - start, 140ms);
  pacer.Stop();
  EXPECT_FALSE(pacer.Running());
}

// The priority reported is the one the thread runs at, and the pacer's thread asks for the
// same as any other thread of this process would get.
TEST(FramePacer, RaisesItsThreadPriorityAsFarAsGranted) {
  platform::ThreadPriority granted;
  int policy = -1;
  int nice = 99;
  std::thread probe([&] {
    granted = platform::RaiseThreadPriority();
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  });
  probe.join();
  if (granted.realtime) {
    EXPECT_EQ(policy, SCHED_RR);
  } else {
    EXPECT_EQ(policy, SCHED_OTHER);
    EXPECT_EQ(nice, granted.nice);
    EXPECT_LE(granted.nice, getpriority(PRIO_PROCESS, 0)) << "never lower than the process";
  }

  FramePacer pacer;
  ASSERT_TRUE(pacer.Start(100.0f));
  ASSERT_TRUE(pacer.Event().WaitFor(5s));  // the thread has started and raised itself
  EXPECT_EQ(pacer.Priority().realtime, granted.realtime);
  EXPECT_EQ(pacer.Priority().nice, granted.nice);
}

TEST(FramePacer, StopDoesNotWaitOutAPeriod) {
  FramePacer pacer;
  ASSERT_TRUE(pacer.Start(0.001f));  // a period of 1000 s
  const auto start = Clock::now();
  pacer.Stop();
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_TRUE(pacer.Event().WaitFor(0ms)) << "a last signal lets a waiting main thread go";
  pacer.Stop();  // stopping again is harmless
  ASSERT_TRUE(pacer.Start(0.0f)) << "a stopped pacer starts again";
}

}  // namespace
