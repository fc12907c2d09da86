#pragma once
// The number, colour and 2-D value types of reflected members: "float", "dword", "Vec2" and
// "Frame" (a Rect), with their text forms (object files, signal transfers between members of
// different types, scripts, the property editor) and their little-endian binary forms, and
// the binders that classes call in Describe. Texts are plain decimals in the "C" locale:
// "inf", "nan" and hexadecimal floats are not numbers here. A binary read answers 0 when the
// stream ran short, so the member keeps its value.
#include <cstdint>
#include <functional>

#include "core/base/inline_string.h"
#include "core/math/geometry2d.h"
#include "core/members/member_binders.h"
#include "core/members/value_traits.h"

class InStream;
class OutStream;

// Float texts. Every text form that holds floats writes them through FloatToText or
// FloatToFixedText and reads them through ParseFloatPrefix, so no locale changes them and
// every finite float reads back bit for bit.

// "%f", then trailing zeros and a trailing '.' removed: 1.5 -> "1.5", 2.0 -> "2", 100 -> "100".
// A value that this text would not give back exactly (1e-7 -> "0") is written as the
// shortest text that does ("1e-07").
void FloatToText(float value, InlineString& out);
// "%f" with its six decimals ("1.000000"), for the matrix forms; the shortest exact text
// when those six decimals would lose the value.
void FloatToFixedText(float value, InlineString& out);
// "{ a, b, ... }" of FloatToText values.
void FloatsToText(const float* values, int32_t count, InlineString& out);
// One finite decimal number at text (no leading blanks): an optional sign, digits with an
// optional '.', an optional exponent. "inf", "nan", hexadecimal numbers, numbers beyond the
// float range and numbers too small even for a double are refused; one too small for a float
// reads as 0. end receives the first character after the number.
bool ParseFloatPrefix(const char* text, float& out, const char*& end);
// A decimal number filling the text, optionally followed by 'f' or 'F'; leading blanks
// allowed; the empty text is 0. False (out unchanged) for anything else.
bool TextToFloat(const char* text, float& out);
// One number of a vector text at *cursor: skips '{', blanks, tabs, line ends and ','; reads a
// number; moves on to the next ',', blank, tab or line end (or the end). False at the end of
// the text or when no number stands there.
bool ScanNextFloat(const char*& cursor, float& out);

// A hexadecimal number as "dword" reads it, with end past its digits.
bool ParseDwordPrefix(const char* text, uint32_t& out, const char*& end);
// A number of a list text: ParseFloatPrefix, then an optional 'f' or 'F'.
bool ParseListFloat(const char* text, float& out, const char*& end);

// Reads a list text of numbers in groups of a given size ("{{0, 1}, {0.5, 0.25}}" in twos,
// "{0.5, 0.25}" in ones) whole or not at all: every number it holds is read. Numbers stand
// between commas, blanks, tabs and line breaks; braces stand only between whole groups and
// group nothing else, so "{0, 1}, {1, 0}" and "{{0, 1}} {1, 0}" read as "{{0, 1}, {1, 0}}",
// and closing braces more than were opened are ignored where they follow a number at once
// ("{0, 1}}}"). A text without braces is a flat list, the form JML files hand over; "" and
// "{}" hold no numbers, and a list may end in a comma. read (text, place in the group, end)
// reads the number at text and sets end past it. False for a number that does not read or
// runs into other text, a group left short, a brace inside a group, a brace opened and never
// closed (a list cut short), and a closing brace where a number is due: one that closes
// nothing after a blank or a comma ("{0.5} }", "0 1 }"), an empty pair among numbers
// ("{} {4}") and one after a comma with numbers after it ("{0.5, } 7"); the caller then
// leaves its value as it was.
using ListNumberReader = std::function<bool(const char* text, int32_t slot, const char*& end)>;
bool ScanNumberList(const char* text, int32_t group, const ListNumberReader& read);
// Whether a vector text holds from least to most numbers between braces, commas and blanks,
// and nothing else: of a text a vector form takes, whether it took all of it. It looks at
// where each number ends, not at its value (a text no vector form takes may pass).
bool NumbersFillText(const char* text, int32_t least, int32_t most);

// "float": f32.
template <>
struct ValueTraits<float> {
  using Type = float;
  static constexpr const char* kName = "float";
  static bool ToText(const float& value, InlineString& out);
  static bool FromText(const char* text, float& out);
  static int32_t Write(OutStream& out, const float& value);
  static int32_t Read(InStream& in, float& value);
};

// "dword": unsigned 32-bit (colours, flag words). Text "0x" and lower-case hex digits ("0" for
// 0); read as hex after optional blanks, a sign and a 0x, text after the digits ignored; no
// digits, or more than 32 bits of them, refused.
struct DwordTraits {
  using Type = uint32_t;
  static constexpr const char* kName = "dword";
  static bool ToText(const uint32_t& value, InlineString& out);
  static bool FromText(const char* text, uint32_t& out);
  static bool ReadsWhole(const char* text);  // of a text FromText takes: blanks alone after the digits
  static int32_t Write(OutStream& out, const uint32_t& value);
  static int32_t Read(InStream& in, uint32_t& value);
};

// "Vec2": "{ x, y }"; both numbers required.
template <>
struct ValueTraits<Vec2> {
  using Type = Vec2;
  static constexpr const char* kName = "Vec2";
  static bool ToText(const Vec2& value, InlineString& out);
  static bool FromText(const char* text, Vec2& out);
  static bool ReadsWhole(const char* text) { return NumbersFillText(text, 2, 2); }
  static int32_t Write(OutStream& out, const Vec2& value);
  static int32_t Read(InStream& in, Vec2& value);
};

// "Frame": a Rect as "{ left, top, width, height }"; four numbers required; 4 x f32.
template <>
struct ValueTraits<Rect> {
  using Type = Rect;
  static constexpr const char* kName = "Frame";
  static bool ToText(const Rect& value, InlineString& out);
  static bool FromText(const char* text, Rect& out);
  static bool ReadsWhole(const char* text) { return NumbersFillText(text, 4, 4); }
  static int32_t Write(OutStream& out, const Rect& value);
  static int32_t Read(InStream& in, Rect& value);
};

template <class Owner = void, class Field>
Member* BindFloat(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<float>, Owner>(info, name, field);
}
template <class Owner = void, class Getter, class Setter>
Member* BindFloatAccessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  return BindAccessor<ValueTraits<float>, Owner>(info, name, getter, setter);
}
template <class Owner = void, class Field>
Member* BindDword(ClassInfo& info, const char* name, Field field) {
  return BindField<DwordTraits, Owner>(info, name, field);
}
template <class Owner = void, class Getter, class Setter>
Member* BindDwordAccessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  return BindAccessor<DwordTraits, Owner>(info, name, getter, setter);
}
template <class Owner = void, class Field>
Member* BindVec2(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<Vec2>, Owner>(info, name, field);
}
template <class Owner = void, class Getter, class Setter>
Member* BindVec2Accessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  return BindAccessor<ValueTraits<Vec2>, Owner>(info, name, getter, setter);
}
template <class Owner = void, class Field>
Member* BindFrame(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<Rect>, Owner>(info, name, field);
}
template <class Owner = void, class Getter, class Setter>
Member* BindFrameAccessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  return BindAccessor<ValueTraits<Rect>, Owner>(info, name, getter, setter);
}
