#pragma once
// Value types of reflected members: for each type, one traits class that says how a value
// is named, written and read as text, and written and read in its little-endian binary form.
// The member templates (core/members/member_binders.h) are built over such a traits class, so a new
// value type is added in one place: a ValueTraits<T> specialisation (or, where one C++ type
// carries several value types, as the enumerations do over int32_t, a traits struct of its
// own) with these members:
//
//   using Type = ...;                        // the value as members exchange it; copyable
//   static constexpr const char* kName;      // the type name: "int", "Vec3", "enum_Align"
//   static bool ToText(const Type& value, InlineString& out);   // false: no text for it
//   static bool FromText(const char* text, Type& out);          // false: not a value; the
//                                                               // caller keeps its own one
//   static int32_t Write(OutStream& out, const Type& value);    // bytes appended
//   static int32_t Read(InStream& in, Type& value);             // bytes consumed; 0 when the
//                                                               // stream ran short or a count
//                                                               // lied (value then meaningless)
//   static bool ValueNames(StringList& out);                    // optional: enumerations
//   static int32_t ReadInPlace(InStream& in, Type& field);      // optional: Read straight
//                                                               // into a field, which keeps
//                                                               // its value when 0 is answered
//
// FromText never sees a null text (members pass "" instead). Read fills a scratch value: the
// member stores it only when Read answered more than 0, so a short or lying stream leaves the
// object's value as it was. Each traits class gets its own Member::TypeId number, so two
// traits over the same C++ type are distinct value types.
#include <cstdint>

#include "core/base/inline_string.h"

class InStream;
class OutStream;

template <class T>
struct ValueTraits;  // specialised once per value type

// What a traits Read answers: the bytes consumed since start when ok, else 0.
int32_t BytesRead(bool ok, const InStream& in, int32_t start);
// Reads the i32 count of a list whose items take at least min_item_size bytes each; false
// for a short stream, a negative count, or one whose items cannot fit in what the stream has
// left (where its size is known).
bool ReadListCount(InStream& in, int32_t min_item_size, int32_t& count);

// "int": signed 32-bit; text is a decimal number filling the whole text (leading blanks and a
// sign allowed; the empty text is 0; a number outside 32 bits is refused); binary is i32.
template <>
struct ValueTraits<int32_t> {
  using Type = int32_t;
  static constexpr const char* kName = "int";
  static bool ToText(const int32_t& value, InlineString& out);
  static bool FromText(const char* text, int32_t& out);
  static int32_t Write(OutStream& out, const int32_t& value);
  static int32_t Read(InStream& in, int32_t& value);
};

// "bool": text "true"/"false" (any letter case) or exactly "1"/"0"; binary is one byte 0 or 1.
template <>
struct ValueTraits<bool> {
  using Type = bool;
  static constexpr const char* kName = "bool";
  static bool ToText(const bool& value, InlineString& out);
  static bool FromText(const char* text, bool& out);
  static int32_t Write(OutStream& out, const bool& value);
  static int32_t Read(InStream& in, bool& value);
};

// "string" of an InlineString field: the text itself; binary is i32 length and characters.
template <>
struct ValueTraits<InlineString> {
  using Type = InlineString;
  static constexpr const char* kName = "string";
  static bool ToText(const InlineString& value, InlineString& out);
  static bool FromText(const char* text, InlineString& out);
  static int32_t Write(OutStream& out, const InlineString& value);
  static int32_t Read(InStream& in, InlineString& value);
  // From memory that holds the whole text the field takes it there and then, without a
  // scratch text in between.
  static int32_t ReadInPlace(InStream& in, InlineString& field);
};

// "string" of an accessor (a getter returning and a setter taking a zero-terminated text). A
// value type of its own, with a number of its own; the text forms are the field's, but binary
// reads keep at most 2047 characters and skip the rest of the stored ones.
struct StringAccessorTraits : ValueTraits<InlineString> {
  static constexpr int32_t kMaxSetterText = 2047;
  static int32_t Write(OutStream& out, const InlineString& value);
  static int32_t Read(InStream& in, InlineString& value);
  static int32_t ReadInPlace(InStream& in, InlineString& field) = delete;  // Read's limit holds
};
