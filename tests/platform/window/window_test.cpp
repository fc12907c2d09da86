/*
 * Exercises the SDL-backed window layer with real windows on the offscreen video driver. It covers
 * creating, registering and destroying a Window, opening the main window from a MainWindowRequest,
 * failures reported through an error string, and a Window destroyed after SDL has shut down. It
 * also covers pointer warping and the cursor show count. Messages come from SDL events through
 * TakeMessage, so each test starts and ends by discarding what is queued. Several tests drain the
 * paint messages a new window queues before they look for the message they test.
 */
#include "platform/window/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/window/messages.h"
#include "platform/window/sdl_session.h"

namespace {

using namespace platform;

// Real SDL windows on the offscreen driver: no display server is needed or touched.
class WindowLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument, 0, keeps a driver already chosen in the environment, so the same tests
    // can run under x11; only when none is set is offscreen used.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    ASSERT_TRUE(EnsureSdlVideo(&error)) << error;
    // Messages left by an earlier test would otherwise be counted or taken first here.
    DiscardMessages();
  }
  void TearDown() override { DiscardMessages(); }
  // Takes every message pending now; returns how many of the given kind came.
  static int Drain(MessageKind kind) {
    int count = 0;
    Message message;
    while (TakeMessage(message)) count += message.kind == kind ? 1 : 0;
    return count;
  }
};

TEST_F(WindowLayer, CreatePumpAndDestroy) {
  WindowDesc desc;
  desc.title = "layer test";
  desc.client = {0, 0, 320, 200};
  std::string error;
  std::unique_ptr<Window> window = Window::Create(desc, &error);
  ASSERT_TRUE(window) << error;
  ASSERT_NE(window->Native(), nullptr);
  // A WindowDesc that sets only a title and a client rect gives an OpenGL window without a border.
  EXPECT_NE(SDL_GetWindowFlags(window->Native()) & SDL_WINDOW_OPENGL, 0u);
  EXPECT_NE(SDL_GetWindowFlags(window->Native()) & SDL_WINDOW_BORDERLESS, 0u);
  EXPECT_TRUE(window->IsOpen());
  EXPECT_FALSE(window->IsAdopted());
  EXPECT_EQ(window->ClientRect(), (PixelRect{0, 0, 320, 200}));
  EXPECT_EQ(window->OuterRect(), window->ClientRect()) << "no frame on this driver";
  // FromId maps the id back to this object until the Window is destroyed.
  EXPECT_EQ(Window::FromId(window->Id()), window.get());
  // A new window queues paint messages; draining them makes the pushed close the first message
  // taken below.
  Drain(MessageKind::Paint);

  const uint32_t id = window->Id();
  // A close request built by hand and pushed into SDL's event queue; SDL_PushEvent returns 1 when
  // the event was added.
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = id;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  Message message;
  ASSERT_TRUE(TakeMessage(message));
  EXPECT_EQ(message.kind, MessageKind::Close);
  EXPECT_EQ(message.window, id);
  EXPECT_FALSE(window->IsOpen()) << "taking the close request closes the window";
  EXPECT_NE(window->Native(), nullptr) << "the SDL window lives on for whoever still draws into it";
  EXPECT_EQ(Drain(MessageKind::Quit), 0) << "closing posts no quit of its own";

  window.reset();
  // Destroying the Window removes its id, so the same id now finds nothing.
  EXPECT_EQ(Window::FromId(id), nullptr);
}

TEST_F(WindowLayer, OpensTheMainWindowWhereThePlacementSays) {
  PixelRect area;
  // The work area must exceed 640 x 480 so that the 640 x 480 client fits and the centring
  // expectation stays inside it.
  ASSERT_TRUE(DesktopWorkArea(area));
  ASSERT_GT(area.width, 640);
  ASSERT_GT(area.height, 480);

  const struct {
    const char* name;
    ScreenMode mode;
    XAlign x_align;
    YAlign y_align;
    PixelRect want;
    bool full_screen;
  } cases[] = {
      {"window", ScreenMode::Window, XAlign::None, YAlign::None,
       {(area.left + area.width - 640) / 2, (area.top + area.height - 480) / 2, 640, 480}, false},
      {"desktop", ScreenMode::Desktop, XAlign::None, YAlign::None, {0, 0, 800, 600}, false},
      {"desktop filled", ScreenMode::Desktop, XAlign::Parent, YAlign::Parent, area, false},
      {"exclusive", ScreenMode::Exclusive, XAlign::Parent, YAlign::Parent, {0, 0, 640, 480}, true},
  };
  for (const auto& c : cases) {
    MainWindowRequest request;
    request.mode = c.mode;
    request.x_align = c.x_align;
    request.y_align = c.y_align;
    request.display_width = 640;
    request.display_height = 480;
    WindowPlacement placement;
    std::string error;
    // OpenMainWindow also hands back the placement it used, so both the computed client rect and
    // the real window's are checked.
    std::unique_ptr<Window> window = OpenMainWindow(request, "main", &placement, &error);
    ASSERT_TRUE(window) << c.name << ": " << error;
    EXPECT_EQ(placement.client, c.want) << c.name;
    EXPECT_EQ(window->ClientRect(), c.want) << c.name;
    EXPECT_EQ(placement.full_screen, c.full_screen) << c.name;
    EXPECT_EQ((SDL_GetWindowFlags(window->Native()) & SDL_WINDOW_FULLSCREEN) != 0, c.full_screen) << c.name;
    EXPECT_STREQ(SDL_GetWindowTitle(window->Native()), "main");
  }
}

TEST_F(WindowLayer, FailuresAreReportedNotFatal) {
  std::string error;
  WindowDesc huge;
  // The driver refuses a 100000 x 100000 client; Create returns null and fills the error instead
  // of ending the program.
  huge.client = {0, 0, 100000, 100000};
  EXPECT_EQ(Window::Create(huge, &error), nullptr);
  EXPECT_FALSE(error.empty());

  error.clear();
  // Adopt refuses an id of 0, and on this driver a nonzero id as well.
  EXPECT_EQ(Window::Adopt(0, &error), nullptr);
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_EQ(Window::Adopt(0x400001, &error), nullptr) << "the offscreen driver adopts nothing";
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Window::FromId(0), nullptr);
  EXPECT_EQ(Window::FromId(123456), nullptr);
}

// Shutting SDL down destroys its windows; a Window destroyed afterwards must not touch its
// SDL window again. Run in a child that ends with _exit, since the GL driver itself leaks a
// little when SDL unloads it.
TEST_F(WindowLayer, WindowOutlivingSdlIsLetGo) {
  // The threadsafe style runs the child as a fresh run of this test binary instead of forking the
  // current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 2 marks a failed Create, so it cannot pass as a success; only a clean destroy after
  // shutdown reaches _exit(0).
  EXPECT_EXIT(
      {
        std::unique_ptr<Window> window = Window::Create(WindowDesc{});
        if (!window) _exit(2);
        ShutdownSdl();
        window.reset();
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowLayer, PointerInClientPixels) {
  WindowDesc desc;
  desc.client = {0, 0, 320, 200};
  std::unique_ptr<Window> window = Window::Create(desc);
  ASSERT_TRUE(window);
  Drain(MessageKind::Paint);
  // Coordinates are client pixels, and reading them back gives the same 33, 44.
  window->WarpPointer(33, 44);
  int32_t x = -1;
  int32_t y = -1;
  ASSERT_TRUE(window->PointerPosition(x, y));
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 44);
  Message message;
  bool moved = false;
  while (TakeMessage(message)) {
    // Only the last move message counts, so moved is true when the final move reports 33, 44.
    if (message.kind == MessageKind::MouseMove) moved = message.x == 33 && message.y == 44;
  }
  EXPECT_TRUE(moved) << "a warp is followed by a move message";
}

TEST_F(WindowLayer, CursorShowCount) {
  WindowDesc desc;
  std::unique_ptr<Window> window = Window::Create(desc);
  ASSERT_TRUE(window);
  // ShowCursor returns the count after its change, so showing once and subtracting one gives the
  // count before this test.
  const int32_t start = ShowCursor(true) - 1;
  int32_t count = start + 1;
  while (count >= 0) count = ShowCursor(false);  // hidden, at -1
  EXPECT_EQ(count, -1);
  // Below zero the SDL cursor is hidden.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(ShowCursor(false), -2);
  EXPECT_EQ(ShowCursor(true), -1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "one show does not undo two hides";
  EXPECT_EQ(ShowCursor(true), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  EXPECT_EQ(ShowCursor(true), 1);
  while (count != start) count = ShowCursor(count < start);
  SetArrowCursor();
}

}  // namespace
