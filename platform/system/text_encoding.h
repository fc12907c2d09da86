#pragma once
// The system's text encoding, UTF-8, which every text of the engine is in: its strings, the
// files it reads and writes, the fonts' characters and the text the window system types.
//
// What it promises:
// - A byte that starts no well-formed character (a stray continuation byte, an overlong form,
//   a surrogate, a code point past U+10FFFF, a sequence cut short) counts as one character of
//   its own with the code -1, so that every byte of any text belongs to exactly one character.
// Nothing here allocates except Utf8Append, and nothing throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The character at the start of text: the bytes it takes (1 to 4; 0 only for an empty text)
// and its code point in `code`, or -1 for a byte that starts no well-formed character.
size_t Utf8Next(std::string_view text, int32_t& code);

// Appends the code point's bytes; a value that is no code point (a surrogate, negative, past
// U+10FFFF) appends nothing and gives false.
bool Utf8Append(std::string& out, int32_t code);

size_t Utf8Count(std::string_view text);                    // characters in the text
size_t Utf8Offset(std::string_view text, size_t characters);  // bytes before that many characters

}  // namespace platform
