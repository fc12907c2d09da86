// Pixel conversion between formats, and pixel formats against the device's texel formats.
#include "render/server/pixel_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

// One single-pixel conversion. Both pixels are passed as the address of a uint32_t, so only its
// low PixelFormatBytes bytes are read or written.
struct Case {
  int32_t dst_format;
  int32_t src_format;
  uint32_t src;       // the source pixel as an integer of its size
  uint32_t expected;  // the destination pixel as an integer of its size
};

// Integer pixels: the low PixelFormatBytes bytes of the values, little-endian.
TEST(ConvertPixelsTest, IntegerPairs) {
  // Nibbles widen by repetition, so 0x1234 becomes 0x11223344, and narrow to the top nibble of
  // each byte, so 0x12345678 becomes 0x1357. Formats without alpha gain an alpha of 0xFF. A8 gains
  // a white colour, so 0x80 becomes 0x80FFFFFF. A pair of equal formats copies the pixel
  // unchanged.
  const Case cases[] = {
      {kPixelA8R8G8B8, kPixelR5G6B5, 0xFFFF, 0xFFFFFFF8},
      {kPixelA8R8G8B8, kPixelR5G6B5, 0xF800, 0xFFFF0000},
      {kPixelA8R8G8B8, kPixelR5G6B5, 0x07E0, 0xFF00FF00},
      {kPixelA8R8G8B8, kPixelR5G6B5, 0x001F, 0xFF0000F8},
      {kPixelA8R8G8B8, kPixelA4R4G4B4, 0x1234, 0x11223344},
      {kPixelA4R4G4B4, kPixelA8R8G8B8, 0x12345678, 0x1357},
      {kPixelA8R8G8B8, kPixelA8, 0x80, 0x80FFFFFF},
      {kPixelA8R8G8B8, kPixelR8G8B8, 0x123456, 0xFF123456},
      {kPixelR5G6B5, kPixelA8R8G8B8, 0x80FF8408, 0xFC21},
      {kPixelA4R4G4B4, kPixelR5G6B5, 0xFFFF, 0xFFFF},
      {kPixelA4R4G4B4, kPixelR5G6B5, 0x8410, 0xF888},
      {kPixelA4R4G4B4, kPixelA4R4G4B4, 0xBEEF, 0xBEEF},
      {kPixelA8R8G8B8, kPixelA8R8G8B8, 0xDEADBEEF, 0xDEADBEEF},
      {kPixelR5G6B5, kPixelR5G6B5, 0x1234, 0x1234},
      {kPixelR8G8B8, kPixelR8G8B8, 0xABCDEF, 0xABCDEF},
  };
  // Narrowing keeps the top bits of each field. From 0x80FF8408, red 0xFF keeps five bits (31),
  // green 0x84 keeps six (33) and blue 0x08 keeps five (1). That gives 0xF800 | 0x420 | 0x1 =
  // 0xFC21, with the alpha dropped.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dst_format << " <- " << c.src_format << " 0x" << std::hex << c.src);
    uint32_t out = 0;
    // The assert stops the loop at the first refused pair, so later cases are not checked against
    // an unwritten `out`.
    ASSERT_TRUE(ConvertPixels(&out, c.dst_format, &c.src, c.src_format, 1));
    EXPECT_EQ(out, c.expected);
  }
}

// A float ARGB pixel laid out in memory as a, r, g, b, and the integer expected after converting
// it to `dst_format`.
struct FloatCase {
  float a, r, g, b;
  int32_t dst_format;
  uint32_t expected;
};

TEST(ConvertPixelsTest, FloatToIntegerTruncatesAndClamps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each channel is scaled by its field's maximum and truncated: 0.5 gives 127 (0x7F) in eight
  // bits, 7 in four, 15 in five and 31 in six. Values above 1 clamp to the maximum, while
  // negatives and NaN clamp to 0. R5G6B5 drops alpha, so 4, -4, 4 give 31, 0, 31, which is 0xF81F.
  const FloatCase cases[] = {
      {1.0f, 0.5f, 0.0f, 1.0f, kPixelA8R8G8B8, 0xFF7F00FF},
      {1.0f, 0.5f, 0.0f, 1.0f, kPixelA4R4G4B4, 0xF70F},
      {1.0f, 0.5f, 0.5f, 1.0f, kPixelR5G6B5, (15u << 11) | (31u << 5) | 31u},
      {2.0f, -1.0f, 1.5f, nan, kPixelA8R8G8B8, 0xFF00FF00},
      {7.0f, -3.0f, 9.0f, -0.1f, kPixelA4R4G4B4, 0xF0F0},
      {0.0f, 4.0f, -4.0f, 4.0f, kPixelR5G6B5, 0xF81F},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.dst_format);
    const float pixel[4] = {c.a, c.r, c.g, c.b};
    uint32_t out = 0;
    ASSERT_TRUE(ConvertPixels(&out, c.dst_format, pixel, kPixelFloatARGB, 1));
    EXPECT_EQ(out, c.expected);
  }
}

// Integer fields become floats divided by their maximum. R5G6B5 has no alpha and comes back with
// an alpha of 1.0. A float-to-float run of two pixels is copied bit for bit.
TEST(ConvertPixelsTest, IntegerToFloat) {
  float out[4] = {};
  const uint32_t argb = 0xFF7F00FF;
  ASSERT_TRUE(ConvertPixels(out, kPixelFloatARGB, &argb, kPixelA8R8G8B8, 1));
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 127.0f * (1.0f / 255.0f));
  EXPECT_FLOAT_EQ(out[2], 0.0f);
  EXPECT_FLOAT_EQ(out[3], 1.0f);
  const uint16_t rgb = 0xF800;
  ASSERT_TRUE(ConvertPixels(out, kPixelFloatARGB, &rgb, kPixelR5G6B5, 1));
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
  EXPECT_FLOAT_EQ(out[2], 0.0f);
  EXPECT_FLOAT_EQ(out[3], 0.0f);
  const float copy_in[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
  float copy_out[8] = {};
  ASSERT_TRUE(ConvertPixels(copy_out, kPixelFloatARGB, copy_in, kPixelFloatARGB, 2));
  EXPECT_EQ(std::memcmp(copy_in, copy_out, sizeof(copy_in)), 0);
}

