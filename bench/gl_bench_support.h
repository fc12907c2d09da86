#pragma once
// Shared by the benchmarks that draw on a real device: the render server's window (a hidden
// SDL window handed out as the main window) and frames per second over a benchmark's run;
// for the plain-GL side, the start of a 2-D frame and colours as GL reads them.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "platform/gpu/gpu_device.h"
#include "platform/window/window.h"
#include "support/fake_window.h"

class BenchWindow : public FakeWindow {
 public:
  WindowHandle GetWindowHandle() override { return window ? window->Id() : 0; }
  std::unique_ptr<platform::Window> window;
};

template <class Frame>
double FramesPerSecond(benchmark::State& state, Frame frame) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) frame();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(state.iterations()) / seconds;
}

// Opens the hidden window of the given client size as a windowed main window.
inline bool OpenBenchWindow(BenchWindow& windows, int width, int height) {
  platform::PrepareGpuWindowAttributes();
  platform::WindowDesc desc;
  desc.client = platform::PixelRect{0, 0, width, height};
  windows.window = platform::Window::Create(desc);
  if (!windows.window) return false;
  windows.screen_mode = 1;  // Window
  return true;
}

// Plain GL: pixel coordinates with y down, no lighting, culling or depth test, alpha blending,
// the frame cleared to dark grey. It clears what the render server's Clear clears (colour,
// depth and stencil), so both sides of a pair pay for the same clear. Texturing is the caller's.
inline void BeginPlainGlFrame(int width, int height) {
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.125f, 0.125f, 0.125f, 1.0f);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// An ARGB colour as the bytes R, G, B, A that a GL colour array of unsigned bytes reads.
inline uint32_t GlColourBytes(uint32_t argb) {
  return (argb & 0xff00ff00u) | ((argb >> 16) & 0xffu) | ((argb & 0xffu) << 16);
}
