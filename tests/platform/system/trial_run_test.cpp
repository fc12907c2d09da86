/*
 * Checks that RunTrial runs work in a child process and reports either its return value or why it
 * did not return. The reason is the signal, written as number and name, or the time limit it
 * overran.
 */
#include "platform/system/trial_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

TEST(TrialRunTest, TellsWhatTheWorkReturnedOrHowTheChildEnded) {
  int touched = 0;
  const platform::TrialOutcome returned = platform::RunTrial([&touched] { return ++touched + 6; }, 30.0);
  EXPECT_TRUE(returned.returned);
  EXPECT_EQ(returned.result, 7);
  EXPECT_EQ(touched, 0) << "the work ran in the child, not here";

  // A fault in the child, which no handler of this process (a sanitizer's) reports.
  const platform::TrialOutcome faulted = platform::RunTrial([] { return std::raise(SIGFPE); }, 30.0);
  EXPECT_FALSE(faulted.returned);
  EXPECT_FALSE(faulted.why.empty());

  const platform::TrialOutcome raised = platform::RunTrial([] { return std::raise(SIGKILL); }, 30.0);
  EXPECT_FALSE(raised.returned);
  EXPECT_EQ(raised.why, "signal 9 (Killed)");

  const platform::TrialOutcome endless = platform::RunTrial([] {
    // pause keeps the child waiting forever, so only the 0.05 second limit ends it, and the reason
    // repeats that limit as given.
    for (;;) pause();
    return 0;
  }, 0.05);
  EXPECT_FALSE(endless.returned);
  EXPECT_EQ(endless.why, "it did not end within 0.05 seconds");
}

}  // namespace
