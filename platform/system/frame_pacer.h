#pragma once
// The frame pacer: a thread of its own that sleeps one frame period and then signals an
// auto-reset event, again and again, so that the main thread draws at most one frame per
// period and never catches up on periods it missed. The frame rate cap is read again at
// every period. It shares only the event, the cap and its stop flag with the main thread;
// the cap and the flag are atomics.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

// An event that stays signalled until one waiter takes it; signalling twice before a wait
// still releases only one wait.
class AutoResetEvent {
 public:
  void Signal();                                      // sets the event, waking one waiter
  void Wait();                                        // blocks until the event is set, then clears it
  bool WaitFor(std::chrono::milliseconds timeout);    // the same with a time-out; false when it ran out

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_ = false;
};

// The pacer's period in whole milliseconds: 1000 / fps_cap truncated toward zero. A cap of 0
// or less (or not a number) is taken as 1 frame per second; the period is at most an hour.
int PacerPeriodMs(float fps_cap);

// What RaiseThreadPriority obtained for the calling thread.
struct ThreadPriority {
  bool realtime = false;  // the round-robin real-time class at its top priority
  int nice = 0;           // otherwise the thread's nice value (lower runs first)
};

// Asks for the highest priority the system grants the calling thread: the real-time class
// first, else the lowest nice value allowed. A refusal is no error: what was granted is
// returned and the thread goes on as it is.
ThreadPriority RaiseThreadPriority();

class FramePacer {
 public:
  FramePacer() = default;
  ~FramePacer();  // stops and joins the thread
  FramePacer(const FramePacer&) = delete;
  FramePacer& operator=(const FramePacer&) = delete;

  bool Start(float fps_cap);        // starts the thread; false when it already runs or cannot start
  void Stop();                      // ends the thread without waiting out its period, signals once more, joins
  bool Running() const { return thread_.joinable(); }
  void SetFpsCap(float fps_cap);    // taken at the next period
  float FpsCap() const { return fps_cap_.load(); }
  void WaitForFrame() { event_.Wait(); }  // blocks until the next signal
  AutoResetEvent& Event() { return event_; }
  // What the thread obtained as it started (it raises its own priority first); the default
  // value until then.
  ThreadPriority Priority() const;

 private:
  void Run();

  AutoResetEvent event_;
  std::atomic<float> fps_cap_{50.0f};
  std::atomic<bool> stop_{false};
  std::mutex sleep_mutex_;              // only for waking the sleeping pacer early on Stop
  std::condition_variable sleep_wake_;
  std::thread thread_;
  mutable std::mutex priority_mutex_;
  ThreadPriority priority_;
};

}  // namespace platform
