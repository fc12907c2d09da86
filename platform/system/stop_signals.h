#pragma once
// Requests from outside to end the program: SIGTERM, SIGHUP and SIGINT. While a StopSignals
// lives, such a signal only notes the request. The frame loop ends at its next turn, and the
// long work that can hold the main thread (a script that does not wait, an object file or a
// sound file being read) looks at StopRequested and gives up, so the program ends as it does
// when its window closes: its exit code, the log's pending counts and its exit line written.
// Given the ends below, it ends whatever the main thread does: when that thread has not asked
// StopRequested within kStopGraceMs of the request (one long call of a library, a script that
// took its own checks away), or has asked but not ended within kStopEndingMs (the end of a
// very large tree), a thread of its own ends the program; and a second request ends it at once.
#include <csignal>
#include <thread>

namespace platform {

// How long the main thread has after a request to end to see it, and then to end, before the
// program is ended for it.
constexpr int kStopGraceMs = 3000;
constexpr int kStopEndingMs = 30000;

struct StopEnds {
  // Called on a thread of its own once the time is over, with its seconds; ends the process.
  void (*overdue)(int seconds) = nullptr;
  // Called in the signal handler at a second request; ends the process. Async-signal-safe.
  void (*at_once)() = nullptr;
};

class StopSignals {
 public:
  // Installs the handlers; no stop is requested yet. Without ends, a request is only noted.
  explicit StopSignals(StopEnds ends = {});
  // Puts back the handlers found at construction; no stop is requested then.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction previous_[3];
  std::thread watchdog_;
};

// The main thread begins to end (its last work, the tree's release): a request from now on
// counts as seen, so the program has the time for ending, not the grace, before it is ended.
void StopEnding();

// Whether one of the signals came while a StopSignals lives; cheap enough for a loop to ask at
// each turn. Asked on the thread that made the StopSignals, a yes tells the StopSignals that
// the request was seen.
bool StopRequested();

}  // namespace platform
