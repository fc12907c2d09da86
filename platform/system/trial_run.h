#pragma once
// A piece of work tried first in a child process (a fork of this one), for work done by a
// library that a damaged input can crash: what the child does never reaches this process,
// and how it ended says whether the work may be done here. The child writes nothing to the
// error output, reports no fault of its own and leaves no files; it is stopped when it runs
// past the time allowed.
#include <functional>
#include <string>

namespace platform {

struct TrialOutcome {
  bool returned = false;  // the work returned in the child, which exited with its result
  int result = 0;         // what the work returned (0 to 99)
  std::string why;        // otherwise how the child ended: "signal 8 (Floating point exception)"
};

// Runs the work in a child process and waits for it (the calling thread only); a work that
// runs longer than the seconds allowed is killed.
TrialOutcome RunTrial(const std::function<int()>& work, double seconds_allowed);

}  // namespace platform
