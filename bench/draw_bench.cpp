// 20,000 small coloured rectangles a frame at 800x600 through DrawInterface (queued, sorted by
// state key, batched into the dynamic vertex buffer, flushed with the bundled presets), beside
// the same rectangles drawn by plain GL from one client array filled each frame. One run of
// each; prints rectangles per second for both and the draw server's share of the plain rate
// (the goal is 0.8 or more). Also 2-D lines and thick poly-line points per second through the
// draw server. The rectangles are 3x3 pixels, so the software rasteriser's fill does not hide
// the cost of queueing, sorting and submitting. (Textured sprite rectangles come with sprite
// packs; the rectangles here take their colour only.)
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/files/file_server.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "bench/gl_bench_support.h"
#include "platform/gpu/gpu_device.h"
#include "platform/system/debug_output.h"
#include "platform/system/random.h"
#include "platform/window/window.h"
#include "render/draw/draw_server.h"
#include "render/render_module.h"
#include "render/server/render_server.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kRects = 20000;
constexpr int kFrames = 100;
constexpr int kPolyLines = 100;
constexpr int kPolyLinePoints = 50;


struct Box {
  Rect rect;
  uint32_t argb;
};

// The object core, the render server with the bundled presets, and the draw server.
struct Scene {
  BenchWindow windows;
  JSignalServer* signal = nullptr;
  JPersistServer* persist = nullptr;
  JFileServer* files = nullptr;
  std::unique_ptr<JRenderServer> server;
  std::unique_ptr<JDrawServer> draw;
  std::vector<Box> boxes;
  std::vector<PolyLine2> lines;

  bool Open() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::SetDebugSink([](std::string_view) {});
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    RegisterClassOf<JObject>("JObject");
    RegisterClassOf<JSignalServer>("JSignalServer");
    RegisterClassOf<JPersistServer>("JPersistServer");
    RegisterClassOf<JFileServer>("JFileServer");
    RegisterRenderClasses();
    (signal = new JSignalServer)->AddRef();
    (persist = new JPersistServer)->AddRef();
    (files = new JFileServer)->AddRef();
    if (!files->AddSearchPath(ENGINE_MEDIA_DIR)) return false;
    platform::PrepareGpuWindowAttributes();
    platform::WindowDesc desc;
    desc.client = platform::PixelRect{0, 0, kWidth, kHeight};
    windows.window = platform::Window::Create(desc);
    if (!windows.window) return false;
    windows.screen_mode = 1;  // Window
    server = std::make_unique<JRenderServer>();
    if (!server->CreateDevice()) return false;
    draw = std::make_unique<JDrawServer>();
    draw->Init();
    platform::SeedRandom(11);
    for (int i = 0; i < kRects; ++i) {
      const float x = static_cast<float>(platform::Random() % (kWidth - 4));
      const float y = static_cast<float>(platform::Random() % (kHeight - 4));
      const uint32_t c = 0xc0000000u | (static_cast<uint32_t>(platform::Random()) * 2654435761u >> 8);
      boxes.push_back({Rect{x, y, 3.0f, 3.0f}, c});
    }
    for (int i = 0; i < kPolyLines; ++i) {
      PolyLine2 line;
      for (int p = 0; p < kPolyLinePoints; ++p) {
        line.points.push_back(Vec2{static_cast<float>(platform::Random() % kWidth),
                                   static_cast<float>(platform::Random() % kHeight)});
      }
      lines.push_back(std::move(line));
    }
    return true;
  }

  ~Scene() {
    draw.reset();
    server.reset();
    windows.window.reset();
    for (JObject* object : {static_cast<JObject*>(files), static_cast<JObject*>(persist),
                            static_cast<JObject*>(signal)}) {
      if (object) object->Release();
    }
    ClassRegistry::Instance().Reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void Frame(void (*queue)(Scene&)) {
    if (!server->CheckDevice()) return;
    server->Clear(0xff202020u);
    queue(*this);
    draw->Flush();
    glFinish();
    server->Present();  // the draw server flushes again (nothing is left) and starts a frame
  }
};

void QueueRects(Scene& scene) {
  for (const Box& box : scene.boxes) scene.draw->FillRect(box.rect, box.argb);
}

