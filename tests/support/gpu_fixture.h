#pragma once
// A hidden SDL window with a render device on it, and helpers that draw screen-space quads
// and read pixels back from the current render target (rows counted from the top).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <memory>

#include "platform/gpu/gpu_device.h"

class GpuFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;

  struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
  };

  void SetUp() override;
  void TearDown() override;

  static platform::VertexFormat ScreenFormat();
  // Draws the quad (x0, y0)-(x1, y1) in target pixels, textured by stage 0's texture.
  void DrawScreenQuad(float x0, float y0, float x1, float y1, uint32_t diffuse, float z = 0.5f);
  uint32_t ReadPixel(int x, int y);  // ARGB of the current render target

  SDL_Window* window_ = nullptr;
  std::unique_ptr<platform::GpuDevice> device_;
  std::unique_ptr<platform::GpuVertexBuffer> quad_buffer_;
};



inline void GpuFixture::SetUp() {
  // The software rasteriser draws these small targets on the calling thread: no worker
  // threads are left running when the leak checker stops the program at exit.
  setenv("LP_NUM_THREADS", "0", 0);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // The GL driver stays loaded for the whole test program: unloaded with each window, it
  // would leave its allocations unreachable and without symbols for the leak checker.
  static const bool driver_loaded = SDL_GL_LoadLibrary(nullptr) == 0;
  ASSERT_TRUE(driver_loaded) << SDL_GetError();
  platform::PrepareGpuWindowAttributes();
  window_ = SDL_CreateWindow("gpu test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window_, nullptr) << SDL_GetError();
  platform::GpuResult result = platform::GpuResult::Fail;
  device_ = platform::GpuDevice::Create(platform::GpuPresentParams{window_, true, false}, &result);
  ASSERT_NE(device_, nullptr);
  ASSERT_EQ(result, platform::GpuResult::Ok);
  quad_buffer_ = device_->CreateVertexBuffer(64 * sizeof(ScreenVertex), true);
  ASSERT_NE(quad_buffer_, nullptr);
  // Depth starts undefined; screen quads all lie at depth 0.5 and pass the default test.
  ASSERT_EQ(device_->Clear(platform::GpuClear::Depth, 0, 1.0f, 0), platform::GpuResult::Ok);
}

inline void GpuFixture::TearDown() {
  quad_buffer_.reset();
  device_.reset();
  if (window_) SDL_DestroyWindow(window_);
}

inline platform::VertexFormat GpuFixture::ScreenFormat() {
  platform::VertexFormat format;
  format.AddTransformedPosition().AddDiffuse().AddUv();
  return format;
}

inline void GpuFixture::DrawScreenQuad(float x0, float y0, float x1, float y1, uint32_t diffuse, float z) {
  const ScreenVertex quad[4] = {{x0, y0, z, 1.0f, diffuse, 0.0f, 0.0f},
                                {x1, y0, z, 1.0f, diffuse, 1.0f, 0.0f},
                                {x0, y1, z, 1.0f, diffuse, 0.0f, 1.0f},
                                {x1, y1, z, 1.0f, diffuse, 1.0f, 1.0f}};
  void* bits = nullptr;
  ASSERT_EQ(quad_buffer_->Lock(0, sizeof(quad), platform::GpuLock::Discard, &bits), platform::GpuResult::Ok);
  std::memcpy(bits, quad, sizeof(quad));
  ASSERT_EQ(quad_buffer_->Unlock(), platform::GpuResult::Ok);
  ASSERT_EQ(device_->SetVertexFormat(ScreenFormat()), platform::GpuResult::Ok);
  ASSERT_EQ(device_->SetStreamSource(quad_buffer_.get(), sizeof(ScreenVertex)), platform::GpuResult::Ok);
  ASSERT_EQ(device_->BeginScene(), platform::GpuResult::Ok);
  EXPECT_EQ(device_->DrawPrimitive(platform::GpuPrimitive::TriangleStrip, 0, 2), platform::GpuResult::Ok);
  ASSERT_EQ(device_->EndScene(), platform::GpuResult::Ok);
}

inline uint32_t GpuFixture::ReadPixel(int x, int y) {
  platform::GpuTexture* target = device_->RenderTarget();
  const int height = target ? static_cast<int>(target->Height()) : static_cast<int>(device_->BackBufferHeight());
  uint8_t bgra[4] = {};
  glReadPixels(x, target ? y : height - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
  uint32_t argb;
  std::memcpy(&argb, bgra, 4);
  return argb;
}

// Channels within `tolerance` of each other.
inline ::testing::AssertionResult ColourNear(uint32_t actual, uint32_t expected, int tolerance = 2) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 255), e = static_cast<int>((expected >> shift) & 255);
    if (std::abs(a - e) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof(text), "0x%08X is not near 0x%08X", actual, expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}
