// Texel arithmetic on the CPU: format sizes, decoding and encoding, DXT blocks, box-filtered
// mips, the quad index pattern and vertex formats.
#include "platform/gpu/gpu_pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace platform;

TEST(GpuPixels, LevelSizesOfEveryKindOfFormat) {
  struct Case {
    GpuFormat format;
    uint32_t width, height;
    uint64_t bytes;
    uint32_t pitch;
  };
  const Case cases[] = {{GpuFormat::A8R8G8B8, 5, 3, 60, 20}, {GpuFormat::R8G8B8, 5, 3, 45, 15},
                        {GpuFormat::R5G6B5, 5, 3, 30, 10},   {GpuFormat::A8, 5, 3, 15, 5},
                        {GpuFormat::Dxt1, 5, 3, 16, 16},     {GpuFormat::Dxt5, 8, 8, 64, 32},
                        {GpuFormat::Dxt3, 1, 1, 16, 16},     {GpuFormat::Unknown, 4, 4, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatLevelBytes(c.format, c.width, c.height), c.bytes) << int(c.format);
    EXPECT_EQ(FormatRowPitch(c.format, c.width), c.pitch) << int(c.format);
  }
  EXPECT_EQ(FullMipCount(256, 64), 9u);
  EXPECT_EQ(FullMipCount(1, 1), 1u);
  EXPECT_EQ(MipSide(64, 8), 1u);
  EXPECT_EQ(MipSide(64, 40), 1u);
}

TEST(GpuPixels, DecodesAndEncodesEachUncompressedFormat) {
  struct Case {
    GpuFormat format;
    std::vector<uint8_t> bytes;
    uint32_t argb;
  };
  const Case cases[] = {
      {GpuFormat::A8R8G8B8, {0x44, 0x33, 0x22, 0x11}, 0x11223344u},
      {GpuFormat::X8R8G8B8, {0x44, 0x33, 0x22, 0xff}, 0xff223344u},
      {GpuFormat::R8G8B8, {0x44, 0x33, 0x22}, 0xff223344u},
      {GpuFormat::A4R4G4B4, {0x34, 0x12}, 0x11223344u},
      {GpuFormat::R5G6B5, {0x00, 0xf8}, 0xffff0000u},
      {GpuFormat::R5G6B5, {0xe0, 0x07}, 0xff00ff00u},
      {GpuFormat::X1R5G5B5, {0x1f, 0x80}, 0xff0000ffu},
      {GpuFormat::A8, {0x80}, 0x80000000u},
  };
  for (const Case& c : cases) {
    uint32_t argb = 0;
    ASSERT_TRUE(DecodeToArgb(c.format, c.bytes.data(), 0, 1, 1, &argb));
    EXPECT_EQ(argb, c.argb) << int(c.format);
    std::vector<uint8_t> encoded(c.bytes.size());
    ASSERT_TRUE(EncodeFromArgb(c.format, &argb, 1, 1, encoded.data(), 0));
    EXPECT_EQ(encoded, c.bytes) << int(c.format);
  }
  uint32_t argb = 0;
  uint8_t bytes[4] = {};
  EXPECT_FALSE(DecodeToArgb(GpuFormat::Unknown, bytes, 4, 1, 1, &argb));
  EXPECT_FALSE(EncodeFromArgb(GpuFormat::Dxt1, &argb, 1, 1, bytes, 8));
}

TEST(GpuPixels, DecodesDxtBlocks) {
  // Endpoints pure red (0xf800) and pure blue (0x001f); texel i takes palette index i % 4.
  const uint8_t colour[8] = {0x00, 0xf8, 0x1f, 0x00, 0xe4, 0xe4, 0xe4, 0xe4};
  uint32_t texels[16];
  // 0xe4 is binary 11 10 01 00, read two bits at a time from the low end, so texels 0 to 3 take
  // indices 0, 1, 2 and 3. Red (0xf800) is greater than blue (0x001f), which selects the
  // four-colour palette. Index 2 is two thirds of the first endpoint plus one third of the second,
  // giving 0xaa red and 0x55 blue.
  ASSERT_TRUE(DecodeToArgb(GpuFormat::Dxt1, colour, 8, 4, 4, texels));
  EXPECT_EQ(texels[0], 0xffff0000u);
  EXPECT_EQ(texels[1], 0xff0000ffu);
  EXPECT_EQ(texels[2], 0xffaa0055u);  // two thirds red
  EXPECT_EQ(texels[3], 0xff5500aau);

  // Swapped endpoints: three colours and transparent black.
  const uint8_t three[8] = {0x1f, 0x00, 0x00, 0xf8, 0xe4, 0xe4, 0xe4, 0xe4};
  // Here the first endpoint is not greater than the second, which selects the three-colour
  // palette. Index 2 becomes the midpoint, 255 / 2 rounded down to 0x7f for each channel, and
  // index 3 becomes transparent black.
  ASSERT_TRUE(DecodeToArgb(GpuFormat::Dxt1, three, 8, 4, 4, texels));
  EXPECT_EQ(texels[2], 0xff7f007fu);
  EXPECT_EQ(texels[3], 0x00000000u);

  // DXT3: explicit alpha nibbles; DXT5: alpha from 255 to 0 by index.
  uint8_t dxt3[16] = {0x0f, 0x00, 0, 0, 0, 0, 0, 0};
  std::memcpy(dxt3 + 8, colour, 8);
  // The eight alpha bytes come before the colour block, with four bits per texel from the low end.
  // Texel 0 takes nibble 0xf, so alpha is 0xff, and texel 1 takes nibble 0, so alpha is 0.
  ASSERT_TRUE(DecodeToArgb(GpuFormat::Dxt3, dxt3, 16, 4, 4, texels));
  EXPECT_EQ(texels[0], 0xffff0000u);
  EXPECT_EQ(texels[1], 0x000000ffu);
  uint8_t dxt5[16] = {255, 0, 0x08, 0, 0, 0, 0, 0};  // texel 1 takes index 1 (alpha 0)
  std::memcpy(dxt5 + 8, colour, 8);
  // The three-bit indices start at byte 2: 0x08 puts 0 in bits 0 to 2 (texel 0) and 1 in bits 3 to
  // 5 (texel 1).
  ASSERT_TRUE(DecodeToArgb(GpuFormat::Dxt5, dxt5, 16, 4, 4, texels));
  EXPECT_EQ(texels[0] >> 24, 255u);
  EXPECT_EQ(texels[1] >> 24, 0u);

  // A 2x2 image still reads its block, clipped.
  uint32_t small[4];
  ASSERT_TRUE(DecodeToArgb(GpuFormat::Dxt1, colour, 8, 2, 2, small));
  // The output rows are two texels wide, so small[2] is row 1. Its index comes from the low bits
  // of the second index byte, which are 0, so it is red.
  EXPECT_EQ(small[2], 0xffff0000u);  // texel (0, 1) is block texel 4
}

