// 2,000 textured, alpha-blended screen quads a frame at 800x600: through RenderInterface (the
// render server's dynamic vertex buffer, uploaded every frame, drawn as one quad list), and
// the same quads by immediate GL calls. One run of each, twice: with sprite-sized quads (16 to
// 31 pixels), where the software rasteriser's pixel fill takes most of a frame, and with
// quads of 2 pixels, where what is left is the cost of submitting them. Prints frames per
// second for every run and the render server's share of the immediate rate for both sizes
// (above 1: the server is faster).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/gl_bench_support.h"
#include "platform/gpu/gpu_device.h"
#include "platform/system/random.h"
#include "platform/window/window.h"
#include "render/server/render_server.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr size_t kQuads = 2000;
constexpr int kFrames = 300;
constexpr uint32_t kTexels = 32;

// A 32x32 checker of two half-transparent colours, A8R8G8B8 rows.
std::vector<uint32_t> CheckerTexels() {
  std::vector<uint32_t> texels(kTexels * kTexels);
  for (uint32_t y = 0; y < kTexels; ++y) {
    for (uint32_t x = 0; x < kTexels; ++x) texels[y * kTexels + x] = ((x ^ y) & 8) ? 0xc0ffffffu : 0x80ff8040u;
  }
  return texels;
}

struct ScreenVertex {  // the XYZWDSUV layout
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};


struct Scene {
  BenchWindow windows;
  std::unique_ptr<JRenderServer> server;
  RenderInterface* render = nullptr;
  int32_t texture = -1;
  int32_t buffer = -1;
  std::vector<ScreenVertex> quads;  // four corners a quad

