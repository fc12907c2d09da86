#pragma once
// Time sources of the engine: a monotonic millisecond tick and a high-resolution counter.
// Both can be replaced by tests; a replaced source stays until it is reset with nullptr.
#include <cstdint>

namespace platform {

using TickSource = uint32_t (*)();
using CounterSource = int64_t (*)();

uint32_t TickMs();            // milliseconds since an arbitrary start; wraps after 49 days
int64_t Counter();            // high-resolution counter value
int64_t CounterFrequency();   // counter steps per second

void SetTickSource(TickSource source);        // nullptr restores the system clock
void SetCounterSource(CounterSource source, int64_t frequency);  // nullptr restores it

}  // namespace platform
