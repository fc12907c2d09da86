#include "core/objectfiles/binary_object.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/log.h"
#include "core/files/stream.h"
#include "core/members/member.h"
#include "core/objects/class_registry.h"
#include "core/objects/object.h"
#include "core/objects/weak_handle.h"
#include "core/signals/signal_server.h"
#include "platform/system/stop_signals.h"

namespace {

constexpr int32_t kMaxIndex8 = 254;        // class chains up to this size use 8-bit indices
constexpr uint8_t kEnd8 = 255;
constexpr uint16_t kEnd16 = 0xFFFF;
// The fewest bytes a record can take: name length, one character, child count, mode byte,
// connection count. A connection takes at least its two lengths and its kind.
constexpr int32_t kMinRecordSize = 4 + 1 + 4 + 1 + 4;
constexpr int32_t kMinConnectionSize = 4 + 4 + 4;
constexpr int32_t kUnknownSizeCountLimit = 1 << 24;  // for streams that cannot tell their size
constexpr char kTailMagic[4] = {'R', 'A', 'W', 'D'};

// Does a count of items of at least item_size bytes each fit in what the stream has left?
bool CountFits(const InStream& in, int32_t count, int32_t item_size) {
  if (count < 0) return false;
  const int32_t remaining = in.Remaining();
  if (remaining < 0) return count <= kUnknownSizeCountLimit;
  return count <= remaining / item_size;
}

// The member's text differs from the prototype's. A member without a text on either side
// counts as differing only when the other side has one.
bool DiffersFromPrototype(const Member& member, JObject* object, JObject* prototype) {
  InlineString value;
  const bool has_value = member.ToString(object, value, -1);
  if (!prototype) return has_value;
  InlineString base;
  const bool has_base = member.ToString(prototype, base, -1);
  if (has_value != has_base) return true;
  return has_value && !(value == base);
}

// Does the member have a binary form at all? Every value type writes at least one byte.
bool HasBinaryForm(const Member& member, JObject* prototype) {
  if (!prototype) return false;
  CountStream count;
  const int32_t written = member.WriteBinary(prototype, count);
  return written > 0;
}

void DestroyIfUnowned(JObject* object) {
  if (object && object->RefCount() == 0 && !object->GetParent()) {
    object->AddRef();
    object->Release();
  }
}

bool WriteRecord(OutStream& out, JObject* object, bool with_children, bool with_connections, int32_t depth) {
  const ClassInfo* info = object->GetClassInfo();
  if (!info) return false;
  if (depth > kMaxRecordDepth) {
    InlineString path;
    object->GetFullPath(path);
    LogError("Could not write a binary object record: objects are nested deeper than %d levels at <%s>",
             kMaxRecordDepth, path.c_str());
    return false;
  }
  out.WriteCString(info->RegisteredName().c_str());  // readers take it and the bare key alike

  std::vector<JObject*> children;
  if (with_children) {
    for (int32_t i = 0; i < object->NumChildren(); ++i) {
      if (JObject* child = object->GetChild(i)) children.push_back(child);
    }
  }
  out.WriteI32(static_cast<int32_t>(children.size()));
  for (JObject* child : children) {
    if (!WriteRecord(out, child, true, with_connections, depth + 1)) return false;
  }

  const int32_t total = info->NumMembersDeep();
  const bool wide = total > kMaxIndex8;
  out.WriteByte(wide ? 2 : 1);
  JObject* prototype = info->Prototype();
  for (int32_t i = 0; i < total; ++i) {
    const Member* member = info->MemberAt(i);
    if (!member || member->IsDerived() || member->IsMethod()) continue;
    if (!DiffersFromPrototype(*member, object, prototype)) continue;
    if (wide) {
      out.WriteU16(static_cast<uint16_t>(i));
    } else {
      out.WriteByte(static_cast<uint8_t>(i));
    }
    member->WriteBinary(object, out);
  }
  if (wide) {
    out.WriteU16(kEnd16);
  } else {
    out.WriteByte(kEnd8);
  }

  object->WriteBinaryData(out);
  if (with_connections) return WriteConnectionsBinary(object, out);
  return out.WriteI32(0);
}

// Reads one record tree; the first failure is kept for the one error line of the read.
class RecordReader {
 public:
  RecordReader(InStream& in, const MemberNumbering* numbering) : in_(in), numbering_(numbering) {}

