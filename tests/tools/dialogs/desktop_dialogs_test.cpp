// The real desktop dialogs, shown on a virtual X server and answered by xdotool: a colour
// typed and accepted, a colour dialog cancelled, a file name typed into the save dialog, an
// open dialog cancelled. Skipped, with a message, when Xvfb, the dialog program or xdotool
// is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs/desktop_dialogs.h"
#include "support/current_folder.h"
#include "support/temp_folder.h"
#include "tools/dialogs/common_dialogs.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);  // for one dialog to be answered

// Starts a program with its arguments; output to /dev/null, or fd 3 onto keep_fd when given.
pid_t Spawn(const std::vector<std::string>& arguments, int keep_fd = -1) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string program = platform::FindProgram(arguments[0]);
  const pid_t child = fork();
  if (child == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0), dup2(null_fd, 1), dup2(null_fd, 2);
    if (keep_fd >= 0) dup2(keep_fd, 3);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

// Waits for a child until the deadline; its exit code, or none when it is still running.
std::optional<int> WaitUntil(pid_t child, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (Clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void SetOrUnset(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

std::optional<std::string> Get(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

class DesktopDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing;
    for (const char* program : {"Xvfb", "zenity", "xdotool"}) {
      if (platform::FindProgram(program).empty()) missing += std::string(missing.empty() ? "" : ", ") + program;
    }
    if (!missing.empty()) GTEST_SKIP() << "the real dialogs need Xvfb, zenity and xdotool; missing: " << missing;
    for (const char* name : kEnvironment) saved_.push_back(Get(name));
    // The dialogs' settings and recent files stay in the test's own folder.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      setenv(name, home_.Native(name).c_str(), 1);
    }
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"}, fds[1]);
    close(fds[1]);
    std::string number;
    pollfd wait_for{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait_for, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb told no display number";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    for (size_t i = 0; i < saved_.size(); ++i) SetOrUnset(kEnvironment[i], saved_[i]);
  }

  // Answers the dialog titled so, while `show` runs it on this thread: once its window is
  // shown and holds the keyboard focus, xdotool types the text, then presses the final key
  // every 300 ms until the dialog has gone (a text ending in a line end has Return pressed
  // after it). Past the patience the X server is ended, which ends the dialog too.
  template <class Show>
  auto Answer(const std::string& title, const std::string& text, const std::string& final_key, Show show) {
    std::atomic<bool> done{false};
    std::thread driver([&] {
      const auto deadline = Clock::now() + kPatience;
      // One xdotool run; whether it ended well before the deadline.
      const auto run = [&](const std::vector<std::string>& arguments) {
        const pid_t child = Spawn(arguments);
        const std::optional<int> code = WaitUntil(child, deadline);
        if (!code) kill(child, SIGKILL), waitpid(child, nullptr, 0);
        return code == 0;
      };
      // The toolkit names the window before it maps it, and focus cannot go to a window that
      // is not shown yet: only a shown window is looked for, and a focus that failed (the
      // window went or was not ready) is tried again.
      const auto focus = [&] {
        while (!done && Clock::now() < deadline) {
          if (run({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$", "windowfocus",
                   "--sync"})) {
            return true;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
      };
      const bool enter = !text.empty() && text.back() == '\n';
      const std::string typed = enter ? text.substr(0, text.size() - 1) : text;
      // Keys of their own, through the keyboard to the focused window: chained after the search,
      // xdotool would send them to the window as synthetic events, which the toolkit may ignore.
      // Typed again, the text first selects what the entry holds, so that it replaces it.
      const auto type = [&](bool again) {
        if (typed.empty()) return;
        if (again) run({"xdotool", "key", "--clearmodifiers", "ctrl+a"});
        run({"xdotool", "type", "--clearmodifiers", "--delay", "20", typed});
        if (enter) run({"xdotool", "key", "--clearmodifiers", "Return"});
      };
      bool found = focus();
      if (found) type(false);
      for (int presses = 1; found && !done && Clock::now() < deadline; ++presses) {
        run({"xdotool", "key", "--clearmodifiers", final_key});
        for (int i = 0; i < 15 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Still there after a while: the text may have been lost on the way, so it is typed again.
        if (presses % 10 == 0 && !done && (found = focus())) type(true);
      }
      if (!done) kill(xvfb_, SIGTERM);  // gave up: the dialog loses its display
    });
    const auto result = show();
    done = true;
    driver.join();
    return result;
  }

  static constexpr const char* kEnvironment[6] = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME",
                                                  "XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"};
  TempFolder home_;
  std::vector<std::optional<std::string>> saved_;
  pid_t xvfb_ = -1;
};

}  // namespace

TEST_F(DesktopDialogs, TheColourDialogIsAcceptedOrCancelled) {
  ColorDialog dialog(0x80112233);
  // The typed colour needs its own Return before the dialog's "Select" (Alt+S) takes it.
  const bool accepted = Answer("Colour", "#804020\n", "alt+s", [&] { return dialog.Run(); });
  EXPECT_TRUE(accepted);
  EXPECT_EQ(ArgbToColorRef(dialog.Result()), 0xFF804020u);
  ColorDialog cancelled(0xff000000);
  EXPECT_FALSE(Answer("Colour", "", "Escape", [&] { return cancelled.Run(); }));
  EXPECT_EQ(cancelled.Result(), 0xFF000000u);
}

TEST_F(DesktopDialogs, AFileNameIsTypedIntoTheSaveDialogAndTheOpenDialogIsCancelled) {
  TempFolder work;
  CurrentFolder in(work.Path());
  const std::string folder = std::filesystem::current_path().string();
  FileDialog save;
  save.AddFilter("Script Files", "*.tjml");
  save.SetDefaultExtension("tjml");
  EXPECT_TRUE(Answer("Save As", "picked", "Return", [&] { return save.Save(); }));
  EXPECT_EQ(save.FileName(), folder + "/picked.tjml");
  // Offered a file in another folder, Return alone saves there under its name.
  TempFolder pages;
  FileDialog offered;
  offered.SetDefaultExtension("tjml");
  offered.SetInitialFile(pages.Native("hall.tjml"));
  EXPECT_TRUE(Answer("Save As", "", "Return", [&] { return offered.Save(); }));
  EXPECT_EQ(offered.FileName(), pages.Native("hall.tjml"));
  FileDialog open;
  open.AddFilter("Script Files", "*.tjml");
  EXPECT_FALSE(Answer("Open", "", "Escape", [&] { return open.Open(); }));
  EXPECT_EQ(open.FileName(), "");
  EXPECT_EQ(std::filesystem::current_path().string(), folder);
}
