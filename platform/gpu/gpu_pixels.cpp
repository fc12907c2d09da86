/*
 * Converts texels between the device's formats and packed 32-bit ARGB, answers size questions
 * about formats and mip chains, and builds quad index lists. Uncompressed formats go through
 * DecodeTexel and EncodeTexel one texel at a time. The three DXT formats only decode: DecodeBlock
 * expands each 4x4 block, and DecodeCompressed places the texels in a row-major ARGB image.
 * BoxFilterLevel chains decode, a 2x2 average and encode to make the next mip level. No state is
 * shared between calls.
 */
#include "platform/gpu/gpu_pixels.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Little-endian regardless of host order. Load32 and Store32 copy in host order, so 32-bit formats
// are read as host-order ARGB words.
uint32_t Load16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Store16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
// Widens a 5-bit channel to 8 bits by repeating its top bits in the low ones, so 0 stays 0 and 31
// becomes 255; 16 becomes 132. Expand6 does the same for 6 bits.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }

// Returns 0 for formats it has no case for, including the compressed ones.
uint32_t DecodeTexel(GpuFormat format, const uint8_t* p) {
  switch (format) {
    case GpuFormat::A4R4G4B4: {
      const uint32_t v = Load16(p);
      // Multiplying a nibble by 17 spreads 0..15 evenly over 0..255, so 15 becomes 255.
      return Argb(((v >> 12) & 15) * 17, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
    }
    case GpuFormat::A8R8G8B8: return Load32(p);
    case GpuFormat::X8R8G8B8: return Load32(p) | 0xff000000u;
    case GpuFormat::R5G6B5: {
      const uint32_t v = Load16(p);
      return Argb(255, Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31));
    }
    // Texels are stored as blue, green, red bytes.
    case GpuFormat::R8G8B8: return Argb(255, p[2], p[1], p[0]);
    case GpuFormat::A8: return static_cast<uint32_t>(p[0]) << 24;
    case GpuFormat::X1R5G5B5: {
      const uint32_t v = Load16(p);
      return Argb(255, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
    }
    case GpuFormat::V8U8:  // signed offsets shown around mid-grey
      // U and V are shifted by 128 into red and green with blue at 255, so a zero offset shows as
      // 128, 128, 255.
      return Argb(255, (p[0] + 128u) & 255, (p[1] + 128u) & 255, 255);
    default: return 0;
  }
}

// Narrower channels keep only their top bits (truncation, no rounding): red 255 in R5G6B5 becomes
// 31, red 7 becomes 0.
void EncodeTexel(GpuFormat format, uint32_t c, uint8_t* p) {
  const uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  switch (format) {
    case GpuFormat::A4R4G4B4: Store16(p, ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); break;
    case GpuFormat::A8R8G8B8: Store32(p, c); break;
    case GpuFormat::X8R8G8B8: Store32(p, c | 0xff000000u); break;
    case GpuFormat::R5G6B5: Store16(p, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); break;
    case GpuFormat::R8G8B8:
      p[0] = static_cast<uint8_t>(b);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
      break;
    case GpuFormat::A8: p[0] = static_cast<uint8_t>(a); break;
    // The unused top bit is written as 1.
    case GpuFormat::X1R5G5B5: Store16(p, 0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); break;
    case GpuFormat::V8U8:
      // Subtracting 128 inverts the mid-grey shift of DecodeTexel.
      p[0] = static_cast<uint8_t>(r - 128);
      p[1] = static_cast<uint8_t>(g - 128);
      break;
    default: break;
  }
}

// The four colours of a DXT colour block; the 3-colour mode (first endpoint not greater)
// makes the fourth transparent black, which only DXT1 honours.
void BlockPalette(const uint8_t* block, bool allow_transparent, uint32_t palette[4]) {
  const uint32_t c0 = Load16(block), c1 = Load16(block + 2);
  uint32_t r[4], g[4], b[4];
  r[0] = Expand5(c0 >> 11), g[0] = Expand6((c0 >> 5) & 63), b[0] = Expand5(c0 & 31);
  r[1] = Expand5(c1 >> 11), g[1] = Expand6((c1 >> 5) & 63), b[1] = Expand5(c1 & 31);
  // DXT3 and DXT5 pass allow_transparent false, so they always take the four-colour branch with
  // the two thirds between the endpoints, whatever the endpoint order.
  if (c0 > c1 || !allow_transparent) {
    r[2] = (2 * r[0] + r[1]) / 3, g[2] = (2 * g[0] + g[1]) / 3, b[2] = (2 * b[0] + b[1]) / 3;
    r[3] = (r[0] + 2 * r[1]) / 3, g[3] = (g[0] + 2 * g[1]) / 3, b[3] = (b[0] + 2 * b[1]) / 3;
  } else {
    r[2] = (r[0] + r[1]) / 2, g[2] = (g[0] + g[1]) / 2, b[2] = (b[0] + b[1]) / 2;
    r[3] = g[3] = b[3] = 0;
  }
  for (int i = 0; i < 4; ++i) palette[i] = Argb(255, r[i], g[i], b[i]);
  // Clears the alpha as well as the colour, giving a fully transparent fourth entry.
  if (allow_transparent && c0 <= c1) palette[3] = 0;
}

// Decodes one 4x4 block into 16 texels in row order.
void DecodeBlock(GpuFormat format, const uint8_t* block, uint32_t texels[16]) {
  // DXT3 and DXT5 blocks start with 8 alpha bytes; their colour block follows.
  const uint8_t* colour = format == GpuFormat::Dxt1 ? block : block + 8;
  uint32_t palette[4];
  BlockPalette(colour, format == GpuFormat::Dxt1, palette);
  const uint32_t bits = Load32(colour + 4);
  // Texel i takes bits 2i and 2i+1 of the index word, so the first row sits in the lowest byte.
  for (int i = 0; i < 16; ++i) texels[i] = palette[(bits >> (2 * i)) & 3];
  if (format == GpuFormat::Dxt3) {
    for (int i = 0; i < 16; ++i) {
      // Two 4-bit alphas per byte, the low nibble first: texel 3 is the high nibble of byte 1.
      const uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 15;
      texels[i] = (texels[i] & 0x00ffffffu) | ((a * 17) << 24);
    }
  } else if (format == GpuFormat::Dxt5) {
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t alpha[8] = {a0, a1};
    // With a0 greater than a1, six values lie between the endpoints. Otherwise four do, and the
    // table ends with 0 and 255. For a0 = 200 and a1 = 60, entry 2 is (6*200 + 60) / 7 = 180.
    if (a0 > a1) {
      for (uint32_t k = 1; k < 7; ++k) alpha[k + 1] = ((7 - k) * a0 + k * a1) / 7;
    } else {
      for (uint32_t k = 1; k < 5; ++k) alpha[k + 1] = ((5 - k) * a0 + k * a1) / 5;
      alpha[6] = 0;
      alpha[7] = 255;
    }
    uint64_t index_bits = 0;
    // The 48 index bits come from bytes 2..7, three bits per texel, texel 0 lowest.
    for (int i = 0; i < 6; ++i) index_bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) {
      const uint32_t a = alpha[(index_bits >> (3 * i)) & 7];
      texels[i] = (texels[i] & 0x00ffffffu) | (a << 24);
    }
  }
}

