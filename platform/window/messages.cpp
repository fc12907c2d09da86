/*
 * Turns SDL events into the engine's messages and hands them out one at a time. EventTranslator
 * holds each key press back until it sees whether text input follows, so the press can carry its
 * typed character; any other event releases the press first. A single static Pump owns the
 * translator, the queue, a posted quit and the key state. PeekMessage and TakeMessage refill the
 * queue only once it is empty, and only TakeMessage updates the key state that IsKeyDown reads.
 */
#include "platform/window/messages.h"

#include <SDL2/SDL.h>

#include <bitset>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/system/text_encoding.h"
#include "platform/window/sdl_session.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"

namespace platform {
namespace {

// SDL's combined masks cover both sides, so either Shift, Ctrl or Alt sets its flag.
uint32_t ModifiersFromSdl(uint16_t mod) {
  uint32_t modifiers = 0;
  if (mod & KMOD_SHIFT) modifiers |= kModShift;
  if (mod & KMOD_CTRL) modifiers |= kModControl;
  if (mod & KMOD_ALT) modifiers |= kModAlt;
  return modifiers;
}

// The control character a key types on its own (Return, Backspace, Tab, Escape); 0 for others.
int32_t ControlCharacter(int32_t keycode) {
  switch (keycode) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_ESCAPE: return 27;
    default: return 0;
  }
}

// The control character Ctrl and a key type together (Alt not held), as a Windows layout
// gives it: a letter its position in the alphabet whether or not Shift is held; Return a line
// feed, Backspace DEL and [ \ ] ESC, FS and GS, these only without Shift. -1 for a key whose
// character Ctrl does not change (Tab, Escape, anything that types text); 0 for one that types
// nothing with Ctrl (Return, Backspace and the brackets with Shift as well).
int32_t CtrlCharacter(int32_t keycode, int32_t virtual_key, uint16_t mod) {
  if (!(mod & KMOD_CTRL) || (mod & KMOD_ALT)) return -1;
  // Example: Ctrl with virtual key kVkA + 2 gives 3, with or without Shift, because letters return
  // before the Shift check.
  if (virtual_key >= kVkA && virtual_key <= kVkA + 25) return virtual_key - kVkA + 1;
  int32_t code = -1;
  switch (keycode) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: code = 10; break;
    case SDLK_BACKSPACE: code = 127; break;
    case SDLK_LEFTBRACKET: code = 27; break;
    case SDLK_BACKSLASH: code = 28; break;
    case SDLK_RIGHTBRACKET: code = 29; break;
    default: return -1;
  }
  // With Shift these keys give 0, and because the caller then stops typing, the text that follows
  // the press is dropped as well.
  return (mod & KMOD_SHIFT) ? 0 : code;
}

// Left Alt held without Ctrl makes a key a system key that types nothing; Right Alt is AltGr.
bool KeyTypes(uint16_t mod) { return !(mod & KMOD_LALT) || (mod & KMOD_CTRL); }

// Other buttons map to 0, and Feed then drops their presses and releases.
int32_t ButtonFromSdl(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return kButtonLeft;
    case SDL_BUTTON_MIDDLE: return kButtonMiddle;
    case SDL_BUTTON_RIGHT: return kButtonRight;
    default: return 0;
  }
}

int32_t ButtonsFromMask(uint32_t state) {
  int32_t buttons = 0;
  if (state & SDL_BUTTON_LMASK) buttons |= kButtonLeft;
  if (state & SDL_BUTTON_MMASK) buttons |= kButtonMiddle;
  if (state & SDL_BUTTON_RMASK) buttons |= kButtonRight;
  return buttons;
}

Message MouseMessage(MessageKind kind, uint32_t window, int32_t x, int32_t y, uint32_t modifiers) {
  Message message;
  message.kind = kind;
  message.window = window;
  message.x = x;
  message.y = y;
  message.modifiers = modifiers;
  return message;
}

int32_t WheelDelta(const SDL_MouseWheelEvent& wheel) {
  // The value is widened to 64 bits so that negating and clamping cannot overflow. Only the
  // vertical steps count.
  int64_t steps = wheel.y;
  if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
  // The clamp keeps steps times kWheelStep within int32_t.
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max() / kWheelStep;
  if (steps > kLimit) steps = kLimit;
  if (steps < -kLimit) steps = -kLimit;
  return static_cast<int32_t>(steps * kWheelStep);
}

// Only focus, expose and close events become messages; every other window event is dropped.
void TranslateWindowEvent(const SDL_WindowEvent& event, std::deque<Message>& out) {
  Message message;
  message.window = event.windowID;
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      message.kind = MessageKind::Activate;
      message.active = event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      break;
    case SDL_WINDOWEVENT_EXPOSED: message.kind = MessageKind::Paint; break;
    case SDL_WINDOWEVENT_CLOSE: message.kind = MessageKind::Close; break;
    default: return;
  }
  out.push_back(message);
}

}  // namespace

// A text event that arrives while a press is held belongs to that press. Any other event releases
// the held press first, so messages keep SDL's order.
void EventTranslator::Feed(const SDL_Event& event, std::deque<Message>& out) {
  if (has_pending_key_ && event.type == SDL_TEXTINPUT) {
    TranslateText(event.text, out);
    return;
  }
  Flush(out);
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(event, out); break;
    case SDL_TEXTINPUT: TranslateText(event.text, out); break;
    case SDL_MOUSEMOTION: {
      const SDL_MouseMotionEvent& motion = event.motion;
      Message message = MouseMessage(MessageKind::MouseMove, motion.windowID, motion.x, motion.y, modifiers_);
      message.button = ButtonsFromMask(motion.state);
      out.push_back(message);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& press = event.button;
      const int32_t button = ButtonFromSdl(press.button);
      if (button == 0) break;
      MessageKind kind = MessageKind::ButtonUp;
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        // SDL counts clicks in a row, and each even count is a double click. Example: a triple
        // click gives ButtonDown, DoubleClick, ButtonDown.
        kind = press.clicks > 0 && press.clicks % 2 == 0 ? MessageKind::DoubleClick : MessageKind::ButtonDown;
      }
      Message message = MouseMessage(kind, press.windowID, press.x, press.y, modifiers_);
      message.button = button;
      out.push_back(message);
      break;
    }
    case SDL_MOUSEWHEEL: {
      const SDL_MouseWheelEvent& wheel = event.wheel;
      const int32_t delta = WheelDelta(wheel);
      if (delta == 0) break;  // a sideways turn
      Message message = MouseMessage(MessageKind::Wheel, wheel.windowID, wheel.mouseX, wheel.mouseY, modifiers_);
      message.wheel_delta = delta;
      out.push_back(message);
      break;
    }
    case SDL_WINDOWEVENT: TranslateWindowEvent(event.window, out); break;
    case SDL_QUIT: {
      Message message;
      message.kind = MessageKind::Quit;
      out.push_back(message);
      break;
    }
    default: break;
  }
}

void EventTranslator::Flush(std::deque<Message>& out) {
  if (!has_pending_key_) return;
  out.push_back(pending_key_);
  has_pending_key_ = false;
}

void EventTranslator::TranslateKey(const SDL_Event& event, std::deque<Message>& out) {
  const SDL_KeyboardEvent& key = event.key;
  // The modifiers of the latest key event are stamped on every later mouse and Character message
  // until the next key event.
  modifiers_ = ModifiersFromSdl(key.keysym.mod);
  Message message;
  message.window = key.windowID;
  message.virtual_key = VirtualKeyFromSdl(key.keysym.sym, key.keysym.scancode, key.keysym.mod);
  message.sided_key = SidedVirtualKey(key.keysym.sym);
  message.modifiers = modifiers_;
  // A release is pushed at once and never held, so no text attaches to it.
  if (event.type == SDL_KEYUP) {
    message.kind = MessageKind::KeyUp;
    out.push_back(message);
    return;
  }
  message.kind = MessageKind::KeyDown;
  message.repeat = key.repeat != 0;
  // A press with Left Alt and no Ctrl types nothing. Its Return or Escape character becomes 0, and
  // any text that follows is swallowed.
  pending_types_ = KeyTypes(key.keysym.mod);
  message.character = pending_types_ ? ControlCharacter(key.keysym.sym) : 0;
  const int32_t ctrl = CtrlCharacter(key.keysym.sym, message.virtual_key, key.keysym.mod);
  if (ctrl >= 0) {
    message.character = ctrl;
    pending_types_ = false;  // text that follows is the key's and not typed again
  }
  // The press is held, not pushed, until the next event shows whether text belongs to it.
  pending_key_ = message;
  has_pending_key_ = true;
}

void EventTranslator::TranslateText(const SDL_TextInputEvent& event, std::deque<Message>& out) {
  // strnlen bounds the view to SDL's fixed buffer.
  std::string_view text(event.text, strnlen(event.text, sizeof event.text));
  const bool for_key = has_pending_key_;
  const bool types = !for_key || pending_types_;
  bool first = true;
  while (!text.empty()) {
    int32_t code = 0;
    text.remove_prefix(Utf8Next(text, code));
    // Invalid bytes make no message and do not count as the first character.
    if (code < 0) continue;
    // Example: a press followed by text "ab" gives a KeyDown carrying 'a', then a Character 'b'.
    // After a press that types nothing, both letters are dropped.
    if (first && for_key) {
      if (types) pending_key_.character = code;  // the key press carries its character
      Flush(out);
    } else if (types) {
      Message message;
      message.kind = MessageKind::Character;
      message.window = event.windowID;
      message.character = code;
      message.modifiers = modifiers_;
      out.push_back(message);
    }
    first = false;
  }
  // Releases the press even when the text held only invalid bytes.
  Flush(out);
}

namespace {

struct Pump {
  EventTranslator translator;
  std::deque<Message> queue;
  // Set by PostQuit. A Quit with quit_code is queued only when the queue next runs empty.
  bool quit_posted = false;
  int32_t quit_code = 0;
  std::bitset<256> keys;  // by virtual key, as of the last message taken
};

Pump& ThePump() {
  static Pump pump;
  return pump;
}

// Moves everything SDL holds now into the message queue.
void Drain(Pump& pump) {
  // When EnsureSdlEvents fails, nothing is read and no held press is released.
  if (!EnsureSdlEvents()) return;
  SDL_PumpEvents();
  SDL_Event event;
  // Events are taken one at a time across the whole type range, so each one SDL holds is
  // translated in order.
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    pump.translator.Feed(event, pump.queue);
  }
  // A press still held at the end of the batch is pushed now; text that arrives in a later drain
  // becomes Character messages instead.
  pump.translator.Flush(pump.queue);
}

// A posted quit comes once the messages queued before it are taken, before anything newer,
// so a stream of new input cannot hold it back.
void Refill(Pump& pump) {
  // The queue refills only when it is empty, so everything already queued comes out before a
  // posted quit or any newer event.
  if (!pump.queue.empty()) return;
  if (pump.quit_posted) {
    Message quit;
    quit.kind = MessageKind::Quit;
    quit.exit_code = pump.quit_code;
    pump.queue.push_back(quit);
    pump.quit_posted = false;
    return;
  }
  Drain(pump);
}

// Keys outside 1 to 255 are ignored, so 0 (no key) never marks anything and the bitset index stays
// in range.
void SetKey(std::bitset<256>& keys, int32_t virtual_key, bool down) {
  if (virtual_key > 0 && virtual_key < 256) keys[static_cast<size_t>(virtual_key)] = down;
}

// A generic Shift, Ctrl or Alt is held while either of its sides is.
void UpdateGeneric(std::bitset<256>& keys, int32_t generic, int32_t left, int32_t right) {
  // Example: with left Shift down and right Shift released, kVkShift stays set.
  keys[static_cast<size_t>(generic)] = keys[static_cast<size_t>(left)] || keys[static_cast<size_t>(right)];
}

int32_t ButtonKey(int32_t button) {
  switch (button) {
    case kButtonLeft: return kVkLButton;
    case kButtonMiddle: return kVkMButton;
    case kButtonRight: return kVkRButton;
    default: return 0;
  }
}

// Runs only for taken messages, not peeked ones, so the key state and window closes follow what
// the caller consumed.
void ApplyTaken(Pump& pump, const Message& message) {
  switch (message.kind) {
    case MessageKind::KeyDown:
    case MessageKind::KeyUp: {
      const bool down = message.kind == MessageKind::KeyDown;
      // A key with no side is stored under its virtual key. A sided key is stored under its side,
      // and then the three generic keys are recomputed from both sides.
      if (message.sided_key == 0) {
        SetKey(pump.keys, message.virtual_key, down);
        break;
      }
      SetKey(pump.keys, message.sided_key, down);
      UpdateGeneric(pump.keys, kVkShift, kVkLShift, kVkRShift);
      UpdateGeneric(pump.keys, kVkControl, kVkLControl, kVkRControl);
      UpdateGeneric(pump.keys, kVkMenu, kVkLMenu, kVkRMenu);
      break;
    }
    case MessageKind::ButtonDown:
    case MessageKind::DoubleClick: SetKey(pump.keys, ButtonKey(message.button), true); break;
    case MessageKind::ButtonUp: SetKey(pump.keys, ButtonKey(message.button), false); break;
    case MessageKind::Close:
      // The window closes only when the message is taken; an id with no window does nothing.
      if (Window* window = Window::FromId(message.window)) window->Close();
      break;
    default: break;
  }
}

}  // namespace

// Refills the queue the same way TakeMessage does, but leaves the message queued and the key state
// unchanged.
bool PeekMessage(Message& out) {
  Pump& pump = ThePump();
  Refill(pump);
  if (pump.queue.empty()) return false;
  out = pump.queue.front();
  return true;
}

bool TakeMessage(Message& out) {
  Pump& pump = ThePump();
  Refill(pump);
  if (pump.queue.empty()) return false;
  out = pump.queue.front();
  pump.queue.pop_front();
  // The key state changes only after the message leaves the queue.
  ApplyTaken(pump, out);
  return true;
}

void PostQuit(int32_t exit_code) {
  Pump& pump = ThePump();
  // A second PostQuit before the Quit is taken only replaces the exit code and drains nothing.
  if (!pump.quit_posted) Drain(pump);  // what SDL holds now was queued before the quit
  pump.quit_posted = true;
  pump.quit_code = exit_code;
}

// SDL is flushed only when its event system was initialised. The held press, the queued messages,
// the posted quit and every key reading are then lost.
void DiscardMessages() {
  Pump& pump = ThePump();
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  pump.translator = EventTranslator{};
  pump.queue.clear();
  pump.quit_posted = false;
  pump.quit_code = 0;
  pump.keys.reset();
}

bool IsKeyDown(int32_t virtual_key) {
  // Reads the state as of the last taken message; out-of-range keys read as up.
  return virtual_key > 0 && virtual_key < 256 && ThePump().keys[static_cast<size_t>(virtual_key)];
}

}  // namespace platform