  JObject* Read(JObject* target, int32_t depth);
  const std::string& Failure() const { return failure_; }
  const std::string& Stopped() const { return stopped_; }  // empty unless a record's members ended early
  const std::vector<PendingConnection>& Connections() const { return connections_; }

 private:
  bool Fail(std::string reason) {
    if (failure_.empty()) failure_ = std::move(reason);
    return false;
  }
  bool ReadClassWord(InlineString& scratch, std::string_view& word);  // word lives in scratch or the stream
  bool ReadChildren(JObject& parent, int32_t depth);  // appends each child as it is read
  bool ReadMembers(JObject* object, const ClassInfo& info);
  bool ReadValue(JObject* object, const Member& member, const ClassInfo& info);
  // A member the class does not have (a newer build's): the record's members end there, and
  // the read goes on with its custom data. The first is kept for the warning of the read.
  [[gnu::noinline]] bool Stop(int32_t index, int32_t total, const ClassInfo& info);
  // After a value that read nothing: true when the member has no binary form, else fails.
  [[gnu::noinline]] bool NothingRead(const Member& member, const ClassInfo& info);

  InStream& in_;
  const MemberNumbering* numbering_;
  ClassLookup classes_;
  // The members of the class read last, by index (ClassInfo::MemberAt of each), for records
  // of one class mostly follow one another.
  const ClassInfo* members_of_ = nullptr;
  std::vector<const Member*> members_;
  std::string failure_;
  std::string stopped_;
  std::vector<PendingConnection> connections_;  // made once the whole tree has been read
};

// Reads one connection list; entries for members the class lacks are dropped.
bool ReadConnectionList(JObject* object, InStream& in, std::vector<PendingConnection>& out) {
  int32_t count = 0;
  if (!ReadI32(in, count) || !CountFits(in, count, kMinConnectionSize)) return false;
  if (count == 0) return true;
  const char* class_name = object ? object->GetClassName() : "";
  for (int32_t i = 0; i < count; ++i) {
    InlineString member_name;
    int32_t kind = 0;
    InlineString path;
    if (!ReadInlineString(in, member_name) || !ReadI32(in, kind) || !ReadInlineString(in, path)) return false;
    const Member* member = object ? ClassRegistry::Instance().FindMember(class_name, member_name.c_str()) : nullptr;
    if (member && kind >= 1 && kind <= 3) {
      out.push_back({WeakHandle(object), member, kind, std::move(path), false, InlineString()});  // kept, not told
    }
  }
  return true;
}

JObject* RecordReader::Read(JObject* target, int32_t depth) {
  if (depth > kMaxRecordDepth) {
    Fail("objects are nested deeper than " + std::to_string(kMaxRecordDepth) + " levels");
    return nullptr;
  }
  InlineString scratch;
  std::string_view class_name;
  if (!ReadClassWord(scratch, class_name)) {
    Fail("the data ends before a class name");
    return nullptr;
  }
  const ClassInfo* info = classes_.Find(class_name);
  if (!info) {
    Fail("unknown class <" + LogQuote(class_name) + ">");  // as it stands, zero bytes and all
    return nullptr;
  }
  if (target) {
    const ClassInfo* target_info = target->GetClassInfo();
    if (!target_info || !target_info->IsKindOf(info)) {
      Fail("a record of class <" + std::string(class_name) + "> does not fit <" +
           std::string(target->Name().View()) + "> of class <" + target->GetClassName() + ">");
      return nullptr;
    }
  }
  // The class is known already: its factory makes the object without a second lookup.
  JObject* object = target ? target : (info->Factory() ? info->Factory()() : nullptr);
  if (!object) {
    Fail("no object of class <" + std::string(class_name) + "> can be made");
    return nullptr;
  }
  // The object loses its children before the stored ones arrive; a target gets its own back
  // when the stored ones cannot all be read.
  std::vector<JObject*> kept;
  for (int32_t i = 0; i < object->NumChildren(); ++i) {
    kept.push_back(object->GetChild(i));
    kept.back()->AddRef();
  }
  object->RemoveAllChildren();
  bool ok = ReadChildren(*object, depth);
  if (!ok && target) {
    object->RemoveAllChildren();
    for (JObject* child : kept) object->AddChild(child);
  }
  for (JObject* child : kept) child->Release();  // the parent's count remains, if any
  ok = ok && ReadMembers(object, *info);
  if (ok && !object->ReadBinaryData(in_)) {
    ok = Fail("the custom data of <" + std::string(object->Name().View()) + "> could not be read");
  }
  ok = ok && (ReadConnectionList(object, in_, connections_) || Fail("the connection list is cut short or corrupt"));
  if (!ok && !target) DestroyIfUnowned(object);
  return ok ? object : nullptr;
}

bool RecordReader::ReadClassWord(InlineString& scratch, std::string_view& word) {
  // Where the stream lies in memory a word without zero bytes is taken in place; anything
  // else is read as a text, as ReadInlineString gives it.
  int32_t length = 0;
  const char* chars = PeekStoredText(in_, length);
  // Class words are short: a plain loop, not a library call, looks for a zero byte.
  if (chars && std::find(chars, chars + length, '\0') == chars + length) {
    in_.Advance(4 + length);
    word = std::string_view(chars, static_cast<size_t>(length));
    return true;
  }
  if (!ReadInlineString(in_, scratch)) return false;
  word = scratch.View();
  return true;
}

bool RecordReader::ReadChildren(JObject& parent, int32_t depth) {
  int32_t count = 0;
  if (!ReadI32(in_, count)) return Fail("the data ends before a child count");
  if (!CountFits(in_, count, kMinRecordSize)) {
    return Fail("a child count of " + std::to_string(count) + " is more than the data holds");
  }
  parent.ReserveChildren(count);  // the count fits the data: room for all at once
  for (int32_t i = 0; i < count; ++i) {
    if (platform::StopRequested()) return Fail("the program is ending");  // the tree is dropped
    JObject* child = Read(nullptr, depth + 1);
    if (!child) return false;
    parent.AddChild(child);  // a new object: appended without a search of the list
  }
  return true;
}

bool RecordReader::ReadMembers(JObject* object, const ClassInfo& info) {
  uint8_t mode = 0;
  if (!ReadByte(in_, mode)) return Fail("the data ends before the member index mode");
  // Taken again when the class's chain has grown (a base registered since).
  if (numbering_ && numbering_->info == &info) {
    if (members_of_ != &info) members_ = numbering_->members;
    members_of_ = &info;
  } else if (const auto deep = static_cast<size_t>(info.NumMembersDeep());
             members_of_ != &info || members_.size() != deep) {
    members_of_ = &info;
    members_.resize(deep);
    for (size_t i = 0; i < members_.size(); ++i) members_[i] = info.MemberAt(static_cast<int32_t>(i));
  }
  const auto total = static_cast<int32_t>(members_.size());
  if (mode == 0) {
    for (const Member* member : members_) {
      if (member && !ReadValue(object, *member, info)) return false;
    }
    return true;
  }
  if (mode != 1 && mode != 2) return Fail("unknown member index mode " + std::to_string(mode));
  for (int32_t entries = 0;; ++entries) {
    int32_t index = 0;
    bool read = false;
    if (mode == 1) {
      uint8_t narrow = 0;
      read = ReadByte(in_, narrow);
      index = narrow == kEnd8 ? -1 : narrow;
    } else {
      uint16_t wide = 0;
      read = ReadU16(in_, wide);
      index = wide == kEnd16 ? -1 : wide;
    }
    if (!read) return Fail("the data ends inside the members of <" + std::string(info.ClassName().View()) + ">");
    if (index < 0) return true;
    if (entries >= total) {
      return Fail("more member entries than <" + std::string(info.ClassName().View()) + "> has members");
    }
    const Member* member = index < total ? members_[static_cast<size_t>(index)] : nullptr;
    if (!member) return Stop(index, total, info);
    if (!ReadValue(object, *member, info)) return false;
  }
}

bool RecordReader::ReadValue(JObject* object, const Member& member, const ClassInfo& info) {
  return member.ReadBinary(object, in_) > 0 || NothingRead(member, info);
}

bool RecordReader::Stop(int32_t index, int32_t total, const ClassInfo& info) {
  if (stopped_.empty()) {
    stopped_ = "member index " + std::to_string(index) + " is beyond the " + std::to_string(total) + " members of <" +
               std::string(info.ClassName().View()) + ">";
  }
  return true;
}

bool RecordReader::NothingRead(const Member& member, const ClassInfo& info) {
  // Right for a member without a binary form, a short or lying value otherwise.
  if (!HasBinaryForm(member, info.Prototype())) return true;
  return Fail("the value of " + std::string(member.Name().View()) + " of <" + std::string(info.ClassName().View()) +
              "> is cut short or corrupt");
}

// The tail's records, as found: name, and where the block lies.
struct TailRecord {
  InlineString name;
  int32_t offset;
  int32_t size;
};

void ReadTailRecords(MemInStream& in, std::vector<TailRecord>& records, bool report = true) {
  while (in.IsOk() && in.Position() < in.Size()) {
    TailRecord record{{}, 0, 0};
    if (!ReadInlineString(in, record.name) || record.name.Empty()) return;
    // A size of 0 holds the place of a namesake without data (see WriteDataTail).
    if (!ReadI32(in, record.size) || record.size < 0) return;
    if (record.size > in.Remaining()) {
      if (report) LogWarning("The binary data of %s is cut short: %d bytes stated, %d left", record.name.c_str(), record.size,
                 in.Remaining());
      return;
    }
    record.offset = in.Position();
    const int32_t skipped = in.Read(nullptr, record.size);
    in.Advance(skipped);
    records.push_back(std::move(record));
  }
}

}  // namespace

const ClassInfo* ClassLookup::Find(std::string_view text) {
  if (!info_ || text_.View() != text) {  // an unknown class is asked again: it may register yet
    text_ = InlineString(text);
    info_ = ClassRegistry::Instance().FindClass(text_.c_str());
  }
  return info_;
}

bool WriteObjectRecord(OutStream& out, JObject* object, bool with_children, bool with_connections) {
  if (!object) return false;
  return WriteRecord(out, object, with_children, with_connections, 1) && out.IsOk();
}

JObject* ReadObjectRecord(InStream& in, JObject* target, bool report_stops) {
  RecordReadOptions options;
  options.report_stops = report_stops;
  return ReadObjectRecord(in, target, options);
}

JObject* ReadObjectRecord(InStream& in, JObject* target, const RecordReadOptions& options) {
  RecordReader reader(in, options.numbering);
  JObject* object = reader.Read(target, 1);
  if (!object) {
    if (options.failure) {
      *options.failure = reader.Failure();
    } else if (!platform::StopRequested()) {  // else the load that asked says why
      LogError("Could not read binary object record from %s: %s", in.Name(), reader.Failure().c_str());
    }
    return nullptr;
  }
  if (options.report_stops && !reader.Stopped().empty()) {
    LogWarning("Binary object record from %s: %s; the reading of that record's members ended there", in.Name(),
               reader.Stopped().c_str());
  }
  MakeConnections(reader.Connections());
  return object;
}