void QueueLines(Scene& scene) {
  for (const Box& box : scene.boxes) {
    const auto x = static_cast<int32_t>(box.rect.Left), y = static_cast<int32_t>(box.rect.Top);
    scene.draw->DrawLine2D(x, y, x + 3, y + 2, box.argb, box.argb);
  }
}

void QueuePolyLines(Scene& scene) {
  for (const PolyLine2& line : scene.lines) scene.draw->DrawPolyLine(3.0f, line, 0xc0ffffffu, false, false);
}

// The same rectangles by hand: one client array of positions and colours, filled every frame
// as the rectangles come, drawn as quads with blending on and no texture.
class PlainGl {
 public:
  explicit PlainGl(Scene& scene) : scene_(scene) {
    positions_.resize(scene.boxes.size() * 8);
    colours_.resize(scene.boxes.size() * 4);
  }

  void Frame() {
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.125f, 0.125f, 0.125f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    float* p = positions_.data();
    uint32_t* c = colours_.data();
    for (const Box& box : scene_.boxes) {
      const float x0 = box.rect.Left, y0 = box.rect.Top, x1 = x0 + box.rect.Width, y1 = y0 + box.rect.Height;
      const float corners[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
      for (float v : corners) *p++ = v;
      // GL wants bytes R, G, B, A: ARGB with red and blue swapped.
      const uint32_t abgr = (box.argb & 0xff00ff00u) | ((box.argb >> 16) & 0xffu) | ((box.argb & 0xffu) << 16);
      for (int i = 0; i < 4; ++i) *c++ = abgr;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, positions_.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours_.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(scene_.boxes.size() * 4));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
    SDL_GL_SwapWindow(scene_.windows.window->Native());
  }

 private:
  Scene& scene_;
  std::vector<float> positions_;
  std::vector<uint32_t> colours_;
};

// The first GL context of a process runs far slower for a while (cold driver caches), so one
// throwaway scene draws both ways first.
void WarmUpDriverOnce() {
  static bool warm = false;
  if (warm) return;
  warm = true;
  Scene scene;
  if (!scene.Open()) return;
  for (int i = 0; i < kFrames; ++i) scene.Frame(QueueRects);
  PlainGl plain(scene);
  for (int i = 0; i < kFrames; ++i) plain.Frame();
}

// Opens the scene, or marks the benchmark skipped.
bool Opened(Scene& scene, benchmark::State& state) {
  if (scene.Open()) return true;
  state.SkipWithError("no render device");
  return false;
}

double g_draw_rects_per_second = 0.0;

void BM_DrawServerRects(benchmark::State& state) {
  WarmUpDriverOnce();
  Scene scene;
  if (!Opened(scene, state)) return;
  g_draw_rects_per_second = kRects * FramesPerSecond(state, [&] { scene.Frame(QueueRects); });
  state.counters["rects_per_second"] = g_draw_rects_per_second;
}
BENCHMARK(BM_DrawServerRects)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_PlainGlRects(benchmark::State& state) {
  WarmUpDriverOnce();
  Scene scene;
  if (!Opened(scene, state)) return;
  PlainGl plain(scene);
  const double rects_per_second = kRects * FramesPerSecond(state, [&] { plain.Frame(); });
  state.counters["rects_per_second"] = rects_per_second;
  if (g_draw_rects_per_second > 0.0) {
    state.counters["draw_server_vs_plain_gl_ratio"] = g_draw_rects_per_second / rects_per_second;
  }
}
BENCHMARK(BM_PlainGlRects)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_DrawServerLines(benchmark::State& state) {
  Scene scene;
  if (!Opened(scene, state)) return;
  state.counters["lines_per_second"] = kRects * FramesPerSecond(state, [&] { scene.Frame(QueueLines); });
}
BENCHMARK(BM_DrawServerLines)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_DrawServerPolyLines(benchmark::State& state) {
  Scene scene;
  if (!Opened(scene, state)) return;
  const double fps = FramesPerSecond(state, [&] { scene.Frame(QueuePolyLines); });
  state.counters["poly_line_points_per_second"] = kPolyLines * kPolyLinePoints * fps;
}
BENCHMARK(BM_DrawServerPolyLines)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace
