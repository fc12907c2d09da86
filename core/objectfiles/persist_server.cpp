#include "core/objectfiles/persist_server.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/base/log.h"
#include "core/base/super_fast_hash.h"
#include "core/files/file_path.h"
#include "core/files/stream.h"
#include "core/interfaces/file_interface.h"
#include "core/interfaces/string_interface.h"
#include "core/members/member.h"
#include "core/members/member_binders.h"
#include "core/objectfiles/binary_object.h"
#include "core/objectfiles/jml_writer.h"
#include "core/objectfiles/xml_object.h"
#include "platform/files/files.h"
#include "platform/system/stop_signals.h"

JPersistServer* g_persist_server = nullptr;

namespace {

// The extensions a name without one is tried with, in this order.
constexpr const char* kProbeExtensions[] = {"tbin", "txml", "tjml", "tmdl", "tanm"};

struct KindEntry {
  const char* extension;
  ObjectFileKind kind;
};
constexpr KindEntry kKinds[] = {
    {"txml", ObjectFileKind::Xml},   {"tjml", ObjectFileKind::Jml},   {"tbin", ObjectFileKind::Binary},
    {"tmdl", ObjectFileKind::Model}, {"tbm", ObjectFileKind::Model},  {"tanm", ObjectFileKind::Animation},
    {"tba", ObjectFileKind::Animation},
};

bool IsTextKind(ObjectFileKind kind) {
  return kind == ObjectFileKind::Xml || kind == ObjectFileKind::Jml || kind == ObjectFileKind::Model ||
         kind == ObjectFileKind::Animation;
}

// The kinds the savers write; a record of any other kind is never rewritten.
bool IsSavedKind(ObjectFileKind kind) {
  return kind == ObjectFileKind::Xml || kind == ObjectFileKind::Jml || kind == ObjectFileKind::Binary;
}

// One name for a file however it was reached (relative, absolute, other letter case), so a
// file that refers back to itself is recognised.
std::string FileIdentity(const char* path) {
  std::string native = platform::ResolvePath(path);
  if (native.empty()) native = platform::NativePath(path);
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(native, error);
  return error ? native : canonical.string();
}

// Marks a file as being loaded for as long as the value lives.
class LoadingScope {
 public:
  LoadingScope(std::vector<std::string>& loading, std::string identity) : loading_(loading) {
    loading_.push_back(std::move(identity));
  }
  ~LoadingScope() { loading_.pop_back(); }
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;

 private:
  std::vector<std::string>& loading_;
};

// Sets a text for as long as the value lives, then puts the previous one back.
class SourceNameScope {
 public:
  SourceNameScope(std::string& slot, const char* name) : slot_(slot), previous_(slot) { slot_ = name; }
  ~SourceNameScope() { slot_ = std::move(previous_); }
  SourceNameScope(const SourceNameScope&) = delete;
  SourceNameScope& operator=(const SourceNameScope&) = delete;

 private:
  std::string& slot_;
  std::string previous_;
};

// A file name as a warning shows it: up to its first line break or other control character,
// and at most kShownNameLength characters, "..." marking the cut. A quote lost in an object
// file makes a reference block of many lines of the file's text, and that is no name to show.
std::string ShownName(std::string_view name) {
  constexpr size_t kShownNameLength = 64;
  size_t end = 0;
  while (end < name.size() && end < kShownNameLength && static_cast<unsigned char>(name[end]) >= 0x20) ++end;
  std::string shown(name.substr(0, end));
  if (end < name.size()) shown += "...";
  return shown;
}

// Every byte of a stream from its position on; the count is what the reads really gave.
std::vector<uint8_t> ReadAll(InStream& in) {
  std::vector<uint8_t> bytes;
  const int32_t wanted = in.Size() - std::max(in.Position(), 0);
  if (wanted <= 0) return bytes;
  bytes.resize(static_cast<size_t>(wanted));
  int32_t got = 0;
  while (got < wanted) {
    const int32_t count = in.Read(bytes.data() + got, wanted - got);
    if (count <= 0) break;
    in.Advance(count);
    got += count;
  }
  bytes.resize(static_cast<size_t>(got));
  return bytes;
}

// The bytes of a load, from the stream's position on: a stream that lies in memory lends its
// own (a large file is not copied once more, into memory that each load would take fresh from
// the system); any other is read whole into buffer. The position moves past them either way.
// The encoding of a text that is not one byte a character, told by its first bytes (a byte
// order mark, or a zero byte beside the first character); null for a text read as it is.
const char* WideEncodingOf(std::span<const uint8_t> bytes) {
  const auto starts = [bytes](std::initializer_list<uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
  };
  if (starts({0xFF, 0xFE, 0x00, 0x00}) || starts({0x00, 0x00, 0xFE, 0xFF})) return "UTF-32 (it begins with its byte order mark)";
  if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) return "UTF-16 (it begins with its byte order mark)";
  if (bytes.size() >= 2 && (bytes[0] == 0) != (bytes[1] == 0)) return "UTF-16 (every other byte is zero)";
  return nullptr;
}

