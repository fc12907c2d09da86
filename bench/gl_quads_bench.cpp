// 2,000 textured, alpha-blended screen quads a frame at 800x600: through the render device's
// dynamic vertex buffer and quad index pattern, and the same quads by immediate GL calls.
// One run of each; prints frames per second for both and the device's share of the
// immediate rate (above 1: the device is faster).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gpu_device.h"
#include "platform/gpu_pixels.h"
#include "platform/random.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr size_t kQuads = 2000;
constexpr int kFrames = 300;

struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};

struct Scene {
  SDL_Window* window = nullptr;
  std::unique_ptr<platform::GpuDevice> device;
  std::unique_ptr<platform::GpuTexture> texture;
  std::unique_ptr<platform::GpuVertexBuffer> vertices;
  std::unique_ptr<platform::GpuIndexBuffer> indices;
  std::vector<ScreenVertex> quads;  // four corners a quad, the engine's layout

  bool Open() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    platform::PrepareGpuWindowAttributes();
    window = SDL_CreateWindow("quads", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    device = platform::GpuDevice::Create(platform::GpuPresentParams{window, true, false});
    if (!device) return false;
    texture = device->CreateTexture(32, 32, 1, platform::GpuFormat::A8R8G8B8, platform::GpuPool::Managed, false);
    platform::LockedRect locked;
    if (!texture || texture->Lock(0, nullptr, &locked) != platform::GpuResult::Ok) return false;
    for (uint32_t y = 0; y < 32; ++y) {
      for (uint32_t x = 0; x < 32; ++x) {
        const uint32_t c = ((x ^ y) & 8) ? 0xc0ffffffu : 0x80ff8040u;
        std::memcpy(locked.bits + y * locked.pitch + x * 4, &c, 4);
      }
    }
    texture->Unlock(0);
    vertices = device->CreateVertexBuffer(0x200000, true);
    indices = device->CreateIndexBuffer(kQuads * 6 * sizeof(uint16_t), false);
    void* bits = nullptr;
    if (!vertices || !indices || indices->Lock(0, 0, platform::GpuLock::None, &bits) != platform::GpuResult::Ok) {
      return false;
    }
    platform::FillQuadIndices(static_cast<uint16_t*>(bits), kQuads);
    indices->Unlock();
    platform::SeedRandom(7);
    for (size_t q = 0; q < kQuads; ++q) {
      const float x = static_cast<float>(platform::Random() % (kWidth - 32));
      const float y = static_cast<float>(platform::Random() % (kHeight - 32));
      const float s = 16.0f + static_cast<float>(platform::Random() % 16);
      const uint32_t c = 0xff000000u | static_cast<uint32_t>(platform::Random()) * 2654435761u >> 8;
      quads.push_back({x, y, 0.5f, 1.0f, c, 0.0f, 0.0f});
      quads.push_back({x + s, y, 0.5f, 1.0f, c, 1.0f, 0.0f});
      quads.push_back({x, y + s, 0.5f, 1.0f, c, 0.0f, 1.0f});
      quads.push_back({x + s, y + s, 0.5f, 1.0f, c, 1.0f, 1.0f});
    }
    return true;
  }

  ~Scene() {
    indices.reset();
    vertices.reset();
    texture.reset();
    device.reset();
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

double g_device_fps = 0.0;

double FramesPerSecond(const benchmark::State& state, std::chrono::steady_clock::time_point start) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(state.iterations()) / seconds;
}

void SetBlending(platform::GpuDevice& device) {
  using platform::RenderState;
  device.SetRenderState(RenderState::AlphaBlendEnable, 1u);
  device.SetRenderState(RenderState::SrcBlend, platform::BlendFactor::SrcAlpha);
  device.SetRenderState(RenderState::DestBlend, platform::BlendFactor::InvSrcAlpha);
  device.SetRenderState(RenderState::ZEnable, 0u);
  device.SetStageState(0, platform::StageState::MinFilter, platform::TextureFilter::Linear);
  device.SetStageState(0, platform::StageState::MagFilter, platform::TextureFilter::Linear);
}

void BM_DeviceDynamicBuffer(benchmark::State& state) {
  Scene scene;
  if (!scene.Open()) {
    state.SkipWithError("no GL device");
    return;
  }
  platform::GpuDevice& device = *scene.device;
  SetBlending(device);
  device.SetTexture(0, scene.texture.get());
  platform::VertexFormat format;
  format.AddTransformedPosition().AddDiffuse().AddUv();
  device.SetVertexFormat(format);
  device.SetStreamSource(scene.vertices.get(), sizeof(ScreenVertex));
  const uint32_t bytes = static_cast<uint32_t>(scene.quads.size() * sizeof(ScreenVertex));
  uint32_t offset = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    device.Clear(platform::GpuClear::Target, 0xff202020u, 1.0f, 0);
    // Append with no-overwrite locks; discard only when the buffer is full.
    uint32_t flags = platform::GpuLock::NoOverwrite;
    if (offset + bytes > scene.vertices->Size()) offset = 0, flags = platform::GpuLock::Discard;
    void* bits = nullptr;
    scene.vertices->Lock(offset, bytes, flags, &bits);
    std::memcpy(bits, scene.quads.data(), bytes);
    scene.vertices->Unlock();
    device.SetIndices(scene.indices.get(), offset / sizeof(ScreenVertex));
    device.BeginScene();
    device.DrawIndexedPrimitive(platform::GpuPrimitive::TriangleList, 0, kQuads * 4, 0, kQuads * 2);
    device.EndScene();
    glFinish();
    device.Present();
    offset += bytes;
  }
  g_device_fps = FramesPerSecond(state, start);
  state.counters["fps"] = g_device_fps;
}
BENCHMARK(BM_DeviceDynamicBuffer)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_ImmediateGl(benchmark::State& state) {
  Scene scene;
  if (!scene.Open()) {
    state.SkipWithError("no GL device");
    return;
  }
  // Let the device set up the texture and blending, then draw around it by hand.
  platform::GpuDevice& device = *scene.device;
  SetBlending(device);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  std::vector<uint8_t> texels;
  scene.texture->ReadLevel(0, platform::CubeFace::PositiveX, &texels);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, kHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    glClearColor(0.125f, 0.125f, 0.125f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    for (size_t q = 0; q < kQuads; ++q) {
      for (int corner : {0, 1, 3, 2}) {
        const ScreenVertex& v = scene.quads[4 * q + corner];
        glColor4ub(static_cast<GLubyte>(v.diffuse >> 16), static_cast<GLubyte>(v.diffuse >> 8),
                   static_cast<GLubyte>(v.diffuse), static_cast<GLubyte>(v.diffuse >> 24));
        glTexCoord2f(v.u, v.v);
        glVertex2f(v.x, v.y);
      }
    }
    glEnd();
    glFinish();
    SDL_GL_SwapWindow(scene.window);
  }
  const double fps = FramesPerSecond(state, start);
  glDeleteTextures(1, &name);
  state.counters["fps"] = fps;
  if (g_device_fps > 0.0) state.counters["device_vs_immediate"] = g_device_fps / fps;
}
BENCHMARK(BM_ImmediateGl)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace
