#include "platform/system/stop_signals.h"

#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace platform {
namespace {

constexpr int kStopSignals[3] = {SIGTERM, SIGHUP, SIGINT};

volatile std::sig_atomic_t g_stop_requested = 0;
std::atomic<bool> g_main_done{false};  // the StopSignals is going: the watchdog ends
std::atomic<bool> g_seen{false};       // the main thread saw the request
std::thread::id g_main_thread;         // the one that made the StopSignals
StopEnds g_ends;
sem_t g_wake;  // posted at each request and when the StopSignals goes

extern "C" void NoteStop(int) {
  if (g_stop_requested && g_ends.at_once) g_ends.at_once();
  const int saved_errno = errno;  // the code the signal came into reads its own
  g_stop_requested = 1;
  if (g_ends.overdue) sem_post(&g_wake);  // async-signal-safe
  errno = saved_errno;
}

void WaitForWake() {
  while (sem_wait(&g_wake) != 0 && errno == EINTR) {
  }
}

// The moment `milliseconds` after now, on the steady clock: setting the wall clock moves it not.
timespec After(int milliseconds) {
  timespec at{};
  clock_gettime(CLOCK_MONOTONIC, &at);
  at.tv_sec += milliseconds / 1000;
  at.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (at.tv_nsec >= 1000000000L) {
    at.tv_nsec -= 1000000000L;
    ++at.tv_sec;
  }
  return at;
}

// Until the StopSignals goes (true) or the time runs out (false).
bool WaitForMainUntil(const timespec& until) {
  while (!g_main_done) {
    if (sem_clockwait(&g_wake, CLOCK_MONOTONIC, &until) != 0 && errno != EINTR) return g_main_done;
  }
  return true;
}

// Waits for a request, then for the main thread to see it within the grace and to end within
// the time for ending; ends the program for it when it does not.
void Watch() {
  WaitForWake();
  if (g_main_done) return;
  const timespec ending = After(kStopEndingMs);
  if (WaitForMainUntil(After(kStopGraceMs))) return;
  if (!g_seen) {
    g_ends.overdue(kStopGraceMs / 1000);
    return;
  }
  if (!WaitForMainUntil(ending)) g_ends.overdue(kStopEndingMs / 1000);
}

}  // namespace

StopSignals::StopSignals(StopEnds ends) {
  g_stop_requested = 0;
  g_main_done = false;
  g_seen = false;
  g_main_thread = std::this_thread::get_id();
  g_ends = ends;
  if (g_ends.overdue) {
    sem_init(&g_wake, 0, 0);
    watchdog_ = std::thread(Watch);
  }
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a read or a wait under way goes on; the loops ask in their own time
  for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &action, &previous_[i]);
}

StopSignals::~StopSignals() {
  for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &previous_[i], nullptr);
  if (watchdog_.joinable()) {
    g_main_done = true;
    sem_post(&g_wake);
    watchdog_.join();
    sem_destroy(&g_wake);
  }
  g_ends = {};
  g_stop_requested = 0;
}

void StopEnding() { g_seen = true; }

bool StopRequested() {
  if (g_stop_requested == 0) return false;
  if (!g_seen.load(std::memory_order_relaxed) && std::this_thread::get_id() == g_main_thread) g_seen = true;
  return true;
}

}  // namespace platform
