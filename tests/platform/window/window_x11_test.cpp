// Adopting a window another X client made. Needs the x11 video driver and a display (run the
// tests with SDL_VIDEODRIVER=x11, under Xvfb for instance); skips itself otherwise.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/window/messages.h"
#include "platform/window/sdl_session.h"
#include "platform/window/window.h"
// Last: Xlib's macros (None, Bool, ...) would break names in the headers above.
#include <X11/Xlib.h>

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Empty when SDL runs the x11 driver on a display, else why the test skips.
std::string WhyNotX11() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || std::strcmp(driver, "x11") != 0 || !std::getenv("DISPLAY")) {
    return "adoption needs the x11 video driver and a display";
  }
  std::string error;
  if (!platform::EnsureSdlVideo(&error)) return error;
  return std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0 ? "" : "SDL runs another driver";
}

TEST(AdoptedX11Window, ReceivesInputAndPaintEvents) {
  if (const std::string why = WhyNotX11(); !why.empty()) GTEST_SKIP() << why;
  std::string error;

  // The window of another program: made on a connection of its own that selects nothing on it.
  const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  ASSERT_NE(display, nullptr);
  const ::Window foreign =
      XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 0, 0, 120, 90, 0, 0, 0);
  XMapWindow(display.get(), foreign);
  XSync(display.get(), False);

  std::unique_ptr<platform::Window> window = platform::Window::Adopt(foreign, &error);
  ASSERT_NE(window, nullptr) << error;
  EXPECT_TRUE(window->IsAdopted());

  XWindowAttributes attributes{};
  ASSERT_NE(XGetWindowAttributes(display.get(), foreign, &attributes), 0);
  const struct {
    const char* name;
    long mask;
  } wanted[] = {
      {"key press", KeyPressMask},         {"key release", KeyReleaseMask},   {"button press", ButtonPressMask},
      {"button release", ButtonReleaseMask}, {"pointer motion", PointerMotionMask}, {"enter", EnterWindowMask},
      {"leave", LeaveWindowMask},           {"focus change", FocusChangeMask}, {"exposure", ExposureMask},
      {"structure", StructureNotifyMask},   {"property change", PropertyChangeMask},
  };
  for (const auto& w : wanted) EXPECT_NE(attributes.all_event_masks & w.mask, 0) << w.name << " is not selected";

  // An exposure sent to those who asked for it reaches the message pump as a paint.
  platform::DiscardMessages();
  XEvent expose{};
  expose.xexpose.type = Expose;
  expose.xexpose.window = foreign;
  expose.xexpose.width = 120;
  expose.xexpose.height = 90;
  ASSERT_NE(XSendEvent(display.get(), foreign, False, ExposureMask, &expose), 0);
  XSync(display.get(), False);
  bool painted = false;
  for (int tries = 0; tries < 100 && !painted; ++tries) {
    platform::Message message;
    while (platform::TakeMessage(message)) {
      painted = painted || (message.kind == platform::MessageKind::Paint && message.window == window->Id());
    }
    if (!painted) SDL_Delay(10);
  }
  EXPECT_TRUE(painted);
  window.reset();
  platform::DiscardMessages();
  XDestroyWindow(display.get(), foreign);
}

// An id that names no window (one that was destroyed) is refused: Xlib's default handler would
// end the program instead.
TEST(AdoptedX11Window, AnIdOfNoWindowIsRefused) {
  if (const std::string why = WhyNotX11(); !why.empty()) GTEST_SKIP() << why;
  const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  ASSERT_NE(display, nullptr);
  const ::Window gone = XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display.get(), gone);
  XSync(display.get(), False);
  std::string error;
  EXPECT_EQ(platform::Window::Adopt(gone, &error), nullptr);
  EXPECT_EQ(error, "there is no such X window");
}

}  // namespace
