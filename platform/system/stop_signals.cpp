#include "platform/system/stop_signals.h"

namespace platform {
namespace {

constexpr int kStopSignals[3] = {SIGTERM, SIGHUP, SIGINT};

volatile std::sig_atomic_t g_stop_requested = 0;

extern "C" void NoteStop(int) { g_stop_requested = 1; }

}  // namespace

StopSignals::StopSignals() {
  g_stop_requested = 0;
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a read or a wait under way goes on; the loops ask in their own time
  for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &action, &previous_[i]);
}

StopSignals::~StopSignals() {
  for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &previous_[i], nullptr);
  g_stop_requested = 0;
}

bool StopRequested() { return g_stop_requested != 0; }

}  // namespace platform
