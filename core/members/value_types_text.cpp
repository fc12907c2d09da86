/*
 * Converts string lists and standard strings between a text form, a braced list of quoted items,
 * and a binary form of counts and lengths. The free functions do the work. The ValueTraits
 * specializations wrap them: text conversions always report success, and binary ones return the
 * bytes moved, or 0 on failure.
 */
#include "core/members/value_types_text.h"

#include <cstring>
#include <string>

#include "core/files/stream.h"

namespace {

// A space opens nothing here but is not in IsItemEnd, so spaces inside an item are kept.
bool IsListLead(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '"'; }
bool IsItemEnd(char c) { return c == ',' || c == '\n' || c == '\t' || c == '"' || c == '}'; }
bool IsItemGap(char c) { return c == ' ' || IsItemEnd(c); }

}  // namespace

void StringListToText(const StringList& list, InlineString& out) {
  // Gathered in a growing buffer: appending to the value itself copies it every time.
  std::string text("{ ");
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text += ", ";
    text += '"';
    text += list[i].View();
    text += '"';
  }
  text += " }";
  out.Assign(text.data(), static_cast<int32_t>(text.size()));
}

void TextToStringList(const char* text, StringList& list) {
  list.clear();
  if (!text) return;
  const char* p = text;
  // One opening brace at the most: a first item that begins with a brace keeps it.
  while (*p && IsListLead(*p)) ++p;
  if (*p == '{') ++p;
  while (*p && IsListLead(*p)) ++p;
  while (*p) {
    const char* start = p;
    while (*p && !IsItemEnd(*p)) ++p;
    // Gaps such as `""` give zero-length runs, which are dropped.
    if (p > start) list.emplace_back(start, static_cast<int32_t>(p - start));
    while (*p && IsItemGap(*p)) ++p;
  }
}

bool WriteStringList(OutStream& out, const StringList& list) {
  // A count beyond int32 is refused before anything is written.
  if (list.size() > static_cast<size_t>(INT32_MAX) || !out.WriteI32(static_cast<int32_t>(list.size()))) return false;
  for (const InlineString& item : list) {
    if (!WriteInlineString(out, item)) return false;
  }
  return true;
}

bool ReadStringList(InStream& in, StringList& list) {
  list.clear();
  int32_t count = 0;
  if (!ReadListCount(in, 4, count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    InlineString item;
    if (!ReadInlineString(in, item)) {
      // On failure the list is emptied, so no partial list is left behind.
      list.clear();
      return false;
    }
    list.push_back(std::move(item));
  }
  return true;
}

bool ValueTraits<StringList>::ToText(const StringList& value, InlineString& out) {
  StringListToText(value, out);
  return true;
}

bool ValueTraits<StringList>::FromText(const char* text, StringList& out) {
  TextToStringList(text, out);
  return true;
}

int32_t ValueTraits<StringList>::Write(OutStream& out, const StringList& value) {
  // The size is the growth of Total() plus Fill() across the write.
  const int32_t start = out.Total() + out.Fill();
  return WriteStringList(out, value) ? out.Total() + out.Fill() - start : 0;
}

int32_t ValueTraits<StringList>::Read(InStream& in, StringList& value) {
  const int32_t start = in.Position();
  return BytesRead(ReadStringList(in, value), in, start);
}

bool ValueTraits<std::string>::ToText(const std::string& value, InlineString& out) {
  out.Assign(value.data(), static_cast<int32_t>(value.size()));
  return true;
}

bool ValueTraits<std::string>::FromText(const char* text, std::string& out) {
  out = text;
  return true;
}

int32_t ValueTraits<std::string>::Write(OutStream& out, const std::string& value) {
  // A 4-byte length plus the characters, so "abc" gives 7.
  return WriteStdString(out, value) ? 4 + static_cast<int32_t>(value.size()) : 0;
}

int32_t ValueTraits<std::string>::Read(InStream& in, std::string& value) {
  const int32_t start = in.Position();
  return BytesRead(ReadStdString(in, value), in, start);
}