void DeclaredConnectionsOf(JObject* object, std::vector<DeclaredConnection>& out) {
  if (!object || !g_signal_server) return;
  std::vector<const Connection*> all;
  g_signal_server->ConnectionsOf(object, all);
  for (const Connection* connection : all) {
    const int32_t kind = static_cast<int32_t>(connection->kind);
    if (connection->declared_at_source && connection->source_object == object && connection->source_member) {
      out.push_back({connection->source_member, kind, &connection->target_path});
    } else if (!connection->declared_at_source && connection->target_object == object && connection->target_member) {
      out.push_back({connection->target_member, kind, &connection->source_path});
    }
  }
}

bool WriteConnectionsBinary(JObject* object, OutStream& out) {
  std::vector<DeclaredConnection> connections;
  DeclaredConnectionsOf(object, connections);
  out.WriteI32(static_cast<int32_t>(connections.size()));
  for (const DeclaredConnection& connection : connections) {
    out.WriteCString(connection.member->Name().c_str());
    out.WriteI32(connection.kind);
    WriteInlineString(out, *connection.other_end);
  }
  return out.IsOk();
}

std::string ShownObject(const JObject& object, bool with_line) {
  if (with_line) return object.GetName();
  InlineString path;
  object.GetFullPath(path);
  return path.c_str();
}