std::string LowerKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

std::span<const uint8_t> TakeAll(InStream& in, std::vector<uint8_t>& buffer) {
  const int32_t wanted = in.Remaining();
  if (const uint8_t* direct = wanted > 0 ? in.PeekDirect(wanted) : nullptr) {
    in.Advance(wanted);
    return {direct, static_cast<size_t>(wanted)};
  }
  buffer = ReadAll(in);
  return buffer;
}

// A stream over bytes read earlier that keeps the name of the stream they came from, for the
// error lines of the readers.
class NamedMemInStream : public MemInStream {
 public:
  NamedMemInStream(std::span<const uint8_t> bytes, const char* name)
      : MemInStream(bytes.data(), static_cast<int32_t>(bytes.size())), name_(name ? name : "") {}
  const char* Name() const override { return name_.c_str(); }

 private:
  std::string name_;
};

int32_t HashOf(std::span<const uint8_t> bytes) {
  return static_cast<int32_t>(SuperFastHash(bytes.data(), static_cast<int32_t>(bytes.size())));
}

// Swaps each text of the tree that begins with '#' for the string table's text, the root
// first, then depth first. A key the table lacks stays, and is named once with where its
// text was written (keyed: by the object, filled as a text file's texts are set), or else
// with the object's path.
void LocaliseTexts(JObject* root, std::unordered_map<const JObject*, KeyedText>& keyed) {
  if (!root || !g_string_interface) return;
  // Held weakly: a "text" setter may change the tree (a list rebuilding its rows).
  std::vector<WeakHandle> pending;
  pending.emplace_back(root);
  while (!pending.empty()) {
    const WeakHandle held = pending.back();
    pending.pop_back();
    JObject* object = held.Get();
    if (!object) continue;
    const ClassInfo* info = object->GetClassInfo();
    const Member* member = info ? info->FindMember("text") : nullptr;
    InlineString text;
    if (member && member->ToString(object, text, -1) && text.c_str()[0] == '#') {
      if (const std::string why = g_string_interface->WhyNoText(text.c_str()); !why.empty()) {
        KeyedText& at = keyed[object];
        if (!at.named) {
          at.named = true;  // an outer file's pass over the same tree says nothing again
          const std::string shown = ShownObject(*object, !at.where.empty());
          LogWarning("Could not find the text of <%s> for <%s>: %s%s", text.c_str(), shown.c_str(), why.c_str(),
                     at.where.empty() ? "" : (" (" + at.where + ")").c_str());
        }
      }
      const InlineString localised(g_string_interface->Lookup(text.c_str()));
      member->FromString(object, localised.c_str(), -1);
      object = held.Get();
      if (!object) continue;
    }
    for (int32_t i = object->NumChildren() - 1; i >= 0; --i) {
      if (JObject* child = object->GetChild(i)) pending.emplace_back(child);
    }
  }
}

// Opens the file of a load: at the path as given, else found through the search paths (found,
// when not empty, is where a search made already found it); opened_path receives where it
// was opened.
bool OpenScript(const FilePath& path, InlineString found, FileInStream& stream, InlineString& opened_path) {
  if (stream.Open(path.Full())) {
    opened_path = path.Full();
    return true;
  }
  if (found.Empty() && (!g_file_interface || !g_file_interface->FindFile(path.Name(), path.Extension(), &found))) {
    return false;
  }
  if (!stream.Open(found.c_str())) return false;
  opened_path = found;
  return true;
}

}  // namespace

