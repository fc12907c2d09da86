/*
 * Drives the window server on SDL's offscreen video driver through window placement by screen mode
 * and alignment, the turning of SDL input events into mouse, wheel and key records, pointer
 * scaling over resized windows, frame order across the render, draw and sound fakes, run-loop exit
 * codes, idle waits, pacing and single-instance locking. ProbeServer writes each input record,
 * frame and idle wait into a CallList held by the fixture, and the tests compare that list with
 * the sequence they expect. Tests push synthetic SDL events, then either hand them to WindowProc
 * through Pump or let Run drain them. ProbeServer can call Exit after a set number of frames or
 * idles, which is how Run is made to return.
 */
#include "window/server/window_server.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/window/messages.h"
#include "platform/window/sdl_session.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "support/fake_draw.h"
#include "support/fake_render.h"
#include "support/fake_sound.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "support/runtime_folder.h"
#include "support/sdl_events.h"
#include "support/temp_folder.h"
#include "window/window_module.h"

namespace {

// A window server that notes its input records, frames and idle waits, and can end its own
// frame loop after a number of frames or waits.
class ProbeServer : public JWindowServer {
 public:
  // The CallList belongs to the fixture and outlives the server; every note appends to it in call
  // order.
  explicit ProbeServer(CallList* calls) : calls_(calls) {}

  // Notes the button, type and position, then passes the record to the base handler so its own
  // handling still runs after the note.
  void OnMouse(MouseEvent* e) override {
    Note("mouse b" + std::to_string(e->button) + " t" + std::to_string(e->type) + " " + std::to_string(e->x) + "," +
         std::to_string(e->y));
    JWindowServer::OnMouse(e);
  }
  // Wheel and key records are only noted; their base handlers are not called.
  void OnWheel(WheelEvent* e) override { Note("wheel " + std::to_string(e->delta)); }
  void OnKey(KeyEvent* e) override {
    Note("key t" + std::to_string(e->type) + " vk" + std::to_string(e->virtual_key) + " c" +
         std::to_string(e->character));
  }
  // Each frame is counted here, and Exit on reaching exit_after_frames is what lets a Run-based
  // test end.
  void PreRender() override {
    Note("frame");
    ++frames;
    if (frames == exit_after_frames) Exit();
  }

  int frames = 0;
  int idles = 0;
  // -1 means never, because the counters start at 0 and only count up.
  int exit_after_frames = -1;
  int exit_after_idles = -1;

 protected:
  // Receives the wait in milliseconds; the inactive-window test expects waits of 100.
  void Idle(int32_t ms) override {
    Note("idle " + std::to_string(ms));
    ++idles;
    if (idles == exit_after_idles) Exit();
  }

 private:
  void Note(const std::string& text) { calls_->push_back(text); }
  CallList* calls_;
};

class WindowServerTest : public RegistryTest {
 protected:
  void SetUp() override {
    // The last argument 0 keeps any driver already set in the environment; the offscreen driver
    // lets windows be made without a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterWindowClasses();
    std::string error;
    // Asserting here stops the test when SDL video or the desktop work area cannot be had.
    ASSERT_TRUE(platform::EnsureSdlVideo(&error)) << error;
    ASSERT_TRUE(platform::DesktopWorkArea(work_area, &error)) << error;
    // Drops messages left over from earlier tests so each test starts with an empty queue.
    platform::DiscardMessages();
  }
  void TearDown() override {
    platform::DiscardMessages();
    RegistryTest::TearDown();
  }

  // A probe server with a fast pacer; its window is not opened yet.
  ProbeServer* MakeServer() {
    // The server is returned holding one reference, and every test must Release it.
    auto* server = new ProbeServer(&calls);
    server->AddRef();
    // 500 frames per second gives a pacer period of 1000 / 500 = 2 ms, which keeps the Run-based
    // tests short.
    server->SetFPSCap(500.0f);
    return server;
  }

  // Takes what the window system queued so far (paints, activation) without handling it.
  static void DropPending() {
    // Pumps first so that what SDL has gathered from the window system is queued, then discards it
    // along with the rest.
    SDL_PumpEvents();
    platform::DiscardMessages();
  }

  // SDL_PushEvent returns 1 when the event was queued, 0 when it was filtered out and a negative
  // value on error.
  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }

  // Hands every pending message to the server's window procedure.
  static void Pump(JWindowServer& server) {
    // Loops until TakeMessage reports that the queue is empty.
    platform::Message message;
    while (platform::TakeMessage(message)) server.WindowProc(message);
  }

