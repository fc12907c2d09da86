/*
 * Serves the engine's millisecond tick and nanosecond counter from std::chrono::steady_clock
 * unless a test has stored a replacement function. TickMs and Counter load the atomic pointers on
 * each call and fall back to the system source while a pointer is null. CounterFrequency reports
 * the replacement's steps per second, or 10^9 for the system counter.
 */
#include "platform/system/clock.h"

#include <atomic>
#include <chrono>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Truncating to 32 bits makes the millisecond count wrap about every 49.7 days.
uint32_t SystemTick() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch());
  return static_cast<uint32_t>(ms.count());
}

int64_t SystemCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

constexpr int64_t kSystemFrequency = 1'000'000'000;

std::atomic<TickSource> g_tick{nullptr};
std::atomic<CounterSource> g_counter{nullptr};
std::atomic<int64_t> g_frequency{kSystemFrequency};

}  // namespace

uint32_t TickMs() {
  TickSource source = g_tick.load(std::memory_order_relaxed);
  return source ? source() : SystemTick();
}

int64_t Counter() {
  CounterSource source = g_counter.load(std::memory_order_relaxed);
  return source ? source() : SystemCounter();
}

int64_t CounterFrequency() { return g_frequency.load(std::memory_order_relaxed); }

void SetTickSource(TickSource source) { g_tick.store(source); }

void SetCounterSource(CounterSource source, int64_t frequency) {
  g_counter.store(source);
  // A null source or a frequency of 0 or below restores the nanosecond rate, so CounterFrequency
  // never reports 0.
  g_frequency.store(source && frequency > 0 ? frequency : kSystemFrequency);
}

}  // namespace platform
