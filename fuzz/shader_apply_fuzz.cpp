// Arbitrary bytes loaded as a JML shader object file and applied to a real render device (on
// the offscreen video driver; without one, the same path with no device): no crash and no
// sanitizer report, whatever states, stages and numbers the file names.
#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "core/files/stream.h"
#include "core/interfaces/window_interface.h"
#include "core/objectfiles/persist_server.h"
#include "fuzz/object_fuzz_setup.h"
#include "platform/gpu/gpu_device.h"
#include "platform/window/window.h"
#include "render/render_module.h"
#include "render/server/render_server.h"

namespace {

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

JPersistServer* g_persist = nullptr;
JRenderServer* g_server = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static ObjectFuzzSetup setup;
  RegisterClassOf<JPersistServer>("JPersistServer");
  RegisterRenderClasses();
  g_persist = new JPersistServer;
  g_persist->AddRef();
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LP_NUM_THREADS", "0", 0);
  auto* windows = new FuzzWindow;  // lives as long as the process
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    platform::PrepareGpuWindowAttributes();
    platform::WindowDesc desc;
    desc.client = platform::PixelRect{0, 0, 64, 48};
    windows->window = platform::Window::Create(desc);
  }
  g_server = new JRenderServer;
  g_server->AddRef();
  g_server->CreateDevice();  // fails quietly without a window: the states then reach nothing
  std::fprintf(stderr, "shader_apply_fuzz: %s\n",
               g_server->IsDeviceReady() ? "applying to a render device" : "no render device: applying to none");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemInStream in(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  JObject* root = g_persist->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr);
  if (!root) return 0;
  root->AddRef();
  root->InitTree();
  root->PreRender();  // a Shader runs its children; a lone RenderState or TexturePass itself
  for (int32_t i = 0; i < root->NumChildren(); ++i) root->GetChild(i)->PreRender();
  root->Release();
  return 0;
}
