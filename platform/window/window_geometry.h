#pragma once
// Where the main window goes and what frame it has, worked out without touching the display.
// The window server hands in its screen mode, frame choice, alignments, its own extents, the
// display size and the desktop work area; the answer is the client rectangle to create, the
// whole window rectangle once the frame is added, and the extents the server keeps. Pure
// functions: the same request always gives the same placement.
#include <cstdint>

namespace platform {

enum class ScreenMode : int32_t { Unknown = 0, Window = 1, Desktop = 2, Fullscreen = 3, Exclusive = 4 };
enum class WindowBorder : int32_t { None = 0, Fixed = 1, Sized = 2 };
enum class XAlign : int32_t { None = 0, Left = 1, Center = 2, Right = 3, Parent = 4, Content = 5 };
enum class YAlign : int32_t { None = 0, Top = 1, Center = 2, Bottom = 3, Parent = 4, Content = 5 };

// How the window is framed: Popup has neither caption nor border; Fixed has a caption and a
// border that does not resize; Sized adds resizing and maximising.
enum class WindowFrame : uint8_t { Popup, Fixed, Sized };

struct PixelRect {  // whole pixels on the desktop
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct FloatRect {  // a widget rectangle: top-left corner and size
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
  bool operator==(const FloatRect&) const = default;
};

struct FrameInsets {  // thickness of the frame around the client area (caption included in top)
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const FrameInsets&) const = default;
};

struct MainWindowRequest {
  ScreenMode mode = ScreenMode::Desktop;
  WindowBorder border = WindowBorder::Sized;  // used in Window mode only
  XAlign x_align = XAlign::None;
  YAlign y_align = YAlign::None;
  FloatRect extents{0, 0, 800, 600};  // the window server's absolute extents before the window opens
  int32_t display_width = -1;         // client size in Window mode, window size in Fullscreen and
  int32_t display_height = -1;        // Exclusive; 0 or less means "the extents' size"
  PixelRect work_area;                // the desktop minus panels and task bars
  FrameInsets insets;                 // the frame's thickness, when known; zero before the window exists
};

struct WindowPlacement {
  FloatRect extents;  // what the window server stores as its absolute extents
  PixelRect client;   // the client area to create, on the desktop
  PixelRect outer;    // the whole window: the client area grown by the frame
  WindowFrame frame = WindowFrame::Popup;
  bool full_screen = false;  // Fullscreen and Exclusive: the display takes the window's size
};

// Places rect inside parent: Left/Top, Center, Right/Bottom move it; Parent also takes the
// parent's size on that axis; None and Content leave it as it is.
FloatRect AlignRect(const FloatRect& rect, const FloatRect& parent, XAlign x_align, YAlign y_align);

// The frame a screen mode and border choice give the main window.
WindowFrame FrameFor(ScreenMode mode, WindowBorder border);

// The main window's placement for a request. Window mode centres the window by its client size
// on the work area, frame added outside; Desktop aligns the extents in the work area;
// Fullscreen and Exclusive align them in (0, 0, display size); any other mode keeps the
// extents as they are. Float positions are truncated toward zero.
WindowPlacement PlaceMainWindow(const MainWindowRequest& request);

// A pixel of one grid in the grid that covers the same area with another number of pixels (the
// frame drawn stretched over a resized window, and back): the pixel of `to_size` under the
// centre of `pixel` of `from_size` (the first of two when the centre lies on their border).
// Going from a grid to one at least as fine and back gives the same pixel. Sizes below 1
// count as 1.
int32_t ScalePixel(int32_t pixel, int32_t from_size, int32_t to_size);

// A float truncated toward zero to whole pixels, held to +-2^30 (NaN gives 0), so that no
// file value can overflow the conversion.
int32_t TruncateToPixels(float value);

}  // namespace platform
