#include "platform/window/sdl_session.h"

#include <SDL2/SDL.h>

namespace platform {
namespace {

bool g_events = false;
bool g_video = false;
bool g_gl_library = false;

// SDL falls back on its drivers without a screen (offscreen, dummy) when no display opens:
// one of them counts only when SDL_VIDEODRIVER names it.
bool WithoutScreen(const char* driver) {
  return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

bool Asked(const char* driver) {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!asked) return false;
  const std::string list(asked);
  const std::string name(driver);
  for (size_t at = 0; at <= list.size();) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    if (SDL_strcasecmp(list.substr(at, end - at).c_str(), name.c_str()) == 0) return true;
    at = end + 1;
  }
  return false;
}

std::string NoDisplay() {
  const char* display = SDL_getenv("DISPLAY");
  if (!display || !*display) return "there is no display: DISPLAY is not set";
  return std::string("there is no display: DISPLAY \"") + display + "\" does not open";
}

}  // namespace

bool EnsureSdlEvents() {
  if (!g_events) g_events = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
  return g_events;
}

bool EnsureSdlVideo(std::string* error) {
  if (g_video) return true;
  // The window server decides what closing the window means; SDL must not add a quit of its own.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  g_video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (!g_video) {
    if (error) *error = SDL_GetError();
    return false;
  }
  if (const char* driver = SDL_GetCurrentVideoDriver(); WithoutScreen(driver) && !Asked(driver)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_video = false;
    if (error) *error = NoDisplay();
    return false;
  }
  // Held for the session, so that closing the last GL window does not unload the GL driver
  // while a device may still be about to be made; without GL, windows without it still open.
  g_gl_library = SDL_GL_LoadLibrary(nullptr) == 0;
  return true;
}

void ShutdownSdl() {
  if (g_gl_library) SDL_GL_UnloadLibrary();
  g_gl_library = false;
  if (g_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (g_events) SDL_QuitSubSystem(SDL_INIT_EVENTS);
  g_video = false;
  g_events = false;
}

}  // namespace platform
