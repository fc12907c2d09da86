#pragma once
// Requests from outside to end the program: SIGTERM, SIGHUP and SIGINT. While a StopSignals
// lives, such a signal only notes the request. The frame loop ends at its next turn, and the
// long work that can hold the main thread (a script that does not wait, an object file or a
// sound file being read) looks at StopRequested and gives up, so the program ends as it does
// when its window closes: its exit code, the log's pending counts and its exit line written.
#include <csignal>

namespace platform {

class StopSignals {
 public:
  StopSignals();   // installs the handlers; no stop is requested yet
  ~StopSignals();  // puts back the handlers found at construction; no stop is requested then
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction previous_[3];
};

// Whether one of the signals came while a StopSignals lives; cheap enough for a loop to ask at
// each turn.
bool StopRequested();

}  // namespace platform
