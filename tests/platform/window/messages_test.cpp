/*
 * Checks the translation of SDL events into engine Messages and the message pump that serves them
 * from SDL's queue. EventTranslator tests build SDL_Events with the helpers below, Feed them in
 * order into a deque, call Flush, and compare each Message with a Want whose fields left at -1 are
 * skipped. A key press takes its character from the text event right after it, so a KeyDown is not
 * final until the next event arrives. The pump tests push the same events onto SDL's real queue
 * and check peeking, taking, posted quits, the key state IsKeyDown reports, and discarding.
 */
#include "platform/window/messages.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/window/virtual_keys.h"

namespace {

using namespace platform;

// Every built event names this window; ExpectMessages demands it on every message except Quit,
// whose window is 0.
constexpr uint32_t kWin = 7;

// The pressed state is set from the type, so a KEYDOWN always says pressed and a KEYUP released;
// only direct calls to Key can mark a repeat.
SDL_Event Key(uint32_t type, SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod = KMOD_NONE, bool repeat = false) {
  SDL_Event event{};
  event.type = type;
  event.key.windowID = kWin;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.sym = sym;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = mod;
  return event;
}
SDL_Event Down(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod = KMOD_NONE) {
  return Key(SDL_KEYDOWN, sym, scancode, mod);
}
SDL_Event Up(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod = KMOD_NONE) {
  return Key(SDL_KEYUP, sym, scancode, mod);
}

// The event is zeroed first and strncpy copies at most one byte less than the buffer, so the text
// always ends with a NUL, even when truncated.
SDL_Event Text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.windowID = kWin;
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

// clicks is SDL's running click count; the translator turns each even count into a double click.
SDL_Event Button(uint32_t type, uint8_t button, uint8_t clicks, int x, int y) {
  SDL_Event event{};
  event.type = type;
  event.button.windowID = kWin;
  event.button.button = button;
  event.button.clicks = clicks;
  event.button.x = x;
  event.button.y = y;
  return event;
}

// state is SDL's mask of buttons held during the move, which becomes the message's button field.
SDL_Event Motion(int x, int y, uint32_t state) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = kWin;
  event.motion.x = x;
  event.motion.y = y;
  event.motion.state = state;
  return event;
}

// sideways and steps are SDL's horizontal and vertical amounts; a flipped direction makes the
// translator negate the steps, as the wheel case shows.
SDL_Event Wheel(int sideways, int steps, bool flipped, int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = kWin;
  event.wheel.x = sideways;
  event.wheel.y = steps;
  event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  event.wheel.mouseX = x;
  event.wheel.mouseY = y;
  return event;
}

SDL_Event WindowEvent(uint8_t what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = kWin;
  event.window.event = what;
  return event;
}

// A quit names no window, so its message carries window 0.
SDL_Event Quit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  return event;
}

// One expected message; fields left at -1 are not compared.
struct Want {
  MessageKind kind;
  // -1 is the don't-compare marker, so a test cannot demand that a field equal -1.
  int32_t virtual_key = -1;
  int32_t character = -1;
  int32_t button = -1;
  int32_t x = -1;
  int32_t y = -1;
  int32_t wheel_delta = -1;
  int32_t modifiers = -1;
  int32_t active = -1;
};

// Modifiers are only compared when passed.
Want KeyDownWant(int32_t vk, int32_t character, int32_t modifiers = -1) {
  Want want{MessageKind::KeyDown};
  want.virtual_key = vk;
  want.character = character;
  want.modifiers = modifiers;
  return want;
}
// The character is checked as 0, so a release that typed something fails.
Want KeyUpWant(int32_t vk) {
  Want want{MessageKind::KeyUp};
  want.virtual_key = vk;
  want.character = 0;
  return want;
}
Want CharWant(int32_t character) {
  Want want{MessageKind::Character};
  want.character = character;
  return want;
}
// For MouseMove, button holds the held-button mask, for example kButtonLeft | kButtonRight, and 0
// when none are held.
Want MouseWant(MessageKind kind, int32_t button, int32_t x, int32_t y, int32_t modifiers = -1) {
  Want want{kind};
  want.button = button;
  want.x = x;
  want.y = y;
  want.modifiers = modifiers;
  return want;
}
// delta is in units of 120 per wheel step.
Want WheelWant(int32_t delta, int32_t x, int32_t y) {
  Want want{MessageKind::Wheel};
  want.wheel_delta = delta;
  want.x = x;
  want.y = y;
  return want;
}
Want ActivateWant(bool active) {
  Want want{MessageKind::Activate};
  want.active = active ? 1 : 0;
  return want;
}

