/*
 * Converts between enumeration values and names by walking the entry table up to the first entry
 * with a null or empty name; each search stops at its first match, so a duplicated value or name
 * resolves to its earliest entry.
 */
#include "core/members/enum_table.h"

namespace {

bool IsEnd(const EnumEntry& entry) { return !entry.name || !*entry.name; }

}  // namespace

bool EnumToText(InlineString& out, int32_t value, const EnumEntry* table) {
  if (!table) return false;
  for (const EnumEntry* entry = table; !IsEnd(*entry); ++entry) {
    if (entry->value == value) {
      out = entry->name;
      return true;
    }
  }
  return false;
}

bool EnumFromText(int32_t& out, const char* text, const EnumEntry* table) {
  if (!table) return false;
  if (!text) text = "";
  // The number is tried before any name, so an entry whose name is all digits is never found by
  // name.
  if (ValueTraits<int32_t>::FromText(text, out)) return true;  // a decimal text is the value itself
  for (const EnumEntry* entry = table; !IsEnd(*entry); ++entry) {
    if (TextEqualsNoCase(entry->name, text)) {
      out = entry->value;
      return true;
    }
  }
  return false;
}

bool ListEnumNames(StringList& out, const EnumEntry* table) {
  if (!table) return false;
  out.clear();
  for (const EnumEntry* entry = table; !IsEnd(*entry); ++entry) out.emplace_back(entry->name);
  return true;
}
