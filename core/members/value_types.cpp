#include "core/members/value_types.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/files/stream.h"

namespace {

bool IsVectorGap(char c) { return c == '{' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }
bool IsNumberEnd(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text, read back, gives exactly the bits of value.
bool ReadsBackAs(const char* text, float value) {
  float back = 0.0f;
  const char* end = nullptr;
  return ParseFloatPrefix(text, back, end) && *end == 0 && std::bit_cast<uint32_t>(back) == std::bit_cast<uint32_t>(value);
}

// "%f" of the value (trimmed of trailing zeros and '.' when trim) when it reads back exactly;
// otherwise the shortest text that does. std::to_chars keeps both free of the locale.
void FormatFloat(float value, bool trim, InlineString& out) {
  char text[64];
  std::to_chars_result result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 6);
  *result.ptr = 0;
  if (trim && std::strchr(text, '.')) {
    char* last = result.ptr;
    while (last > text && last[-1] == '0') --last;
    if (last > text && last[-1] == '.') --last;
    *last = 0;
  }
  if (!ReadsBackAs(text, value)) {
    result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = 0;
  }
  out = text;
}

// count numbers read with ScanNextFloat, all required.
bool TextToFloats(const char* text, float* values, int count) {
  const char* cursor = text;
  for (int i = 0; i < count; ++i) {
    if (!ScanNextFloat(cursor, values[i])) return false;
  }
  return true;
}

// The length of the decimal number written at p as ParseListFloat reads one (a sign, digits
// with an optional '.', an exponent, an 'f'), found without working out its value; 0 for none.
size_t DecimalLength(const char* p) {
  const char* q = p + (*p == '+' || *p == '-');
  const char* digits = q;
  while (IsDigit(*q)) ++q;
  bool any = q != digits;
  if (*q == '.') {
    const char* fraction = ++q;
    while (IsDigit(*q)) ++q;
    any = any || q != fraction;
  }
  if (!any) return 0;
  if (*q == 'e' || *q == 'E') {
    const char* exponent = q + 1 + (q[1] == '+' || q[1] == '-');
    const char* end = exponent;
    while (IsDigit(*end)) ++end;
    if (end != exponent) q = end;
  }
  if (*q == 'f' || *q == 'F') ++q;
  return static_cast<size_t>(q - p);
}

}  // namespace

void FloatToText(float value, InlineString& out) { FormatFloat(value, true, out); }

void FloatToFixedText(float value, InlineString& out) { FormatFloat(value, false, out); }

void FloatsToText(const float* values, int32_t count, InlineString& out) {
  InlineString text("{ ");
  InlineString number;
  for (int32_t i = 0; i < count; ++i) {
    FloatToText(values[i], number);
    text.Append(number);
    text.Append(i + 1 < count ? ", " : " }");
  }
  out = text;
}

bool ParseFloatPrefix(const char* text, float& out, const char*& end) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  // A digit, or a '.' and a digit, must come first: that refuses "inf" and "nan".
  if (!IsDigit(*p) && !(*p == '.' && IsDigit(p[1]))) return false;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return false;
  const char* digits = *text == '+' ? text + 1 : text;  // from_chars takes no '+'
  const char* last = digits + std::strlen(digits);
  float value = 0.0f;
  std::from_chars_result result = std::from_chars(digits, last, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the float range: too large is refused, too small is the nearest float (0).
    double wide = 0.0;
    result = std::from_chars(digits, last, wide);
    if (result.ec != std::errc()) return false;
    value = static_cast<float>(wide);
  } else if (result.ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(value)) return false;
  out = value;
  end = result.ptr;
  return true;
}

bool TextToFloat(const char* text, float& out) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (!*p) {
    if (*text) return false;  // blanks alone are not the empty text
    out = 0.0f;
    return true;
  }
  float value = 0.0f;
  const char* end = nullptr;
  if (!ParseFloatPrefix(p, value, end)) return false;
  if (*end != 0 && *end != 'f' && *end != 'F') return false;
  out = value;
  return true;
}

bool ScanNextFloat(const char*& cursor, float& out) {
  const char* p = cursor;
  while (*p && IsVectorGap(*p)) ++p;
  if (!*p) return false;
  float value = 0.0f;
  const char* end = nullptr;
  if (!ParseFloatPrefix(p, value, end)) return false;
  while (*end && !IsNumberEnd(*end)) ++end;
  out = value;
  cursor = end;
  return true;
}

bool ValueTraits<float>::ToText(const float& value, InlineString& out) {
  FloatToText(value, out);
  return true;
}
bool ValueTraits<float>::FromText(const char* text, float& out) { return TextToFloat(text, out); }
int32_t ValueTraits<float>::Write(OutStream& out, const float& value) { return out.WriteFloat(value) ? 4 : 0; }
int32_t ValueTraits<float>::Read(InStream& in, float& value) { return ReadFloat(in, value) ? 4 : 0; }