// Compares only when the expected value is not the -1 marker; where names the case and message
// index in the failure text.
void ExpectField(const char* name, int32_t want, int32_t got, const std::string& where) {
  if (want != -1) {
    EXPECT_EQ(got, want) << where << ": " << name;
  }
}

// ASSERT on the count returns from this helper only, so a case with the wrong number of messages
// stops here without indexing past the end, and the caller moves to the next case.
void ExpectMessages(const std::deque<Message>& got, const std::vector<Want>& want, const std::string& name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t i = 0; i < want.size(); ++i) {
    const std::string where = name + " #" + std::to_string(i);
    EXPECT_EQ(got[i].kind, want[i].kind) << where;
    EXPECT_EQ(got[i].window, got[i].kind == MessageKind::Quit ? 0u : kWin) << where;
    ExpectField("virtual key", want[i].virtual_key, got[i].virtual_key, where);
    ExpectField("character", want[i].character, got[i].character, where);
    ExpectField("button", want[i].button, got[i].button, where);
    ExpectField("x", want[i].x, got[i].x, where);
    ExpectField("y", want[i].y, got[i].y, where);
    ExpectField("wheel delta", want[i].wheel_delta, got[i].wheel_delta, where);
    // Cast so the comparison and the -1 marker both work in int32_t.
    ExpectField("modifiers", want[i].modifiers, static_cast<int32_t>(got[i].modifiers), where);
    ExpectField("active", want[i].active, got[i].active ? 1 : 0, where);
  }
}

// A fresh translator per call keeps modifier and pending-key state from leaking between cases;
// Flush after the last event lets a key press still waiting for its text come out.
std::deque<Message> Translate(const std::vector<SDL_Event>& events) {
  EventTranslator translator;
  std::deque<Message> out;
  for (const SDL_Event& event : events) translator.Feed(event, out);
  translator.Flush(out);
  return out;
}

