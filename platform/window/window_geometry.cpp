#include "platform/window/window_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {
namespace {

constexpr float kPixelLimit = 1073741824.0f;  // 2^30

PixelRect ToPixels(const FloatRect& rect) {
  return {TruncateToPixels(rect.left), TruncateToPixels(rect.top), TruncateToPixels(rect.width),
          TruncateToPixels(rect.height)};
}

PixelRect Grow(const PixelRect& client, const FrameInsets& insets) {
  return {client.left - insets.left, client.top - insets.top, client.width + insets.left + insets.right,
          client.height + insets.top + insets.bottom};
}

// The display size of a request, or the extents' size where the request leaves it unset.
void DisplaySize(const MainWindowRequest& request, float& width, float& height) {
  width = request.display_width > 0 ? static_cast<float>(request.display_width) : request.extents.width;
  height = request.display_height > 0 ? static_cast<float>(request.display_height) : request.extents.height;
}

// Window mode: the client area has the display size; the window is centred on the work area
// by that size (the work area's right and bottom edges halved, as the window server always
// did), and the frame lies outside the client area.
WindowPlacement PlaceInWindowMode(const MainWindowRequest& request) {
  WindowPlacement placement;
  float width = 0;
  float height = 0;
  DisplaySize(request, width, height);
  placement.extents = {request.extents.left, request.extents.top, width, height};
  placement.frame = FrameFor(request.mode, request.border);
  const FrameInsets insets = placement.frame == WindowFrame::Popup ? FrameInsets{} : request.insets;
  const int32_t client_width = TruncateToPixels(width);
  const int32_t client_height = TruncateToPixels(height);
  const int64_t right = int64_t{request.work_area.left} + request.work_area.width;
  const int64_t bottom = int64_t{request.work_area.top} + request.work_area.height;
  const auto x = static_cast<int32_t>((right - client_width) / 2);
  const auto y = static_cast<int32_t>((bottom - client_height) / 2);
  placement.client = {x + insets.left, y + insets.top, client_width, client_height};
  placement.outer = Grow(placement.client, insets);
  return placement;
}

}  // namespace

int32_t TruncateToPixels(float value) {
  if (std::isnan(value)) return 0;
  if (value >= kPixelLimit) return static_cast<int32_t>(kPixelLimit);
  if (value <= -kPixelLimit) return -static_cast<int32_t>(kPixelLimit);
  return static_cast<int32_t>(value);
}

int32_t ScalePixel(int32_t pixel, int32_t from_size, int32_t to_size) {
  const int64_t from = from_size > 0 ? from_size : 1;
  const int64_t to = to_size > 0 ? to_size : 1;
  // ceil((pixel + 1/2) * to / from) - 1, in whole numbers, so exact for every size; a centre
  // on the border of two pixels lies in the first (a window twice as coarse: its pixel's
  // centre on the border of two of the frame's).
  const int64_t numerator = (2 * int64_t{pixel} + 1) * to - 1;
  const int64_t denominator = 2 * from;
  int64_t scaled = numerator / denominator;
  if (numerator % denominator != 0 && numerator < 0) --scaled;  // toward minus infinity
  return static_cast<int32_t>(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
}

FloatRect AlignRect(const FloatRect& rect, const FloatRect& parent, XAlign x_align, YAlign y_align) {
  FloatRect result = rect;
  switch (x_align) {
    case XAlign::Left: result.left = parent.left; break;
    case XAlign::Center: result.left = parent.left + (parent.width - rect.width) * 0.5f; break;
    case XAlign::Right: result.left = parent.left + parent.width - rect.width; break;
    case XAlign::Parent:
      result.left = parent.left;
      result.width = parent.width;
      break;
    case XAlign::None:
    case XAlign::Content: break;
  }
  switch (y_align) {
    case YAlign::Top: result.top = parent.top; break;
    case YAlign::Center: result.top = parent.top + (parent.height - rect.height) * 0.5f; break;
    case YAlign::Bottom: result.top = parent.top + parent.height - rect.height; break;
    case YAlign::Parent:
      result.top = parent.top;
      result.height = parent.height;
      break;
    case YAlign::None:
    case YAlign::Content: break;
  }
  return result;
}

WindowFrame FrameFor(ScreenMode mode, WindowBorder border) {
  if (mode != ScreenMode::Window) return WindowFrame::Popup;
  switch (border) {
    case WindowBorder::Fixed: return WindowFrame::Fixed;
    case WindowBorder::Sized: return WindowFrame::Sized;
    case WindowBorder::None: break;
  }
  return WindowFrame::Popup;
}

WindowPlacement PlaceMainWindow(const MainWindowRequest& request) {
  if (request.mode == ScreenMode::Window) return PlaceInWindowMode(request);
  FloatRect screen = request.extents;  // modes outside 1-4: the extents stay where they are
  if (request.mode == ScreenMode::Desktop) {
    const PixelRect& area = request.work_area;
    screen = {static_cast<float>(area.left), static_cast<float>(area.top), static_cast<float>(area.width),
              static_cast<float>(area.height)};
  } else if (request.mode == ScreenMode::Fullscreen || request.mode == ScreenMode::Exclusive) {
    screen.left = 0;
    screen.top = 0;
    DisplaySize(request, screen.width, screen.height);
  }
  WindowPlacement placement;
  placement.extents = AlignRect(request.extents, screen, request.x_align, request.y_align);
  placement.client = ToPixels(placement.extents);
  placement.outer = placement.client;
  placement.frame = WindowFrame::Popup;
  placement.full_screen = request.mode == ScreenMode::Fullscreen || request.mode == ScreenMode::Exclusive;
  return placement;
}

}  // namespace platform