// `pitch` is the byte distance between block rows. Texels of edge blocks that fall past width or
// height are dropped, so a 6x6 level fills `out` from 2x2 blocks without overflow.
bool DecodeCompressed(GpuFormat format, const uint8_t* src, uint32_t pitch, uint32_t width, uint32_t height,
                      uint32_t* out) {
  const uint32_t block_bytes = FormatBlockBytes(format);
  uint32_t texels[16];
  for (uint32_t by = 0; by < FormatRows(format, height); ++by) {
    for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
      DecodeBlock(format, src + by * pitch + bx * block_bytes, texels);
      for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
        if (x < width && y < height) out[static_cast<size_t>(y) * width + x] = texels[i];
      }
    }
  }
  return true;
}

}  // namespace

bool IsCompressedFormat(GpuFormat format) {
  return format == GpuFormat::Dxt1 || format == GpuFormat::Dxt3 || format == GpuFormat::Dxt5;
}

uint32_t FormatBytesPerPixel(GpuFormat format) {
  switch (format) {
    case GpuFormat::A8: return 1;
    case GpuFormat::A4R4G4B4:
    case GpuFormat::R5G6B5:
    case GpuFormat::X1R5G5B5:
    case GpuFormat::V8U8: return 2;
    case GpuFormat::R8G8B8: return 3;
    case GpuFormat::A8R8G8B8:
    case GpuFormat::X8R8G8B8: return 4;
    default: return 0;
  }
}

uint32_t FormatBlockBytes(GpuFormat format) {
  if (format == GpuFormat::Dxt1) return 8;
  return IsCompressedFormat(format) ? 16 : 0;
}

uint32_t FormatRowPitch(GpuFormat format, uint32_t width) {
  // Counts whole 4x4 blocks, at least one, so a DXT1 level 6 texels wide has a pitch of 2 * 8 = 16
  // bytes and a 1x1 level still has one block.
  if (IsCompressedFormat(format)) return std::max(1u, (width + 3) / 4) * FormatBlockBytes(format);
  return width * FormatBytesPerPixel(format);
}

