#pragma once
// Texel arithmetic of the device layer on the CPU: sizes of formats and mip levels, the
// decoding of every format (DXT blocks among them) to 32-bit A8R8G8B8 texels, the encoding
// back from them, and the 2x2 box filter that makes mip levels. Rows are top to bottom and
// tightly packed unless a pitch is given. Nothing here touches GL.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace platform {

constexpr uint32_t kMaxTextureSide = 16384;

bool IsCompressedFormat(GpuFormat format);
uint32_t FormatBytesPerPixel(GpuFormat format);  // 0 for compressed and unknown formats
uint32_t FormatBlockBytes(GpuFormat format);     // bytes of one 4x4 block; 0 when not compressed
uint32_t FormatRowPitch(GpuFormat format, uint32_t width);  // bytes of one row (of blocks when compressed)
uint32_t FormatRows(GpuFormat format, uint32_t height);     // rows (of blocks) in a level
uint64_t FormatLevelBytes(GpuFormat format, uint32_t width, uint32_t height);
bool FormatHasAlpha(GpuFormat format);

uint32_t FullMipCount(uint32_t width, uint32_t height);  // levels down to 1x1
uint32_t MipSide(uint32_t side, uint32_t level);         // side >> level, at least 1

// Decodes a width x height image of `format` (rows `pitch` bytes apart) into A8R8G8B8 texels.
// Formats without alpha give alpha 255; A8 gives black with that alpha. False for Unknown.
bool DecodeToArgb(GpuFormat format, const uint8_t* src, uint32_t pitch, uint32_t width, uint32_t height,
                  uint32_t* out);

// Encodes A8R8G8B8 texels into `format` (rows `pitch` bytes apart); compressed and unknown
// formats give false.
bool EncodeFromArgb(GpuFormat format, const uint32_t* src, uint32_t width, uint32_t height, uint8_t* out,
                    uint32_t pitch);

// Makes the next mip level of a tightly packed image by averaging 2x2 texels per channel (an
// odd last row or column is averaged with itself). Compressed formats give false.
bool BoxFilterLevel(GpuFormat format, const uint8_t* src, uint32_t width, uint32_t height, uint8_t* out);

// Writes the quad pattern of `quads` quads: quad q gets (b, b+1, b+2, b+2, b+1, b+3) with
// b = 4q, the 16-bit value wrapping from quad 16384 on.
void FillQuadIndices(uint16_t* out, size_t quads);

}  // namespace platform
