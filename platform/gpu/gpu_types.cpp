/*
 * Appends vertex elements at the running stride and checks that a finished layout has one kind of
 * position and every element inside the stride.
 */
#include "platform/gpu/gpu_types.h"

namespace platform {

VertexFormat& VertexFormat::AddUv() {
  if (uv_count < kMaxUvSets) Place(uv[uv_count++], 8);
  return *this;
}

bool VertexFormat::IsValid() const {
  // Exactly one of position and transformed must be set; having both or neither fails.
  if (stride == 0 || (position == kAbsent) == (transformed == kAbsent)) return false;
  auto inside = [this](int32_t offset, uint32_t bytes) {
    // The 64-bit sum cannot wrap for offsets near the int32 limit.
    return offset == kAbsent || (offset >= 0 && static_cast<uint64_t>(offset) + bytes <= stride);
  };
  if (!inside(position, 12) || !inside(transformed, 16) || !inside(normal, 12) || !inside(diffuse, 4) ||
      !inside(specular, 4) || uv_count > kMaxUvSets) {
    return false;
  }
  for (uint32_t i = 0; i < uv_count; ++i) {
    if (uv[i] == kAbsent || !inside(uv[i], 8)) return false;
  }
  return true;
}

}  // namespace platform
