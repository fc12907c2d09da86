#include "platform/system/stop_signals.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
