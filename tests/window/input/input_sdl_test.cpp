// Input sequences fed to the running frame loop as SDL events: each row is pushed into SDL's
// queue during one frame, the message pump and the window procedure turn it into input
// records in the next, and the routing delivers them. What the widgets hear (the dispatcher's
// signals and their hooks) is noted in one list, in order.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/messages.h"
#include "platform/window/sdl_session.h"
#include "support/call_recorder.h"
#include "support/recording_signal.h"
#include "support/registry_fixture.h"
#include "support/sdl_events.h"
#include "window/server/window_server.h"
#include "window/window_module.h"

namespace {

// Points at the fixture's signal list only between SetUp and TearDown, so the probes' notes and
// the dispatcher's emits go into one list in order. Log does not check it for null.
CallList* g_log = nullptr;

void Log(const std::string& line) { g_log->push_back(line); }

// A widget that notes its key, wheel and drag hooks. It handles keys while it has the focus
// (as an edit box does: keys reach every visible widget in front-most order) and the wheel;
// it may handle button presses, take the focus on a left press, and remove a widget on the
// key X.
class Probe : public JWidget {
 public:
  void OnMouse(MouseEvent* event) override {
    // Only presses are acted on; every other mouse event is left unhandled.
    if (event->type != kMouseDown) return;
    if (takes_focus && event->button == kMouseLeft) SetFocus(true);
    // Taking the focus also marks the press handled, so a focus-taking probe stops the press as a
    // button handler does.
    if (handles_buttons || takes_focus) event->handled = true;
  }
  void OnKey(KeyEvent* event) override {
    // Logs before the focus check so every widget the key reaches shows up. In the rows, a down of
    // A with text a logs type 1, key 65 and character 97, and its up logs type 2 with character 0.
    Log(std::string("key ") + GetName() + " " + std::to_string(event->type) + " " +
        std::to_string(event->virtual_key) + " " + std::to_string(event->character));
    // Widgets without the focus leave the key unhandled so it goes on to the next.
    if (!HasFocus()) return;
    if (event->type == kKeyDown && event->virtual_key == 'X' && victim) {
      Log(std::string("remove ") + victim->GetName());
      // Removing the victim from its parent destroys it, and the recorder then notes its
      // disconnect. Clearing the pointer keeps a second X from reaching the destroyed widget.
      victim->GetParent()->RemoveChild(victim);
      victim = nullptr;
    }
    event->handled = true;
  }
  void OnWheel(WheelEvent* event) override {
    Log(std::string("wheel ") + GetName() + " " + std::to_string(event->delta));
    event->handled = true;
  }
  void OnDrag(DragState* drag) override {
    // Indexed by the state's numeric value, so the names follow the order of the drag state
    // constants.
    static const char* const kStates[] = {"none", "dragging", "start", "drop"};
    // Only draggable probes log, so drag calls reaching other probes leave no note.
    if (IsDraggable()) Log(std::string("drag ") + GetName() + " " + kStates[drag->state]);
    // The base class does the moving.
    JWidget::OnDrag(drag);
  }

  bool handles_buttons = false;
  bool takes_focus = false;
  JWidget* victim = nullptr;
};

// A push button as the widget set makes it: a left press takes the capture and presses it, a
// left release gives the capture up and unpresses it, and so does a move outside it while it
// is pressed.
class PushButton : public JWidget {
 public:
  void OnMouse(MouseEvent* event) override {
    const bool left = event->button == kMouseLeft;
    // A double click's second press presses the button again, just as a first press does.
    if (left && (event->type == kMouseDown || event->type == kMouseDoubleClick)) {
      SetCapture(true);
      Set(true);
      event->handled = true;
    } else if (left && event->type == kMouseUp) {
      SetCapture(false);
      Set(false);
      event->handled = true;
    } else if (event->type == kMouseMove && pressed_ && !GetAbsoluteExtents().Contains(event->x, event->y)) {
      SetCapture(false);
      Set(false);
    }
  }

 private:
  void Set(bool pressed) {
    // Repeated presses or releases log only once, at the change.
    if (pressed == pressed_) return;
    pressed_ = pressed;
    Log(std::string(pressed ? "press " : "unpress ") + GetName());
  }
  bool pressed_ = false;
};

// The first child of the window server: pushes one row of events each frame, then ends the
// frame loop.
class Feeder : public JObject {
 public:
  void PreRender() override {
    // After the last row Exit ends the frame loop, so Run returns.
    if (next_ == rows.size()) {
      g_window_interface->Exit();
      return;
    }
    Log("row " + std::to_string(next_));
    for (const SDL_Event& event : rows[next_]) {
      SDL_Event copy = event;
      // Each event is sent to the server's main window, whatever window the helper filled in.
      copy.window.windowID = window;  // the same field in every event kind used here
      SDL_PushEvent(&copy);
    }
    ++next_;
  }
  std::vector<std::vector<SDL_Event>> rows;
  uint32_t window = 0;

