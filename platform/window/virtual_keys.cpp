/*
 * Maps SDL key events to Windows virtual-key codes without keeping any state. VirtualKeyFromSdl
 * tries the keycode first. Letters, digits and function keys are found by range arithmetic, numpad
 * keys by the event's Num Lock bit, and everything else through kKeycodes. Only when all of that
 * gives 0 does it fall back on the scancode, which kScancodes maps to the key's code on a US
 * layout. SidedVirtualKey works apart from this and only tells left from right for Shift, Ctrl and
 * Alt.
 */
#include "platform/window/virtual_keys.h"

#include <SDL2/SDL_keyboard.h>

#include <iterator>

namespace platform {
namespace {

// Shared by kKeycodes and kScancodes so that one Find serves both; which kind of SDL number `sdl`
// holds depends on the table it sits in.
struct KeyPair {
  int32_t sdl;  // SDL keycode or scancode
  int32_t vk;
};

// Keys that type no character, and punctuation as a US layout types it.
constexpr KeyPair kKeycodes[] = {
    {SDLK_BACKSPACE, kVkBack},      {SDLK_TAB, kVkTab},
    {SDLK_CLEAR, kVkClear},         {SDLK_RETURN, kVkReturn},
    {SDLK_RETURN2, kVkReturn},      {SDLK_KP_ENTER, kVkReturn},
    {SDLK_PAUSE, kVkPause},         {SDLK_CAPSLOCK, kVkCapital},
    {SDLK_ESCAPE, kVkEscape},       {SDLK_SPACE, kVkSpace},
    {SDLK_PAGEUP, kVkPrior},        {SDLK_PAGEDOWN, kVkNext},
    {SDLK_END, kVkEnd},             {SDLK_HOME, kVkHome},
    {SDLK_LEFT, kVkLeft},           {SDLK_UP, kVkUp},
    {SDLK_RIGHT, kVkRight},         {SDLK_DOWN, kVkDown},
    {SDLK_PRINTSCREEN, kVkSnapshot}, {SDLK_INSERT, kVkInsert},
    {SDLK_DELETE, kVkDelete},       {SDLK_LGUI, kVkLWin},
    {SDLK_RGUI, kVkRWin},           {SDLK_APPLICATION, kVkApps},
    {SDLK_MENU, kVkApps},           {SDLK_KP_MULTIPLY, kVkMultiply},
    {SDLK_KP_PLUS, kVkAdd},         {SDLK_KP_COMMA, kVkSeparator},
    {SDLK_KP_MINUS, kVkSubtract},   {SDLK_KP_DIVIDE, kVkDivide},
    {SDLK_NUMLOCKCLEAR, kVkNumLock}, {SDLK_SCROLLLOCK, kVkScroll},
    {SDLK_LSHIFT, kVkShift},        {SDLK_RSHIFT, kVkShift},
    {SDLK_LCTRL, kVkControl},       {SDLK_RCTRL, kVkControl},
    {SDLK_LALT, kVkMenu},           {SDLK_RALT, kVkMenu},
    {SDLK_SEMICOLON, kVkOem1},      {SDLK_EQUALS, kVkOemPlus},
    {SDLK_PLUS, kVkOemPlus},        {SDLK_COMMA, kVkOemComma},
    {SDLK_MINUS, kVkOemMinus},      {SDLK_PERIOD, kVkOemPeriod},
    {SDLK_SLASH, kVkOem2},          {SDLK_BACKQUOTE, kVkOem3},
    {SDLK_LEFTBRACKET, kVkOem4},    {SDLK_BACKSLASH, kVkOem5},
    {SDLK_RIGHTBRACKET, kVkOem6},   {SDLK_QUOTE, kVkOem7},
    {SDLK_LESS, kVkOem102},
};

// Numpad keys: with Num Lock on, and with it off (where they act as the navigation keys).
struct NumpadKey {
  int32_t sdl;
  int32_t with_num_lock;
  int32_t without_num_lock;
};
// Checked before kKeycodes, so numpad digits never reach the generic table; with Num Lock off,
// KP_5 gives kVkClear.
constexpr NumpadKey kNumpad[] = {
    {SDLK_KP_0, kVkNumpad0 + 0, kVkInsert}, {SDLK_KP_1, kVkNumpad0 + 1, kVkEnd},
    {SDLK_KP_2, kVkNumpad0 + 2, kVkDown},   {SDLK_KP_3, kVkNumpad0 + 3, kVkNext},
    {SDLK_KP_4, kVkNumpad0 + 4, kVkLeft},   {SDLK_KP_5, kVkNumpad0 + 5, kVkClear},
    {SDLK_KP_6, kVkNumpad0 + 6, kVkRight},  {SDLK_KP_7, kVkNumpad0 + 7, kVkHome},
    {SDLK_KP_8, kVkNumpad0 + 8, kVkUp},     {SDLK_KP_9, kVkNumpad0 + 9, kVkPrior},
    {SDLK_KP_PERIOD, kVkDecimal, kVkDelete},
};

// Key positions for keycodes of other layouts: the code the key has on a US layout.
constexpr KeyPair kScancodes[] = {
    {SDL_SCANCODE_SEMICOLON, kVkOem1},     {SDL_SCANCODE_EQUALS, kVkOemPlus},
    {SDL_SCANCODE_COMMA, kVkOemComma},     {SDL_SCANCODE_MINUS, kVkOemMinus},
    {SDL_SCANCODE_PERIOD, kVkOemPeriod},   {SDL_SCANCODE_SLASH, kVkOem2},
    {SDL_SCANCODE_GRAVE, kVkOem3},         {SDL_SCANCODE_LEFTBRACKET, kVkOem4},
    {SDL_SCANCODE_BACKSLASH, kVkOem5},     {SDL_SCANCODE_RIGHTBRACKET, kVkOem6},
    {SDL_SCANCODE_APOSTROPHE, kVkOem7},    {SDL_SCANCODE_NONUSBACKSLASH, kVkOem102},
    {SDL_SCANCODE_NONUSHASH, kVkOem5},
};

// A linear scan that returns the first match, or 0 when none matches; callers read 0 as "no code".
int32_t Find(const KeyPair* begin, const KeyPair* end, int32_t sdl) {
  for (const KeyPair* pair = begin; pair != end; ++pair) {
    if (pair->sdl == sdl) return pair->vk;
  }
  return 0;
}

int32_t FromKeycode(int32_t keycode, uint16_t modifiers) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) return kVkA + (keycode - SDLK_a);
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return kVk0 + (keycode - SDLK_0);
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return kVkF1 + (keycode - SDLK_F1);
  // SDL numbers F13..F24 apart from F12, hence the second range; F13 lands at 0x70 + 12 = 0x7C and
  // F24 at 0x87.
  if (keycode >= SDLK_F13 && keycode <= SDLK_F24) return kVkF1 + 12 + (keycode - SDLK_F13);
  for (const NumpadKey& key : kNumpad) {
    // KMOD_NUM is the Num Lock state when the event was made, so the same key can give either code
    // from one press to the next.
    if (key.sdl == keycode) return (modifiers & KMOD_NUM) ? key.with_num_lock : key.without_num_lock;
  }
  return Find(std::begin(kKeycodes), std::end(kKeycodes), keycode);
}

