#pragma once
// Seconds of the calling thread's processor time: a figure that other programs on a busy
// machine do not stretch, as they do the wall clock. The benchmarks whose two sides make a
// ratio time each side with it, the sides taking turns inside one loop.
#include <time.h>

inline double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}
