#pragma once
// The alpha byte of a 0..1 opacity, as the effect tracks write it into ARGB colours.
#include <cstdint>

// opacity x 255, truncated; held to 0..255, NaN counting as 0.
inline uint32_t AlphaByte(float opacity) {
  const float scaled = opacity * 255.0f;
  return scaled > 0.0f ? (scaled < 255.0f ? static_cast<uint32_t>(scaled) : 255u) : 0u;
}