TEST(GpuPixels, BoxFilterAveragesAndKeepsOddEdges) {
  const uint32_t square[4] = {0xff000000u, 0xffffffffu, 0x00ffffffu, 0xff000000u};
  uint32_t out = 0;
  ASSERT_TRUE(BoxFilterLevel(GpuFormat::A8R8G8B8, reinterpret_cast<const uint8_t*>(square), 2, 2,
                             reinterpret_cast<uint8_t*>(&out)));
  // Each channel is rounded to the nearest value. Colour is 510 / 4 = 127.5, which becomes 0x80,
  // and alpha is 765 / 4 = 191.25, which becomes 0xbf.
  EXPECT_EQ(out, 0xbf808080u);
  const uint32_t row[3] = {0xff000000u, 0xff000000u, 0xffffffffu};
  uint32_t halves[2] = {};
  ASSERT_TRUE(BoxFilterLevel(GpuFormat::A8R8G8B8, reinterpret_cast<const uint8_t*>(row), 3, 1,
                             reinterpret_cast<uint8_t*>(halves)));
  // Only the first output texel is checked; it averages two black texels.
  EXPECT_EQ(halves[0], 0xff000000u);
  const uint16_t block[8] = {};
  uint16_t small[2];
  // Compressed formats are refused by the box filter.
  EXPECT_FALSE(BoxFilterLevel(GpuFormat::Dxt1, reinterpret_cast<const uint8_t*>(block), 4, 4,
                              reinterpret_cast<uint8_t*>(small)));
}

TEST(GpuPixels, QuadIndexPatternWrapsAtSixteenBits) {
  // 16385 quads would need 65540 vertices, more than 16-bit indices can address. Quad q uses
  // vertices 4q to 4q+3 as the triangles (0, 1, 2) and (2, 1, 3).
  std::vector<uint16_t> indices(6 * 16385);
  FillQuadIndices(indices.data(), 16385);
  const uint16_t first[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
  EXPECT_TRUE(std::equal(first, first + 12, indices.begin()));
  const size_t last = 6 * 16383;
  // Quad 16383 starts at 4 × 16383 = 65532, the last base that fits in 16 bits.
  EXPECT_EQ(indices[last], 65532);
  EXPECT_EQ(indices[last + 5], 65535);
  EXPECT_EQ(indices[6 * 16384], 0);  // quad 16384 starts again at vertex 0
  EXPECT_EQ(indices[6 * 16384 + 5], 3);
}

TEST(GpuPixels, VertexFormatsPlaceElementsInOrder) {
  VertexFormat screen;
  screen.AddTransformedPosition().AddDiffuse().AddSpecular().AddUv();
  // The transformed position takes 16 bytes and is followed by diffuse at 16, specular at 20 and
  // two-float texture coordinates at 24, giving a stride of 24 + 8 = 32.
  EXPECT_EQ(screen.stride, 32u);
  EXPECT_EQ(screen.diffuse, 16);
  EXPECT_EQ(screen.uv[0], 24);
  EXPECT_TRUE(screen.IsValid());

  VertexFormat skinned;  // position, normal, uv, then eight bytes of blend data the device skips
  skinned.AddPosition().AddNormal().AddUv().Skip(8);
  // The stride is 12 (position) + 12 (normal) + 8 (uv) + 8 (skipped) = 40.
  EXPECT_EQ(skinned.stride, 40u);
  EXPECT_TRUE(skinned.IsValid());

  VertexFormat none;
  EXPECT_FALSE(none.IsValid());
  VertexFormat both;
  both.AddPosition().AddTransformedPosition();
  EXPECT_FALSE(both.IsValid());
  VertexFormat cut = screen;
  cut.stride = 20;
  // A stride of 20 ends before the texture coordinates at offset 24, so the format is invalid.
  EXPECT_FALSE(cut.IsValid());
  VertexFormat many;
  many.AddPosition();
  for (int i = 0; i < 10; ++i) many.AddUv();
  // Texture coordinate sets stop at eight, so the two extra calls add nothing; the stride is the
  // 12-byte position plus 8 × 8.
  EXPECT_EQ(many.uv_count, 8u);
  EXPECT_EQ(many.stride, 12u + 64u);
}
