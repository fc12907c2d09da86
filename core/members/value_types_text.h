#pragma once
// The text-list and standard-string value types of reflected members: "stringlist" (a list
// of engine strings) and "unknown" (a standard-library string field), with their text forms
// and little-endian binary forms, and their binders. The list's text form quotes its items
// without escaping, so an item that holds a separator character does not survive a round
// trip through text; the binary form keeps every item as it is.
#include <cstdint>
#include <string>

#include "core/base/inline_string.h"
#include "core/base/string_list.h"
#include "core/members/member_binders.h"
#include "core/members/value_traits.h"

class InStream;
class OutStream;

// "{ ", each item between double quotes, ", " between items, " }"; the empty list is "{  }".
void StringListToText(const StringList& list, InlineString& out);
// Empties the list, then appends the items of the text: leading blanks, '{', line ends, tabs
// and double quotes are skipped; an item runs up to the next ',', line end, tab, double quote
// or '}'; empty items are dropped.
void TextToStringList(const char* text, StringList& list);
// i32 count, then each item as i32 length and characters.
bool WriteStringList(OutStream& out, const StringList& list);
// Reads what WriteStringList wrote; false (list emptied) for a short stream or a lying count.
bool ReadStringList(InStream& in, StringList& list);

// "stringlist": StringListToText / TextToStringList; binary WriteStringList.
template <>
struct ValueTraits<StringList> {
  using Type = StringList;
  static constexpr const char* kName = "stringlist";
  static bool ToText(const StringList& value, InlineString& out);
  static bool FromText(const char* text, StringList& out);
  static int32_t Write(OutStream& out, const StringList& value);
  static int32_t Read(InStream& in, StringList& value);
};

// "unknown": a standard-library string; the text itself; binary i32 length and characters.
template <>
struct ValueTraits<std::string> {
  using Type = std::string;
  static constexpr const char* kName = "unknown";
  static bool ToText(const std::string& value, InlineString& out);
  static bool FromText(const char* text, std::string& out);
  static int32_t Write(OutStream& out, const std::string& value);
  static int32_t Read(InStream& in, std::string& value);
};

template <class Owner = void, class Field>
Member* BindStdString(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<std::string>, Owner>(info, name, field);
}
template <class Owner = void, class Field>
Member* BindStringList(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<StringList>, Owner>(info, name, field);
}
// The getter returns a list (or a reference to one); the setter takes a copy or a reference.
template <class Owner = void, class Getter, class Setter>
Member* BindStringListAccessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  return BindAccessor<ValueTraits<StringList>, Owner>(info, name, getter, setter);
}
