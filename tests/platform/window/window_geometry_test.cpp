/*
 * Checks the placement arithmetic for the main window without opening any window. PlaceMainWindow
 * takes a MainWindowRequest (screen mode, border, alignment, float extents, display size, work
 * area and frame insets). It returns the extents it settled on, the client and outer pixel rects,
 * the frame kind and whether to go full screen. FrameFor chooses the frame on its own,
 * TruncateToPixels turns float extents into bounded pixel values, and ScalePixel maps a pixel
 * between two grid sizes.
 */
#include "platform/window/window_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace platform {
// Readable failures for the table below.
std::ostream& operator<<(std::ostream& out, const PixelRect& r) {
  // Both printers live in namespace platform so gtest finds them by argument-dependent lookup when
  // a failed EXPECT_EQ prints a PixelRect or FloatRect; the layout is (left, top, width x height).
  return out << "(" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ")";
}
std::ostream& operator<<(std::ostream& out, const FloatRect& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ")";
}
}  // namespace platform

namespace {

using platform::FloatRect;
using platform::FrameInsets;
using platform::MainWindowRequest;
using platform::PixelRect;
using platform::ScreenMode;
using platform::WindowBorder;
using platform::WindowFrame;
using platform::XAlign;
using platform::YAlign;

// For a 640 x 480 display size, Window mode centres against this area: (1920 - 640) / 2 = 640 and
// (1040 - 480) / 2 = 280.
constexpr PixelRect kWorkArea{0, 0, 1920, 1040};
// Its bottom is still 27 + 1013 = 1040, so bottom alignment puts an 800 x 600 window at 1040 - 600
// = 440, and top alignment at 27.
constexpr PixelRect kPanelledArea{0, 27, 1920, 1013};  // a panel along the top
// Used for every row: a framed window's outer rect is 4 + 4 wider and 30 + 4 taller than its
// client, and the client sits 4 right of and 30 below the outer corner.
constexpr FrameInsets kFrame{4, 30, 4, 4};

// One row of the placement table: the request's inputs, then the five results PlaceMainWindow must
// produce.
struct Case {
  const char* name;
  ScreenMode mode;
  WindowBorder border;
  XAlign x_align;
  YAlign y_align;
  // A display size of -1 or 0 counts as none: Window mode then sizes the client from the extents,
  // and Exclusive with Parent alignment keeps the extents' 800 x 600.
  int32_t display_width;
  int32_t display_height;
  PixelRect work_area;
  FloatRect extents;
  // Extents as PlaceMainWindow leaves them: Window mode replaces only the size and keeps the
  // corner, and Desktop mode keeps fractions here while the pixel rects are truncated.
  FloatRect want_extents;
  PixelRect want_client;
  // Equal to want_client except in framed Window mode, where it adds the frame around the client.
  PixelRect want_outer;
  WindowFrame want_frame;
  bool want_full_screen;
};

// Extents shared by most rows: 800 x 600 at the origin.
constexpr FloatRect kDefaultExtents{0, 0, 800, 600};

TEST(WindowGeometry, PlacesTheMainWindowForEachModeAndAlignment) {
  // Worked rows: a 1920-wide window in a 1001-wide area gives (1001 - 1920) / 2 = -459.5, kept as
  // -459 by truncation toward zero; the offset work area gives (100 + 1820 - 640) / 2 = 640, not
  // 100 + (1820 - 640) / 2 = 690; exclusive centring gives (1024 - 800) / 2 = 112 and (768 - 600)
  // / 2 = 84; right alignment gives 1920 - 800 = 1120.
  const Case cases[] = {
      // Window mode: the client area gets the display size, centred by it on the work area,
      // with the frame outside.
      {"window sized", ScreenMode::Window, WindowBorder::Sized, XAlign::None, YAlign::None, 640, 480, kWorkArea,
       kDefaultExtents, {0, 0, 640, 480}, {644, 310, 640, 480}, {640, 280, 648, 514}, WindowFrame::Sized, false},
      {"window fixed", ScreenMode::Window, WindowBorder::Fixed, XAlign::Parent, YAlign::Parent, 640, 480, kWorkArea,
       kDefaultExtents, {0, 0, 640, 480}, {644, 310, 640, 480}, {640, 280, 648, 514}, WindowFrame::Fixed, false},
      {"window borderless ignores the frame", ScreenMode::Window, WindowBorder::None, XAlign::None, YAlign::None, 640,
       480, kWorkArea, kDefaultExtents, {0, 0, 640, 480}, {640, 280, 640, 480}, {640, 280, 640, 480},
       WindowFrame::Popup, false},
      {"window keeps the extents' corner", ScreenMode::Window, WindowBorder::Sized, XAlign::Center, YAlign::Center,
       640, 480, kWorkArea, {5, 6, 100, 100}, {5, 6, 640, 480}, {644, 310, 640, 480}, {640, 280, 648, 514},
       WindowFrame::Sized, false},
      {"window without a display size takes the extents' size", ScreenMode::Window, WindowBorder::Sized, XAlign::None,
       YAlign::None, -1, -1, kWorkArea, kDefaultExtents, {0, 0, 800, 600}, {564, 250, 800, 600},
       {560, 220, 808, 634}, WindowFrame::Sized, false},
      {"window larger than the work area truncates toward zero", ScreenMode::Window, WindowBorder::None, XAlign::None,
       YAlign::None, 1920, 1040, {0, 0, 1001, 1001}, kDefaultExtents, {0, 0, 1920, 1040}, {-459, -19, 1920, 1040},
       {-459, -19, 1920, 1040}, WindowFrame::Popup, false},
      {"window centring uses the work area's right and bottom", ScreenMode::Window, WindowBorder::None, XAlign::None,
       YAlign::None, 640, 480, {100, 27, 1820, 1013}, kDefaultExtents, {0, 0, 640, 480}, {640, 280, 640, 480},
       {640, 280, 640, 480}, WindowFrame::Popup, false},
      // Desktop: the extents aligned in the work area.
      {"desktop none keeps 800 x 600 at the origin", ScreenMode::Desktop, WindowBorder::Sized, XAlign::None,
       YAlign::None, 640, 480, kPanelledArea, kDefaultExtents, {0, 0, 800, 600}, {0, 0, 800, 600}, {0, 0, 800, 600},
       WindowFrame::Popup, false},
      {"desktop parent covers the work area", ScreenMode::Desktop, WindowBorder::Sized, XAlign::Parent, YAlign::Parent,
       -1, -1, kPanelledArea, kDefaultExtents, {0, 27, 1920, 1013}, {0, 27, 1920, 1013}, {0, 27, 1920, 1013},
       WindowFrame::Popup, false},
      {"desktop centre and bottom", ScreenMode::Desktop, WindowBorder::Fixed, XAlign::Center, YAlign::Bottom, -1, -1,
       kPanelledArea, kDefaultExtents, {560, 440, 800, 600}, {560, 440, 800, 600}, {560, 440, 800, 600},
       WindowFrame::Popup, false},
      {"desktop right and top", ScreenMode::Desktop, WindowBorder::Fixed, XAlign::Right, YAlign::Top, -1, -1,
       kPanelledArea, kDefaultExtents, {1120, 27, 800, 600}, {1120, 27, 800, 600}, {1120, 27, 800, 600},
       WindowFrame::Popup, false},
      {"desktop content is left alone", ScreenMode::Desktop, WindowBorder::Fixed, XAlign::Content, YAlign::Content,
       -1, -1, kPanelledArea, {3, 4, 50, 60}, {3, 4, 50, 60}, {3, 4, 50, 60}, {3, 4, 50, 60}, WindowFrame::Popup,
       false},
      {"desktop truncates fractions", ScreenMode::Desktop, WindowBorder::Sized, XAlign::None, YAlign::None, -1, -1,
       kWorkArea, {0.7f, 1.9f, 800.5f, 600.9f}, {0.7f, 1.9f, 800.5f, 600.9f}, {0, 1, 800, 600}, {0, 1, 800, 600},
       WindowFrame::Popup, false},
      // Fullscreen and Exclusive: the extents aligned in (0, 0, display size).
      {"fullscreen none keeps the extents", ScreenMode::Fullscreen, WindowBorder::Sized, XAlign::None, YAlign::None,
       1024, 768, kWorkArea, kDefaultExtents, {0, 0, 800, 600}, {0, 0, 800, 600}, {0, 0, 800, 600},
       WindowFrame::Popup, true},
      {"fullscreen parent fills the display size", ScreenMode::Fullscreen, WindowBorder::Sized, XAlign::Parent,
       YAlign::Parent, 1024, 768, kWorkArea, kDefaultExtents, {0, 0, 1024, 768}, {0, 0, 1024, 768},
       {0, 0, 1024, 768}, WindowFrame::Popup, true},
      {"exclusive centre", ScreenMode::Exclusive, WindowBorder::Sized, XAlign::Center, YAlign::Center, 1024, 768,
       kWorkArea, kDefaultExtents, {112, 84, 800, 600}, {112, 84, 800, 600}, {112, 84, 800, 600}, WindowFrame::Popup,
       true},
      {"exclusive without a display size", ScreenMode::Exclusive, WindowBorder::Sized, XAlign::Parent, YAlign::Parent,
       0, 0, kWorkArea, kDefaultExtents, {0, 0, 800, 600}, {0, 0, 800, 600}, {0, 0, 800, 600}, WindowFrame::Popup,
       true},
      // Other modes: a plain pop-up over the extents.
      {"unknown mode", ScreenMode::Unknown, WindowBorder::Sized, XAlign::Parent, YAlign::Parent, 1024, 768, kWorkArea,
       {10, 20, 300, 200}, {10, 20, 300, 200}, {10, 20, 300, 200}, {10, 20, 300, 200}, WindowFrame::Popup, false},
      {"mode out of range", static_cast<ScreenMode>(7), WindowBorder::Sized, XAlign::Center, YAlign::Center, 1024, 768,
       kWorkArea, {10, 20, 300, 200}, {10, 20, 300, 200}, {10, 20, 300, 200}, {10, 20, 300, 200}, WindowFrame::Popup,
       false},
  };
  // Each row fills the same kind of request with only the table's fields; the insets stay kFrame,
  // and only framed Window rows show them in the results.
  for (const Case& c : cases) {
    MainWindowRequest request;
    request.mode = c.mode;
    request.border = c.border;
    request.x_align = c.x_align;
    request.y_align = c.y_align;
    request.extents = c.extents;
    request.display_width = c.display_width;
    request.display_height = c.display_height;
    request.work_area = c.work_area;
    request.insets = kFrame;
    const platform::WindowPlacement placement = platform::PlaceMainWindow(request);
    // Each result is checked on its own with the row's name, so one row can report several
    // mismatches.
    EXPECT_EQ(placement.extents, c.want_extents) << c.name;
    EXPECT_EQ(placement.client, c.want_client) << c.name;
    EXPECT_EQ(placement.outer, c.want_outer) << c.name;
    EXPECT_EQ(placement.frame, c.want_frame) << c.name;
    EXPECT_EQ(placement.full_screen, c.want_full_screen) << c.name;
  }
}

// The border matters only in Window mode; Desktop and Fullscreen give a pop-up even with a Sized
// or Fixed border, and an out-of-range border such as 9 also gives a pop-up.
TEST(WindowGeometry, FrameOnlyInWindowMode) {
  EXPECT_EQ(platform::FrameFor(ScreenMode::Window, WindowBorder::None), WindowFrame::Popup);
  EXPECT_EQ(platform::FrameFor(ScreenMode::Window, WindowBorder::Fixed), WindowFrame::Fixed);
  EXPECT_EQ(platform::FrameFor(ScreenMode::Window, WindowBorder::Sized), WindowFrame::Sized);
  EXPECT_EQ(platform::FrameFor(ScreenMode::Window, static_cast<WindowBorder>(9)), WindowFrame::Popup);
  EXPECT_EQ(platform::FrameFor(ScreenMode::Desktop, WindowBorder::Sized), WindowFrame::Popup);
  EXPECT_EQ(platform::FrameFor(ScreenMode::Fullscreen, WindowBorder::Fixed), WindowFrame::Popup);
}

// Extents come from object files: no value may overflow the conversion to pixels.
TEST(WindowGeometry, TruncationToPixelsIsBounded) {
  // 2^30, the bound TruncateToPixels clamps to in both directions: 1e10 and infinity give kLimit,
  // and their negatives give -kLimit.
  constexpr int32_t kLimit = 1 << 30;
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    int32_t want;
  } cases[] = {{799.9f, 799}, {-1.5f, -1}, {0.0f, 0}, {1e10f, kLimit}, {-1e10f, -kLimit},
               {inf, kLimit}, {-inf, -kLimit}, {std::nanf(""), 0}};
  // Within the bounds values truncate toward zero, so -1.5 gives -1 rather than -2, and NaN gives
  // 0.
  for (const auto& c : cases) EXPECT_EQ(platform::TruncateToPixels(c.value), c.want) << c.value;

