/*
 * Implements the stopwatch on the platform counter, the float-to-ARGB packing and the closing of a
 * mapped file.
 */
#include "core/base/utilities.h"

#include <cmath>

#include "core/base/log.h"
#include "platform/files/files.h"
#include "platform/system/clock.h"

Stopwatch::Stopwatch() : frequency_(platform::CounterFrequency()) { Reset(0.0f); }

void Stopwatch::Reset(float period) {
  period_ = period;
  start_ = platform::Counter();
}

float Stopwatch::Seconds(bool raw) const {
  if (frequency_ <= 0) return 0.0f;
  const double seconds = static_cast<double>(platform::Counter() - start_) / static_cast<double>(frequency_);
  // With a period of 2 s, 5.5 s elapsed reads as 1.5.
  if (period_ != 0.0 && !raw) return static_cast<float>(std::fmod(seconds, period_));
  return static_cast<float>(seconds);
}

namespace {

uint32_t PackChannel(float value) {
  if (!(value > 0.0f)) return 0;  // also NaN
  if (value > 1.0f) value = 1.0f;
  // Truncates, so 0.5 gives 127 and only exactly 1.0 gives 255.
  return static_cast<uint32_t>(static_cast<double>(value) * 255.0);
}

}  // namespace

uint32_t PackColor(const FloatColor& color) {
  return (PackChannel(color.a) << 24) | (PackChannel(color.r) << 16) | (PackChannel(color.g) << 8) |
         PackChannel(color.b);
}

bool MappedFile::CloseIfOpen() {
  if (!view) return true;
  if (!platform::UnmapView(view, view_size)) {
    LogError("Could not memory-unmap file.");
    return false;
  }
  view = nullptr;
  view_size = 0;
  // The handle is closed only after a successful unmap, so a failed unmap leaves the record open
  // for another try.
  platform::CloseHandle(file);
  file = -1;
  return true;
}