 private:
  size_t next_ = 0;
};

class InputSdlTest : public RegistryTest {
 protected:
  void SetUp() override {
    // The offscreen driver lets the test run without a display; passing 0 keeps a driver already
    // chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterWindowClasses();
    std::string error;
    ASSERT_TRUE(platform::EnsureSdlVideo(&error)) << error;
    // Clears messages left by other tests, before the server exists.
    platform::DiscardMessages();
    server = static_cast<JWindowServer*>(Registry().CreateObject("windowserver"));
    // Keeps the server alive until TearDown releases it.
    server->AddRef();
    // The high frame cap keeps the loop from waiting long between rows.
    server->SetFPSCap(500.0f);
    server->SetExtents({0, 0, 800, 600});
    ASSERT_TRUE(server->CreateMainWindow(kScreenDesktop));
    // Pumps and drops the events that creating the window produced, so the first row starts from
    // an empty queue.
    SDL_PumpEvents();
    platform::DiscardMessages();
    // Logging starts only after setup, so setup leaves nothing in the rows.
    g_log = &signals.calls;
  }
  void TearDown() override {
    g_log = nullptr;
    // Matches the AddRef in SetUp.
    server->Release();
    platform::DiscardMessages();
    RegistryTest::TearDown();
  }

  template <class T>
  T* Add(JObject* parent, const char* name, const Rect& extents) {
    // Made with new rather than the registry, so the test's own subclasses can be used.
    T* widget = new T;
    widget->SetName(name);
    widget->SetExtents(extents);
    parent->AddChild(widget);
    return widget;
  }

  // What each row made the widgets hear: the dispatcher's signals and the probes' notes.
  std::vector<CallList> HeardByRow() const {
    std::vector<CallList> rows;
    for (const std::string& line : signals.calls) {
      // A prefix test: each "row N" starts a new list, and lines before the first row are dropped.
      if (line.rfind("row ", 0) == 0) {
        rows.emplace_back();
      } else if (!rows.empty() && line.find(" Visible") == std::string::npos &&
                 line.find(" Enabled") == std::string::npos && line != "emit wnd *") {  // the server's own signals, every frame
        rows.back().push_back(line);
      }
    }
    return rows;
  }

  RecordingSignal signals;
  JWindowServer* server = nullptr;
};

constexpr uint32_t kLeft = SDL_BUTTON_LEFT;
constexpr uint32_t kMiddle = SDL_BUTTON_MIDDLE;
constexpr uint32_t kRight = SDL_BUTTON_RIGHT;

// held is the motion's button mask, which the drag and move-while-pressed rows use.
SDL_Event Move(int x, int y, uint32_t held = 0) { return MouseMotion(0, x, y, held); }
// clicks of 2 makes the press a double click.
SDL_Event Down(uint32_t button, int x, int y, uint8_t clicks = 1) {
  return ButtonEvent(0, SDL_MOUSEBUTTONDOWN, static_cast<uint8_t>(button), clicks, x, y);
}
SDL_Event Up(uint32_t button, int x, int y) { return ButtonEvent(0, SDL_MOUSEBUTTONUP, static_cast<uint8_t>(button), 1, x, y); }
SDL_Event Key(uint32_t type, SDL_Keycode sym, SDL_Scancode scancode) { return KeyPress(0, type, sym, scancode, KMOD_NONE); }

}  // namespace

