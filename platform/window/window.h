#pragma once
// The program's windows on SDL: the main window the window server opens in a screen mode, or
// a window of another program adopted by its X11 id. A Window owns its SDL window, which the
// GL device draws into (Native); the SDL window lives exactly as long as the Window object,
// so a device made on it must be released before the Window is destroyed.
//
// Closing (the user's close request taken from the pump, or Close) hides the window and makes
// IsOpen false: the window is gone for the window server, but nothing that still points at
// the SDL window is left dangling. Failures return null or false with SDL's reason; nothing
// here logs. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/window/window_geometry.h"

struct SDL_Window;

namespace platform {

struct WindowDesc {
  std::string title;
  PixelRect client{0, 0, 800, 600};  // client area on the desktop; SDL frames it from outside
  WindowFrame frame = WindowFrame::Popup;
  bool full_screen = false;  // the display takes the window's size while it has the focus
  bool opengl = true;        // made for a GL context (set the GL attributes before creating)
};

class Window {
 public:
  // Opens a window as described; null, with the reason in `error`, when SDL cannot.
  static std::unique_ptr<Window> Create(const WindowDesc& desc, std::string* error = nullptr);
  // Adopts another program's X11 window (the "--window" option), made usable for GL; null
  // with the reason when the video driver cannot adopt windows or the id is 0. Its key,
  // pointer, focus, paint and state events are selected, so it takes input like one of ours.
  static std::unique_ptr<Window> Adopt(uint64_t native_id, std::string* error = nullptr);
  // The open or closed Window whose Id is `id`; null for none.
  static Window* FromId(uint32_t id);

  ~Window();  // destroys the SDL window (an adopted window is only let go)
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  uint32_t Id() const { return id_; }       // the id that messages for this window carry
  SDL_Window* Native() const { return window_; }
  bool IsOpen() const { return open_; }     // false once the window was closed
  bool IsAdopted() const { return adopted_; }
  void Close();                             // hides the window; IsOpen is false from then on

  PixelRect ClientRect() const;   // client area: desktop position and size
  FrameInsets Insets() const;     // the frame as the window manager reports it; zero when it does not
  PixelRect OuterRect() const;    // the client area grown by the frame
  void MoveClient(int32_t left, int32_t top);  // puts the client area's top-left there

  bool PointerPosition(int32_t& x, int32_t& y) const;  // pointer in client pixels; false when unknown
  void WarpPointer(int32_t x, int32_t y);               // moves the pointer to client pixels (a move message follows)

 private:
  Window(SDL_Window* window, bool adopted);

  SDL_Window* window_ = nullptr;
  uint32_t id_ = 0;
  bool open_ = true;
  bool adopted_ = false;
};

// The desktop's work area (the primary display without panels); false with SDL's reason.
bool DesktopWorkArea(PixelRect& area, std::string* error = nullptr);

// Opens the main window as the window server places it: the placement for the request and the
// work area, the window created and shown there, and, when the window manager then reports a
// frame, the window moved so that the frame lands where the placement says. `placement`
// receives the final placement (the window server keeps its extents). Null with the reason
// when no window can be made.
std::unique_ptr<Window> OpenMainWindow(MainWindowRequest request, const std::string& title,
                                       WindowPlacement* placement, std::string* error = nullptr);

// Shows the system arrow as the pointer's shape over the program's windows.
void SetArrowCursor();

// The cursor's show count, as the engine's callers expect it: each show adds one, each hide
// takes one away, and the cursor is visible while the count is 0 or more. Returns the new count.
int32_t ShowCursor(bool show);

}  // namespace platform