ObjectFileKind KindFromExtension(const char* extension) {
  if (!extension) return ObjectFileKind::Unknown;
  for (const KindEntry& entry : kKinds) {
    if (TextEqualsNoCase(extension, entry.extension)) return entry.kind;
  }
  return ObjectFileKind::Unknown;
}

// --- Life and reflection ---

JPersistServer::JPersistServer() {
  g_persist_interface = this;
  g_persist_server = this;
  SetName("persist");
}

JPersistServer::~JPersistServer() {
  if (g_persist_interface == static_cast<PersistInterface*>(this)) g_persist_interface = nullptr;
  if (g_persist_server == this) g_persist_server = nullptr;
}

void JPersistServer::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindMethod<JPersistServer>(info, "ReloadScripts", &JPersistServer::ReloadScripts);
}

const ScriptRecord* JPersistServer::FindScriptRecord(const JObject* object) const {
  if (!object) return nullptr;
  auto found = root_records_.find(object);
  if (found == root_records_.end()) return nullptr;
  const ScriptRecord& record = scripts_[found->second];
  if (record.root.Get() == object) return &record;
  // The entry outlived its tree, or its record moved on to another root: the first record of
  // the object, when there is one, is further on. The entry is mended either way.
  for (size_t i = found->second + 1; i < scripts_.size(); ++i) {
    if (scripts_[i].root.Get() == object) {
      found->second = i;
      return &scripts_[i];
    }
  }
  root_records_.erase(found);
  return nullptr;
}

void JPersistServer::NoteRoot(size_t index) {
  const JObject* root = scripts_[index].root.Get();
  if (!root) return;
  // The entry names a record at or before the first one of this root (see FindScriptRecord).
  auto [entry, added] = root_records_.try_emplace(root, index);
  if (!added && index < entry->second) entry->second = index;
}

ScriptRecord& JPersistServer::RecordFor(const InlineString& path, const JObject* root) {
  std::vector<size_t>& indices = path_records_[std::string(path.View())];
  size_t* gone = nullptr;
  for (size_t& index : indices) {
    const JObject* held = scripts_[index].root.Get();
    if (held == root) return scripts_[index];
    if (!held && !gone) gone = &index;
  }
  if (gone) return scripts_[*gone];
  indices.push_back(scripts_.size());
  return scripts_.emplace_back();
}

std::string JPersistServer::ApplyingAt() const {
  if (applying_line_ <= 0) return reading_binary_ && !source_name_.empty() ? "named in " + ShownName(source_name_) : "";
  return WrittenOn(applying_line_);
}

std::string JPersistServer::WrittenOn(int32_t line) const {
  if (line <= 0) return source_name_.empty() ? std::string() : "named in " + ShownName(source_name_);
  const std::string at = "line " + std::to_string(line);
  return source_name_.empty() ? "named on " + at : "named in " + ShownName(source_name_) + " on " + at;
}

// A file reached again while it is being loaded: itself or the files between name it. Each
// ring of files is one mistake, said once, however many of its files are loaded.
void JPersistServer::ReportCycle(std::vector<std::string> ring, const char* path, int32_t referring_line) {
  std::string through;
  for (size_t i = 1; i < ring.size(); ++i) {
    through += (i == 1 ? " through " : ", ") + ShownName(std::filesystem::path(ring[i]).filename().string());
  }
  std::sort(ring.begin(), ring.end());
  std::string key;
  for (const std::string& file : ring) key += file + '\n';
  if (!reported_rings_.insert(std::move(key)).second) return;
  const std::string where = referring_line > 0 ? " (" + WrittenOn(referring_line) + ")" : "";
  LogError("Could not load script file <%s>: it refers back to itself%s%s", path, through.c_str(), where.c_str());
}

void JPersistServer::NoteNotLoaded(const FilePath& path, std::string why) {
  std::string key = LowerKey(path.Name());
  if (why.empty()) {
    if (!not_loaded_.empty()) not_loaded_.erase(key);
  } else {
    not_loaded_[std::move(key)] = std::move(why);
  }
}

