#pragma once
// The message pump under the window server: SDL's event queue turned into the messages a
// window procedure expects, one at a time, in arrival order.
//
// What it promises:
// - A key press that types a character arrives as one KeyDown carrying that character (the
//   character is not delivered again on its own); Return, Backspace, Tab and Escape carry
//   their control characters. With Ctrl held (and Alt not) a key types its control character
//   from the key alone, whatever text follows: Ctrl+A..Ctrl+Z 1..26 with or without Shift;
//   without Shift Ctrl+Return 10, Ctrl+Backspace 127, Ctrl+[ 27, Ctrl+\ 28, Ctrl+] 29 (with
//   Shift these type nothing). With left Alt held (and Ctrl not) a key types nothing, as a
//   system key would; Right Alt is taken as AltGr and types. Keys pressed with Alt held are
//   ordinary key messages, so Alt shortcuts see them. Text that follows no key press (input
//   methods) arrives as Character messages, one for each character.
// - Characters are Unicode code points, decoded from the UTF-8 text SDL hands over ('\xC3\xAB'
//   arrives as 0xEB, the euro sign as 0x20AC); bytes that form no character are dropped.
// - Mouse positions are client pixels of the window the message names; a button press whose
//   SDL click count is even is a double click; wheel turns come in steps of 120, positive
//   away from the user.
// - A posted quit is delivered once everything queued before it has been, ahead of anything
//   newer; posting again before then only changes its code.
// - Taking a Close message closes that window (see Window::IsOpen).
// - IsKeyDown answers as of the last message taken: keys, Shift/Ctrl/Alt in their generic and
//   left/right codes, and the mouse buttons (kVkLButton, kVkMButton, kVkRButton).
// Main thread only.
#include <cstdint>
#include <deque>

union SDL_Event;
struct SDL_TextInputEvent;

namespace platform {

enum class MessageKind : uint8_t {
  MouseMove,
  ButtonDown,
  ButtonUp,
  DoubleClick,
  Wheel,
  KeyDown,
  KeyUp,
  Character,  // text that no key press claimed
  Activate,   // the application gained or lost the keyboard focus
  Paint,      // the window's contents must be drawn again
  Close,      // the user asked to close the window
  Quit,       // a posted quit (or the system asking the program to end)
};

constexpr uint32_t kModShift = 1;
constexpr uint32_t kModControl = 2;
constexpr uint32_t kModAlt = 4;

constexpr int32_t kButtonLeft = 1;
constexpr int32_t kButtonMiddle = 2;
constexpr int32_t kButtonRight = 4;

constexpr int32_t kWheelStep = 120;

struct Message {
  MessageKind kind = MessageKind::Paint;
  uint32_t window = 0;      // id of the window it is for (Window::Id); 0 for none
  int32_t x = 0;            // pointer position in client pixels (mouse and wheel messages)
  int32_t y = 0;
  int32_t button = 0;       // kButton* of a button message; for a move, the buttons held (OR)
  int32_t wheel_delta = 0;  // multiples of kWheelStep, positive away from the user
  int32_t virtual_key = 0;  // key messages: the Windows virtual-key code (generic Shift/Ctrl/Alt)
  int32_t sided_key = 0;    // key messages of Shift, Ctrl and Alt: the left or right code
  int32_t character = 0;    // KeyDown and Character: the typed character's code point; 0 for none
  uint32_t modifiers = 0;   // kMod* held when the message was made
  bool active = false;      // Activate: gained (true) or lost (false)
  bool repeat = false;      // KeyDown: made by the key repeating while held
  int32_t exit_code = 0;    // Quit: the code it was posted with
};

// Turns SDL events into messages. A key press is held back until the next event shows
// whether text follows it; Flush lets it go when nothing more is queued.
class EventTranslator {
 public:
  void Feed(const SDL_Event& event, std::deque<Message>& out);  // appends what the event makes
  void Flush(std::deque<Message>& out);                         // releases a held key press

 private:
  void TranslateKey(const SDL_Event& event, std::deque<Message>& out);
  void TranslateText(const SDL_TextInputEvent& event, std::deque<Message>& out);

  Message pending_key_{};
  bool has_pending_key_ = false;
  bool pending_types_ = true;   // the held key press may take a character
  uint32_t modifiers_ = 0;      // as the latest key event left them, for mouse messages
};

bool PeekMessage(Message& out);        // the next message without taking it; false when none
bool TakeMessage(Message& out);        // takes the next message and applies its effects; false when none
void PostQuit(int32_t exit_code);      // a Quit with this code follows what is queued now
void DiscardMessages();                // forgets queued messages, a posted quit and every held key
bool IsKeyDown(int32_t virtual_key);   // held as of the last message taken

}  // namespace platform