  // Keeps only frame and mouse notes, so the order of queued input against frames can be checked
  // without idle or key notes getting in the way.
  CallList Frames() const {
    CallList out;
    for (const std::string& call : calls) {
      // An rfind starting at position 0 tests for the "mouse" prefix.
      if (call == "frame" || call.rfind("mouse", 0) == 0) out.push_back(call);
    }
    return out;
  }

  platform::PixelRect work_area;
  CallList calls;
};

}  // namespace

TEST_F(WindowServerTest, TheMainWindowIsPlacedByScreenModeAndAlignment) {
  // With a work area at 0,0 that is 1920 wide, this gives (0 + 1920 - 640) / 2 = 640.
  const int centred_x = (work_area.left + work_area.width - 640) / 2;
  const int centred_y = (work_area.top + work_area.height - 480) / 2;
  const struct {
    const char* name;
    int32_t mode;
    const char* x_align;
    const char* y_align;
    const char* border;
    platform::PixelRect client;  // on the desktop
    Rect extents;                // what the server keeps
  } cases[] = {
      {"window mode: 640 x 480 client centred on the work area", kScreenWindow, "None", "None", "Sized",
       {centred_x, centred_y, 640, 480}, {0, 0, 640, 480}},
      {"window mode without a border", kScreenWindow, "Parent", "Parent", "None", {centred_x, centred_y, 640, 480},
       {0, 0, 640, 480}},
      {"desktop, no alignment: the server's own 800 x 600 at the origin", kScreenDesktop, "None", "None", "Sized",
       {0, 0, 800, 600}, {0, 0, 800, 600}},
      {"desktop, aligned to the parent: the whole work area", kScreenDesktop, "Parent", "Parent", "Sized",
       {work_area.left, work_area.top, work_area.width, work_area.height},
       {0, 0, static_cast<float>(work_area.width), static_cast<float>(work_area.height)}},
      {"desktop, centred", kScreenDesktop, "Center", "Center", "Sized",
       {work_area.left + (work_area.width - 800) / 2, work_area.top + (work_area.height - 600) / 2, 800, 600},
       {0, 0, 800, 600}},
      {"full screen takes the display size", kScreenFullscreen, "Parent", "Parent", "Sized", {0, 0, 640, 480},
       {0, 0, 640, 480}},
      {"exclusive without alignment keeps the server's size", kScreenExclusive, "None", "None", "Sized",
       {0, 0, 800, 600}, {0, 0, 800, 600}},
      {"a screen mode outside the table keeps the server's extents", 9, "None", "None", "Sized", {0, 0, 800, 600},
       {0, 0, 800, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeServer* server = MakeServer();
    server->SetMemberText("DisplayWidth", "640");
    server->SetMemberText("DisplayHeight", "480");
    server->SetMemberText("XAlign", c.x_align);
    server->SetMemberText("YAlign", c.y_align);
    ASSERT_TRUE(server->SetMemberText("WindowBorder", c.border));
    // The server's own 800 x 600 differs from the 640 x 480 display size, so each case shows which
    // of the two sizes its mode takes.
    server->SetExtents({0, 0, 800, 600});
    ASSERT_TRUE(server->CreateMainWindow(c.mode));
    ASSERT_TRUE(server->HasWindow());
    const uint32_t flags = SDL_GetWindowFlags(server->MainWindow()->Native());
    // Only window mode with a border other than "None" is expected to be free of
    // SDL_WINDOW_BORDERLESS.
    const bool framed = c.mode == kScreenWindow && std::string(c.border) != "None";
    EXPECT_EQ((flags & SDL_WINDOW_BORDERLESS) == 0, framed);
    EXPECT_EQ(server->GetScreenMode(), c.mode);
    EXPECT_EQ(server->MainWindow()->ClientRect(), c.client);
    EXPECT_EQ(server->GetExtents(), c.extents);
    EXPECT_EQ(g_window_interface->GetExtents(), c.extents);
    EXPECT_NE(g_window_interface->GetWindowHandle(), 0u);
    // CreateMainWindow is refused while a window is already open.
    EXPECT_FALSE(server->CreateMainWindow(kScreenWindow)) << "a window is open";
    EXPECT_EQ(server->GetScreenMode(), c.mode) << "a refused call changes nothing";
    EXPECT_TRUE(g_window_interface->DestroyWindow());
    // The second destroy finds no window left and reports false.
    EXPECT_FALSE(g_window_interface->DestroyWindow());
    EXPECT_EQ(g_window_interface->GetWindowHandle(), 0u);
    // Each case releases its server before the next case makes a new one.
    server->Release();
  }
}

TEST_F(WindowServerTest, InitOpensTheWindowTitledByTheServersText) {
  ProbeServer* server = MakeServer();
  server->SetText("Window server test");
  server->SetName("renamed");
  server->Init();
  // Init names the server "wnd", replacing the name that SetName gave just before.
  EXPECT_EQ(std::string(server->GetName()), "wnd");
  ASSERT_TRUE(server->HasWindow());
  EXPECT_EQ(std::string(SDL_GetWindowTitle(server->MainWindow()->Native())), "Window server test");
  server->Release();
}

TEST_F(WindowServerTest, InputMessagesBecomeEngineRecords) {
  ProbeServer* server = MakeServer();
  ASSERT_TRUE(server->CreateMainWindow(kScreenDesktop));
  // The window handle is the SDL window id carried by the synthetic events, so those events reach
  // this window.
  const uint32_t id = server->GetWindowHandle();
  DropPending();
  // Cleared after the drop so that only the cases' own events are noted.
  calls.clear();

  // In the notes, mouse type 5 is a move, 1 down, 2 up and 4 a double click, and buttons b1, b2
  // and b4 are left, middle and right. A move reports a single held button: middle over left,
  // right over both. A click count of 2 becomes a double click, each wheel notch is 120, and a
  // character from text input rides on the key-down.
  const struct {
    const char* name;
    std::vector<SDL_Event> events;
    CallList want;
  } cases[] = {
      {"a move without buttons", {MouseMotion(id, 10, 20, 0)}, {"mouse b0 t5 10,20"}},
      {"a move with left and middle held reports the middle",
       {MouseMotion(id, 11, 21, SDL_BUTTON_LMASK | SDL_BUTTON_MMASK)}, {"mouse b2 t5 11,21"}},
      {"a move with all three held reports the right",
       {MouseMotion(id, 12, 22, SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK)}, {"mouse b4 t5 12,22"}},
      {"left down and up",
       {ButtonEvent(id, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 5, 6),
        ButtonEvent(id, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 5, 6)},
       {"mouse b1 t1 5,6", "mouse b1 t2 5,6"}},
      {"a second click is a double click", {ButtonEvent(id, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2, 7, 8)},
       {"mouse b4 t4 7,8"}},
      {"middle down", {ButtonEvent(id, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 1, 2)}, {"mouse b2 t1 1,2"}},
      {"the wheel away from the user and towards", {MouseWheel(id, 1), MouseWheel(id, -2)},
       {"wheel 120", "wheel -240"}},
      {"a key typing a character: one key-down carrying it",
       {KeyPress(id, SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE), TextInput(id, "a"),
        KeyPress(id, SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, KMOD_NONE)},
       {"key t1 vk65 c97", "key t2 vk65 c0"}},
      {"a key typing nothing", {KeyPress(id, SDL_KEYDOWN, SDLK_F5, SDL_SCANCODE_F5, KMOD_NONE)},
       {"key t1 vk116 c0"}},
      {"keys with Alt held are delivered",
       {KeyPress(id, SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT),
        KeyPress(id, SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_LALT)},
       {"key t1 vk18 c0", "key t1 vk88 c0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All of a case's events are pushed before the pump, so a key-down and its text input are
    // handled together.
    for (const SDL_Event& event : c.events) Push(event);
    Pump(*server);
    EXPECT_EQ(calls, c.want);
    calls.clear();
  }
  // 1,2 comes from the middle-down case, the last mouse event; the wheel and key cases that follow
  // leave it unchanged.
  EXPECT_EQ(server->GetMousePos(), (Vec2{1, 2})) << "the last mouse event's position";
  server->Release();
}

TEST_F(WindowServerTest, TheMousePositionStartsAtZeroAndMovesThePointerInClientPixels) {
  ProbeServer* server = MakeServer();
  // Before any window or event the position is 0,0, both as a vector and as the text of the MouseX
  // member.
  EXPECT_EQ(server->GetMousePos(), (Vec2{0, 0}));
  InlineString text;
  EXPECT_TRUE(server->GetMemberText("MouseX", text));
  EXPECT_EQ(text, "0");
  server->SetExtents({0, 0, 400, 300});
  server->SetMemberText("XAlign", "Center");
  server->SetMemberText("YAlign", "Center");
  ASSERT_TRUE(server->CreateMainWindow(kScreenDesktop));
  // Centring a 400 x 300 client moves it away from the desktop origin, so a warp in desktop pixels
  // would show up in the move message.
  ASSERT_GT(server->MainWindow()->ClientRect().left, 0) << "the client area is off the desktop origin";
  DropPending();

  // The pointer goes to client pixels, not desktop ones: the warp's move message says where.
  const auto moved_to = [&]() {
    std::string where = "none";
    platform::Message message;
    while (platform::TakeMessage(message)) {
      if (message.kind == platform::MessageKind::MouseMove) {
        where = std::to_string(message.x) + "," + std::to_string(message.y);
      }
    }
    return where;
  };
  // 25.7 stays a float in the position, but the warp goes to the whole pixel 25.
  EXPECT_TRUE(server->SetMemberText("MouseX", "25.7"));
  EXPECT_EQ(server->GetMousePos(), (Vec2{25.7f, 0}));
  EXPECT_EQ(moved_to(), "25,0") << "MouseX alone: the new x, the old y";
  EXPECT_TRUE(server->SetMemberText("MouseY", "30"));
  EXPECT_EQ(moved_to(), "25,30");
  // The interface's SetMousePos also takes client pixels and reads back exactly what was set.
  g_window_interface->SetMousePos({40, 41});
  EXPECT_EQ(g_window_interface->GetMousePos(), (Vec2{40, 41}));
  EXPECT_EQ(moved_to(), "40,41");
  server->Release();
}

// A window resized after it opened shows the frame stretched over it: the pointer's positions
// in the window are scaled to the frame's pixels, where the widgets are drawn, and a pointer
// moved by the program goes back to the window's.
TEST_F(WindowServerTest, APointerOverAResizedWindowLandsWhereTheFrameShowsIt) {
  ProbeServer* server = MakeServer();
  ASSERT_TRUE(server->CreateMainWindow(kScreenDesktop));
  const uint32_t id = server->GetWindowHandle();
  // The frame stays 800 x 600 whatever the window size. At 640 x 480, a move at 320,240 becomes
  // 320 * 800 / 640 = 400 and 240 * 600 / 480 = 300, and a warp to 400,300 lands on 320,240. At
  // 1000 x 300, x scales by 0.8 and y by 2: 320 becomes 256 and 240 becomes 480.
  const struct {
    int width, height;
    CallList want;
    const char* warped;
  } cases[] = {
      {800, 600, {"mouse b0 t5 320,240", "mouse b1 t1 160,120"}, "400,300"},
      {640, 480, {"mouse b0 t5 400,300", "mouse b1 t1 200,150"}, "320,240"},
      {1000, 300, {"mouse b0 t5 256,480", "mouse b1 t1 128,240"}, "500,150"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // Resizing the native window leaves the server's frame size as it was.
    SDL_SetWindowSize(server->MainWindow()->Native(), c.width, c.height);
    DropPending();
    calls.clear();
    Push(MouseMotion(id, 320, 240, 0));
    Push(ButtonEvent(id, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 160, 120));
    Pump(*server);
    EXPECT_EQ(calls, c.want);
    // The warp maps frame pixels back to window pixels, the reverse of the input scaling.
    g_window_interface->SetMousePos({400, 300});
    std::string warped = "none";
    platform::Message message;
    while (platform::TakeMessage(message)) {
      if (message.kind == platform::MessageKind::MouseMove) {
        warped = std::to_string(message.x) + "," + std::to_string(message.y);
      }
    }
    EXPECT_EQ(warped, c.warped);
  }
  server->Release();
}

// A point the program puts the pointer on (a cursor's SetPosition, a slot load that puts it
// back, a camera's edge wrap) is the point read back once the pointer's motion arrives, over
// windows larger and smaller than the frame: a smaller one has fewer pixels than the frame,
// and the one the pointer went to reads as the point put there.
TEST_F(WindowServerTest, APointPutOverAResizedWindowIsThePointReadBack) {
  ProbeServer* server = MakeServer();
  ASSERT_TRUE(server->CreateMainWindow(kScreenDesktop));
  // Several of these sizes are narrower or shorter than the frame, so the window has fewer pixels
  // than the frame along that axis, yet each point put there must still read back as itself.
  for (const auto& [width, height] : {std::pair{800, 600}, {1000, 750}, {640, 480}, {1000, 300}, {533, 901}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    SDL_SetWindowSize(server->MainWindow()->Native(), width, height);
    DropPending();
    // 0,0 and 799,599 are the frame's corner points, and 401,301 and 402,302 are neighbours that
    // must not merge.
    for (const Vec2 point : {Vec2{401, 301}, Vec2{402, 302}, Vec2{0, 0}, Vec2{799, 599}, Vec2{123, 457}}) {
      g_window_interface->SetMousePos(point);
      int moves = 0;
      platform::Message message;
      while (platform::TakeMessage(message)) {
        // Each message also goes through WindowProc, as it would in the loop, so the position read
        // back comes from the arrived motion.
        moves += message.kind == platform::MessageKind::MouseMove;
        server->WindowProc(message);
      }
      // Asserting stops this window size if no move came at all.
      ASSERT_GT(moves, 0) << "the pointer's motion arrived";
      EXPECT_EQ(g_window_interface->GetMousePos(), point);
    }
  }
  server->Release();
}

TEST_F(WindowServerTest, OneFrameCallsTheServersInOrder) {
  // The fakes note into the same list as the probe, so a single sequence shows the order across
  // all the servers.
  FakeRender render(&calls);
  FakeDraw draw(&calls);
  FakeSound sound(&calls);
  ProbeServer* server = MakeServer();
  ASSERT_TRUE(server->CreateMainWindow(kScreenDesktop));
  DropPending();
  calls.clear();
  // The order is device check, colour clear, depth clear, the widget tree's PreRender ("frame"),
  // sound update, then flush and present.
  EXPECT_TRUE(server->RunFrame());
  EXPECT_EQ(calls, (CallList{"CheckDevice", "Clear ff000000", "ClearDepth 1 1", "frame", "SoundUpdate", "Flush",
                             "Present"}));

  calls.clear();
  // With the device reported lost, RunFrame returns false after the check alone.
  render.device_ok = false;
  EXPECT_FALSE(server->RunFrame());
  EXPECT_EQ(calls, (CallList{"CheckDevice"})) << "no tree walk, sound or drawing while the device is lost";
  server->Release();
}

TEST_F(WindowServerTest, MissingServersOnlyRemoveTheirCallsAndPaintRedrawsWithoutSound) {
  ProbeServer* server = MakeServer();
  ASSERT_TRUE(server->CreateMainWindow(kScreenDesktop));
  DropPending();
  calls.clear();
  // With no render, draw or sound server, only the widget tree's frame runs.
  EXPECT_TRUE(server->RunFrame());
  EXPECT_EQ(calls, (CallList{"frame"}));

  platform::Message paint;
  paint.kind = platform::MessageKind::Paint;
  calls.clear();
  server->WindowProc(paint);
  EXPECT_TRUE(calls.empty()) << "a repaint needs both the render and the draw server";
  FakeRender render(&calls);
  FakeDraw draw(&calls);
  FakeSound sound(&calls);
  // A paint repeats the frame's drawing but has no CheckDevice and no SoundUpdate.
  server->WindowProc(paint);
  EXPECT_EQ(calls, (CallList{"Clear ff000000", "ClearDepth 1 1", "frame", "Flush", "Present"}));
  server->Release();
}

TEST_F(WindowServerTest, QueuedMessagesAreDrainedBeforeAFrameAndTheQuitCodeIsTheExitCode) {
  ProbeServer* server = MakeServer();
  ASSERT_TRUE(server->CreateMainWindow(kScreenDesktop));
  const uint32_t id = server->GetWindowHandle();
  DropPending();
  // Five moves are queued before Run, and every one is expected to be handled before the first
  // frame.
  for (int i = 0; i < 5; ++i) Push(MouseMotion(id, i, i, 0));
  // Exiting on the second frame makes Run return 0.
  server->exit_after_frames = 2;
  calls.clear();
  EXPECT_EQ(server->Run(), 0);
  EXPECT_EQ(Frames(), (CallList{"mouse b0 t5 0,0", "mouse b0 t5 1,1", "mouse b0 t5 2,2", "mouse b0 t5 3,3",
                                "mouse b0 t5 4,4", "frame", "frame"}));

  // The posted quit ends the loop before any frame: frames stays at 2 from the run before, and Run
  // returns the quit's code, 7.
  platform::PostQuit(7);
  calls.clear();
  EXPECT_EQ(server->Run(), 7) << "a quit waiting at the start ends the loop at once";
  EXPECT_EQ(server->frames, 2);

  // Exit also takes effect when called outside Run: the next Run returns 0 straight away.
  server->Exit();
  Push(MouseMotion(id, 9, 9, 0));  // arrives after the quit: never seen
  EXPECT_EQ(server->Run(), 0);
  server->Release();
}

TEST_F(WindowServerTest, ClosingTheWindowEndsTheLoopWithCodeZero) {
  ProbeServer* server = MakeServer();
  ASSERT_TRUE(server->CreateMainWindow(kScreenDesktop));
  DropPending();
  // A close event ends the loop with code 0 before any frame and leaves the server without a
  // window.
  Push(WindowEvent(server->GetWindowHandle(), SDL_WINDOWEVENT_CLOSE));
  EXPECT_EQ(server->Run(), 0);
  EXPECT_FALSE(server->HasWindow());
  EXPECT_EQ(server->frames, 0);
  // Because HasWindow is now false, CreateMainWindow is not refused the way it is while a window
  // is open.
  EXPECT_TRUE(server->CreateMainWindow(kScreenDesktop)) << "a closed window can be opened again";
  server->Release();
}

TEST_F(WindowServerTest, NoFrameRunsWhileInactiveUnlessAlwaysUpdate) {
  ProbeServer* server = MakeServer();
  ASSERT_TRUE(server->CreateMainWindow(kScreenDesktop));
  DropPending();
  platform::Message inactive;
  inactive.kind = platform::MessageKind::Activate;
  inactive.active = false;
  // An Activate message with active set to false makes the server inactive.
  server->WindowProc(inactive);
  EXPECT_FALSE(server->IsActive());
  server->exit_after_idles = 3;
  calls.clear();
  EXPECT_EQ(server->Run(), 0);
  EXPECT_EQ(server->frames, 0);
  // Each pass while inactive waits 100 ms instead of running a frame, and the third idle's Exit
  // ends the run.
  EXPECT_EQ(calls, (CallList{"idle 100", "idle 100", "idle 100"}));

  // AlwaysUpdate makes frames run even while inactive, and no idle is noted.
  server->SetMemberText("AlwaysUpdate", "true");
  server->exit_after_frames = 2;
  calls.clear();
  EXPECT_EQ(server->Run(), 0);
  EXPECT_EQ(calls, (CallList{"frame", "frame"}));

  // This FakeRender is built without the list, so its device checks are not noted. The idle
  // counter already holds 3 from the first run, so with exit_after_idles at 4 a single further
  // idle ends the run.
  FakeRender render;
  render.device_ok = false;
  server->exit_after_idles = 4;
  calls.clear();
  EXPECT_EQ(server->Run(), 0);
  EXPECT_EQ(calls, (CallList{"idle 100"})) << "a lost device idles instead of drawing";
  server->Release();
}

TEST_F(WindowServerTest, ThePacerPeriodFollowsFPSCap) {
  ProbeServer* server = MakeServer();
  const struct {
    const char* cap;
    int32_t period_ms;
  } cases[] = {{"50", 20}, {"60", 16}, {"30", 33}, {"1000", 1}, {"0", 1000}, {"-5", 1000}, {"0.5", 2000}};
  for (const auto& c : cases) {
    EXPECT_TRUE(server->SetMemberText("FPSCap", c.cap));
    EXPECT_EQ(server->PacerPeriodMs(), c.period_ms) << c.cap;
  }
  InlineString text;
  EXPECT_TRUE(server->GetMemberText("FPSCap", text));
  // FPSCap reads back as the last text set, "0.5".
  EXPECT_EQ(text, "0.5");

  // A cap of 100 gives a 10 ms period.
  server->SetFPSCap(100.0f);  // ten frames at 100 per second take about 90 ms or more
  ASSERT_TRUE(server->CreateMainWindow(kScreenDesktop));
  DropPending();
  server->exit_after_frames = 10;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(server->Run(), 0);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Ten frames at a 10 ms period span at least nine waits; the bound is set lower, at 80 ms.
  EXPECT_GE(elapsed, std::chrono::milliseconds(80));
  EXPECT_FALSE(server->PacerRunning()) << "the pacer is stopped and joined before Run returns";
  server->Release();
}

TEST_F(WindowServerTest, AWindowThatCannotBeMadeEndsTheProgramWithAnError) {
  ProbeServer* server = MakeServer();
  // A handle set before Init makes Init try to adopt an existing window instead of making one.
  server->SetWindowHandle(123);  // the offscreen driver adopts no windows
  LogCapture log;
  server->Init();
  EXPECT_FALSE(server->HasWindow());
  EXPECT_TRUE(log.Contains("Could not adopt window 123"));
  // Run on a server whose window failed returns kExitWindowFailed instead of 0.
  EXPECT_EQ(server->Run(), JWindowServer::kExitWindowFailed);
  server->Release();
}

TEST_F(WindowServerTest, RunOnceDeclinesASecondInstanceWithCodeZero) {
  // The process id in the title keeps this title apart from the title of any other test process
  // running at the same time.
  const std::string title = "run once test " + std::to_string(getpid());
  ProbeServer* first = MakeServer();
  first->SetText(title.c_str());
  first->SetMemberText("RunOnce", "true");
  first->Init();
  ASSERT_TRUE(first->HasWindow());

  ProbeServer* second = MakeServer();
  second->SetText(title.c_str());
  second->SetMemberText("RunOnce", "true");
  LogCapture log;
  second->Init();
  EXPECT_TRUE(log.Contains("Another instance of <" + title + "> is running"));
  EXPECT_FALSE(second->HasWindow());
  // The declined instance's Run returns 0 and runs no frame.
  EXPECT_EQ(second->Run(), 0);
  EXPECT_EQ(second->frames, 0);
  second->Release();
  first->Release();
}

// Any running instance counts for one started with RunOnce, whether or not the running one
// has RunOnce itself; one started without RunOnce always opens its window.
TEST_F(WindowServerTest, RunOnceSeesEveryRunningInstance) {
  TempFolder folder;
  RuntimeFolder runtime(folder.Path().c_str());
  // In every case the second instance opens exactly when it lacks RunOnce, whatever the first one
  // has.
  const struct {
    bool first_run_once;
    bool second_run_once;
    bool second_opens;
  } cases[] = {
      {false, false, true},
      {false, true, false},
      {true, false, true},
      {true, true, false},
  };
  for (const auto& c : cases) {
    const std::string name = std::string("first ") + (c.first_run_once ? "RunOnce" : "plain") + ", second " +
                             (c.second_run_once ? "RunOnce" : "plain");
    ProbeServer* first = MakeServer();
    first->SetText("shared title");
    first->SetMemberText("RunOnce", c.first_run_once ? "true" : "false");
    first->Init();
    ASSERT_TRUE(first->HasWindow()) << name;
    ProbeServer* second = MakeServer();
    second->SetText("shared title");
    second->SetMemberText("RunOnce", c.second_run_once ? "true" : "false");
    second->Init();
    EXPECT_EQ(second->HasWindow(), c.second_opens) << name;

    // The first is released before the third's Init, so only the second is still running. The
    // third, with RunOnce, opens exactly when the second did not.
    ProbeServer* third = MakeServer();  // once the first has ended, the second alone counts
    third->SetText("shared title");
    third->SetMemberText("RunOnce", "true");
    first->Release();
    third->Init();
    EXPECT_EQ(third->HasWindow(), !c.second_opens) << name;
    third->Release();
    second->Release();
    // Drops messages from the closed windows before the next case.
    DropPending();
  }
}

// A lock file that cannot be used keeps no instance from opening; RunOnce only warns.
TEST_F(WindowServerTest, AnUnusableLockFileStopsNoInstance) {
  TempFolder folder;
  RuntimeFolder runtime(folder.Path().c_str());
  const std::string title = "unusable lock";
  // A folder at the lock path keeps a lock file from being made there.
  std::filesystem::create_directory(platform::InstanceLockPath(title));  // a folder, not a file
  // The plain run after the RunOnce run shows that the failed check leaves later plain instances
  // unaffected.
  for (const bool run_once : {false, true, false}) {
    ProbeServer* server = MakeServer();
    server->SetText(title.c_str());
    server->SetMemberText("RunOnce", run_once ? "true" : "false");
    LogCapture log;
    server->Init();
    EXPECT_TRUE(server->HasWindow()) << run_once;
    // Only a RunOnce instance checks the lock, so only it logs the warning.
    EXPECT_EQ(log.Contains("Could not check for another instance"), run_once);
    server->Release();
    DropPending();
  }
}
