#pragma once
// KeyTrack: keyed values of one quantity of an animation track: ascending key times (seconds)
// and one value per key. Sampling finds the first key at or after the time (binary search):
// before the first key the first value, after the last the last value, between two keys a
// blend by the fraction of the way from the earlier to the later one: positions and scales
// linearly, rotations by Quat::Slerp, bytes (visibility) truncated, so a change takes effect
// at the later key. The fraction is kept within 0..1, so keys out of order give a value
// between their neighbours rather than one beyond them. No keys: the zero value.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/math/math3d.h"

inline Vec3 InterpolateKey(const Vec3& a, const Vec3& b, float f) { return a + (b - a) * f; }
inline Quat InterpolateKey(const Quat& a, const Quat& b, float f) { return Quat::Slerp(a, b, f); }
// The byte values taken as they are (0..255) and the result between them, so it fits a byte.
inline uint8_t InterpolateKey(uint8_t a, uint8_t b, float f) {
  const float value = (static_cast<float>(b) - static_cast<float>(a)) * f + static_cast<float>(a);
  return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

template <class T>
T ZeroKeyValue() {
  return T{};
}
template <>
inline Quat ZeroKeyValue<Quat>() {
  return Quat{0.0f, 0.0f, 0.0f, 0.0f};
}

template <class T>
struct KeyTrack {
  std::vector<float> times;  // ascending
  std::vector<T> values;     // one per key

  int32_t NumKeys() const { return static_cast<int32_t>(std::min(times.size(), values.size())); }

  T Sample(float t) const {
    const size_t count = static_cast<size_t>(NumKeys());
    if (count == 0) return ZeroKeyValue<T>();
    const auto first = times.begin();
    const size_t k = static_cast<size_t>(std::lower_bound(first, first + static_cast<ptrdiff_t>(count), t) - first);
    if (k >= count) return values[count - 1];
    if (k == 0) return values[0];
    float f = (t - times[k - 1]) / (times[k] - times[k - 1]);
    if (!(f >= 0.0f)) f = 0.0f;  // NaN too
    if (f > 1.0f) f = 1.0f;
    return InterpolateKey(values[k - 1], values[k], f);
  }
};