// Worked case: left Alt with F gives KeyDown 'F' with character 0 and drops the Text f, while
// right Alt is taken as AltGr, so Q with the Text @ types '@' and still reports kModAlt. Return,
// Backspace, Tab and Escape type 13, 8, 9 and 27 from the key alone, and a Text after a mouse move
// becomes its own Character.
TEST(EventTranslator, KeysAndCharacters) {
  const struct {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<Want> want;
  } cases[] = {
      {"a key press carries the character it types",
       {Down(SDLK_a, SDL_SCANCODE_A), Text("a"), Up(SDLK_a, SDL_SCANCODE_A)},
       {KeyDownWant('A', 'a', 0), KeyUpWant('A')}},
      {"shifted", {Down(SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT), Text("A")}, {KeyDownWant('A', 'A', kModShift)}},
      {"Return types CR", {Down(SDLK_RETURN, SDL_SCANCODE_RETURN)}, {KeyDownWant(kVkReturn, 13)}},
      {"numpad Enter types CR", {Down(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER)}, {KeyDownWant(kVkReturn, 13)}},
      {"Backspace types BS", {Down(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE)}, {KeyDownWant(kVkBack, 8)}},
      {"Tab types HT", {Down(SDLK_TAB, SDL_SCANCODE_TAB)}, {KeyDownWant(kVkTab, 9)}},
      {"Escape types ESC", {Down(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)}, {KeyDownWant(kVkEscape, 27)}},
      {"an arrow types nothing", {Down(SDLK_LEFT, SDL_SCANCODE_LEFT)}, {KeyDownWant(kVkLeft, 0)}},
      {"a repeated key types again",
       {Key(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_NONE, true), Text("x")},
       {KeyDownWant('X', 'x')}},
      {"left Alt held: ordinary key messages that type nothing",
       {Down(SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT), Down(SDLK_f, SDL_SCANCODE_F, KMOD_LALT), Text("f"),
        Up(SDLK_f, SDL_SCANCODE_F, KMOD_LALT), Up(SDLK_LALT, SDL_SCANCODE_LALT)},
       {KeyDownWant(kVkMenu, 0, kModAlt), KeyDownWant('F', 0, kModAlt), KeyUpWant('F'), KeyUpWant(kVkMenu)}},
      {"left Alt and Return", {Down(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT)}, {KeyDownWant(kVkReturn, 0)}},
      {"right Alt is AltGr and types", {Down(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT), Text("@")},
       {KeyDownWant('Q', '@', kModAlt)}},
      {"Ctrl and left Alt type", {Down(SDLK_e, SDL_SCANCODE_E, KMOD_LCTRL | KMOD_LALT), Text("\xE2\x82\xAC")},
       {KeyDownWant('E', 0x20AC, kModControl | kModAlt)}},
      {"text of no key press", {Text("\xC3\xA9")}, {CharWant(0xE9)}},
      {"text of no key press, one message a character", {Text("\xE2\x82\xAC" "a\xCE\xB1")},
       {CharWant(0x20AC), CharWant('a'), CharWant(0x3B1)}},
      {"text beyond the first character follows the key press",
       {Down(SDLK_a, SDL_SCANCODE_A), Text("ab")},
       {KeyDownWant('A', 'a'), CharWant('b')}},
      {"malformed text is skipped", {Down(SDLK_a, SDL_SCANCODE_A), Text("\xFF" "a\xC3")}, {KeyDownWant('A', 'a')}},
      {"overlong forms and surrogates are no characters", {Text("\xC0\xAF" "\xED\xA0\x80" "b")}, {CharWant('b')}},
      {"a key press followed by something else types nothing",
       {Down(SDLK_a, SDL_SCANCODE_A), Motion(1, 2, 0), Text("a")},
       {KeyDownWant('A', 0), MouseWant(MessageKind::MouseMove, 0, 1, 2), CharWant('a')}},
      {"numpad with and without Num Lock",
       {Down(SDLK_KP_1, SDL_SCANCODE_KP_1, KMOD_NUM), Text("1"), Down(SDLK_KP_1, SDL_SCANCODE_KP_1)},
       {KeyDownWant(kVkNumpad0 + 1, '1'), KeyDownWant(kVkEnd, 0)}},
  };
  for (const auto& c : cases) ExpectMessages(Translate(c.events), c.want, c.name);
}

// Typed text arrives as the code points of its characters, one a message, whatever script or
// plane they are of.
TEST(EventTranslator, CharactersAreCodePoints) {
  // Each row pairs UTF-8 bytes with the code point expected from them.
  const struct {
    const char* utf8;
    int32_t code;
  } cases[] = {
      {" ", 0x20},          {"~", 0x7E},          {"\xC2\xA0", 0xA0},     {"\xC3\xA4", 0xE4},
      {"\xC3\xAB", 0xEB},   {"\xC3\xBF", 0xFF},   {"\xE2\x82\xAC", 0x20AC}, {"\xC5\x82", 0x142},
      {"\xCE\xB1", 0x3B1},  {"\xE2\x80\x9C", 0x201C}, {"\xEF\xBF\xBD", 0xFFFD}, {"\xF0\x9F\x98\x80", 0x1F600},
  };
  for (const auto& c : cases) {
    // Each code point is checked twice: as the character of a key press that precedes the text,
    // and as a lone Character message when no key came first. The last row expects one value above
    // 0xFFFF, not two halves.
    ExpectMessages(Translate({Down(SDLK_a, SDL_SCANCODE_A), Text(c.utf8)}), {KeyDownWant('A', c.code)}, c.utf8);
    ExpectMessages(Translate({Text(c.utf8)}), {CharWant(c.code)}, c.utf8);
  }
}

