#pragma once
// Shared by the benchmarks of the draw server: the object core, the render server on a hidden
// 800x600 window with the bundled media (presets, sprite packs), and the draw server.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>

#include "bench/gl_bench_support.h"
#include "core/files/file_server.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "platform/gpu/gpu_device.h"
#include "platform/system/debug_output.h"
#include "platform/window/window.h"
#include "render/draw/draw_server.h"
#include "render/render_module.h"
#include "render/server/render_server.h"

struct DrawBenchScene {
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  BenchWindow windows;
  JSignalServer* signal = nullptr;
  JPersistServer* persist = nullptr;
  JFileServer* files = nullptr;
  std::unique_ptr<JRenderServer> server;
  std::unique_ptr<JDrawServer> draw;

  bool Open() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::SetDebugSink([](std::string_view) {});
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    RegisterClassOf<JObject>("JObject");
    RegisterClassOf<JSignalServer>("JSignalServer");
    RegisterClassOf<JPersistServer>("JPersistServer");
    RegisterClassOf<JFileServer>("JFileServer");
    RegisterRenderClasses();
    RegisterModelClasses();
    (signal = new JSignalServer)->AddRef();
    (persist = new JPersistServer)->AddRef();
    (files = new JFileServer)->AddRef();
    if (!files->AddSearchPath(ENGINE_MEDIA_DIR)) return false;
    if (!OpenBenchWindow(windows, kWidth, kHeight)) return false;
    server = std::make_unique<JRenderServer>();
    if (!server->CreateDevice()) return false;
    draw = std::make_unique<JDrawServer>();
    draw->Init();
    return true;
  }

  ~DrawBenchScene() {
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

  // One frame: clear, queue, flush, wait for the rasteriser, present.
  template <class Queue>
  void Frame(Queue queue) {
    if (!server->CheckDevice()) return;
    server->Clear(0xff202020u);
    queue();
    draw->Flush();
    glFinish();
    server->Present();  // the draw server flushes again (nothing is left) and starts a frame
  }
};

// Opens the scene, or marks the benchmark skipped.
template <class Scene>
bool OpenedOrSkipped(Scene& scene, benchmark::State& state) {
  if (scene.Open()) return true;
  state.SkipWithError("no render device");
  return false;
}

// The draw server's way and plain GL's way of drawing the same items, run as a pair: the first
// keeps its rate, the second prints its own and the draw server's share of it. The first GL
// context of a process runs far slower for a while (cold driver caches), so one throwaway
// scene draws both ways before either is measured.
template <class Scene, class PlainGl>
struct DrawAgainstPlainGl {
  static inline double draw_server_rate = 0.0;

  static void WarmUpDriverOnce(int frames, void (*queue)(Scene&)) {
    static bool warm = false;
    if (warm) return;
    warm = true;
    Scene scene;
    if (!scene.Open()) return;
    for (int i = 0; i < frames; ++i) scene.Frame(queue);
    PlainGl plain(scene);
    for (int i = 0; i < frames; ++i) plain.Frame();
  }
  static void DrawServer(benchmark::State& state, int items, void (*queue)(Scene&), const char* counter) {
    WarmUpDriverOnce(static_cast<int>(state.max_iterations), queue);
    Scene scene;
    if (!OpenedOrSkipped(scene, state)) return;
    draw_server_rate = items * FramesPerSecond(state, [&] { scene.Frame(queue); });
    state.counters[counter] = draw_server_rate;
  }
  static void Plain(benchmark::State& state, int items, void (*queue)(Scene&), const char* counter) {
    WarmUpDriverOnce(static_cast<int>(state.max_iterations), queue);
    Scene scene;
    if (!OpenedOrSkipped(scene, state)) return;
    PlainGl plain(scene);
    const double rate = items * FramesPerSecond(state, [&] { plain.Frame(); });
    state.counters[counter] = rate;
    if (draw_server_rate > 0.0) state.counters["draw_server_vs_plain_gl_ratio"] = draw_server_rate / rate;
  }
};
