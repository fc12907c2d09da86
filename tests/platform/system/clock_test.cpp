/*
 * Swaps the counter and tick sources for fakes, then passes null to restore real ones, which must
 * report a positive frequency and a counter that does not decrease between reads.
 */
#include "platform/system/clock.h"

#include <gtest/gtest.h>

namespace {
int64_t FakeCounter() { return 777; }
uint32_t FakeTick() { return 42; }
}  // namespace

TEST(Clock, SourcesCanBeInjectedAndRestored) {
  platform::SetCounterSource(FakeCounter, 1000);
  platform::SetTickSource(FakeTick);
  EXPECT_EQ(platform::Counter(), 777);
  EXPECT_EQ(platform::CounterFrequency(), 1000);
  EXPECT_EQ(platform::TickMs(), 42u);
  platform::SetCounterSource(nullptr, 0);
  platform::SetTickSource(nullptr);
  EXPECT_GT(platform::CounterFrequency(), 0);
  const int64_t a = platform::Counter();
  EXPECT_LE(a, platform::Counter());
}