// Ctrl and a key type the control character a Windows layout gives them, from the key alone.
TEST(EventTranslator, CtrlTypesControlCharacters) {
  // From the cases, a Latin letter keycode gives its alphabet position, 1 for a up to 26 for z,
  // even when the scancode is elsewhere. A keycode outside the Latin letters uses the scancode
  // instead, so 0x444 on the A key gives 1, while the keycode u on the [ scancode gives 21, not
  // 27. With Ctrl, Return gives 10 and Backspace 127, but both give 0 once Shift is added; Tab,
  // Escape and Ctrl+Alt+Return keep 9, 27 and 13.
  const struct {
    const char* name;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    uint16_t mod;
    const char* text;  // what SDL sends after the key, if anything
    int32_t character;
  } cases[] = {
      {"Ctrl+A", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, nullptr, 1},
      {"Ctrl+Z", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, nullptr, 26},
      {"Ctrl+M is CR, from the letter", SDLK_m, SDL_SCANCODE_M, KMOD_LCTRL, nullptr, 13},
      {"Ctrl+Shift+C", SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LSHIFT, nullptr, 3},
      {"Ctrl+A with a text event after it", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, "a", 1},
      {"Ctrl+Z on a layout with Z elsewhere", SDLK_z, SDL_SCANCODE_Y, KMOD_LCTRL, nullptr, 26},
      {"Ctrl on a letter of another script", 0x444, SDL_SCANCODE_A, KMOD_LCTRL, nullptr, 1},
      {"Ctrl+Return", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL, nullptr, 10},
      {"Ctrl+numpad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RCTRL, nullptr, 10},
      {"Ctrl+Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, nullptr, 127},
      {"Ctrl+[", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, nullptr, 27},
      {"Ctrl+\\", SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, KMOD_LCTRL, nullptr, 28},
      {"Ctrl+]", SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, KMOD_LCTRL, nullptr, 29},
      {"Ctrl+[ where the layout has no [ there", SDLK_u, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, nullptr, 21},
      {"Ctrl+Shift+Return", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL | KMOD_LSHIFT, nullptr, 0},
      {"Ctrl+Shift+[", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL | KMOD_LSHIFT, nullptr, 0},
      {"Ctrl+Tab stays HT", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LCTRL, nullptr, 9},
      {"Ctrl+Escape stays ESC", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_LCTRL, nullptr, 27},
      {"Ctrl+1 types what SDL sends", SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, "1", '1'},
      {"Ctrl+F1 types nothing", SDLK_F1, SDL_SCANCODE_F1, KMOD_LCTRL, nullptr, 0},
      {"Ctrl and right Alt (AltGr) type text", SDLK_e, SDL_SCANCODE_E, KMOD_LCTRL | KMOD_RALT, "\xE2\x82\xAC", 0x20AC},
      {"Ctrl and left Alt with no text", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL | KMOD_LALT, nullptr, 0},
      {"Ctrl+Alt+Return stays CR", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL | KMOD_LALT, nullptr, 13},
      {"left Alt alone types nothing", SDLK_a, SDL_SCANCODE_A, KMOD_LALT, "a", 0},
  };
  for (const auto& c : cases) {
    std::vector<SDL_Event> events = {Down(c.sym, c.scancode, c.mod)};
    if (c.text) events.push_back(Text(c.text));
    events.push_back(Up(c.sym, c.scancode, c.mod));
    const std::deque<Message> got = Translate(events);
    // Exactly a KeyDown and a KeyUp: any Text after the key is absorbed into the KeyDown rather
    // than sent as a Character.
    ASSERT_EQ(got.size(), 2u) << c.name << ": the key's text is not delivered again";
    EXPECT_EQ(got[0].kind, MessageKind::KeyDown) << c.name;
    EXPECT_EQ(got[0].character, c.character) << c.name;
    EXPECT_EQ(got[1].kind, MessageKind::KeyUp) << c.name;
  }
}

// For double clicks, the even click counts 2 and 4 give DoubleClick, count 3 gives ButtonDown, and
// a release with count 2 stays ButtonUp. The wheel gives 120 per step, negated when flipped, and a
// purely horizontal turn sends nothing. 2000000000 steps times 120 exceeds INT32_MAX, and the
// expected 2147483640 is 17895697 steps of 120, the largest whole multiple that fits. A moved
// window sends no message.
TEST(EventTranslator, MouseWheelAndWindow) {
  const struct {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<Want> want;
  } cases[] = {
      {"buttons",
       {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 10, 20), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 11, 21),
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 3, 4), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 5, 6),
        Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 5, 6)},
       {MouseWant(MessageKind::ButtonDown, kButtonLeft, 10, 20), MouseWant(MessageKind::ButtonUp, kButtonLeft, 11, 21),
        MouseWant(MessageKind::ButtonDown, kButtonMiddle, 3, 4),
        MouseWant(MessageKind::ButtonDown, kButtonRight, 5, 6), MouseWant(MessageKind::ButtonUp, kButtonRight, 5, 6)}},
      {"double clicks from the click count: the second of each pair",
       {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 1, 1), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 1, 1),
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 4, 1, 1), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 2, 1, 1),
        Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2, 1, 1)},
       {MouseWant(MessageKind::DoubleClick, kButtonLeft, 1, 1), MouseWant(MessageKind::ButtonDown, kButtonLeft, 1, 1),
        MouseWant(MessageKind::DoubleClick, kButtonRight, 1, 1),
        MouseWant(MessageKind::DoubleClick, kButtonMiddle, 1, 1), MouseWant(MessageKind::ButtonUp, kButtonLeft, 1, 1)}},
      {"side buttons are not the engine's", {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 1, 1)}, {}},
      {"a move reports the buttons held",
       {Motion(-5, 7, 0), Motion(8, 9, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK)},
       {MouseWant(MessageKind::MouseMove, 0, -5, 7),
        MouseWant(MessageKind::MouseMove, kButtonLeft | kButtonRight, 8, 9)}},
      {"mouse messages carry the modifiers of the latest key",
       {Down(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL), Motion(1, 1, 0),
        Up(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_NONE), Motion(2, 2, 0)},
       {KeyDownWant(kVkControl, 0), MouseWant(MessageKind::MouseMove, 0, 1, 1, kModControl), KeyUpWant(kVkControl),
        MouseWant(MessageKind::MouseMove, 0, 2, 2, 0)}},
      {"wheel in steps of 120, positive away from the user",
       {Wheel(0, 1, false, 30, 40), Wheel(0, -2, false, 31, 41), Wheel(0, 1, true, 1, 2), Wheel(1, 0, false, 1, 2)},
       {WheelWant(120, 30, 40), WheelWant(-240, 31, 41), WheelWant(-120, 1, 2)}},
      {"a huge wheel turn does not overflow", {Wheel(0, 2000000000, false, 0, 0)},
       {WheelWant(2147483640, 0, 0)}},
      {"window events",
       {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
        WindowEvent(SDL_WINDOWEVENT_EXPOSED), WindowEvent(SDL_WINDOWEVENT_CLOSE), WindowEvent(SDL_WINDOWEVENT_MOVED),
        Quit()},
       {ActivateWant(true), ActivateWant(false), Want{MessageKind::Paint}, Want{MessageKind::Close},
        Want{MessageKind::Quit}}},
  };
  for (const auto& c : cases) ExpectMessages(Translate(c.events), c.want, c.name);
}