bool DwordTraits::ToText(const uint32_t& value, InlineString& out) {
  char text[16];
  std::snprintf(text, sizeof text, "%#x", value);
  out = text;
  return true;
}
bool ParseDwordPrefix(const char* text, uint32_t& out, const char*& end) {
  // As "%X" reads: blanks, a sign, an optional 0x, then hex digits up to the first other
  // character; a minus negates modulo 2^32.
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) p += 2;
  uint64_t value = 0;
  const std::from_chars_result result = std::from_chars(p, p + std::strlen(p), value, 16);
  if (result.ec != std::errc() || value > UINT32_MAX) return false;
  out = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  end = result.ptr;
  return true;
}

bool DwordTraits::FromText(const char* text, uint32_t& out) {
  const char* end = nullptr;
  return ParseDwordPrefix(text, out, end);
}

bool ParseListFloat(const char* text, float& out, const char*& end) {
  if (!ParseFloatPrefix(text, out, end)) return false;
  if (*end == 'f' || *end == 'F') ++end;
  return true;
}

bool ScanNumberList(const char* text, int32_t group, const ListNumberReader& read) {
  const char* p = text ? text : "";
  int32_t depth = 0;             // braces open
  int32_t slot = 0;              // numbers read of the current group
  bool stuck = false;            // the last character was a number's or a closing brace after one
  bool after_comma = false;      // a comma came since the last number or brace: a number is due
  bool numbers = false;          // a number was read
  bool empty_pair = false;       // a pair of braces held no number
  bool closed_early = false;     // a brace closed where a number was due (after a comma)
  bool open_holds_number = true; // a number came since the last opening brace
  while (*p) {
    const char c = *p;
    if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (c == ',') after_comma = true;
      stuck = false;
      ++p;
    } else if ((c == '{' || c == '}') && slot != 0) {
      return false;  // a brace inside a group
    } else if (c == '{') {
      ++depth;
      open_holds_number = false;
      after_comma = stuck = false;
      ++p;
    } else if (c == '}') {
      if (depth == 0) {
        if (!stuck) return false;  // it closes nothing, and no number before it ends there
      } else {
        --depth;
        empty_pair = empty_pair || !open_holds_number;
        closed_early = closed_early || after_comma;
        open_holds_number = true;
      }
      after_comma = false;
      ++p;
    } else {
      // A number where a closing brace stood in for one before it: that brace ended nothing.
      if (closed_early) return false;
      const char* end = nullptr;
      if (!read(p, slot, end)) return false;
      if (*end && *end != ',' && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r' && *end != '}') {
        return false;  // the number runs into other text
      }
      p = end;
      slot = slot + 1 == group ? 0 : slot + 1;
      numbers = open_holds_number = stuck = true;
      after_comma = false;
    }
  }
  // "{}" alone is the empty list; a pair without a number among numbers stands where one is due.
  return slot == 0 && depth == 0 && !(empty_pair && numbers);
}

bool DwordTraits::ReadsWhole(const char* text) {
  uint32_t value = 0;
  const char* end = nullptr;
  if (!ParseDwordPrefix(text, value, end)) return false;
  while (std::isspace(static_cast<unsigned char>(*end))) ++end;
  return *end == 0;
}

bool NumbersFillText(const char* text, int32_t least, int32_t most) {
  // Braces and commas are gaps here, as the vector forms read them. The numbers were read
  // already: only their count and their ends are looked at.
  const auto gap = [](char c) { return c == '{' || c == '}' || IsVectorGap(c); };
  int32_t count = 0;
  for (const char* p = text; *p;) {
    if (gap(*p)) {
      ++p;
      continue;
    }
    const size_t length = DecimalLength(p);
    if (++count > most || length == 0 || (p[length] && !gap(p[length]))) return false;
    p += length;
  }
  return count >= least;
}

int32_t DwordTraits::Write(OutStream& out, const uint32_t& value) { return out.WriteU32(value) ? 4 : 0; }
int32_t DwordTraits::Read(InStream& in, uint32_t& value) { return ReadU32(in, value) ? 4 : 0; }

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
int32_t ValueTraits<Vec2>::Read(InStream& in, Vec2& value) { return ReadVec2(in, value) ? 8 : 0; }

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
  bool ok = true;
  for (float* field : {&value.Left, &value.Top, &value.Width, &value.Height}) {
    ok = ok && ReadFloat(in, *field);
  }
  return ok ? 16 : 0;
}
