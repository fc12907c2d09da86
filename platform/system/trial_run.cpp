#include "platform/system/trial_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system/clock.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define ENGINE_TRIAL_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_TRIAL_SANITIZED 1
#endif
#ifdef ENGINE_TRIAL_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace platform {
namespace {

// The child's exit codes for what its work returned: above those a sanitizer or the C runtime
// gives when it ends a process.
constexpr int kResultBase = 100;

// In the child: a fault ends it at once, by its own signal, with nothing said and nothing
// written by whatever handlers this process installed (a sanitizer, a fuzzer).
[[noreturn]] void RunChild(const std::function<int()>& work) {
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) std::signal(fault, SIG_DFL);
#ifdef ENGINE_TRIAL_SANITIZED
  __sanitizer_set_death_callback(nullptr);
#endif
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDERR_FILENO);
  _exit(kResultBase + std::clamp(work(), 0, 99));
}

std::string Describe(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  }
  return "exit code " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

TrialOutcome RunTrial(const std::function<int()>& work, double seconds_allowed) {
  TrialOutcome outcome;
  const pid_t child = fork();
  if (child < 0) {
    outcome.why = std::string("no child process: ") + std::strerror(errno);
    return outcome;
  }
  if (child == 0) RunChild(work);
  const uint32_t start = TickMs();
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) {
      outcome.why = std::string("the child process was lost: ") + std::strerror(errno);
      return outcome;
    }
    if ((TickMs() - start) / 1000.0 > seconds_allowed) {
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      char text[64];
      std::snprintf(text, sizeof text, "it did not end within %g seconds", seconds_allowed);
      outcome.why = text;
      return outcome;
    }
    usleep(1000);
  }
  outcome.returned = WIFEXITED(status) && WEXITSTATUS(status) >= kResultBase;
  if (outcome.returned) outcome.result = WEXITSTATUS(status) - kResultBase;
  else outcome.why = Describe(status);
  return outcome;
}

}  // namespace platform