std::string JPersistServer::WhyNotLoaded(const char* name) const {
  if (!name || not_loaded_.empty()) return {};
  const auto found = not_loaded_.find(LowerKey(FilePath(name).Name()));
  return found == not_loaded_.end() ? std::string() : found->second;
}

std::string JPersistServer::LoadedFrom(const JObject* object) const {
  const ScriptRecord* record = object ? FindScriptRecord(object) : nullptr;
  return record ? std::string(record->path.c_str()) : std::string();
}

// --- Loading ---

JObject* JPersistServer::Load(const char* name_text, JObject* target) {
  const int32_t referring_line = std::exchange(reference_line_, 0);  // source_name_ is that file
  const std::string referring_class = std::exchange(reference_class_, std::string());
  if (!name_text || !*name_text) return nullptr;
  const InlineString name_copy(name_text);  // it may be the target's own name, which the load sets
  const char* name = name_copy.c_str();
  FilePath path(name);
  InlineString found;  // where the search for a missing extension found the file
  if (!*path.Extension()) {
    for (const char* extension : kProbeExtensions) {
      if (g_file_interface && g_file_interface->FindFile(name, extension, &found)) {
        path.SetExtension(extension);
        break;
      }
    }
  }
  const ObjectFileKind kind = KindFromExtension(path.Extension());
  FileInStream stream;
  InlineString opened_path;
  if (!OpenScript(path, found, stream, opened_path)) {
    const std::string shown = ShownName(path.NameExt());
    NoteNotLoaded(path, "no object file of that name is among the media");
    if (referring_line <= 0) {
      LogWarning("Could not open script file: %s", shown.c_str());
      return nullptr;
    }
    // A reference block (`location "cellar";`) is named as what it asked for, where it stands.
    const std::string what = ShownName(referring_class);
    LogWarning("Could not load %s <%s>: no object file of that name is among the media (%s)", what.c_str(),
               shown.c_str(), WrittenOn(referring_line).c_str());
    return nullptr;
  }
  std::string identity = FileIdentity(opened_path.c_str());
  if (const auto again = std::find(loading_.begin(), loading_.end(), identity); again != loading_.end()) {
    ReportCycle(std::vector<std::string>(again, loading_.end()), opened_path.c_str(), referring_line);
    return nullptr;
  }

  JObject* root = nullptr;
  int32_t hash = 0;
  bool complete = true;
  const LogMark lines_before = Log::Instance().Now();
  const bool empty = stream.Size() <= 0;
  {
    const LoadingScope loading(loading_, std::move(identity));
    const SourceNameScope source(source_name_, path.NameExt());
    root = ReadStream(stream, kind, target, &hash, &complete);
  }
  stream.Close();
  if (platform::StopRequested()) {
    // Asked from outside to end: the part read is no object of the file's.
    if (root && root != target) {
      root->AddRef();
      root->Release();
    }
    LogInfo("Stopped reading <%s>: the program is ending", opened_path.c_str());
    return nullptr;
  }
  if (!root) {
    // Unless a reader's own line named the file (a parse error does), this one says which.
    if (!Log::Instance().HasLineSince(lines_before, path.NameExt())) {
      const char* reason = empty                 ? "it is empty"
                           : kind == ObjectFileKind::Unknown ? "its extension names no object file format"
                                                             : "no object could be built from it";
      LogError("Could not load object file <%s>: %s", opened_path.c_str(), reason);
    }
    NoteNotLoaded(path, "its file " + ShownName(path.NameExt()) + " did not load");
    return nullptr;
  }
  NoteNotLoaded(path, {});

  // A file read again into the tree it built before (a shader reloaded every frame while its
  // key is held) updates that tree's record instead of adding one per load; a file whose
  // earlier tree is gone (a reference block built again) takes that tree's record.
  ScriptRecord& record = RecordFor(opened_path, root);
  record.name = name;
  record.path = opened_path;
  record.root.Set(root);
  record.hash = kind == ObjectFileKind::Binary ? 0 : hash;
  record.kind = kind;
  record.complete = complete;
  NoteRoot(static_cast<size_t>(&record - scripts_.data()));
  LocaliseTexts(root, keyed_texts_);
  if (loading_.empty()) keyed_texts_.clear();  // the outermost file is done
  return root;
}