  bool Open(bool small_quads) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    if (!OpenBenchWindow(windows, kWidth, kHeight)) return false;
    server = std::make_unique<JRenderServer>();
    render = server.get();
    if (!server->CreateDevice()) return false;
    TextureDesc texture_desc;
    texture_desc.width = texture_desc.height = kTexels;
    texture_desc.mip_levels = 1;
    texture_desc.pool = kPoolManaged;
    texture_desc.format = kPixelA8R8G8B8;
    texture_desc.SetName("checker");
    texture = render->CreateTexture(texture_desc);
    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(
        render->LockTexture(texture, Rect{0, 0, float(kTexels), float(kTexels)}, 0, &pitch));
    if (!bits) return false;
    const std::vector<uint32_t> texels = CheckerTexels();
    for (uint32_t y = 0; y < kTexels; ++y) {
      std::memcpy(bits + y * static_cast<uint32_t>(pitch), &texels[y * kTexels], kTexels * 4);
    }
    render->UnlockTexture(texture, 0);
    buffer = render->CreateVertexBuffer("DrawSystemDynamic", 0x200000, false);
    if (buffer < 0) return false;
    platform::SeedRandom(7);
    for (size_t q = 0; q < kQuads; ++q) {
      const float x = static_cast<float>(platform::Random() % (kWidth - 32));
      const float y = static_cast<float>(platform::Random() % (kHeight - 32));
      const float s = small_quads ? 2.0f : 16.0f + static_cast<float>(platform::Random() % 16);
      const uint32_t c = 0xff000000u | static_cast<uint32_t>(platform::Random()) * 2654435761u >> 8;
      quads.push_back({x, y, 0.5f, 1.0f, c, 0, 0.0f, 0.0f});
      quads.push_back({x + s, y, 0.5f, 1.0f, c, 0, 1.0f, 0.0f});
      quads.push_back({x, y + s, 0.5f, 1.0f, c, 0, 0.0f, 1.0f});
      quads.push_back({x + s, y + s, 0.5f, 1.0f, c, 0, 1.0f, 1.0f});
    }
    // The blend and filter states a sprite shader would set.
    using platform::RenderState;
    platform::GpuDevice& device = *server->Device();
    device.SetRenderState(RenderState::AlphaBlendEnable, 1u);
    device.SetRenderState(RenderState::SrcBlend, platform::BlendFactor::SrcAlpha);
    device.SetRenderState(RenderState::DestBlend, platform::BlendFactor::InvSrcAlpha);
    device.SetRenderState(RenderState::ZEnable, 0u);
    device.SetStageState(0, platform::StageState::MinFilter, platform::TextureFilter::Linear);
    device.SetStageState(0, platform::StageState::MagFilter, platform::TextureFilter::Linear);
    return true;
  }

  ~Scene() {
    server.reset();
    windows.window.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

// One frame through RenderInterface. Fresh geometry every frame, as sprites are: appended to
// the dynamic buffer with no-overwrite locks, the buffer discarded only when full.
void DrawThroughRenderInterface(Scene& scene) {
  RenderInterface& render = *scene.render;
  if (!render.CheckDevice()) return;
  render.Clear(0xff202020u);
  const int32_t bytes = static_cast<int32_t>(scene.quads.size() * sizeof(ScreenVertex));
  int32_t generation = -1, offset = 0;
  render.CacheVertexData(scene.buffer, scene.quads.data(), bytes, sizeof(ScreenVertex), &generation, &offset);
  render.SetStreamSource(scene.buffer, kVertexXYZWDSUV, 0);
  render.SetTexture(scene.texture, 0);
  render.Draw(0, 0, offset / static_cast<int32_t>(sizeof(ScreenVertex)), static_cast<int32_t>(kQuads * 4),
              kQuadList);
  glFinish();
  render.Present();
}

// The same picture by hand: the render server has set up blending, the rest is plain GL.
class ImmediateGl {
 public:
  explicit ImmediateGl(Scene& scene) : scene_(scene) {
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    const std::vector<uint32_t> texels = CheckerTexels();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexels, kTexels, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  ~ImmediateGl() { glDeleteTextures(1, &name_); }

  void Draw() {
    glClearColor(0.125f, 0.125f, 0.125f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    for (size_t q = 0; q < kQuads; ++q) {
      for (int corner : {0, 1, 3, 2}) {
        const ScreenVertex& v = scene_.quads[4 * q + corner];
        glColor4ub(static_cast<GLubyte>(v.diffuse >> 16), static_cast<GLubyte>(v.diffuse >> 8),
                   static_cast<GLubyte>(v.diffuse), static_cast<GLubyte>(v.diffuse >> 24));
        glTexCoord2f(v.u, v.v);
        glVertex2f(v.x, v.y);
      }
    }
    glEnd();
    glFinish();
    SDL_GL_SwapWindow(scene_.windows.window->Native());
  }

 private:
  Scene& scene_;
  GLuint name_ = 0;
};

// The first GL context of a process runs far slower for a while (the driver's caches and
// memory are cold), whichever way it draws; so one throwaway scene draws both ways first.
void WarmUpDriverOnce() {
  static bool warm = false;
  if (warm) return;
  warm = true;
  Scene scene;
  if (!scene.Open(false)) return;
  for (int i = 0; i < kFrames; ++i) DrawThroughRenderInterface(scene);
  ImmediateGl immediate(scene);
  for (int i = 0; i < kFrames; ++i) immediate.Draw();
}


// The benchmarks' argument: 0 sprite-sized quads, 1 quads of 2 pixels.
double g_server_fps[2] = {0.0, 0.0};

void BM_RenderInterface(benchmark::State& state) {
  WarmUpDriverOnce();
  const bool small = state.range(0) != 0;
  Scene scene;
  if (!scene.Open(small)) {
    state.SkipWithError("no render device");
    return;
  }
  g_server_fps[small] = FramesPerSecond(state, [&] { DrawThroughRenderInterface(scene); });
  state.counters["fps"] = g_server_fps[small];
}
BENCHMARK(BM_RenderInterface)->Arg(0)->Arg(1)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_ImmediateGl(benchmark::State& state) {
  WarmUpDriverOnce();
  const bool small = state.range(0) != 0;
  Scene scene;
  if (!scene.Open(small)) {
    state.SkipWithError("no render device");
    return;
  }
  ImmediateGl immediate(scene);
  const double fps = FramesPerSecond(state, [&] { immediate.Draw(); });
  state.counters["fps"] = fps;
  if (g_server_fps[small] > 0.0) {
    state.counters[small ? "small_quads_interface_vs_immediate_ratio" : "sprite_quads_interface_vs_immediate_ratio"] =
        g_server_fps[small] / fps;
  }
}
BENCHMARK(BM_ImmediateGl)->Arg(0)->Arg(1)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace
