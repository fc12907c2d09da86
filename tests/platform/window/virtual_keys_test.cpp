/*
 * Table tests of how SDL key events become the program's virtual-key codes, and of the left and
 * right codes for modifier keys. VirtualKeyFromSdl takes the keycode, the scancode and the
 * modifier bits together. A letter, digit or known key is read from the keycode. A keycode from
 * another layout falls back to the key's position, given by the scancode. Num Lock picks between
 * digits and navigation on the numpad, and keys with no code give 0. SidedVirtualKey answers for
 * the six modifier keycodes shown and gives 0 for SDLK_a.
 */
#include "platform/window/virtual_keys.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

namespace {

using namespace platform;

// Rows cover the layout rules together: SDLK_z on the Y scancode gives 'Z', so a Latin keycode
// wins over the key's position, while the French '1' key, whose keycode is an ampersand, is read
// by its position as '1'.
TEST(VirtualKeys, TranslatesSdlKeys) {
  const struct {
    int32_t keycode;
    int32_t scancode;
    // Shift does not change a letter's code (z with Shift is still 'Z'), while Num Lock decides
    // what a numpad key means: KP_7 is a digit with it and kVkHome without it.
    uint16_t mod;
    // A want of 0 means the key has no virtual key, as for SDLK_UNKNOWN and volume up; function
    // keys are consecutive, so F12 is kVkF1 + 11 and F13 is kVkF1 + 12.
    int32_t want;
  } cases[] = {
      {SDLK_a, SDL_SCANCODE_A, KMOD_NONE, 'A'},
      {SDLK_z, SDL_SCANCODE_Z, KMOD_SHIFT, 'Z'},
      {SDLK_z, SDL_SCANCODE_Y, KMOD_NONE, 'Z'},  // a German layout: the key types z
      {SDLK_0, SDL_SCANCODE_0, KMOD_NONE, '0'},
      {SDLK_9, SDL_SCANCODE_9, KMOD_NONE, '9'},
      {SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, kVkF1},
      {SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, kVkF1 + 11},
      {SDLK_F13, SDL_SCANCODE_F13, KMOD_NONE, kVkF1 + 12},
      {SDLK_F24, SDL_SCANCODE_F24, KMOD_NONE, 0x87},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, kVkLeft},
      {SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, kVkUp},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, kVkRight},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, kVkDown},
      {SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, kVkHome},
      {SDLK_END, SDL_SCANCODE_END, KMOD_NONE, kVkEnd},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, kVkPrior},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, kVkNext},
      {SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, kVkInsert},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, kVkDelete},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, kVkEscape},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, kVkReturn},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, kVkReturn},
      {SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, kVkTab},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, kVkBack},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, kVkSpace},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, kVkShift},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, kVkShift},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL, kVkControl},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, kVkControl},
      {SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, kVkMenu},
      {SDLK_RALT, SDL_SCANCODE_RALT, KMOD_RALT, kVkMenu},
      // Numpad: digits with Num Lock, navigation without.
      {SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, kVkNumpad0},
      {SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NUM, kVkNumpad0 + 7},
      {SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NONE, kVkHome},
      {SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NONE, kVkClear},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, kVkDecimal},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, kVkDelete},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NONE, kVkAdd},
      {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, KMOD_NONE, kVkSubtract},
      {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, KMOD_NONE, kVkMultiply},
      {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, kVkDivide},
      {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NONE, kVkNumLock},
      // Punctuation as a US layout types it.
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, KMOD_NONE, kVkOem1},
      {SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_NONE, kVkOemPlus},
      {SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_NONE, kVkOemComma},
      {SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_NONE, kVkOemMinus},
      {SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_NONE, kVkOemPeriod},
      {SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_NONE, kVkOem2},
      {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, KMOD_NONE, kVkOem3},
      {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_NONE, kVkOem4},
      {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, KMOD_NONE, kVkOem5},
      {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, KMOD_NONE, kVkOem6},
      {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, KMOD_NONE, kVkOem7},
      // Keycodes of other layouts fall back to the key's position.
      {SDLK_AMPERSAND, SDL_SCANCODE_1, KMOD_NONE, '1'},  // French: the '1' key types '&'
      {0xF6, SDL_SCANCODE_SEMICOLON, KMOD_NONE, kVkOem1},  // German: o umlaut
      {0x444, SDL_SCANCODE_A, KMOD_NONE, 'A'},             // Russian: ef
      {0xE9, SDL_SCANCODE_2, KMOD_NONE, '2'},
      {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, KMOD_NONE, 0},
      {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, KMOD_NONE, 0},
  };
  for (const auto& c : cases) {
    // Rows have no name, so the keycode is streamed to say which row failed.
    EXPECT_EQ(VirtualKeyFromSdl(c.keycode, c.scancode, c.mod), c.want) << "keycode " << c.keycode;
  }
}

// Left and right variants come only from SidedVirtualKey; VirtualKeyFromSdl folds both sides into
// kVkShift, kVkControl or kVkMenu, as the table above checks.
TEST(VirtualKeys, SidedModifierCodes) {
  EXPECT_EQ(SidedVirtualKey(SDLK_LSHIFT), kVkLShift);
  EXPECT_EQ(SidedVirtualKey(SDLK_RSHIFT), kVkRShift);
  EXPECT_EQ(SidedVirtualKey(SDLK_LCTRL), kVkLControl);
  EXPECT_EQ(SidedVirtualKey(SDLK_RCTRL), kVkRControl);
  EXPECT_EQ(SidedVirtualKey(SDLK_LALT), kVkLMenu);
  EXPECT_EQ(SidedVirtualKey(SDLK_RALT), kVkRMenu);
  // A keycode that is no modifier gives 0 here, not its plain code.
  EXPECT_EQ(SidedVirtualKey(SDLK_a), 0);
}

}  // namespace