uint32_t FormatRows(GpuFormat format, uint32_t height) {
  return IsCompressedFormat(format) ? std::max(1u, (height + 3) / 4) : height;
}

uint64_t FormatLevelBytes(GpuFormat format, uint32_t width, uint32_t height) {
  return static_cast<uint64_t>(FormatRowPitch(format, width)) * FormatRows(format, height);
}

bool FormatHasAlpha(GpuFormat format) {
  switch (format) {
    case GpuFormat::A4R4G4B4:
    case GpuFormat::A8R8G8B8:
    case GpuFormat::A8:
    case GpuFormat::Dxt1:
    case GpuFormat::Dxt3:
    case GpuFormat::Dxt5: return true;
    default: return false;
  }
}

// Counts halvings of the longer side down to 1: 256x64 gives 9 levels.
uint32_t FullMipCount(uint32_t width, uint32_t height) {
  uint32_t side = std::max(width, height), levels = 1;
  while (side > 1) {
    side >>= 1;
    ++levels;
  }
  return levels;
}

// The guard avoids shifting a 32-bit value by 32 or more, which C++ leaves undefined.
uint32_t MipSide(uint32_t side, uint32_t level) { return level >= 32 ? 1 : std::max(1u, side >> level); }

// `out` receives width * height texels with no padding between rows, whatever the source pitch.
bool DecodeToArgb(GpuFormat format, const uint8_t* src, uint32_t pitch, uint32_t width, uint32_t height,
                  uint32_t* out) {
  if (IsCompressedFormat(format)) return DecodeCompressed(format, src, pitch, width, height, out);
  const uint32_t bpp = FormatBytesPerPixel(format);
  if (bpp == 0) return false;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = src + static_cast<size_t>(y) * pitch;
    uint32_t* dst = out + static_cast<size_t>(y) * width;
    for (uint32_t x = 0; x < width; ++x) dst[x] = DecodeTexel(format, row + x * bpp);
  }
  return true;
}

bool EncodeFromArgb(GpuFormat format, const uint32_t* src, uint32_t width, uint32_t height, uint8_t* out,
                    uint32_t pitch) {
  const uint32_t bpp = FormatBytesPerPixel(format);
  if (bpp == 0) return false;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = out + static_cast<size_t>(y) * pitch;
    const uint32_t* texels = src + static_cast<size_t>(y) * width;
    for (uint32_t x = 0; x < width; ++x) EncodeTexel(format, texels[x], row + x * bpp);
  }
  return true;
}

// Works only on uncompressed formats. The source must be tightly packed, because it is decoded
// with the format's own row pitch. `out` receives the next level, also tightly packed.
bool BoxFilterLevel(GpuFormat format, const uint8_t* src, uint32_t width, uint32_t height, uint8_t* out) {
  if (FormatBytesPerPixel(format) == 0) return false;
  std::vector<uint32_t> texels(static_cast<size_t>(width) * height);
  DecodeToArgb(format, src, FormatRowPitch(format, width), width, height, texels.data());
  const uint32_t w = MipSide(width, 1), h = MipSide(height, 1);
  std::vector<uint32_t> reduced(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; ++y) {
    // Clamping lets a side of 1 reuse its only row or column; an odd side drops its last row or
    // column, as 5 texels reduce to 2 from columns 0..3.
    const uint32_t y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
      const uint32_t quad[4] = {texels[y0 * width + x0], texels[y0 * width + x1], texels[y1 * width + x0],
                                texels[y1 * width + x1]};
      uint32_t result = 0;
      for (uint32_t shift = 0; shift < 32; shift += 8) {
        // Starting at 2 rounds each channel's average to nearest, and a four-sample sum of at most
        // 1022 still divides to 255 within 8 bits, so no channel spills into the next.
        uint32_t sum = 2;
        for (uint32_t t : quad) sum += (t >> shift) & 255;
        result |= (sum / 4) << shift;
      }
      reduced[static_cast<size_t>(y) * w + x] = result;
    }
  }
  return EncodeFromArgb(format, reduced.data(), w, h, out, FormatRowPitch(format, w));
}

// `out` must hold 6 * quads indices. Quad q uses vertices 4q..4q+3 as two triangles, 0 1 2 and 2 1
// 3, that share the edge from vertex 1 to vertex 2.
void FillQuadIndices(uint16_t* out, size_t quads) {
  for (size_t q = 0; q < quads; ++q) {
    const uint16_t b = static_cast<uint16_t>(4 * q);
    const uint16_t pattern[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                 static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 1),
                                 static_cast<uint16_t>(b + 3)};
    std::memcpy(out + 6 * q, pattern, sizeof(pattern));
  }
}

}  // namespace platform
