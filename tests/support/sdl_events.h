#pragma once
// SDL events built the way the window system would deliver them to a window, for tests that
// push them into SDL's queue (SDL_PushEvent) and let the message pump translate them.
#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>

#include "platform/window/messages.h"

inline SDL_Event MouseMotion(uint32_t window, int x, int y, uint32_t state) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = window;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.state = state;
  return e;
}

inline SDL_Event ButtonEvent(uint32_t window, uint32_t type, uint8_t button, uint8_t clicks, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = window;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

inline SDL_Event MouseWheel(uint32_t window, int steps) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = window;
  e.wheel.y = steps;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return e;
}

inline SDL_Event KeyPress(uint32_t window, uint32_t type, SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = window;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode;
  e.key.keysym.mod = mod;
  return e;
}

inline SDL_Event TextInput(uint32_t window, const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = window;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
  return e;
}

inline SDL_Event WindowEvent(uint32_t window, uint8_t what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window;
  e.window.event = what;
  return e;
}

// Presses or releases a key (a modifier, say) through the message pump, so the key state that
// widgets poll follows.
inline void HoldKey(SDL_Keycode sym, SDL_Scancode scancode, bool down) {
  static const bool events = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
  if (!events) return;
  SDL_Event event = KeyPress(0, down ? SDL_KEYDOWN : SDL_KEYUP, sym, scancode, KMOD_NONE);
  SDL_PushEvent(&event);
  platform::Message message;
  while (platform::TakeMessage(message)) {
  }
}
