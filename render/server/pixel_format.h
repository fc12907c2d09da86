#pragma once
// Pixel formats against the device's texel formats, and ConvertPixels, the converter of a run
// of contiguous pixels from one PixelFormat to another. Float channels are clamped to 0..1
// before they become integer channels. A pair the converter has no rule for returns false and
// writes nothing.
#include <cstdint>

#include "core/interfaces/render_types.h"
#include "platform/gpu/gpu_types.h"

// 0 to 7 as their namesakes, 255 as Unknown, every other value as A4R4G4B4.
platform::GpuFormat ToGpuFormat(int32_t format);
// The eight formats of the same names back to 0..7; any other (compressed ones among them) is 255.
int32_t FromGpuFormat(platform::GpuFormat format);

// Converts `count` pixels from `src` (in `src_format`) into `dst` (in `dst_format`). Count 0
// converts nothing and is true for a supported pair; an unsupported pair, a negative count or
// a null pointer with pixels to convert is false.
bool ConvertPixels(void* dst, int32_t dst_format, const void* src, int32_t src_format, int32_t count);