TEST(ConvertPixelsTest, RunsOfPixelsAdvanceBySourceAndDestinationSize) {
  // Odd counts and unaligned starts: every pixel of the run, nothing past it.
  std::vector<uint8_t> src(1 + 5 * 16);
  // Both runs start one byte in, so neither is aligned. The destination has a guard byte of 0xAA
  // on each side, at indices 0 and 11.
  std::vector<uint8_t> dst(1 + 5 * 2 + 2, 0xAA);
  for (int i = 0; i < 5; ++i) {
    const float pixel[4] = {1.0f, i / 4.0f, 0.0f, 0.0f};
    std::memcpy(&src[1 + i * 16], pixel, 16);
  }
  ASSERT_TRUE(ConvertPixels(&dst[1], kPixelR5G6B5, &src[1], kPixelFloatARGB, 5));
  for (int i = 0; i < 5; ++i) {
    uint16_t v;
    std::memcpy(&v, &dst[1 + i * 2], 2);
    // Red steps 0, 0.25, 0.5, 0.75, 1.0, which truncate to 0, 7, 15, 23 and 31 in the five-bit
    // field.
    EXPECT_EQ(v >> 11, static_cast<int>(i / 4.0f * 31)) << i;
  }
  EXPECT_EQ(dst[0], 0xAA);
  EXPECT_EQ(dst[11], 0xAA);
}

// A pair without a rule fails for any count, zero included, and leaves the destination untouched.
// That holds for formats known to have no converter and for unknown values alike.
TEST(ConvertPixelsTest, PairsWithoutARuleFailAndWriteNothing) {
  const int32_t pairs[][2] = {
      {kPixelR8G8B8, kPixelA8R8G8B8}, {kPixelR8G8B8, kPixelR5G6B5}, {kPixelR8G8B8, kPixelFloatARGB},
      {kPixelR5G6B5, kPixelR8G8B8},   {kPixelFloatARGB, kPixelR8G8B8}, {kPixelX1R5G5B5, kPixelA8R8G8B8},
      {kPixelA8R8G8B8, kPixelX1R5G5B5}, {kPixelX1R5G5B5, kPixelX1R5G5B5}, {kPixelA8, kPixelA8},
      {15, kPixelA8R8G8B8},          {kPixelA8R8G8B8, 15},         {kPixelNone, kPixelNone},
      {-1, kPixelA8R8G8B8},          {kPixelA8R8G8B8, 9},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(testing::Message() << pair[0] << " <- " << pair[1]);
    uint8_t src[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint8_t dst[16];
    std::memset(dst, 0x5A, sizeof(dst));
    EXPECT_FALSE(ConvertPixels(dst, pair[0], src, pair[1], 1));
    EXPECT_FALSE(ConvertPixels(dst, pair[0], src, pair[1], 0));
    for (const uint8_t b : dst) EXPECT_EQ(b, 0x5A);
  }
}

TEST(ConvertPixelsTest, CountsAndPointers) {
  uint32_t out = 7;
  // With a convertible pair and a count of zero, null pointers are accepted: no pixel is read or
  // written.
  EXPECT_TRUE(ConvertPixels(nullptr, kPixelA8R8G8B8, nullptr, kPixelR5G6B5, 0));
  // A negative count is refused even for equal formats. A null destination is refused once a pixel
  // is asked for, and `out` stays as it was.
  EXPECT_FALSE(ConvertPixels(&out, kPixelA8R8G8B8, &out, kPixelA8R8G8B8, -1));
  EXPECT_FALSE(ConvertPixels(nullptr, kPixelA8R8G8B8, &out, kPixelA8, 1));
  EXPECT_EQ(out, 7u);
}

TEST(GpuFormatTest, MapsBothWays) {
  using platform::GpuFormat;
  const GpuFormat formats[] = {GpuFormat::A4R4G4B4, GpuFormat::A8R8G8B8, GpuFormat::R5G6B5, GpuFormat::R8G8B8,
                               GpuFormat::A8,       GpuFormat::X1R5G5B5, GpuFormat::X8R8G8B8, GpuFormat::V8U8};
  // Format numbers 0 to 7 index `formats` and map both ways. Other numbers fall back to A4R4G4B4,
  // except kPixelNone, which maps to Unknown. Device formats with no pixel format, namely Unknown
  // and the DXT ones, map back to kPixelNone.
  for (int32_t f = 0; f < 8; ++f) {
    EXPECT_EQ(ToGpuFormat(f), formats[f]) << f;
    EXPECT_EQ(FromGpuFormat(formats[f]), f) << f;
  }
  for (const int32_t other : {8, 9, 13, 14, 15, -1}) EXPECT_EQ(ToGpuFormat(other), GpuFormat::A4R4G4B4) << other;
  EXPECT_EQ(ToGpuFormat(kPixelNone), GpuFormat::Unknown);
  for (const GpuFormat other : {GpuFormat::Unknown, GpuFormat::Dxt1, GpuFormat::Dxt3, GpuFormat::Dxt5}) {
    EXPECT_EQ(FromGpuFormat(other), kPixelNone);
  }
}

}  // namespace
