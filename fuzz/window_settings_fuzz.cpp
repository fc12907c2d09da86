// Arbitrary bytes as the window settings file, loaded into a window server as its file is (a
// JML tree read into the server itself), then the main window opened from what it set, on
// the offscreen video driver, and closed again. The window opened has a size, and the pacer's
// period is a whole number of milliseconds from 0 up, whatever the numbers in the file.
#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "fuzz/object_fuzz_setup.h"
#include "platform/window/window.h"
#include "window/server/window_server.h"
#include "window/window_module.h"

namespace {

JPersistServer* g_persist = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static ObjectFuzzSetup setup;
  RegisterClassOf<JPersistServer>("JPersistServer");
  RegisterWindowClasses();
  g_persist = new JPersistServer;
  g_persist->AddRef();
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LP_NUM_THREADS", "0", 0);
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x10000) return 0;
  auto* server = new JWindowServer;
  server->AddRef();
  MemInStream in(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  JObject* root = g_persist->LoadFromStream(in, ObjectFileKind::Jml, server, nullptr);
  if (root && root != server) DestroyTree(root);
  if (server->PacerPeriodMs() < 0) __builtin_trap();
  if (server->CreateMainWindow(server->GetScreenMode())) {
    const platform::Window* window = platform::Window::FromId(server->GetWindowHandle());
    if (!window) __builtin_trap();
    const platform::PixelRect client = window->ClientRect();
    if (client.width <= 0 || client.height <= 0) __builtin_trap();
    server->DestroyMainWindow();
  }
  server->Release();
  return 0;
}