bool JPersistServer::LoadedWhole(const JObject* root) const {
  const ScriptRecord* record = FindScriptRecord(root);
  return record && record->complete;
}

JObject* JPersistServer::LoadFromStream(InStream& in, ObjectFileKind kind, JObject* target, int32_t* hash) {
  return ReadStream(in, kind, target, hash, nullptr);
}

JObject* JPersistServer::ReadStream(InStream& in, ObjectFileKind kind, JObject* target, int32_t* hash,
                                    bool* complete) {
  if (complete) *complete = true;
  if (in.Size() <= 0) return nullptr;
  if (kind == ObjectFileKind::Binary) {
    // A binary file has no lines: a value read from it was written by the file (a save slot, say).
    const bool outer_binary = std::exchange(reading_binary_, true);
    // A stream names its file, or its kind ("MemInStream"), which has no extension.
    const FilePath stream_name(in.Name() ? in.Name() : "");
    const std::string source =
        source_name_.empty() && *stream_name.Extension() ? std::string(stream_name.NameExt()) : source_name_;
    const SourceNameScope named(source_name_, source.c_str());
    struct Restore {
      bool& flag;
      bool value;
      ~Restore() { flag = value; }
    } restore{reading_binary_, outer_binary};
    // Read whole first: the record reader asks for a few bytes at a time, which from a file
    // would be one system call each.
    std::vector<uint8_t> buffer;
    const std::span<const uint8_t> bytes = TakeAll(in, buffer);
    NamedMemInStream memory(bytes, in.Name());
    JObject* root = ReadObject(memory, target);
    if (!root) return nullptr;
    const int32_t used = std::clamp(memory.Position(), 0, static_cast<int32_t>(bytes.size()));
    const uint8_t* rest = bytes.data() + used;
    const int32_t rest_size = static_cast<int32_t>(bytes.size()) - used;
    if (rest_size >= 4 && std::memcmp(rest, "RAWD", 4) == 0) ReadDataTail(rest, rest_size, root);
    return root;
  }
  std::vector<uint8_t> buffer;
  const std::span<const uint8_t> bytes = TakeAll(in, buffer);
  if (hash) *hash = HashOf(bytes);
  if (bytes.empty() || !IsTextKind(kind)) return nullptr;
  if (const char* encoding = WideEncodingOf(bytes)) {
    LogError("Could not load object file <%s>: it is in %s; object files are read as UTF-8 or ASCII",
             ShownName(source_name_).c_str(), encoding);
    return nullptr;
  }

  const auto* first = bytes.data();
  const auto* end = first + bytes.size();
  const auto* nul = std::find(first, end, uint8_t{0});
  const std::string_view text(reinterpret_cast<const char*>(first), static_cast<size_t>(nul - first));
  JObject* root = ReadText(text, kind, target, complete);
  if (!root) return nullptr;
  if (nul != end) ReadDataTail(nul + 1, static_cast<int32_t>(end - nul - 1), root);
  return root;
}

JObject* JPersistServer::ReadText(std::string_view text, ObjectFileKind kind, JObject* target, bool* complete) {
  if (kind == ObjectFileKind::Xml) {
    return LoadXmlText(text, target, source_name_.c_str(),
                       [this](JObject& object, const Member& member, const char* value, int32_t line) {
                         SetFileValue(object, member, value, line);
                       });
  }
  return LoadJmlText(text, target, complete);
}

void JPersistServer::ReadDataTail(const uint8_t* bytes, int32_t size, JObject* root) {
  ::ReadDataTail(bytes, size, root);
}

JObject* JPersistServer::ReadObject(InStream& in, JObject* target) { return ReadObjectRecord(in, target); }

// --- Saving ---

bool JPersistServer::Save(JObject* object, OutStream& out, ObjectFileKind kind) {
  if (!object) return false;
  bool written = false;
  switch (kind) {
    case ObjectFileKind::Jml: {
      JmlNode node;
      written = MakeJmlNode(object, true, node) && WriteJml(node, out, 0);
      break;
    }
    case ObjectFileKind::Binary:
      written = WriteObject(out, object, true, true);
      break;
    case ObjectFileKind::Xml:
      written = WriteXml(object, out);
      break;
    default:
      return false;
  }
  return written && WriteDataTail(out, object) && out.IsOk();
}

