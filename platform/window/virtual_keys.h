#pragma once
// The engine's key numbers: Windows virtual-key codes, which object files and widgets carry,
// and their translation from SDL key events. A key is known by what it types on the current
// layout (its SDL keycode); keys whose keycode has no virtual key (letters of other
// alphabets, punctuation of other layouts) fall back to their position (the scancode).
#include <cstdint>

namespace platform {

constexpr int32_t kVkLButton = 0x01;
constexpr int32_t kVkRButton = 0x02;
constexpr int32_t kVkMButton = 0x04;
constexpr int32_t kVkBack = 0x08;
constexpr int32_t kVkTab = 0x09;
constexpr int32_t kVkClear = 0x0C;
constexpr int32_t kVkReturn = 0x0D;
constexpr int32_t kVkShift = 0x10;
constexpr int32_t kVkControl = 0x11;
constexpr int32_t kVkMenu = 0x12;  // Alt
constexpr int32_t kVkPause = 0x13;
constexpr int32_t kVkCapital = 0x14;
constexpr int32_t kVkEscape = 0x1B;
constexpr int32_t kVkSpace = 0x20;
constexpr int32_t kVkPrior = 0x21;  // Page Up
constexpr int32_t kVkNext = 0x22;   // Page Down
constexpr int32_t kVkEnd = 0x23;
constexpr int32_t kVkHome = 0x24;
constexpr int32_t kVkLeft = 0x25;
constexpr int32_t kVkUp = 0x26;
constexpr int32_t kVkRight = 0x27;
constexpr int32_t kVkDown = 0x28;
constexpr int32_t kVkSnapshot = 0x2C;  // Print Screen
constexpr int32_t kVkInsert = 0x2D;
constexpr int32_t kVkDelete = 0x2E;
constexpr int32_t kVk0 = 0x30;  // '0'..'9' are 0x30..0x39
constexpr int32_t kVkA = 0x41;  // 'A'..'Z' are 0x41..0x5A
constexpr int32_t kVkLWin = 0x5B;
constexpr int32_t kVkRWin = 0x5C;
constexpr int32_t kVkApps = 0x5D;
constexpr int32_t kVkNumpad0 = 0x60;  // numpad digits are 0x60..0x69
constexpr int32_t kVkMultiply = 0x6A;
constexpr int32_t kVkAdd = 0x6B;
constexpr int32_t kVkSeparator = 0x6C;
constexpr int32_t kVkSubtract = 0x6D;
constexpr int32_t kVkDecimal = 0x6E;
constexpr int32_t kVkDivide = 0x6F;
constexpr int32_t kVkF1 = 0x70;  // F1..F24 are 0x70..0x87
constexpr int32_t kVkNumLock = 0x90;
constexpr int32_t kVkScroll = 0x91;
constexpr int32_t kVkLShift = 0xA0;
constexpr int32_t kVkRShift = 0xA1;
constexpr int32_t kVkLControl = 0xA2;
constexpr int32_t kVkRControl = 0xA3;
constexpr int32_t kVkLMenu = 0xA4;
constexpr int32_t kVkRMenu = 0xA5;
constexpr int32_t kVkOem1 = 0xBA;       // ';:' on a US layout
constexpr int32_t kVkOemPlus = 0xBB;    // '=+'
constexpr int32_t kVkOemComma = 0xBC;   // ',<'
constexpr int32_t kVkOemMinus = 0xBD;   // '-_'
constexpr int32_t kVkOemPeriod = 0xBE;  // '.>'
constexpr int32_t kVkOem2 = 0xBF;       // '/?'
constexpr int32_t kVkOem3 = 0xC0;       // '`~'
constexpr int32_t kVkOem4 = 0xDB;       // '[{'
constexpr int32_t kVkOem5 = 0xDC;       // '\|'
constexpr int32_t kVkOem6 = 0xDD;       // ']}'
constexpr int32_t kVkOem7 = 0xDE;       // quote
constexpr int32_t kVkOem102 = 0xE2;     // the extra key beside left Shift on ISO keyboards

// The virtual key a key message carries: Shift, Ctrl and Alt as their generic codes; numpad
// keys as digits with Num Lock on and as the navigation keys with it off. 0 for keys the
// engine has no code for. `modifiers` is the SDL modifier state of the event.
int32_t VirtualKeyFromSdl(int32_t keycode, int32_t scancode, uint16_t modifiers);

// The left or right code of a Shift, Ctrl or Alt key (kVkLShift ...); 0 for any other key.
int32_t SidedVirtualKey(int32_t keycode);

}  // namespace platform
