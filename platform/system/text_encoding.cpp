/*
 * Decodes and encodes UTF-8 one code point at a time. Utf8Next picks the sequence length from the
 * lead byte and folds in six bits per continuation byte; any malformed form consumes only one
 * byte. Utf8Count and Utf8Offset walk a text with repeated Utf8Next calls, so each invalid byte
 * counts as one character.
 */
#include "platform/system/text_encoding.h"

namespace platform {

size_t Utf8Next(std::string_view text, int32_t& code) {
  code = -1;
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  size_t length = 0;
  int32_t value = 0, least = 0;  // least: the smallest code point that needs this length
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 1;  // a continuation byte or no lead at all
  }
  // A sequence cut short by the end of the text consumes only its lead byte, so the next call
  // starts at the byte after it.
  if (text.size() < length) return 1;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 1;
    value = (value << 6) | (next & 0x3F);
  }
  // Example: bytes C0 81 decode to 1, below the 0x80 a two-byte form needs, so this overlong form
  // is one invalid byte.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 1;
  code = value;
  return length;
}

bool Utf8Append(std::string& out, int32_t code) {
  if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  const auto c = static_cast<uint32_t>(code);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return true;
}

size_t Utf8Count(std::string_view text) {
  size_t count = 0;
  int32_t code = 0;
  // Utf8Next takes at least one byte of a non-empty text, so the loop ends and counts one per
  // step.
  for (size_t at = 0; at < text.size(); ++count) at += Utf8Next(text.substr(at), code);
  return count;
}

size_t Utf8Offset(std::string_view text, size_t characters) {
  size_t at = 0;
  int32_t code = 0;
  for (size_t i = 0; i < characters && at < text.size(); ++i) at += Utf8Next(text.substr(at), code);
  return at;
}

}  // namespace platform