bool JPersistServer::WriteDataTail(OutStream& out, JObject* object) { return ::WriteDataTail(out, object); }

bool JPersistServer::WriteObject(OutStream& out, JObject* object, bool with_children, bool with_connections) {
  return WriteObjectRecord(out, object, with_children, with_connections);
}

void JPersistServer::WriteClassMeta(OutStream& out) {
  if (!WriteClassMetaXml(out)) LogError("Could not write the class metadata document to %s", out.Name());
}

bool JPersistServer::SaveFile(JObject* object, const char* path, ObjectFileKind kind) {
  if (!object || !path || !IsSavedKind(kind)) return false;
  MemOutStream text;
  if (!Save(object, text, kind)) return false;
  text.Flush();
  FileOutStream file(path);
  if (file.IsOk() && text.Used() > 0) file.Write(text.Block(), text.Used());
  file.Close();
  if (!file.IsOk() || !text.IsOk()) {
    LogWarning("Could not save script file: %s", FilePath(path).NameExt());
    return false;
  }
  return true;
}

bool JPersistServer::SaveToFile(JObject* object, const char* path, ObjectFileKind kind) {
  return SaveFile(object, path, kind);
}

bool JPersistServer::SaveRecord(const ScriptRecord& record) {
  JObject* root = record.root.Get();
  if (!root || !IsSavedKind(record.kind)) return false;
  if (!record.complete) {
    LogWarning("PersistServer: not saving <%s> over %s: the file did not load without errors", root->GetName(),
               record.path.c_str());
    return false;
  }
  return SaveFile(root, record.path.c_str(), record.kind);
}

bool JPersistServer::SaveIntoOwnScript(JObject* object) {
  const ScriptRecord* record = FindScriptRecord(object);
  if (!record) {
    InlineString full_path;
    if (object) object->GetFullPath(full_path);
    LogWarning("PersistServer: could not save object <%s> into existing script", full_path.c_str());
    return false;
  }
  return SaveRecord(*record);
}

void JPersistServer::SaveAll() {
  // By index: a save never adds records, but the list is not held across calls out either.
  for (size_t i = 0; i < scripts_.size(); ++i) {
    const ScriptRecord record = scripts_[i];
    SaveRecord(record);
  }
}

// --- Reloading ---

void JPersistServer::ReloadScripts() {
  // By index and by copy: rebuilding a tree may load reference blocks, which adds records.
  for (size_t i = 0; i < scripts_.size(); ++i) {
    const ScriptRecord record = scripts_[i];
    FilePath path(record.path.c_str());
    FileInStream stream;
    if (!stream.Open(path.Full()) &&
        !(g_file_interface && g_file_interface->OpenFile(path.Name(), path.Extension(), stream))) {
      LogWarning("Could not reload script file: %s", path.NameExt());
      continue;
    }
    JObject* root = record.root.Get();
    if (!root) continue;
    std::vector<uint8_t> bytes = ReadAll(stream);
    stream.Close();
    const int32_t hash = HashOf(bytes);
    if (hash == record.hash) continue;

    const bool visible = root->IsVisible();
    MemInStream memory(bytes.data(), static_cast<int32_t>(bytes.size()));
    bool complete = true;
    JObject* result = nullptr;
    WeakHandle alive;
    {
      // Held while it is read and shown again: a setter or a "Visible" hook may take it out
      // of the tree (a popup closing itself).
      const KeepAlive hold(root);
      {
        const LoadingScope loading(loading_, FileIdentity(record.path.c_str()));
        const SourceNameScope source(source_name_, path.NameExt());
        result = ReadStream(memory, record.kind, root, nullptr, &complete);
      }
      alive.Set(result);
      if (result) result->SetVisible(visible);  // emits "Visible"
    }
    result = alive.Get();
    if (!result) continue;
    ScriptRecord& updated = scripts_[i];
    updated.root.Set(result);
    updated.hash = hash;
    updated.complete = complete;
    NoteRoot(i);
    LocaliseTexts(result, keyed_texts_);
    keyed_texts_.clear();
  }
}
