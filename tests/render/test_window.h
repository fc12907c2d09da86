#pragma once
// The render tests' window server: a stand-in whose main window is a real hidden SDL window of
// kWidth x kHeight client pixels, so a render device can be made on it under the offscreen
// video driver.
#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <cstring>

#include <memory>

#include "platform/gpu/gpu_device.h"
#include "platform/window/window.h"
#include "support/back_buffer.h"
#include "support/fake_window.h"

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Loads the GL driver once; it stays loaded for the whole program, so the leak checker sees
// its symbols.
inline bool LoadGlDriver() {
  static const bool loaded = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
  return loaded;
}

// ARGB of a pixel of the back buffer, rows counted from the top.
inline uint32_t ReadBackPixel(int x, int y) { return ReadBackBufferPixel(x, y, kHeight); }

// A window server stand-in whose main window is a real hidden SDL window.
class TestWindow : public FakeWindow {
 public:
  TestWindow() { Open(); }
  WindowHandle GetWindowHandle() override { return window ? window->Id() : 0; }
  bool DestroyWindow() override {
    FakeWindow::DestroyWindow();
    if (!window) return false;
    window.reset();
    return true;
  }
  bool CreateMainWindow(int32_t mode) override {
    FakeWindow::CreateMainWindow(mode);
    if (window || refuse_windows) return false;
    return Open();
  }
  bool Open() {
    platform::PrepareGpuWindowAttributes();
    platform::WindowDesc desc;
    desc.client = platform::PixelRect{0, 0, kWidth, kHeight};
    window = platform::Window::Create(desc);
    return window != nullptr;
  }

  std::unique_ptr<platform::Window> window;
  bool refuse_windows = false;
};
