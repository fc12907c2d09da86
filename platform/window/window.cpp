#include "platform/window/window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/window/sdl_session.h"

namespace platform {
namespace {

constexpr const char* kOwnerKey = "platform.window";  // SDL window data: the Window that owns it

int32_t g_cursor_count = 0;  // the cursor's show count; visible at 0 or more

void ApplyCursorCount() { SDL_ShowCursor(g_cursor_count >= 0 ? SDL_ENABLE : SDL_DISABLE); }

void SetError(std::string* error, const char* text) {
  if (error) *error = text;
}

uint32_t CreationFlags(const WindowDesc& desc) {
  uint32_t flags = SDL_WINDOW_SHOWN;
  if (desc.opengl) flags |= SDL_WINDOW_OPENGL;
  if (desc.full_screen) flags |= SDL_WINDOW_FULLSCREEN;
  switch (desc.frame) {
    case WindowFrame::Popup: flags |= SDL_WINDOW_BORDERLESS; break;
    case WindowFrame::Sized: flags |= SDL_WINDOW_RESIZABLE; break;
    case WindowFrame::Fixed: break;
  }
  return flags;
}

int g_x_error = 0;  // the error code of the last X request that failed under an XErrorTrap

int CatchXErrors(Display*, XErrorEvent* event) {
  g_x_error = event->error_code;
  return 0;
}

// While it lives, a failed X request is noted instead of ending the program through Xlib's
// default handler. The handler is the process's one: it catches SDL's requests as well.
class XErrorTrap {
 public:
  XErrorTrap() : previous_(XSetErrorHandler(CatchXErrors)) { g_x_error = 0; }
  ~XErrorTrap() { XSetErrorHandler(previous_); }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  int Error() const { return g_x_error; }

 private:
  int (*previous_)(Display*, XErrorEvent*);
};

// On X11, whether the id names a window, asked on a connection of our own before SDL takes it.
bool ForeignWindowExists(uint64_t native_id, std::string* error) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return true;  // other drivers refuse it themselves
  Display* display = XOpenDisplay(nullptr);
  if (!display) return true;
  XErrorTrap trap;
  XWindowAttributes attributes;
  const bool exists = XGetWindowAttributes(display, static_cast<::Window>(native_id), &attributes) != 0;
  XCloseDisplay(display);
  if (!exists) SetError(error, "there is no such X window");
  return exists && trap.Error() == 0;
}

// SDL selects no events on a window it did not make, so an adopted X11 window would stay deaf:
// ask for its input, focus, painting and state changes on SDL's own connection. Only one
// client may select button presses on a window; when its maker has, the rest still comes.
// False when an X request of the adoption failed (the window went away meanwhile).
bool SelectForeignInput(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const ::Window xwindow = info.info.x11.window;
  constexpr long kButtonPress = ButtonPressMask;
  constexpr long kMask = KeyPressMask | KeyReleaseMask | kButtonPress | ButtonReleaseMask | PointerMotionMask |
                         EnterWindowMask | LeaveWindowMask | FocusChangeMask | ExposureMask | StructureNotifyMask |
                         PropertyChangeMask;
  XErrorTrap trap;
  XSync(display, False);  // what SDL asked while adopting the window answers now
  if (trap.Error() != 0) return false;
  XSelectInput(display, xwindow, kMask);
  XSync(display, False);
  if (trap.Error() == BadAccess) {
    g_x_error = 0;
    XSelectInput(display, xwindow, kMask & ~kButtonPress);
    XSync(display, False);
  }
  return trap.Error() == 0;
}

}  // namespace

Window::Window(SDL_Window* window, bool adopted)
    : window_(window), id_(SDL_GetWindowID(window)), adopted_(adopted) {
  SDL_SetWindowData(window_, kOwnerKey, this);
}

Window::~Window() {
  if (SDL_GetWindowFromID(id_) != window_) return;  // SDL has gone already and took the window with it
  SDL_SetWindowData(window_, kOwnerKey, nullptr);
  SDL_DestroyWindow(window_);
}

std::unique_ptr<Window> Window::Create(const WindowDesc& desc, std::string* error) {
  if (!EnsureSdlVideo(error)) return nullptr;
  const PixelRect& r = desc.client;
  SDL_Window* window = SDL_CreateWindow(desc.title.c_str(), r.left, r.top, r.width, r.height, CreationFlags(desc));
  if (!window) {
    SetError(error, SDL_GetError());
    return nullptr;
  }
  ApplyCursorCount();
  return std::unique_ptr<Window>(new Window(window, false));
}