// The pump on SDL's real queue: events pushed as SDL would push them.
class MessagePump : public ::testing::Test {
 protected:
  // The pump functions keep their state outside any object, so each test starts by clearing what
  // an earlier test may have left.
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    DiscardMessages();
  }
  // Clearing before the events subsystem quits leaves no pending quit or held-key state behind for
  // other suites.
  void TearDown() override {
    DiscardMessages();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  // ASSERT in a helper returns from the helper only; the test carries on after a failed push.
  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  // Uses EXPECT, so an empty queue is reported and a default Message is returned rather than
  // ending the test.
  static Message Take() {
    Message message;
    EXPECT_TRUE(TakeMessage(message));
    return message;
  }
};

TEST_F(MessagePump, PostedQuitFollowsWhatIsQueued) {
  Message message;
  EXPECT_FALSE(PeekMessage(message));
  Push(Down(SDLK_a, SDL_SCANCODE_A));
  Push(Text("a"));
  PostQuit(7);
  // Peek already pairs the key press with the text queued behind it, giving character 'a', without
  // removing either.
  ASSERT_TRUE(PeekMessage(message));
  EXPECT_EQ(message.kind, MessageKind::KeyDown);
  EXPECT_EQ(message.character, 'a');
  // Taking the KeyDown also uses up the Text, so the quit comes next.
  EXPECT_EQ(Take().kind, MessageKind::KeyDown);
  message = Take();
  EXPECT_EQ(message.kind, MessageKind::Quit);
  EXPECT_EQ(message.exit_code, 7);
  EXPECT_FALSE(TakeMessage(message));

  Push(Motion(1, 1, 0));
  PostQuit(5);
  Push(Motion(2, 2, 0));  // newer input waits behind the quit
  // The motion queued before the quit comes first, then the quit with its code 5, then the motion
  // pushed after it.
  EXPECT_EQ(Take().x, 1);
  message = Take();
  EXPECT_EQ(message.kind, MessageKind::Quit);
  EXPECT_EQ(message.exit_code, 5);
  EXPECT_EQ(Take().x, 2);

  PostQuit(1);
  PostQuit(3);  // one quit, with the latest code
  ASSERT_TRUE(PeekMessage(message));
  EXPECT_EQ(message.exit_code, 3);
  EXPECT_EQ(Take().kind, MessageKind::Quit);
  EXPECT_FALSE(PeekMessage(message));
}

