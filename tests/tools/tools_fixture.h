#pragma once
// The editor widgets' tests: the window module's and the editor module's classes, one window
// server (no main window) whose routing carries the input, a page of 800 x 600 under it, and
// recording draw and signal servers.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "platform/window/messages.h"
#include "support/fake_draw.h"
#include "support/recording_signal.h"
#include "support/registry_fixture.h"
#include "support/sdl_events.h"
#include "tools/editor/editor_module.h"
#include "window/server/window_server.h"
#include "window/window_module.h"

class ToolsTest : public RegistryTest {
 protected:
  static constexpr int32_t kGizmos = 5;  // the handle of "sys_gizmos"

  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterEditorModule();
    RegisterWindowClasses();
    server = Keep(static_cast<JWindowServer*>(Registry().CreateObject("windowserver")));
    draw.packs = {{"sys_gizmos", kGizmos}};
    page = Make<JWidget>("page", {0, 0, 800, 600}, server);
  }
  void TearDown() override {
    HoldControl(false);
    platform::DiscardMessages();
    server->RemoveAllChildren();
    RegistryTest::TearDown();
  }


 public:  // the tests' table helpers build gizmos too
  template <class T>
  T* Make(const char* name, const Rect& extents = {0, 0, 800, 600}, JObject* parent = nullptr) {
    T* widget = new T;
    widget->SetName(name);
    widget->SetExtents(extents);
    (parent ? parent : page)->AddChild(widget);
    return widget;
  }

  // One mouse event through the window server's routing; true when a widget handled it.
  bool Mouse(int32_t type, float x, float y, int32_t button = kMouseLeft) {
    MouseEvent event;
    event.type = type, event.button = button, event.x = static_cast<int32_t>(x), event.y = static_cast<int32_t>(y);
    server->RouteMouse(&event);
    return event.handled;
  }
  // A left-button drag from one point to the other in two moves, then the release.
  void Drag(const Vec2& from, const Vec2& to) {
    Mouse(kMouseDown, from.x, from.y);
    const Vec2 middle = (from + to) * 0.5f;
    Mouse(kMouseMove, middle.x, middle.y);
    Mouse(kMouseMove, to.x, to.y);
    Mouse(kMouseUp, to.x, to.y);
  }
  bool Key(int32_t virtual_key) {
    KeyEvent event;
    event.type = kKeyDown, event.virtual_key = virtual_key;
    server->RouteKey(&event);
    return event.handled;
  }
  static void HoldControl(bool down) { HoldKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, down); }
  // The signals the object of that name emitted, in order, without "Visible" and the input's own.
  std::vector<std::string> Emitted(const std::string& name) const {
    std::vector<std::string> out;
    const std::string prefix = "emit " + name + " ";
    for (const std::string& call : signals.calls) {
      if (call.rfind(prefix, 0) != 0) continue;
      const std::string signal = call.substr(prefix.size());
      if (signal.rfind("on", 0) == 0 || signal.rfind("On", 0) == 0 || signal == "Visible") continue;
      out.push_back(signal);
    }
    return out;
  }

  // How many draw calls begin with the text.
  int DrawCalls(const std::string& prefix) const {
    int n = 0;
    for (const std::string& call : draw.Calls()) n += call.rfind(prefix, 0) == 0;
    return n;
  }

  FakeDraw draw;
  RecordingSignal signals;
  JWindowServer* server = nullptr;
  JWidget* page = nullptr;
};
