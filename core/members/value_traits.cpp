/*
 * Text and binary forms of int, bool and text values. Each binary form returns the bytes written
 * or consumed, with 0 for failure: 4 for an int, 1 for a bool, a 4-byte length plus the characters
 * for a text.
 */
#include "core/members/value_traits.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "core/files/stream.h"

// Bytes consumed since start, or 0 when the read failed, so a failed read never reports a partial
// count.
int32_t BytesRead(bool ok, const InStream& in, int32_t start) { return ok ? in.Position() - start : 0; }

bool ReadListCount(InStream& in, int32_t min_item_size, int32_t& count) {
  count = 0;
  if (!ReadI32(in, count) || count < 0) return false;
  const int32_t left = in.Remaining();
  // A negative Remaining lets any count through; otherwise 100 items of at least 8 bytes need 800
  // bytes left. The product is taken in 64 bits so a huge count cannot wrap into a pass.
  return left < 0 || static_cast<int64_t>(count) * min_item_size <= left;
}

bool ValueTraits<int32_t>::ToText(const int32_t& value, InlineString& out) {
  IntToText(value, out);
  return true;
}

bool ValueTraits<int32_t>::FromText(const char* text, int32_t& out) {
  if (!*text) {
    out = 0;
    return true;
  }
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  // Leading blanks are skipped, but trailing ones fail: "12x" or "12 " is refused rather than read
  // as 12.
  if (end == text || *end != 0) return false;
  // "3000000000" fails here and leaves out unchanged.
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

int32_t ValueTraits<int32_t>::Write(OutStream& out, const int32_t& value) {
  return out.WriteI32(value) ? 4 : 0;
}

int32_t ValueTraits<int32_t>::Read(InStream& in, int32_t& value) {
  return ReadI32(in, value) ? 4 : 0;
}

bool ValueTraits<bool>::ToText(const bool& value, InlineString& out) {
  out = value ? "true" : "false";
  return true;
}

bool ValueTraits<bool>::FromText(const char* text, bool& out) {
  // Only a lone digit counts: "1" is true, while "10" and "01" fail.
  if (TextEqualsNoCase(text, "true") || (text[0] == '1' && text[1] == 0)) {
    out = true;
    return true;
  }
  if (TextEqualsNoCase(text, "false") || (text[0] == '0' && text[1] == 0)) {
    out = false;
    return true;
  }
  return false;
}

int32_t ValueTraits<bool>::Write(OutStream& out, const bool& value) {
  return out.WriteByte(value ? 1 : 0) ? 1 : 0;
}

int32_t ValueTraits<bool>::Read(InStream& in, bool& value) {
  uint8_t byte = 0;
  if (!ReadByte(in, byte)) return 0;
  value = byte != 0;
  return 1;
}

bool ValueTraits<InlineString>::ToText(const InlineString& value, InlineString& out) {
  out = value;
  return true;
}

bool ValueTraits<InlineString>::FromText(const char* text, InlineString& out) {
  out = text;
  return true;
}

int32_t ValueTraits<InlineString>::Write(OutStream& out, const InlineString& value) {
  return WriteInlineString(out, value) ? 4 + value.Length() : 0;
}

int32_t ValueTraits<InlineString>::Read(InStream& in, InlineString& value) {
  const int32_t start = in.Position();
  return BytesRead(ReadInlineString(in, value), in, start);
}

int32_t ValueTraits<InlineString>::ReadInPlace(InStream& in, InlineString& field) {
  int32_t length = 0;
  // When the stored text is visible in the stream, the field is assigned straight from it.
  // Otherwise a temporary is used, so a failed read keeps the field.
  if (const char* chars = PeekStoredText(in, length)) {
    field.Assign(chars, length);
    in.Advance(4 + length);
    return 4 + length;
  }
  InlineString value;
  const int32_t count = Read(in, value);
  if (count > 0) field = std::move(value);
  return count;
}

int32_t StringAccessorTraits::Write(OutStream& out, const InlineString& value) {
  return out.WriteCString(value.c_str()) ? 4 + static_cast<int32_t>(std::strlen(value.c_str())) : 0;
}

int32_t StringAccessorTraits::Read(InStream& in, InlineString& value) {
  // The whole stored text is read (its length is checked against the stream first), so a
  // short stream fails instead of handing the setter a cut-off text.
  const int32_t start = in.Position();
  if (!ReadInlineString(in, value)) return 0;
  // Cut only after the full read, so the stream still ends up past the whole record.
  if (value.Length() > kMaxSetterText) value = InlineString(value.c_str(), kMaxSetterText);
  return in.Position() - start;
}