namespace {

// Names a connection an author wrote whose other end is not there once its tree is made: an
// object with no member of that name that takes no unbound calls is named at once; an object
// that is not there may yet be made, and is named by the signal server when a signal along
// the connection finds it still missing.
void NameLooseEnd(const PendingConnection& pending, const Connection* made, bool out) {
  if (!pending.told || !made) return;
  const JObject* other = out ? made->target_object : made->source_object;
  if (made->resolved) {
    if (out ? made->target_member : made->source_member) return;
    // A ">>" to an object without the member hands the signal to its CallUnbound: a script
    // track takes it as the name of its function.
    const ClassInfo* info = other ? other->GetClassInfo() : nullptr;
    if (out && info && info->TakesUnboundCalls()) return;
  }
  const JObject* object = pending.object.Get();
  if (!object) return;
  const std::string shown = ShownObject(*object, !pending.where.Empty());
  const char* member_name = std::strrchr(pending.path.c_str(), '.');
  member_name = member_name ? member_name + 1 : pending.path.c_str();
  std::string why;
  if (!other) {
    const std::string object_part(pending.path.c_str(), static_cast<size_t>(member_name - pending.path.c_str()));
    why = object_part.empty() ? std::string("neither it nor an object above it has a member ") + member_name
                              : "there is no object <" + object_part.substr(0, object_part.size() - 1) + ">";
  } else {
    why = std::string("<") + other->GetName() + "> has no member " + member_name;
  }
  const std::string text = std::string(pending.member->Name().c_str()) + (out ? " = >>" : " = <<") +
                           pending.path.c_str() + " of <" + shown + ">: " + why +
                           (pending.where.Empty() ? std::string() : std::string(" (") + pending.where.c_str() + ")");
  if (other) {
    LogWarning("Could not connect %s", text.c_str());
  } else {
    g_signal_server->WatchLooseEnd(*made, text);
  }
}

}  // namespace

void NameValueNotWhole(const Member& member, JObject& object, const char* text, bool taken, const std::string& where) {
  const std::string shown = ShownObject(object, !where.empty());
  const std::string at = where.empty() ? std::string() : " (" + where + ")";
  StringList names;
  if (!taken && member.GetValueNames(names) && !names.empty()) {
    std::string allowed;
    for (const InlineString& name : names) allowed += (allowed.empty() ? "" : ", ") + std::string(name.c_str());
    LogWarning("Could not set %s of <%s> to <%s>: it is one of %s%s", member.Name().c_str(), shown.c_str(), text,
               allowed.c_str(), at.c_str());
    return;
  }
  InlineString now;
  if (!member.ToString(&object, now, -1)) now = "";
  LogWarning("Could not read <%s> whole as %s of <%s>: %s is %s%s", text, member.Name().c_str(), shown.c_str(),
             member.Name().c_str(), now.c_str(), at.c_str());
}

void MakeConnections(const std::vector<PendingConnection>& pending) {
  if (!g_signal_server) return;
  for (const PendingConnection& connection : pending) {
    if (!connection.member) continue;
    // Read again before each: making a connection may run code that takes the object away.
    // A "<>" pair makes its ">>" half first, so it is written back in that order.
    if (JObject* object = connection.object.Get(); object && (connection.kind == 2 || connection.kind == 3)) {
      const Connection* made = nullptr;
      g_signal_server->ConnectOut(object, connection.member, connection.path.c_str(), &made);
      NameLooseEnd(connection, made, true);
    }
    if (JObject* object = connection.object.Get(); object && (connection.kind == 1 || connection.kind == 3)) {
      const Connection* made = nullptr;
      g_signal_server->ConnectIn(object, connection.member, connection.path.c_str(), &made);
      if (connection.kind == 1) NameLooseEnd(connection, made, false);  // a "<>" is named by its ">>"
    }
  }
}

