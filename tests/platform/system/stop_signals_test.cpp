#include "platform/system/stop_signals.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include "platform/dialogs/desktop_dialogs.h"
#include "support/environment_value.h"
#include "support/temp_folder.h"

namespace {

// Each signal that asks the program to end is only noted while the handlers are installed;
// once they are gone, nothing is asked any more and the handlers found before are back.
TEST(StopSignals, TermHupAndIntAreNotedWhileInstalled) {
  for (int number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(number);
    struct sigaction before {};
    sigaction(number, nullptr, &before);
    {
      const platform::StopSignals signals;
      EXPECT_FALSE(platform::StopRequested());
      std::raise(number);
      EXPECT_TRUE(platform::StopRequested());
    }
    EXPECT_FALSE(platform::StopRequested());
    struct sigaction after {};
    sigaction(number, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
  }
}

std::atomic<int> g_overdue{0};
int g_overdue_seconds = 0;
std::thread::id g_overdue_thread;
volatile std::sig_atomic_t g_at_once = 0;
void RecordOverdue(int seconds) {
  g_overdue_thread = std::this_thread::get_id();
  g_overdue_seconds = seconds;
  ++g_overdue;
}
void RecordAtOnce() { g_at_once = 1; }

// Given its ends, a request the main thread does not see in the grace is ended on a thread of
// its own, once, as is one it saw (it asked StopRequested) but did not end in the time for
// ending; a StopSignals that goes before that ends nothing; and a second request ends the
// program at once, in the handler.
TEST(StopSignals, ARequestTheMainThreadDoesNotAnswerIsEndedForIt) {
  struct Case {
    const char* what;
    int requests;
    bool seen;    // the main thread asks StopRequested after the request
    bool ending;  // the main thread began to end before the request
    bool wait_for_overdue;
    int overdue;  // times the overdue end is called
    int seconds;  // it is given
    bool at_once;
  };
  const Case cases[] = {
      {"no request", 0, false, false, false, 0, 0, false},
      {"a request answered at once", 1, true, false, false, 0, 0, false},
      {"a request never seen", 1, false, false, true, 1, platform::kStopGraceMs / 1000, false},
      {"a request seen and not ended", 1, true, false, true, 1, platform::kStopEndingMs / 1000, false},
      {"a request while the main thread ends, not ended", 1, false, true, true, 1, platform::kStopEndingMs / 1000,
       false},
      {"a second request", 2, false, false, false, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_overdue = 0;
    g_at_once = 0;
    {
      const platform::StopSignals signals({RecordOverdue, RecordAtOnce});
      if (c.ending) platform::StopEnding();
      for (int i = 0; i < c.requests; ++i) std::raise(i == 0 ? SIGTERM : SIGINT);
      if (c.seen) {
        EXPECT_TRUE(platform::StopRequested());
      }
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (c.wait_for_overdue && g_overdue == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    EXPECT_EQ(g_overdue, c.overdue);
    if (c.overdue > 0) {
      EXPECT_NE(g_overdue_thread, std::this_thread::get_id());
      EXPECT_EQ(g_overdue_seconds, c.seconds);
    }
    EXPECT_EQ(g_at_once != 0, c.at_once);
  }
}

// A desktop dialog open when the stop comes is ended and counts as cancelled: the program
// waits for no answer.
TEST(StopSignals, AnOpenDesktopDialogIsEndedAndCancelled) {
  TempFolder folder;
  const std::string program = folder.WriteFile("never_answers", "#!/bin/sh\nexec sleep 60\n");
  chmod(program.c_str(), 0755);
  EnvironmentValue display("DISPLAY", ":99");  // the stand-in needs none, the host asks for one
  platform::ProgramDialogHost host(program);
  const platform::StopSignals signals;
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::raise(SIGTERM);
  });
  uint32_t rgb = 0;
  std::string why;
  EXPECT_EQ(host.ChooseColor(platform::ColorRequest{"colour", 0x102030}, rgb, why), platform::DialogAnswer::kCancelled)
      << why;
  stopper.join();
}

}  // namespace
