#include "platform/system/stop_signals.h"

#include <semaphore.h>

#include <cerrno>
#include <ctime>

namespace platform {
namespace {

constexpr int kStopSignals[3] = {SIGTERM, SIGHUP, SIGINT};

volatile std::sig_atomic_t g_stop_requested = 0;
volatile std::sig_atomic_t g_main_done = 0;  // the StopSignals is going: the watchdog ends
StopEnds g_ends;
sem_t g_wake;  // posted at each request and when the StopSignals goes

extern "C" void NoteStop(int) {
  if (g_stop_requested && g_ends.at_once) g_ends.at_once();
  g_stop_requested = 1;
  if (g_ends.overdue) sem_post(&g_wake);  // async-signal-safe
}

void WaitForWake() {
  while (sem_wait(&g_wake) != 0 && errno == EINTR) {
  }
}

// False when the time ran out first.
bool WaitForWakeUntil(const timespec& until) {
  for (;;) {
    if (sem_timedwait(&g_wake, &until) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Waits for a request, then for the main thread for the grace; ends the program when the main
// thread has not come back by then.
void Watch() {
  WaitForWake();
  if (g_main_done) return;
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += kStopGraceMs / 1000;
  until.tv_nsec += static_cast<long>(kStopGraceMs % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_nsec -= 1000000000L;
    ++until.tv_sec;
  }
  while (!g_main_done) {
    if (!WaitForWakeUntil(until)) {
      if (!g_main_done) g_ends.overdue();
      return;
    }
  }
}

}  // namespace

StopSignals::StopSignals(StopEnds ends) {
  g_stop_requested = 0;
  g_main_done = 0;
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
    g_main_done = 1;
    sem_post(&g_wake);
    watchdog_.join();
    sem_destroy(&g_wake);
  }
  g_ends = {};
  g_stop_requested = 0;
}

bool StopRequested() { return g_stop_requested != 0; }

}  // namespace platform
