#pragma once
// Small numeric helpers shared by the emitters and operators.
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/system/random.h"

// One draw of the engine's generator as a value in [a, b].
inline float ParticleUniform(float a, float b) {
  const double v = platform::Random() / static_cast<double>(platform::kRandomMax);
  return static_cast<float>(a + v * (static_cast<double>(b) - a));
}

// Truncated toward zero, saturated to the int range; NaN gives 0.
inline int32_t SaturatingTrunc(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