  // The same bound reaches PlaceMainWindow: in Desktop mode a width of 1e12 becomes kLimit and a
  // NaN height becomes 0 in the client rect.
  MainWindowRequest request;
  request.mode = ScreenMode::Desktop;
  request.extents = {0, 0, 1e12f, std::nanf("")};
  const platform::WindowPlacement placement = platform::PlaceMainWindow(request);
  EXPECT_EQ(placement.client, (PixelRect{0, 0, kLimit, 0}));
}

}  // namespace

// The frame's pixels stretched over a window of another size and back: from a grid to one at
// least as fine and back is the same pixel, on both axes' sizes the demo meets (its 800 x 600
// frame over larger and smaller windows), also just outside the grid where a captured pointer
// goes; a pixel goes under the centre of the one it came from.
TEST(ScalePixel, GoesToTheFinerGridAndBackToTheSamePixel) {
  // Round trip over the demo's sizes: each coarse size against itself, one pixel more, several
  // larger sizes and three times itself.
  for (const int32_t coarse : {300, 480, 533, 600, 640, 750, 800}) {
    for (const int32_t fine : {coarse, coarse + 1, 800, 1000, 1600, 1921, 3 * coarse}) {
      // Only a grid at least as fine must give the pixel back; going through a coarser one merges
      // neighbouring pixels, so such pairs are skipped.
      if (fine < coarse) continue;
      SCOPED_TRACE(std::to_string(coarse) + " and " + std::to_string(fine));
      // Runs from -3 to coarse + 2, so pixels just outside the grid are covered too.
      for (int32_t pixel = -3; pixel < coarse + 3; ++pixel) {
        // ASSERT stops at the first pixel that fails, so one bad pair does not flood the log, and
        // SCOPED_TRACE names the pair.
        ASSERT_EQ(platform::ScalePixel(platform::ScalePixel(pixel, coarse, fine), fine, coarse), pixel) << pixel;
      }
    }
  }
  // Each case maps the centre of the pixel, pixel + 0.5, by to / from and takes the pixel under
  // it: 401.5 * 1000 / 800 = 501.875 lies in pixel 501.
  const struct {
    int32_t pixel, from, to, want;
  } cases[] = {
      {401, 800, 1000, 501},  // centre 501.875
      {501, 1000, 800, 401},  // centre 401.2
      {401, 800, 640, 321},   // centre 321.2
      {240, 300, 600, 480},   // centre 481, on the border of 480 and 481: the first
      {-1, 800, 1000, -1},    // left of the window
      {5, 0, -4, 5},          // sizes below 1 count as 1
      {std::numeric_limits<int32_t>::max(), 1, 4, std::numeric_limits<int32_t>::max()},
  };
  // Further rules shown by the rows: -0.5 * 1000 / 800 = -0.625 lies in pixel -1, so the result is
  // rounded down, not toward zero. A centre exactly on a border, 240.5 * 2 = 481, goes to 480.
  // Sizes of 0 and -4 count as 1, so 5 stays 5. The largest int32 pixel scaled from 1 to 4 stays
  // at the largest.
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ScalePixel(c.pixel, c.from, c.to), c.want) << c.pixel << " of " << c.from << " in " << c.to;
  }
}