// Objects depth first from root (root itself first).
template <typename Visit>
void DepthFirst(JObject* root, Visit&& visit) {
  std::vector<JObject*> pending = {root};
  while (!pending.empty()) {
    JObject* object = pending.back();
    pending.pop_back();
    visit(object);
    for (int32_t i = object->NumChildren() - 1; i >= 0; --i) {
      if (JObject* child = object->GetChild(i)) pending.push_back(child);
    }
  }
}

bool WriteDataTail(OutStream& out, JObject* root) {
  if (!root) return true;
  // The reader gives the k-th block of a name to the k-th object of that name, so every
  // namesake (names compare without regard to case) of an object with data gets a record,
  // one without data an empty one; otherwise blocks would shift onto the wrong objects.
  std::unordered_set<std::string> names_with_data;
  DepthFirst(root, [&](JObject* object) {
    CountStream count;
    object->WriteBinaryData(count);
    count.Flush();
    if (count.Total() == 0) return;
    if (object->Name().Empty()) {
      LogWarning("Trying to serialize binary data for unnamed object, while saving object tree: %s", root->GetName());
    } else {
      names_with_data.insert(LowerCopy(object->Name()).c_str());
    }
  });
  if (names_with_data.empty()) return true;
  out.WriteByte(0);
  out.Write(kTailMagic, 4);
  DepthFirst(root, [&](JObject* object) {
    if (object->Name().Empty() || !names_with_data.count(LowerCopy(object->Name()).c_str())) return;
    // Written once into memory: the size in the record is the size of exactly these bytes.
    MemOutStream data(256);
    object->WriteBinaryData(data);
    data.Flush();
    out.WriteCString(object->GetName());
    out.WriteI32(data.Used());
    out.Write(data.Block(), data.Used());
  });
  return out.IsOk();
}

void ReadDataTail(const uint8_t* bytes, int32_t size, JObject* root) {
  if (!bytes || !root || size <= 4 || std::memcmp(bytes, kTailMagic, 4) != 0) return;
  MemInStream in(bytes + 4, size - 4);
  std::vector<TailRecord> records;
  ReadTailRecords(in, records);
  if (records.empty()) return;

  // The objects of the tree that bear a name of the tail, depth first, held weakly: a block's
  // reader may change the tree.
  std::unordered_map<std::string, std::vector<WeakHandle>> named;
  for (const TailRecord& record : records) named.emplace(LowerCopy(record.name).c_str(), std::vector<WeakHandle>{});
  DepthFirst(root, [&named](JObject* object) {
    auto found = named.find(LowerCopy(object->Name()).c_str());
    if (found != named.end()) found->second.emplace_back(object);
  });

  WeakHandle root_handle(root);
  std::unordered_map<std::string, size_t> seen;
  for (const TailRecord& record : records) {
    if (root_handle.IsEmpty()) return;
    const std::string key = LowerCopy(record.name).c_str();
    const std::vector<WeakHandle>& bearers = named[key];
    const size_t k = seen[key]++;
    if (record.size == 0) continue;  // that namesake had no data
    JObject* object = nullptr;
    if (bearers.empty()) {
      object = ClassRegistry::Instance().FindObject(record.name.c_str(), root, root);
    } else if (k < bearers.size()) {
      object = bearers[k].Get();
    }
    if (!object) {
      LogWarning("Could not find object %s while unserializing binary data in subtree: %s", record.name.c_str(),
                 root->GetName());
      continue;
    }
    MemInStream block(bytes + 4 + record.offset, record.size);
    object->ReadBinaryData(block);
  }
}

int32_t DataTailLength(const uint8_t* bytes, int32_t size) {
  if (!bytes || size <= 0) return 0;
  const int32_t start = (bytes[0] == 0 ? 1 : 0) + 4;
  if (size < start || std::memcmp(bytes + start - 4, kTailMagic, 4) != 0) return 0;
  MemInStream in(bytes + start, size - start);
  std::vector<TailRecord> records;
  ReadTailRecords(in, records, false);
  return start + (records.empty() ? 0 : records.back().offset + records.back().size);
}