// IsKeyDown follows the messages taken, not the queue, so a peek changes nothing. kVkShift is down
// while either Shift is, kVkLShift and kVkRShift track each side, and mouse buttons count as keys
// too.
TEST_F(MessagePump, KeyStateFollowsTheMessagesTaken) {
  Push(Down(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT));
  Push(Down(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KMOD_SHIFT));
  // The release of left Shift carries KMOD_RSHIFT, since the right one is still held.
  Push(Up(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_RSHIFT));
  Push(Up(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT));
  Message message;
  ASSERT_TRUE(PeekMessage(message));
  EXPECT_FALSE(IsKeyDown(kVkShift)) << "not taken yet";
  Take();
  EXPECT_TRUE(IsKeyDown(kVkShift));
  EXPECT_TRUE(IsKeyDown(kVkLShift));
  EXPECT_FALSE(IsKeyDown(kVkRShift));
  Take();
  Take();
  EXPECT_TRUE(IsKeyDown(kVkShift)) << "the right Shift is still held";
  EXPECT_FALSE(IsKeyDown(kVkLShift));
  Take();
  EXPECT_FALSE(IsKeyDown(kVkShift));

  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 0, 0));
  Take();
  EXPECT_TRUE(IsKeyDown(kVkRButton));
  EXPECT_FALSE(IsKeyDown(kVkLButton));
  Push(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 0, 0));
  Take();
  EXPECT_FALSE(IsKeyDown(kVkRButton));

  // Codes out of range, and 0, all answer false.
  for (int32_t outside : {-1, 0, 256, 100000}) EXPECT_FALSE(IsKeyDown(outside)) << outside;
}

// A shortcut with Alt checks, on the key's release, that Alt is still held.
TEST_F(MessagePump, AltShortcutSeesItsKeys) {
  // After left Alt and S are pressed and S is released, Alt must still read as held when the KeyUp
  // is taken, both as kVkMenu and kVkLMenu. The Text s is absorbed by the S key press, which types
  // nothing under left Alt.
  Push(Down(SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT));
  Push(Down(SDLK_s, SDL_SCANCODE_S, KMOD_LALT));
  Push(Text("s"));
  Push(Up(SDLK_s, SDL_SCANCODE_S, KMOD_LALT));
  EXPECT_EQ(Take().virtual_key, kVkMenu);
  const Message down = Take();
  EXPECT_EQ(down.kind, MessageKind::KeyDown);
  EXPECT_EQ(down.virtual_key, 'S');
  EXPECT_EQ(down.character, 0);
  const Message up = Take();
  EXPECT_EQ(up.kind, MessageKind::KeyUp);
  EXPECT_EQ(up.virtual_key, 'S');
  EXPECT_TRUE(IsKeyDown(kVkMenu));
  EXPECT_TRUE(IsKeyDown(kVkLMenu));
  Message none;
  EXPECT_FALSE(TakeMessage(none)) << "the text was the key's and is not delivered again";
}

// DiscardMessages drops queued events and the pending quit, and also forgets that Ctrl was held.
TEST_F(MessagePump, DiscardForgetsEverything) {
  Push(Down(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL));
  Take();
  Push(Motion(1, 1, 0));
  PostQuit(4);
  DiscardMessages();
  Message message;
  EXPECT_FALSE(PeekMessage(message));
  EXPECT_FALSE(IsKeyDown(kVkControl));
}

}  // namespace
