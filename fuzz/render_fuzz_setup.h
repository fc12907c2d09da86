#pragma once
// Shared by the fuzz targets that draw: the object-file setup with a persist server and the
// render classes, a small offscreen window handed out through a stand-in window server, and a
// render server with a real device on it (without a video driver, the same paths with none).
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/interfaces/window_interface.h"
#include "core/objectfiles/persist_server.h"
#include "fuzz/object_fuzz_setup.h"
#include "platform/gpu/gpu_device.h"
#include "platform/window/window.h"
#include "render/render_module.h"
#include "render/server/render_server.h"

// Just enough of a window server to hand the render device its window.
class FuzzWindow : public WindowInterface {
 public:
  FuzzWindow() { g_window_interface = this; }
  Vec2 GetMousePos() override { return Vec2{}; }
  void SetMousePos(const Vec2&) override {}
  WindowHandle GetWindowHandle() override { return window ? window->Id() : 0; }
  void SetWindowHandle(WindowHandle) override {}
  Rect GetExtents() override { return Rect{0, 0, 64, 48}; }
  int32_t GetScreenMode() override { return 1; }  // Window
  bool DestroyWindow() override { return false; }
  bool CreateMainWindow(int32_t) override { return false; }
  void Exit() override {}
  JWidget* GetCapture() override { return nullptr; }
  JWidget* GetFocus() override { return nullptr; }
  void SetCapture(JWidget*) override {}
  void SetFocus(JWidget*) override {}

  std::unique_ptr<platform::Window> window;
};

struct RenderFuzzSetup : ObjectFuzzSetup {
  explicit RenderFuzzSetup(const char* target) {
    RegisterClassOf<JPersistServer>("JPersistServer");
    RegisterRenderClasses();
    persist = new JPersistServer;
    persist->AddRef();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    windows = new FuzzWindow;  // lives as long as the process
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      platform::PrepareGpuWindowAttributes();
      platform::WindowDesc desc;
      desc.client = platform::PixelRect{0, 0, 64, 48};
      windows->window = platform::Window::Create(desc);
    }
    render = new JRenderServer;
    render->AddRef();
    render->CreateDevice();  // fails quietly without a window
    const bool ready = render->IsDeviceReady();
    std::fprintf(stderr, "%s: %s\n", target, ready ? "on a render device" : "without a render device");
  }

  JPersistServer* persist;
  FuzzWindow* windows;
  JRenderServer* render;
};
