#pragma once
// What the rest of the engine needs of the window server: the pointer position, the main
// window's handle, extents and screen mode, creating and destroying the main window, asking
// the program to end, and the mouse-capture and keyboard-focus widgets. The window server
// publishes itself in g_window_interface when constructed; until then the global is null
// and callers skip their window calls.
#include <cstdint>

#include "core/math/geometry2d.h"

class JWidget;

// Names the main window for the layers below the engine; 0 is no window.
using WindowHandle = uint32_t;

class WindowInterface {
 public:
  virtual ~WindowInterface() = default;

  virtual Vec2 GetMousePos() = 0;                 // pointer position in client pixels
  virtual void SetMousePos(const Vec2& pos) = 0;  // stores it and moves the pointer there
  virtual WindowHandle GetWindowHandle() = 0;     // 0 while no window is open
  virtual void SetWindowHandle(WindowHandle handle) = 0;  // a window for Init to adopt
  virtual Rect GetExtents() = 0;                  // the window server's absolute extents
  virtual int32_t GetScreenMode() = 0;            // the ScreenMode value
  virtual bool DestroyWindow() = 0;               // false when no window is open
  virtual bool CreateMainWindow(int32_t screen_mode) = 0;  // false when open or on failure
  virtual void Exit() = 0;                        // ends the frame loop with exit code 0
  virtual JWidget* GetCapture() = 0;              // the capture widget or null
  virtual JWidget* GetFocus() = 0;                // the focus widget or null
  virtual void SetCapture(JWidget* widget) = 0;   // null releases the capture
  virtual void SetFocus(JWidget* widget) = 0;     // tells the old and the new focus widget
};

extern WindowInterface* g_window_interface;  // null until the window server exists
