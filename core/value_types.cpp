/*
 * Converts the engine's value types (float, a 32-bit word shown in hexadecimal, Vec2 and Rect) to
 * and from text and binary streams through ValueTraits specializations and DwordTraits. The vector
 * types are written as braced lists built from FloatToText and read back number by number with
 * ScanNextFloat, and both number readers rest on ParseDecimal. Binary Write returns the fixed byte
 * size on success and 0 on failure, while Read returns the bytes consumed, or 0, through
 * ReadResult.
 */
#include "core/value_types.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/stream.h"

namespace {

// Characters skipped before a number inside a vector text; a closing '}' is not among them, so
// scanning stops there.
bool IsVectorGap(char c) { return c == '{' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }
// Characters that end what follows a number; anything else after it, such as an 'f' suffix or a
// '}', is passed over up to one of these.
bool IsNumberEnd(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads a plain decimal number at text (no leading blanks) with strtod; end receives the
// first character after it. Refuses what strtod alone would take but the engine does not:
// "inf", "nan" and hexadecimal numbers.
bool ParseDecimal(const char* text, double& value, const char*& end) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '.') return false;
  // Checked after the sign, so "-0x10" is refused as well.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return false;
  char* stop = nullptr;
  value = std::strtod(text, &stop);
  if (stop == text) return false;
  end = stop;
  return true;
}

// What a Read answers: the bytes consumed when the whole value was there, else 0, so that the
// member keeps its value after a short stream.
int32_t ReadResult(bool ok, const InStream& in, int32_t start) { return ok ? in.Position() - start : 0; }

// "{ a, b, ... }" of FloatToText values.
void FloatsToText(const float* values, int count, InlineString& out) {
  InlineString text("{ ");
  InlineString number;
  for (int i = 0; i < count; ++i) {
    FloatToText(values[i], number);
    text.Append(number);
    // The last number closes the list, so two values give "{ 1, 2.5 }".
    text.Append(i + 1 < count ? ", " : " }");
  }
  out = text;
}

// count numbers read with ScanNextFloat, all required.
bool TextToFloats(const char* text, float* values, int count) {
  const char* cursor = text;
  // Each number must be found; text after the count-th number is not looked at, so "{ 1, 2, 3 }"
  // read as a Vec2 gives 1 and 2.
  for (int i = 0; i < count; ++i) {
    if (!ScanNextFloat(cursor, values[i])) return false;
  }
  return true;
}

}  // namespace

void FloatToText(float value, InlineString& out) {
  char text[64];
  // %f prints six decimals, so digits below 0.000001 are lost: 1e-7 prints as "0.000000" and ends
  // up as "0".
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  if (std::strchr(text, '.')) {
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == '0') --length;
    if (length > 0 && text[length - 1] == '.') --length;
    text[length] = 0;
  }
  out = text;
}

bool TextToFloat(const char* text, float& out) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // An empty text reads as 0.
  if (!*p) {
    if (*text) return false;  // blanks alone are not the empty text
    out = 0.0f;
    return true;
  }
  double value = 0.0;
  const char* end = nullptr;
  if (!ParseDecimal(p, value, end)) return false;
  // The number must end the text or be followed by 'f' or 'F', as in "1.5f"; a trailing blank
  // makes the text invalid.
  if (*end != 0 && *end != 'f' && *end != 'F') return false;
  out = static_cast<float>(value);
  return true;
}

bool ScanNextFloat(const char*& cursor, float& out) {
  const char* p = cursor;
  while (*p && IsVectorGap(*p)) ++p;
  if (!*p) return false;
  double value = 0.0;
  const char* end = nullptr;
  if (!ParseDecimal(p, value, end)) return false;
  while (*end && !IsNumberEnd(*end)) ++end;
  out = static_cast<float>(value);
  // The cursor moves only on success.
  cursor = end;
  return true;
}

bool ValueTraits<float>::ToText(const float& value, InlineString& out) {
  FloatToText(value, out);
  return true;
}
bool ValueTraits<float>::FromText(const char* text, float& out) { return TextToFloat(text, out); }
int32_t ValueTraits<float>::Write(OutStream& out, const float& value) { return out.WriteFloat(value) ? 4 : 0; }
int32_t ValueTraits<float>::Read(InStream& in, float& value) {
  const int32_t start = in.Position();
  return ReadResult(ReadFloat(in, value), in, start);
}

bool DwordTraits::ToText(const uint32_t& value, InlineString& out) {
  char text[16];
  // The # flag adds 0x except for zero: 255 gives "0xff" and 0 gives "0".
  std::snprintf(text, sizeof text, "%#x", value);
  out = text;
  return true;
}
bool DwordTraits::FromText(const char* text, uint32_t& out) {
  char* end = nullptr;
  // Base 16 accepts both "0xff" and "ff" and reads 255 either way, so ToText's output reads back.
  const unsigned long long value = std::strtoull(text, &end, 16);
  if (end == text) return false;
  out = static_cast<uint32_t>(value);
  return true;
}
int32_t DwordTraits::Write(OutStream& out, const uint32_t& value) { return out.WriteU32(value) ? 4 : 0; }
int32_t DwordTraits::Read(InStream& in, uint32_t& value) {
  const int32_t start = in.Position();
  return ReadResult(ReadU32(in, value), in, start);
}

bool ValueTraits<Vec2>::ToText(const Vec2& value, InlineString& out) {
  const float v[2] = {value.x, value.y};
  FloatsToText(v, 2, out);
  return true;
}
bool ValueTraits<Vec2>::FromText(const char* text, Vec2& out) {
  float v[2];
  if (!TextToFloats(text, v, 2)) return false;
  out = {v[0], v[1]};
  return true;
}
int32_t ValueTraits<Vec2>::Write(OutStream& out, const Vec2& value) { return WriteVec2(out, value) ? 8 : 0; }
int32_t ValueTraits<Vec2>::Read(InStream& in, Vec2& value) {
  const int32_t start = in.Position();
  return ReadResult(ReadVec2(in, value), in, start);
}

bool ValueTraits<Rect>::ToText(const Rect& value, InlineString& out) {
  const float v[4] = {value.Left, value.Top, value.Width, value.Height};
  FloatsToText(v, 4, out);
  return true;
}
bool ValueTraits<Rect>::FromText(const char* text, Rect& out) {
  float v[4];
  if (!TextToFloats(text, v, 4)) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}
int32_t ValueTraits<Rect>::Write(OutStream& out, const Rect& value) {
  const bool ok = out.WriteFloat(value.Left) && out.WriteFloat(value.Top) && out.WriteFloat(value.Width) &&
                  out.WriteFloat(value.Height);
  return ok ? 16 : 0;
}
int32_t ValueTraits<Rect>::Read(InStream& in, Rect& value) {
  const int32_t start = in.Position();
  bool ok = true;
  for (float* field : {&value.Left, &value.Top, &value.Width, &value.Height}) {
    // && stops the reads at the first float that fails.
    ok = ok && ReadFloat(in, *field);
  }
  return ReadResult(ok, in, start);
}
