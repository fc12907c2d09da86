#pragma once
// Enumerated properties: stored as 32-bit integers, shown, saved and parsed as names. Each
// enumeration is one struct with its type name and its table of entries (the last with an
// empty name and the value -1), and its member type "enum_<Name>" is built on the three
// conversions below. Names compare without regard to letter case; a decimal text is taken as
// the value itself, whether or not the table has it.
//
//   struct ScreenModeEnum {
//     static constexpr const char* kName = "enum_JScreenMode";
//     static constexpr EnumEntry kTable[] = {{"Window", 1}, {"Desktop", 2}, {"", -1}};
//   };
//   BindEnum<ScreenModeEnum>(info, "ScreenMode", &JWindowServer::screen_mode_);
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/base/string_list.h"
#include "core/members/member_binders.h"

class InStream;
class OutStream;

struct EnumEntry {
  const char* name;  // empty in the end entry
  int32_t value;     // -1 in the end entry
};

// The name of the first entry with that value; false (out unchanged) for a null or empty
// table or a value no entry has.
bool EnumToText(InlineString& out, int32_t value, const EnumEntry* table);
// A decimal text (blanks and a sign allowed; "" is 0) as its number, else the value of the
// first entry of that name; false for a null table or an unknown name.
bool EnumFromText(int32_t& out, const char* text, const EnumEntry* table);
// Every entry name up to the end entry, in table order; false for a null table.
bool ListEnumNames(StringList& out, const EnumEntry* table);

// The member type of one enumeration: its number of its own, 4 bytes in binary (as "int").
template <class Enum>
struct EnumTraits {
  using Type = int32_t;
  static constexpr const char* kName = Enum::kName;
  // A value no entry names is written as its decimal number, which FromText takes back, so
  // it survives a save and a load.
  static bool ToText(const int32_t& value, InlineString& out) {
    if (!EnumToText(out, value, Enum::kTable)) IntToText(value, out);
    return true;
  }
  static bool FromText(const char* text, int32_t& out) { return EnumFromText(out, text, Enum::kTable); }
  static int32_t Write(OutStream& out, const int32_t& value) { return ValueTraits<int32_t>::Write(out, value); }
  static int32_t Read(InStream& in, int32_t& value) { return ValueTraits<int32_t>::Read(in, value); }
  static bool ValueNames(StringList& out) { return ListEnumNames(out, Enum::kTable); }
};

template <class Enum, class Owner = void, class Field>
Member* BindEnum(ClassInfo& info, const char* name, Field field) {
  return BindField<EnumTraits<Enum>, Owner>(info, name, field);
}
template <class Enum, class Owner = void, class Getter, class Setter>
Member* BindEnumAccessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  return BindAccessor<EnumTraits<Enum>, Owner>(info, name, getter, setter);
}