int32_t FromScancode(int32_t scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return kVkA + (scancode - SDL_SCANCODE_A);
  // SDL orders the digit scancodes 1..9 and then 0, while virtual keys start at '0', so 1..9 are
  // offset by one and 0 is handled alone; for example SDL_SCANCODE_3 gives 0x30 + 1 + 2 = 0x33.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return kVk0 + 1 + (scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return kVk0;
  return Find(std::begin(kScancodes), std::end(kScancodes), scancode);
}

}  // namespace

// The keycode wins so that a key is known by what it types. A key typing 'ö' matches no range or
// table, so FromKeycode returns 0, and its position (SDL_SCANCODE_SEMICOLON) then yields kVkOem1.
int32_t VirtualKeyFromSdl(int32_t keycode, int32_t scancode, uint16_t modifiers) {
  const int32_t vk = FromKeycode(keycode, modifiers);
  return vk != 0 ? vk : FromScancode(scancode);
}

// The generic Shift/Ctrl/Alt codes come from kKeycodes; this gives the sided code for
// Message::sided_key.
int32_t SidedVirtualKey(int32_t keycode) {
  switch (keycode) {
    case SDLK_LSHIFT: return kVkLShift;
    case SDLK_RSHIFT: return kVkRShift;
    case SDLK_LCTRL: return kVkLControl;
    case SDLK_RCTRL: return kVkRControl;
    case SDLK_LALT: return kVkLMenu;
    case SDLK_RALT: return kVkRMenu;
    default: return 0;
  }
}

}  // namespace platform
