#include "core/files/string_server.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/base/log.h"
#include "core/base/super_fast_hash.h"
#include "core/files/stream.h"
#include "core/interfaces/file_interface.h"
#include "core/interfaces/persist_interface.h"
#include "core/members/member_binders.h"
#include "core/objects/weak_handle.h"

StringInterface* g_string_interface = nullptr;

namespace {

constexpr const char* kTableFile = "strings.txt";

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';' || c == ','; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Texts worth a key: some byte of 192 or more (accented letters of the 8-bit code page).
bool HasHighByte(const InlineString& text) {
  for (const char c : text.View()) {
    if (static_cast<unsigned char>(c) >= 192) return true;
  }
  return false;
}

// A text reads back from its table line unchanged only when it holds no line end and does
// not begin with a separator (the reader skips those before the text).
bool FitsOneLine(const InlineString& text) {
  if (text.Empty() || IsSeparator(text.c_str()[0])) return false;
  for (const char c : text.View()) {
    if (IsLineEnd(c)) return false;
  }
  return true;
}

// Every object below and including the start, depth first; an object named "system" is left
// out with its whole subtree. Handles, so that objects a text change destroys are skipped.
void CollectTexts(JObject* object, std::vector<WeakHandle>& out) {
  if (TextEqualsNoCase(object->GetName(), "system")) return;
  out.emplace_back(object);
  for (int32_t i = 0; i < object->NumChildren(); ++i) CollectTexts(object->GetChild(i), out);
}

}  // namespace

InlineString TextKey(const char* text) {
  const uint32_t hash = SuperFastHash(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
  char key[5] = {};
  for (int i = 0; i < 4; ++i) key[i] = static_cast<char>('A' + ((hash >> (8 * i)) & 255u) % 25u);
  return InlineString(key, 4);
}

JStringServer::JStringServer() {
  g_string_interface = this;
  SetName("string");
}

JStringServer::~JStringServer() {
  if (g_string_interface == static_cast<StringInterface*>(this)) g_string_interface = nullptr;
}

void JStringServer::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindIntAccessor(info, "NumStrings", &JStringServer::NumStrings, nullptr);
  BindMethod(info, "ExtractStrings", &JStringServer::ExtractStrings);
}

const char* JStringServer::Lookup(const char* text) {
  if (!text) return text;
  const auto found = table_.find(text[0] == '#' ? text + 1 : text);
  return found != table_.end() ? found->second.c_str() : text;
}

std::string JStringServer::WhyNoText(const char* text) const {
  const char* key = text && text[0] == '#' ? text + 1 : text;
  if (!key || !*key || table_.count(key)) return {};  // a text of '#' alone is no key
  // The --script file loads before the servers are made: the table is not read yet.
  if (!initialised_ && table_.empty()) return "the string table strings.txt is read after the --script file";
  if (!read_file_ && table_.empty()) return "there is no strings.txt among the media";
  return std::string("strings.txt has no key ") + key;
}

bool JStringServer::Load(const char* name) {
  FileInStream in;
  if (!g_file_interface || !g_file_interface->OpenFile(name, "txt", in)) return false;
  std::vector<char> bytes(static_cast<size_t>(in.Remaining()));
  const int32_t got = in.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
  in.Advance(got);
  Parse(bytes.data(), static_cast<size_t>(got));
  return true;
}

void JStringServer::Parse(const char* bytes, size_t length) {
  size_t at = 0;
  while (at < length) {
    while (at < length && IsSeparator(bytes[at])) ++at;
    const size_t key_start = at;
    while (at < length && !IsSeparator(bytes[at])) ++at;
    const std::string key(bytes + key_start, at - key_start);
    // The separators between key and text stay on the key's line: a key alone on its line
    // has no text and never takes the next line's.
    while (at < length && IsSeparator(bytes[at]) && !IsLineEnd(bytes[at])) ++at;
    const size_t text_start = at;
    while (at < length && !IsLineEnd(bytes[at])) ++at;
    if (!key.empty() && at > text_start) table_[key].assign(bytes + text_start, at - text_start);
  }
}

void JStringServer::ExtractStrings() {
  // The table is made in memory first and the objects get their keys only once it is on
  // disk: a table that cannot be written leaves every text, and the table in memory, as it was.
  std::unordered_map<std::string, std::string> old_table;
  old_table.swap(table_);
  JObject* core = this;
  while (core->GetParent()) core = core->GetParent();
  std::vector<WeakHandle> objects;
  CollectTexts(core, objects);
  MemOutStream lines;
  std::vector<std::pair<WeakHandle, InlineString>> keyed;  // object, "#KEY"
  for (const WeakHandle& handle : objects) {
    JObject* object = handle.Get();
    InlineString text;
    if (!object || !object->GetMemberText("text", text) || text.Empty() || text.c_str()[0] == '#' ||
        !HasHighByte(text)) {
      continue;
    }
    InlineString key;
    if (ExtractText(object, text, lines, key)) keyed.emplace_back(handle, std::move(key));
  }
  lines.Flush();
  FileOutStream out(kTableFile);
  if (!out.IsOk()) {
    LogError("ExtractStrings: could not create <%s>.", kTableFile);
    table_.swap(old_table);
    return;
  }
  out.Write(lines.Block(), lines.Used());
  out.Close();
  // Saving replaces the texts in the object files by their keys: without a complete table
  // the texts would be lost.
  if (!out.IsOk()) {
    LogError("ExtractStrings: could not write <%s>; object files not saved.", kTableFile);
    table_.swap(old_table);
    return;
  }
  for (const auto& [handle, key] : keyed) {
    if (JObject* object = handle.Get()) object->SetMemberText("text", key.c_str());
  }
  if (g_persist_interface) g_persist_interface->SaveAll();
}

bool JStringServer::ExtractText(JObject* object, const InlineString& text, OutStream& out, InlineString& key_text) {
  InlineString path;
  if (!FitsOneLine(text)) {
    object->GetFullPath(path);
    LogWarning("ExtractStrings: the text of <%s> does not fit on one line; it is kept.", path.c_str());
    return false;
  }
  const InlineString key = TextKey(text.c_str());
  const auto found = table_.find(key.c_str());
  if (found != table_.end() && found->second != text.View()) {
    object->GetFullPath(path);
    LogWarning("ExtractStrings: the key %s of the text of <%s> belongs to another text; it is kept.", key.c_str(),
               path.c_str());
    return false;
  }
  key_text = "#";
  key_text.Append(key);
  if (found == table_.end()) {
    out.Write(key.c_str(), key.Length());
    out.Write(" ", 1);
    out.Write(text.c_str(), text.Length());
    out.Write("\n", 1);
    table_.emplace(key.c_str(), text.c_str());
  }
  return true;
}
