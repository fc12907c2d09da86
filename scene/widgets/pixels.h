#pragma once
// Float positions turned into whole pixels: truncated towards zero like a plain cast, but a
// value beyond the range is clamped to it and NaN gives 0, so no cast is undefined. The range
// stops at the largest float below 2^31, so the result also goes back into a float exactly.
#include <algorithm>
#include <cmath>
#include <cstdint>

inline constexpr int32_t kLargestPixel = 2147483520;

inline int32_t TruncateToInt(float value) {
  if (std::isnan(value)) return 0;
  const float limit = static_cast<float>(kLargestPixel);
  return static_cast<int32_t>(std::clamp(value, -limit, limit));
}
