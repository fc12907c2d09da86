#pragma once
// Shared by the benchmarks of the draw server: the object core, the render server on a hidden
// 800x600 window with the bundled media (presets, sprite packs), and the draw server.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/gl_bench_support.h"
#include "bench/thread_time.h"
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

// Pushes (save true) or pops the projection and modelview matrices; the matrix mode is left
// at modelview.
inline void SaveMatrices(bool save) {
  for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
    glMatrixMode(mode);
    if (save) {
      glPushMatrix();
    } else {
      glPopMatrix();
    }
  }
}

// The draw server's way and plain GL's way of drawing the same items, in one scene and one
// loop: each iteration draws a frame each way, each timed in the thread's processor time, so
// that both sides see the same machine and the same warm driver. The rasteriser runs on the
// calling thread (LP_NUM_THREADS=0, unless the environment says otherwise), so a frame's
// processor time is all of its work. The plain frame saves and restores the GL state around
// itself, outside the timing, so the state the render server keeps track of stays true.
// Counters: the draw server's rate under the given name, plain GL's under "plain_gl_" and the
// name, and "draw_server_vs_plain_gl_ratio", the draw server's share of the plain rate.
template <class Scene, class PlainGl>
void DrawAgainstPlainGl(benchmark::State& state, int items, void (*queue)(Scene&), const char* counter) {
  constexpr int kWarmFrames = 50;  // the first frames of a context run slower for a while
  setenv("LP_NUM_THREADS", "0", 0);
  Scene scene;
  if (!OpenedOrSkipped(scene, state)) return;
  PlainGl plain(scene);
  const auto plain_frame = [&plain] {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    SaveMatrices(true);
    const double start = ThreadSeconds();
    plain.Frame();
    const double seconds = ThreadSeconds() - start;
    SaveMatrices(false);
    glPopClientAttrib();
    glPopAttrib();
    return seconds;
  };
  const auto draw_frame = [&] {
    const double start = ThreadSeconds();
    scene.Frame(queue);
    return ThreadSeconds() - start;
  };
  for (int i = 0; i < kWarmFrames; ++i) draw_frame(), plain_frame();
  double draw_seconds = 0.0, plain_seconds = 0.0;
  for (auto _ : state) {
    draw_seconds += draw_frame();
    plain_seconds += plain_frame();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters[counter] = items * frames / draw_seconds;
  state.counters[std::string("plain_gl_") + counter] = items * frames / plain_seconds;
  state.counters["draw_server_vs_plain_gl_ratio"] = plain_seconds / draw_seconds;
}
