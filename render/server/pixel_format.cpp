/*
 * Converts runs of pixels between the engine's PixelFormat codes and maps those codes to and from
 * the device's GpuFormat. ConvertPixels checks the format pair, the count and the pointers, then
 * either copies the bytes unchanged (same format) or sends the run to one To<format> function.
 * That function picks a per-pixel lambda for the source format and runs it through Each. Pixels
 * are read and written with memcpy through small load and store helpers, so the buffers need no
 * alignment, and every pixel is a fixed number of bytes.
 */
#include "render/server/pixel_format.h"

#include <cstring>

namespace {

using platform::GpuFormat;

// memcpy reads unaligned bytes in host byte order. The 32-bit ARGB values therefore hold blue in
// the lowest byte on a little-endian host.
uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Store16(uint8_t* p, uint32_t v) {
  const uint16_t w = static_cast<uint16_t>(v);
  std::memcpy(p, &w, 2);
}
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The layout of one kPixelFloatARGB pixel: four floats, 16 bytes, in the order a, r, g, b.
struct FloatPixel {
  float a, r, g, b;
};
FloatPixel LoadFloat(const uint8_t* p) {
  FloatPixel f;
  std::memcpy(&f, p, sizeof(f));
  return f;
}
void StoreFloat(uint8_t* p, const FloatPixel& f) { std::memcpy(p, &f, sizeof(f)); }

// A channel in 0..1 scaled to 0..max and truncated; NaN counts as 0.
uint32_t Scale(float channel, float max) {
  // The negated test also sends NaN and every value at or below zero to 0.
  if (!(channel > 0.0f)) return 0;
  // Clamped here, so channels above 1 never pass max. A max of 15 with 0.5 gives 7, because the
  // product 7.5 is truncated.
  if (channel >= 1.0f) return static_cast<uint32_t>(max);
  return static_cast<uint32_t>(channel * max);
}

constexpr float kInv255 = 1.0f / 255.0f;

// R5G6B5 expanded to A8R8G8B8 as the engine's sprite files expect it.
uint32_t ExpandR5G6B5(uint32_t v) {
  // Red and blue widen by shifting. Red also repeats its top bits, so 31 gives 255, while blue 31
  // gives only 248.
  const uint32_t red5 = (v >> 11) & 31, green6 = (v >> 5) & 63, blue5 = v & 31;
  const uint32_t green8 = (green6 << 2) | (green6 >> 4);
  const uint32_t r = (red5 << 3) | (red5 >> 2), g = (green8 | (green8 >> 5)) & 255, b = blue5 << 3;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Callers pass channels already narrowed to 5, 6 and 5 bits; nothing is masked here.
uint32_t PackR5G6B5(uint32_t r, uint32_t g, uint32_t b) { return (r << 11) | (g << 5) | b; }

// Each 8-bit channel of 0xAARRGGBB divided by 255, into a, r, g, b order: 0x80FF0000 gives a about
// 0.502, r 1, g 0, b 0.
FloatPixel ArgbToFloat(uint32_t v) {
  return {static_cast<float>(v >> 24) * kInv255, static_cast<float>((v >> 16) & 255) * kInv255,
          static_cast<float>((v >> 8) & 255) * kInv255, static_cast<float>(v & 255) * kInv255};
}

// One conversion loop: reads a pixel of `in_bytes`, writes one of `out_bytes`.
template <class Op>
void Each(uint8_t* dst, uint32_t out_bytes, const uint8_t* src, uint32_t in_bytes, int32_t count, Op op) {
  // The index is widened to size_t before the multiply, so large counts cannot overflow int32
  // offsets.
  for (int32_t i = 0; i < count; ++i)
    op(dst + static_cast<size_t>(i) * out_bytes, src + static_cast<size_t>(i) * in_bytes);
}

// Each conversion keeps the top four bits of each channel; nothing is rounded.
bool ToA4R4G4B4(uint8_t* d, const uint8_t* s, int32_t from, int32_t n) {
  switch (from) {
    case kPixelA8R8G8B8:
      Each(d, 2, s, 4, n, [](uint8_t* o, const uint8_t* i) {
        const uint32_t v = Load32(i);
        // Each shift moves one channel's high nibble into place. Alpha bits 28..31 go to 12..15,
        // red 20..23 to 8..11, green 12..15 to 4..7 and blue 4..7 to 0..3.
        Store16(o, ((v >> 16) & 0xF000) | ((v >> 12) & 0x0F00) | ((v >> 8) & 0x00F0) | ((v >> 4) & 0x000F));
      });
      return true;
    case kPixelR5G6B5:
      Each(d, 2, s, 2, n, [](uint8_t* o, const uint8_t* i) {
        const uint32_t v = Load16(i);
        // Alpha is opaque (0xF). The high four bits of red (bits 12..15), green (7..10) and blue
        // (1..4) fill the three lower nibbles.
        Store16(o, 0xF000 | (((v >> 12) & 15) << 8) | (((v >> 7) & 15) << 4) | ((v >> 1) & 15));
      });
      return true;
    case kPixelFloatARGB:
      Each(d, 2, s, 16, n, [](uint8_t* o, const uint8_t* i) {
        const FloatPixel f = LoadFloat(i);
        Store16(o, (Scale(f.a, 15) << 12) | (Scale(f.r, 15) << 8) | (Scale(f.g, 15) << 4) | Scale(f.b, 15));
      });
      return true;
    default: return false;
  }
}

bool ToA8R8G8B8(uint8_t* d, const uint8_t* s, int32_t from, int32_t n) {
  switch (from) {
    case kPixelA4R4G4B4:
      Each(d, 4, s, 2, n, [](uint8_t* o, const uint8_t* i) {
        const uint32_t v = Load16(i);
        // A nibble times 17 repeats it in both halves of the byte: 0xF gives 255 and 0x8 gives
        // 136.
        Store32(o, ((v >> 12) & 15) * 17u << 24 | ((v >> 8) & 15) * 17u << 16 | ((v >> 4) & 15) * 17u << 8 |
                       (v & 15) * 17u);
      });
      return true;
    case kPixelR5G6B5:
      Each(d, 4, s, 2, n, [](uint8_t* o, const uint8_t* i) { Store32(o, ExpandR5G6B5(Load16(i))); });
      return true;
    case kPixelR8G8B8:
      Each(d, 4, s, 3, n, [](uint8_t* o, const uint8_t* i) {
        // Three source bytes in blue, green, red order, with alpha opaque.
        Store32(o, 0xFF000000u | (uint32_t{i[2]} << 16) | (uint32_t{i[1]} << 8) | i[0]);
      });
      return true;
    case kPixelA8:
      // The byte becomes alpha, and the colour is white.
      Each(d, 4, s, 1, n, [](uint8_t* o, const uint8_t* i) { Store32(o, (uint32_t{i[0]} << 24) | 0x00FFFFFFu); });
      return true;
    case kPixelFloatARGB:
      Each(d, 4, s, 16, n, [](uint8_t* o, const uint8_t* i) {
        const FloatPixel f = LoadFloat(i);
        // Scale clamps each float to 0..1 and truncates its product with 255.
        Store32(o, (Scale(f.a, 255) << 24) | (Scale(f.r, 255) << 16) | (Scale(f.g, 255) << 8) | Scale(f.b, 255));
      });
      return true;
    default: return false;
  }
}

bool ToR5G6B5(uint8_t* d, const uint8_t* s, int32_t from, int32_t n) {
  switch (from) {
    case kPixelA8R8G8B8:
      Each(d, 2, s, 4, n, [](uint8_t* o, const uint8_t* i) {
        const uint32_t v = Load32(i);
        // The low bits of each 8-bit channel are dropped: red and blue keep 5 bits, green 6. Alpha
        // is lost.
        Store16(o, PackR5G6B5(((v >> 16) & 255) >> 3, ((v >> 8) & 255) >> 2, (v & 255) >> 3));
      });
      return true;
    case kPixelFloatARGB:
      Each(d, 2, s, 16, n, [](uint8_t* o, const uint8_t* i) {
        const FloatPixel f = LoadFloat(i);
        // Green scales to 63 and red and blue to 31, to fill the 5-6-5 fields.
        Store16(o, PackR5G6B5(Scale(f.r, 31), Scale(f.g, 63), Scale(f.b, 31)));
      });
      return true;
    default: return false;
  }
}

bool ToFloat(uint8_t* d, const uint8_t* s, int32_t from, int32_t n) {
  switch (from) {
    case kPixelA8R8G8B8:
      Each(d, 16, s, 4, n, [](uint8_t* o, const uint8_t* i) { StoreFloat(o, ArgbToFloat(Load32(i))); });
      return true;
    case kPixelR5G6B5:
      Each(d, 16, s, 2, n, [](uint8_t* o, const uint8_t* i) {
        FloatPixel f = ArgbToFloat(ExpandR5G6B5(Load16(i)));
        // R5G6B5 has no alpha; ExpandR5G6B5 already sets it opaque, and the float is set to
        // exactly 1 here.
        f.a = 1.0f;
        StoreFloat(o, f);
      });
      return true;
    default: return false;
  }
}

}  // namespace

// Values without a case, kPixelFloatARGB among them, become A4R4G4B4. Only kPixelNone becomes
// Unknown.
GpuFormat ToGpuFormat(int32_t format) {
  switch (format) {
    case kPixelA4R4G4B4: return GpuFormat::A4R4G4B4;
    case kPixelA8R8G8B8: return GpuFormat::A8R8G8B8;
    case kPixelR5G6B5: return GpuFormat::R5G6B5;
    case kPixelR8G8B8: return GpuFormat::R8G8B8;
    case kPixelA8: return GpuFormat::A8;
    case kPixelX1R5G5B5: return GpuFormat::X1R5G5B5;
    case kPixelX8R8G8B8: return GpuFormat::X8R8G8B8;
    case kPixelV8U8: return GpuFormat::V8U8;
    case kPixelNone: return GpuFormat::Unknown;
    default: return GpuFormat::A4R4G4B4;
  }
}

// Device formats without an engine code, such as compressed ones, give kPixelNone.
int32_t FromGpuFormat(GpuFormat format) {
  switch (format) {
    case GpuFormat::A4R4G4B4: return kPixelA4R4G4B4;
    case GpuFormat::A8R8G8B8: return kPixelA8R8G8B8;
    case GpuFormat::R5G6B5: return kPixelR5G6B5;
    case GpuFormat::R8G8B8: return kPixelR8G8B8;
    case GpuFormat::A8: return kPixelA8;
    case GpuFormat::X1R5G5B5: return kPixelX1R5G5B5;
    case GpuFormat::X8R8G8B8: return kPixelX8R8G8B8;
    case GpuFormat::V8U8: return kPixelV8U8;
    default: return kPixelNone;
  }
}

bool ConvertPixels(void* dst, int32_t dst_format, const void* src, int32_t src_format, int32_t count) {
  if (count < 0) return false;
  // A same-format pair is a plain copy only for these five formats. A8 to A8, for one, is neither
  // a copy nor a supported pair, so it returns false.
  const bool copy = dst_format == src_format &&
                    (dst_format == kPixelA4R4G4B4 || dst_format == kPixelA8R8G8B8 || dst_format == kPixelR5G6B5 ||
                     dst_format == kPixelR8G8B8 || dst_format == kPixelFloatARGB);
  // Mirrors the cases of the To<format> functions below, so that a pair is refused before any byte
  // is written.
  auto supported = [&](int32_t to, int32_t from) {
    switch (to) {
      case kPixelA4R4G4B4: return from == kPixelA8R8G8B8 || from == kPixelR5G6B5 || from == kPixelFloatARGB;
      case kPixelA8R8G8B8:
        return from == kPixelA4R4G4B4 || from == kPixelR5G6B5 || from == kPixelR8G8B8 || from == kPixelA8 ||
               from == kPixelFloatARGB;
      case kPixelR5G6B5: return from == kPixelA8R8G8B8 || from == kPixelFloatARGB;
      case kPixelFloatARGB: return from == kPixelA8R8G8B8 || from == kPixelR5G6B5;
      default: return false;
    }
  };
  // The pair is checked before the count, so an unsupported pair is false even with zero pixels.
  if (!copy && !supported(dst_format, src_format)) return false;
  if (count == 0) return true;
  // Pointers are checked only when there is work to do; a null buffer with count 0 is still true.
  if (!dst || !src) return false;
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  if (copy) {
    // memmove, not memcpy, so overlapping source and destination ranges are allowed.
    std::memmove(d, s, static_cast<size_t>(count) * PixelFormatBytes(dst_format));
    return true;
  }
  switch (dst_format) {
    case kPixelA4R4G4B4: return ToA4R4G4B4(d, s, src_format, count);
    case kPixelA8R8G8B8: return ToA8R8G8B8(d, s, src_format, count);
    case kPixelR5G6B5: return ToR5G6B5(d, s, src_format, count);
    // Only kPixelFloatARGB reaches this branch, because the supported check refused every other
    // destination.
    default: return ToFloat(d, s, src_format, count);
  }
}
