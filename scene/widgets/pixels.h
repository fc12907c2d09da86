#pragma once
// Float positions turned into whole pixels: truncated towards zero like a plain cast, but a
// value beyond the range is clamped to it and NaN gives 0, so no cast is undefined. The range
// stops at the largest float below 2^31, so the result also goes back into a float exactly.
// A line between two float points is drawn between their whole pixels the same way.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/interfaces/draw_interface.h"
#include "core/math/geometry2d.h"

inline constexpr int32_t kLargestPixel = 2147483520;

inline int32_t TruncateToInt(float value) {
  if (std::isnan(value)) return 0;
  const float limit = static_cast<float>(kLargestPixel);
  return static_cast<int32_t>(std::clamp(value, -limit, limit));
}

// One colour from a to b, each end truncated to its pixel as above.
inline void DrawPixelLine(DrawInterface& draw, const Vec2& a, const Vec2& b, uint32_t argb) {
  draw.DrawLine2D(TruncateToInt(a.x), TruncateToInt(a.y), TruncateToInt(b.x), TruncateToInt(b.y), argb, argb);
}
