#include "platform/system/frame_pacer.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

void AutoResetEvent::Signal() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
  }
  changed_.notify_one();
}

void AutoResetEvent::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return signalled_; });
  signalled_ = false;
}

bool AutoResetEvent::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [this] { return signalled_; })) return false;
  signalled_ = false;
  return true;
}

int PacerPeriodMs(float fps_cap) {
  constexpr double kLongestMs = 3600000.0;  // an hour: caps near zero must not overflow the period
  const double cap = std::isnan(fps_cap) || fps_cap <= 0.0f ? 1.0 : static_cast<double>(fps_cap);
  return static_cast<int>(std::min(1000.0 / cap, kLongestMs));
}

ThreadPriority RaiseThreadPriority() {
  ThreadPriority granted;
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_RR);
  if (param.sched_priority >= 0 && pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) {
    granted.realtime = true;
    return granted;
  }
  // On Linux the nice value of a thread id is the thread's own. Unprivileged threads may only
  // go as low as their limit allows: the first value granted, from the lowest up, is the best.
  const auto thread = static_cast<id_t>(gettid());
  for (int nice = -20; nice < 0; ++nice) {
    if (setpriority(PRIO_PROCESS, thread, nice) == 0) {
      granted.nice = nice;
      return granted;
    }
  }
  granted.nice = getpriority(PRIO_PROCESS, thread);
  return granted;
}

FramePacer::~FramePacer() { Stop(); }

ThreadPriority FramePacer::Priority() const {
  std::lock_guard<std::mutex> lock(priority_mutex_);
  return priority_;
}

bool FramePacer::Start(float fps_cap) {
  if (thread_.joinable()) return false;
  SetFpsCap(fps_cap);
  stop_.store(false);
  try {
    thread_ = std::thread(&FramePacer::Run, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void FramePacer::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(sleep_mutex_);
    stop_.store(true);
  }
  sleep_wake_.notify_all();
  thread_.join();
}

void FramePacer::SetFpsCap(float fps_cap) { fps_cap_.store(fps_cap); }

void FramePacer::Run() {
  const ThreadPriority granted = RaiseThreadPriority();
  {
    std::lock_guard<std::mutex> lock(priority_mutex_);
    priority_ = granted;
  }
  while (!stop_.load()) {
    const auto period = std::chrono::milliseconds(PacerPeriodMs(fps_cap_.load()));
    {
      std::unique_lock<std::mutex> lock(sleep_mutex_);
      if (sleep_wake_.wait_for(lock, period, [this] { return stop_.load(); })) break;
    }
    event_.Signal();
  }
  event_.Signal();  // a main thread still waiting for a frame is let go
}

}  // namespace platform
