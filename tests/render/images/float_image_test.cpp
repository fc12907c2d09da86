// Float images: sizing, and textures read back through the render server on a real device.
#include "render/images/float_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "render/render_fixture.h"
#include "support/log_capture.h"

namespace {

TEST(FloatImageTest, ResizeKeepsMemoryForTheSamePixelCountAndRefusesHugeSizes) {
  FloatImage image;
  EXPECT_EQ(image.Pixels(), nullptr);
  ASSERT_TRUE(image.Resize(16, 4));
  const float* pixels = image.Pixels();
  ASSERT_NE(pixels, nullptr);
  ASSERT_TRUE(image.Resize(8, 8));
  EXPECT_EQ(image.Pixels(), pixels);
  EXPECT_EQ(image.Width(), 8u);
  EXPECT_EQ(image.Height(), 8u);
  LogCapture log;
  for (const auto& [w, h] : {std::pair{0x10000u, 0x1000u}, std::pair{0xffffffffu, 0xffffffffu}}) {
    EXPECT_FALSE(image.Resize(w, h)) << w << "x" << h;
    EXPECT_EQ(image.Width(), 8u);
  }
  image.Clear();
  EXPECT_EQ(image.Pixels(), nullptr);
  EXPECT_EQ(image.Width() + image.Height(), 0u);
}

class FloatImageReadTest : public MediaRenderTest {
 protected:
  // A texture of the format whose pixel i holds the bytes i*4 .. i*4+3 (as many as a pixel has).
  int32_t Texture(const char* name, uint32_t width, uint32_t height, int32_t format) {
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.mip_levels = 1;
    desc.format = static_cast<uint32_t>(format);
    desc.SetName(name);
    const int32_t texture = server_->CreateTexture(desc);
    if (texture < 0) return -1;
    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(
        server_->LockTexture(texture, Rect{0, 0, float(width), float(height)}, 0, &pitch));
    if (!bits) return -1;
    const uint32_t bytes = PixelFormatBytes(format);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width * bytes; ++x) bits[y * pitch + x] = uint8_t((y * width * bytes + x) & 0xff);
    }
    server_->UnlockTexture(texture, 0);
    return texture;
  }
};

TEST_F(FloatImageReadTest, AnA8R8G8B8TextureReadsAsFloatsWithAlphaFirst) {
  const int32_t texture = Texture("argb", 64, 32, kPixelA8R8G8B8);
  ASSERT_GE(texture, 0);
  FloatImage image;
  ASSERT_TRUE(image.ReadTexture(texture, nullptr, 0));
  ASSERT_EQ(image.Width(), 64u);
  ASSERT_EQ(image.Height(), 32u);
  // Pixel (x, y) is the little-endian word of bytes B, G, R, A = 4i .. 4i+3.
  for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{5u, 0u}, std::pair{63u, 31u}, std::pair{10u, 7u}}) {
    const uint32_t b = ((y * 64 + x) * 4) & 0xff;
    const float* p = image.Pixel(x, y);
    EXPECT_FLOAT_EQ(p[0], float((b + 3) & 0xff) / 255.0f) << x << "," << y;  // alpha
    EXPECT_FLOAT_EQ(p[1], float((b + 2) & 0xff) / 255.0f) << x << "," << y;  // red
    EXPECT_FLOAT_EQ(p[3], float(b) / 255.0f) << x << "," << y;               // blue
  }
}

TEST_F(FloatImageReadTest, ARectangleIsClippedToTheTexture) {
  const int32_t texture = Texture("clipped", 16, 8, kPixelA8R8G8B8);
  ASSERT_GE(texture, 0);
  FloatImage image;
  const Rect rect{12, 2, 10, 10};
  ASSERT_TRUE(image.ReadTexture(texture, &rect, 0));
  ASSERT_EQ(image.Width(), 4u);
  ASSERT_EQ(image.Height(), 6u);
  const uint32_t b = ((2 * 16 + 12) * 4) & 0xff;  // the rectangle's first pixel
  EXPECT_FLOAT_EQ(image.Pixel(0, 0)[3], float(b) / 255.0f);
}

TEST_F(FloatImageReadTest, WhatCannotBeReadIsFalse) {
  FloatImage image;
  EXPECT_FALSE(image.ReadTexture(-1, nullptr, 0));
  EXPECT_FALSE(image.ReadTexture(12345, nullptr, 0));
  // The converter has no rule from R8G8B8 to floats: no pixels are claimed that were not written.
  const int32_t rgb = Texture("rgb", 8, 8, kPixelR8G8B8);
  ASSERT_GE(rgb, 0);
  TextureDesc desc;
  ASSERT_TRUE(server_->GetTextureDesc(rgb, &desc));
  ASSERT_EQ(desc.format, static_cast<uint32_t>(kPixelR8G8B8)) << "the device keeps the format it was given";
  EXPECT_FALSE(image.ReadTexture(rgb, nullptr, 0));
}

}  // namespace
