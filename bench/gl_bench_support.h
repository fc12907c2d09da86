#pragma once
// Shared by the benchmarks that draw on a real device: the render server's window (a hidden
// SDL window handed out as the main window) and frames per second over a benchmark's run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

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