std::unique_ptr<Window> Window::Adopt(uint64_t native_id, std::string* error) {
  if (native_id == 0) {
    SetError(error, "no window to adopt (id 0)");
    return nullptr;
  }
  if (!EnsureSdlVideo(error) || !ForeignWindowExists(native_id, error)) return nullptr;
  SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
  XErrorTrap trap;  // held until SDL's requests about the window have been answered
  SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(native_id)));
  if (!window) {
    SetError(error, SDL_GetError());
    return nullptr;
  }
  if (trap.Error() != 0 || !SelectForeignInput(window)) {
    SetError(error, "the X window went away while it was adopted");
    SDL_DestroyWindow(window);
    return nullptr;
  }
  return std::unique_ptr<Window>(new Window(window, true));
}

Window* Window::FromId(uint32_t id) {
  if (id == 0 || !SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  SDL_Window* window = SDL_GetWindowFromID(id);
  return window ? static_cast<Window*>(SDL_GetWindowData(window, kOwnerKey)) : nullptr;
}

void Window::Close() {
  if (!open_) return;
  open_ = false;
  SDL_HideWindow(window_);
}

PixelRect Window::ClientRect() const {
  PixelRect rect;
  SDL_GetWindowPosition(window_, &rect.left, &rect.top);
  SDL_GetWindowSize(window_, &rect.width, &rect.height);
  return rect;
}

FrameInsets Window::Insets() const {
  FrameInsets insets;
  if (SDL_GetWindowBordersSize(window_, &insets.top, &insets.left, &insets.bottom, &insets.right) != 0) return {};
  return insets;
}

PixelRect Window::OuterRect() const {
  const PixelRect client = ClientRect();
  const FrameInsets insets = Insets();
  return {client.left - insets.left, client.top - insets.top, client.width + insets.left + insets.right,
          client.height + insets.top + insets.bottom};
}

void Window::MoveClient(int32_t left, int32_t top) { SDL_SetWindowPosition(window_, left, top); }

bool Window::PointerPosition(int32_t& x, int32_t& y) const {
  if (SDL_GetMouseFocus() == window_) {
    SDL_GetMouseState(&x, &y);
    return true;
  }
  // The pointer is elsewhere: the desktop position made relative to the client area. Drivers
  // without a desktop pointer answer with the last position SDL knows.
  int global_x = 0;
  int global_y = 0;
  SDL_GetGlobalMouseState(&global_x, &global_y);
  const PixelRect client = ClientRect();
  x = global_x - client.left;
  y = global_y - client.top;
  return true;
}

void Window::WarpPointer(int32_t x, int32_t y) { SDL_WarpMouseInWindow(window_, x, y); }

bool DesktopWorkArea(PixelRect& area, std::string* error) {
  if (!EnsureSdlVideo(error)) return false;
  SDL_Rect rect;
  if (SDL_GetDisplayUsableBounds(0, &rect) != 0) {
    SetError(error, SDL_GetError());
    return false;
  }
  area = {rect.x, rect.y, rect.w, rect.h};
  return true;
}

std::unique_ptr<Window> OpenMainWindow(MainWindowRequest request, const std::string& title,
                                       WindowPlacement* placement, std::string* error) {
  if (!DesktopWorkArea(request.work_area, error)) return nullptr;
  request.insets = {};
  WindowPlacement place = PlaceMainWindow(request);
  WindowDesc desc;
  desc.title = title;
  desc.client = place.client;
  desc.frame = place.frame;
  desc.full_screen = place.full_screen;
  std::unique_ptr<Window> window = Window::Create(desc, error);
  if (!window) return nullptr;
  request.insets = window->Insets();
  if (place.frame != WindowFrame::Popup && request.insets != FrameInsets{}) {
    place = PlaceMainWindow(request);
    window->MoveClient(place.client.left, place.client.top);
  }
  if (placement) *placement = place;
  return window;
}

void SetArrowCursor() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetCursor(SDL_GetDefaultCursor());
}

int32_t ShowCursor(bool show) {
  g_cursor_count += show ? 1 : -1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) ApplyCursorCount();
  return g_cursor_count;
}

}  // namespace platform
