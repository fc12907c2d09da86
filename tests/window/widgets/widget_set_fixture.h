#pragma once
// The widget-set tests' fixture: the window module's classes registered, a recording draw
// server (fonts of a fixed width per character), window server and signal server, and a
// root widget of 800 x 600 that holds what a test builds. Input reaches a widget the way the
// dispatcher hands it over: the hit test first, the hover flag, then the widget's hook.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "core/objects/object.h"
#include "platform/window/messages.h"
#include "support/fake_draw.h"
#include "support/fake_window.h"
#include "support/recording_signal.h"
#include "support/registry_fixture.h"
#include "support/sdl_events.h"
#include "window/base/widget.h"
#include "window/window_module.h"

class WidgetSetTest : public RegistryTest {
 protected:
  static constexpr int32_t kFont = 7;      // the handle of "font_system"
  static constexpr int32_t kCharWidth = 6;  // of every character of it
  static constexpr int32_t kSkin = 3;      // the handle of "button"

  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterWindowClasses();
    g_window_interface = &window;  // in place of the one the window server's prototype published
    draw.packs = {{"font_system", kFont}, {"button", kSkin}};
    draw.char_widths[kFont] = kCharWidth;
    draw.char_widths[-1] = kCharWidth;
    draw.frame_heights[kFont] = 10;
    root = Make<JWidget>("root", {0, 0, 800, 600}, nullptr);
    root->AddRef();
  }
  void TearDown() override {
    root->Release();
    HoldKey(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false);
    HoldKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
    platform::DiscardMessages();
    RegistryTest::TearDown();
  }

  // A new T named `name` with those extents under the parent (the root by default).
  template <class T>
  T* Make(const char* name, const Rect& extents, JObject* parent) {
    T* widget = new T;
    widget->SetName(name);
    widget->SetExtents(extents);
    if (parent) parent->AddChild(widget);
    return widget;
  }
  template <class T>
  T* Make(const char* name, const Rect& extents) {
    return Make<T>(name, extents, root);
  }

  // One mouse event for the widget: handed over only when its hit test succeeds. The result
  // tells whether the widget marked it handled.
  static bool Send(JWidget* widget, int32_t type, int32_t x, int32_t y, int32_t button = kMouseLeft) {
    MouseEvent event;
    event.type = type, event.x = x, event.y = y, event.button = button;
    if (!widget->HitTest(x, y)) {
      widget->SetHovered(false);
      return false;
    }
    widget->SetHovered(true);
    widget->OnMouse(&event);
    return event.handled;
  }
  static void Click(JWidget* widget, int32_t x, int32_t y) {
    Send(widget, kMouseDown, x, y);
    Send(widget, kMouseUp, x, y);
  }
  // A key event straight to the widget's hook; true when it was handled.
  static bool Key(JWidget* widget, int32_t type, int32_t virtual_key, int32_t character = 0) {
    KeyEvent event;
    event.type = type, event.virtual_key = virtual_key, event.character = character;
    widget->OnKey(&event);
    return event.handled;
  }
  // Presses or releases a modifier through the message pump, so the key state follows.
  static void HoldKey(SDL_Keycode sym, SDL_Scancode scancode, bool down) { ::HoldKey(sym, scancode, down); }

  // The signals emitted so far by the object of that name, in order.
  std::vector<std::string> Emitted(const std::string& name) const {
    std::vector<std::string> out;
    const std::string prefix = "emit " + name + " ";
    for (const std::string& call : signals.calls) {
      if (call.rfind(prefix, 0) == 0) out.push_back(call.substr(prefix.size()));
    }
    return out;
  }

  FakeDraw draw;
  FakeWindow window;
  RecordingSignal signals;
  JWidget* root = nullptr;
};