TEST_F(InputSdlTest, InputSequencesThroughTheFrameLoop) {
  auto* feeder = new Feeder;
  server->AddChild(feeder);
  JWidget* panel = Add<Probe>(server, "panel", {0, 0, 300, 200});
  Add<Probe>(panel, "a", {10, 10, 100, 50});
  // Added after a, so b is in front where the two overlap.
  Add<Probe>(panel, "b", {60, 30, 100, 50})->handles_buttons = true;  // in front of a
  Add<PushButton>(server, "push", {400, 10, 100, 40});
  auto* edit = Add<Probe>(server, "edit", {400, 100, 100, 40});
  edit->SetMemberText("Focusable", "true");
  edit->takes_focus = true;
  JWidget* mover = Add<Probe>(server, "mover", {400, 300, 50, 50});
  JWidget* victim = Add<Probe>(server, "victim", {500, 300, 50, 50});
  mover->SetMemberText("Draggable", "true");
  victim->SetMemberText("Draggable", "true");
  // The edit box removes the victim when it gets X while it has the focus, halfway through the
  // victim's drag.
  edit->victim = victim;
  // Moving to an empty spot ends the hover, so most rows finish with no widget hovered.
  const SDL_Event away = Move(700, 550);

  const struct {
    const char* name;
    std::vector<SDL_Event> events;
    CallList want;
  } rows[] = {
      {"hover: into a child, out of it into its parent, out of both",
       {Move(20, 15), Move(250, 150), Move(350, 250)},
       {"emit a OnHover", "emit panel OnHover", "emit a OnStopHover", "emit panel OnStopHover"}},
      {"left press and release (a click: no click event of its own), then a double click",
       {Down(kLeft, 20, 15), Up(kLeft, 20, 15), Down(kLeft, 20, 15, 2), Up(kLeft, 20, 15), away},
       {"emit a OnHover", "emit a onlbdown", "emit panel OnHover", "emit panel onlbdown", "emit a onlbup",
        "emit panel onlbup", "emit a onlbdblclick", "emit panel onlbdblclick", "emit a onlbup", "emit panel onlbup",
        "emit a OnStopHover", "emit panel OnStopHover"}},
      {"middle press and release, right press, release and double click",
       {Down(kMiddle, 20, 15), Up(kMiddle, 20, 15), Down(kRight, 20, 15), Up(kRight, 20, 15),
        Down(kRight, 20, 15, 2), away},
       {"emit a OnHover", "emit a onmbdown", "emit panel OnHover", "emit panel onmbdown", "emit a onmbup",
        "emit panel onmbup", "emit a onrbdown", "emit panel onrbdown", "emit a onrbup", "emit panel onrbup",
        "emit a onrbdblclick", "emit panel onrbdblclick", "emit a OnStopHover", "emit panel OnStopHover"}},
      {"overlapping children: the later one handles the press, the earlier hears nothing, the parent still does",
       {Down(kLeft, 80, 40), Up(kLeft, 80, 40), away},
       {"emit b OnHover", "emit b onlbdown", "emit panel OnHover", "emit panel onlbdown", "emit b onlbup",
        "emit a OnHover", "emit a onlbup", "emit panel onlbup", "emit b OnStopHover", "emit a OnStopHover",
        "emit panel OnStopHover"}},
      {"a press focuses the edit box; the wheel goes to the focus, keys to every widget from the front",
       {Down(kLeft, 410, 110), Up(kLeft, 410, 110), away, MouseWheel(0, 1), Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A),
        TextInput(0, "a"), Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A)},
       {"emit edit OnHover", "emit edit onlbdown", "emit edit onlbup", "emit edit OnStopHover", "wheel edit 120",
        "key victim 1 65 97", "key mover 1 65 97", "key edit 1 65 97", "key victim 2 65 0", "key mover 2 65 0",
        "key edit 2 65 0"}},
      {"a push button pressed and released inside: pressed, then released with a button-up",
       {Down(kLeft, 450, 30), Up(kLeft, 450, 30), away},
       {"emit push OnHover", "press push", "emit push onlbdown", "unpress push", "emit push onlbup",
        "emit push OnStopHover"}},
      {"released outside: the capture widget hears the release, unpresses without a button-up, lets go",
       {Down(kLeft, 450, 30), Up(kLeft, 700, 550), Down(kLeft, 700, 550), Up(kLeft, 700, 550)},
       {"emit push OnHover", "press push", "emit push onlbdown", "unpress push", "emit push OnStopHover"}},
      {"moved outside while pressed: unpressed at the move, the release is nobody's",
       {Down(kLeft, 450, 30), Move(700, 550, SDL_BUTTON_LMASK), Up(kLeft, 700, 550)},
       {"emit push OnHover", "press push", "emit push onlbdown", "unpress push", "emit push OnStopHover"}},
      {"a middle drag: started past 2 pixels, followed, dropped once",
       {Down(kMiddle, 410, 310), Move(413, 310, SDL_BUTTON_MMASK), Move(420, 320, SDL_BUTTON_MMASK),
        Up(kMiddle, 420, 320), away},
       {"emit mover OnHover", "emit mover onmbdown", "drag mover start", "drag mover dragging", "emit mover onmbup",
        "drag mover drop", "emit mover OnStopHover"}},
      {"a drag whose source is removed half way: it is never called again",
       {Down(kMiddle, 510, 310), Move(515, 310, SDL_BUTTON_MMASK), Key(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X),
        Move(530, 320, SDL_BUTTON_MMASK), Up(kMiddle, 530, 320), away},
       {"emit victim OnHover", "emit victim onmbdown", "drag victim start", "key victim 1 88 0",
        "key mover 1 88 0", "key edit 1 88 0", "remove victim",
        "disconnect victim"}},  // destroyed
  };
  for (const auto& row : rows) feeder->rows.push_back(row.events);
  // The window handle exists only after CreateMainWindow in SetUp.
  feeder->window = server->GetWindowHandle();

  // Run returns 0 once the feeder calls Exit.
  EXPECT_EQ(server->Run(), 0);
  const std::vector<CallList> heard = HeardByRow();
  // One list per fed row, so the rows line up by index with their expectations.
  ASSERT_EQ(heard.size(), std::size(rows));
  for (size_t i = 0; i < heard.size(); ++i) EXPECT_EQ(heard[i], rows[i].want) << rows[i].name;
  EXPECT_EQ(mover->GetExtents(), (Rect{407, 310, 50, 50})) << "moved by the pointer's travel while dragging";
  EXPECT_FALSE(mover->IsBeingDragged());
  EXPECT_EQ(server->GetCaptureWidget(), nullptr);
  EXPECT_EQ(server->GetFocusWidget(), edit);
  // Left under the server are the feeder, the panel, the push button, the edit box and the mover:
  // five.
  EXPECT_EQ(server->NumChildren(), 5) << "the victim is gone";
}
