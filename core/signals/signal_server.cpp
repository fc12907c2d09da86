#include "core/signals/signal_server.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>

#include "core/base/log.h"
#include "core/base/named_at.h"
#include "core/members/member.h"
#include "core/members/member_binders.h"
#include "core/members/member_value.h"
#include "core/members/value_types_text.h"
#include "core/objects/class_registry.h"

JSignalServer* g_signal_server = nullptr;

namespace {

// Values this large are not moved along connections.
constexpr int32_t kMaxTransferSize = 1024;

// The member name of a path: the text after its last '.', or all of it.
const char* MemberNameOf(const char* path) {
  const char* dot = std::strrchr(path, '.');
  return dot ? dot + 1 : path;
}

// The path texts of two ends differ when both are given and not equal (case ignored).
bool PathsDiffer(const InlineString& a, const InlineString& b) {
  return !a.Empty() && !b.Empty() && !a.EqualsNoCase(b.c_str());
}

template <class T>
bool KnownAndDiffer(const T* a, const T* b) {
  return a && b && a != b;
}

// "<full path of the object>:<member name>", empty path and "?" for what is unknown.
void AppendEnd(InlineString& line, const JObject* object, const Member* member) {
  if (object) {
    InlineString path;
    object->GetFullPath(path);
    line.Append(path);
  }
  line.Append(":");
  line.Append(member ? member->Name().c_str() : "?");
}

// The key of a pending end: its path text up to the first NUL, ASCII letters in lower case,
// so that two texts share a key exactly when they compare equal without regard to case.
std::string PendingKey(const InlineString& path) {
  std::string key(path.c_str());
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

JObject* EndObject(const Connection& connection, int side) {
  return side == 0 ? connection.source_object : connection.target_object;
}

const InlineString& EndPath(const Connection& connection, int side) {
  return side == 0 ? connection.source_path : connection.target_path;
}

int32_t Next(int32_t counter) { return counter == INT32_MAX ? 1 : counter + 1; }

// Cuts a walk buffer back to where one walk began when that walk ends, however it ends.
template <class Buffer>
class WalkScope {
 public:
  WalkScope(Buffer& buffer, size_t begin) : buffer_(buffer), begin_(begin) {}
  ~WalkScope() { buffer_.resize(begin_); }
  WalkScope(const WalkScope&) = delete;
  WalkScope& operator=(const WalkScope&) = delete;
  size_t End() const { return buffer_.size(); }

 private:
  Buffer& buffer_;
  size_t begin_;
};

}  // namespace

// --- Connection ---

bool Connection::Matches(const Connection& a, const Connection& b) {
  if (KnownAndDiffer(a.source_object, b.source_object) || KnownAndDiffer(a.target_object, b.target_object) ||
      KnownAndDiffer(a.source_member, b.source_member) || KnownAndDiffer(a.target_member, b.target_member)) {
    return false;
  }
  if (!a.source_object || !a.target_object) {
    if (PathsDiffer(a.source_path, b.source_path) || PathsDiffer(a.target_path, b.target_path)) return false;
  }
  return true;
}

void Connection::EndpointPath(const JObject* object, const Member* member, InlineString& out) {
  out = "";
  if (!object || !member) return;
  object->GetFullPath(out);
  out.Append(".");
  out.Append(member->Name());
}

void Connection::UpdatePaths() {
  if (source_object && source_member) EndpointPath(source_object, source_member, source_path);
  if (target_object && target_member) EndpointPath(target_object, target_member, target_path);
}

bool Connection::Transfer() const {
  // Everything is read before the first call out: a setter may destroy this record.
  const Member* from = source_member;
  const Member* to = target_member;
  JObject* source = source_object;
  JObject* target = target_object;
  if (!from || !to || !source || !target) return false;
  const int32_t source_index = source->GetTag();
  const int32_t target_index = target->GetTag();
  if (to->IsMethod()) {
    to->Invoke(target, source_index);
  } else if (from->IsMethod()) {
    InlineString text;
    IntToText(source_index, text);
    to->FromString(target, text.c_str(), source_index);
  } else if (from->TypeId() == to->TypeId()) {
    if (from->ValueSize() >= kMaxTransferSize) return true;
    MemberValue value;  // this transfer's own: nested transfers have theirs
    if (from->GetValue(source, value, target_index)) to->SetValue(target, value, source_index);
  } else {
    InlineString text;
    if (from->ToString(source, text, target_index)) to->FromString(target, text.c_str(), source_index);
  }
  return true;
}

// --- JSignalServer: life and reflection ---

JSignalServer::JSignalServer() {
  g_signal_interface = this;
  g_signal_server = this;
  SetName("signal");
}

JSignalServer::~JSignalServer() {
  if (g_signal_interface == static_cast<SignalInterface*>(this)) g_signal_interface = nullptr;
  if (g_signal_server == this) g_signal_server = nullptr;
}

void JSignalServer::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindStringListAccessor(info, "SignalList", &JSignalServer::SignalList, nullptr);
  BindIntAccessor(info, "NumSignals", &JSignalServer::NumSignals, nullptr);
  BindBool(info, "LogSignals", &JSignalServer::log_signals_);
  BindMethod(info, "DumpConnections", &JSignalServer::DumpConnections);
}

// --- Records and the index ---

Connection* JSignalServer::NewConnection(ConnectionKind kind) {
  Connection* connection = pool_.Acquire();
  connection->kind = kind;
  connection->declared_at_source = kind != ConnectionKind::In;
  connection->id = ++next_id_;
  return connection;
}

void JSignalServer::FreeConnection(Connection* connection) {
  if (!loose_ends_.empty()) loose_ends_.erase(connection->id);
  for (int side = 0; side < 2; ++side) {
    if (!EndObject(*connection, side)) RemovePending(connection, side);
  }
  pool_.Free(connection);
}

void JSignalServer::AddPending(Connection* connection) {
  for (int side = 0; side < 2; ++side) {
    if (!EndObject(*connection, side)) pending_[side][PendingKey(EndPath(*connection, side))].insert(connection);
  }
}

void JSignalServer::RemovePending(Connection* connection, int side) {
  auto found = pending_[side].find(PendingKey(EndPath(*connection, side)));
  if (found == pending_[side].end()) return;
  found->second.erase(connection);
  if (found->second.empty()) pending_[side].erase(found);
}

bool JSignalServer::HasMatch(const Connection& connection) const {
  auto matches_any = [&connection](const auto& list) {
    for (const Connection* other : list) {
      if (Connection::Matches(connection, *other)) return true;
    }
    return false;
  };
  const JObject* const source = connection.source_object;
  const JObject* const target = connection.target_object;
  if (!source && !target) {
    // Nothing to narrow the search by: every live connection may match.
    for (const auto& [object, list] : index_) {
      if (matches_any(list)) return true;
    }
    return false;
  }
  // A match agrees with every known end object. Every live connection knows at least one end
  // object and is indexed under each it knows, so one that knows this one's source or target
  // is in that object's list.
  auto indexed_match = [&](const JObject* object) {
    if (!object) return false;
    auto found = index_.find(object);
    return found != index_.end() && matches_any(found->second);
  };
  if (indexed_match(source) || (target != source && indexed_match(target))) return true;
  if (source && target) return false;  // an unindexed match would have to know neither
  // The rest of the matches do not know the object of the end this one knows (side), so they
  // are pending on that side; their path text there must be empty or equal to this one's.
  const int side = source ? 0 : 1;
  const auto& pending = pending_[side];
  const InlineString& path = EndPath(connection, side);
  if (path.Empty()) {
    for (const auto& [key, list] : pending) {
      if (matches_any(list)) return true;
    }
    return false;
  }
  for (const std::string& key : {PendingKey(path), std::string()}) {
    auto found = pending.find(key);
    if (found != pending.end() && matches_any(found->second)) return true;
  }
  return false;
}

bool JSignalServer::AddIfUnique(Connection* connection) {
  if (HasMatch(*connection)) {
    FreeConnection(connection);
    return false;
  }
  return true;
}

void JSignalServer::IndexUnder(JObject* object, Connection* connection) {
  if (!object) return;
  auto [entry, added] = index_.try_emplace(object);
  if (added) IndexKeyAdded(object);
  std::vector<Connection*>& list = entry->second;
  if (std::find(list.begin(), list.end(), connection) == list.end()) list.push_back(connection);
}

void JSignalServer::Unindex(const JObject* object, const Connection* connection) {
  auto found = index_.find(object);
  if (found == index_.end()) return;
  std::vector<Connection*>& list = found->second;
  list.erase(std::remove(list.begin(), list.end(), connection), list.end());
  if (list.empty()) {
    index_.erase(found);
    IndexKeyErased(object);
  }
}

size_t JSignalServer::IndexSlot(const JObject* object) {
  // Objects lie at least 16 bytes apart; the higher bits are folded in so that objects a
  // multiple of the slot count apart spread too.
  const auto address = reinterpret_cast<uintptr_t>(object) >> 4;
  return static_cast<size_t>(address ^ (address >> 12) ^ (address >> 24)) % kIndexSlots;
}

size_t JSignalServer::Snapshot(const JObject* object) {
  const size_t begin = walk_.size();
  if (!MayBeIndexed(object)) return begin;
  auto found = index_.find(object);
  if (found == index_.end()) return begin;
  for (Connection* connection : found->second) walk_.push_back({connection, connection->id});
  return begin;
}

// --- Making connections ---

bool JSignalServer::Connect(JObject* source, const char* source_member, JObject* target,
                            const char* target_member) {
  if (!source || !target) return false;
  const ClassInfo* source_info = source->GetClassInfo();
  const ClassInfo* target_info = target->GetClassInfo();
  if (!source_info || !target_info) return false;
  const Member* from = source_info->FindMember(source_member);
  const Member* to = target_info->FindMember(target_member);
  if (!from || !to) {
    // Nothing would ever come along it: named with where the caller says it was asked for.
    const auto lacks = [](const ClassInfo* info, const char* name) {
      return name && *name ? std::string("a ") + info->ClassName().c_str() + " has no member " + name
                           : std::string("no member is named");
    };
    const char* from_name = source_member ? source_member : "";
    if (!from) {
      LogWarning("Could not connect %s of <%s>: %s, so no such signal comes%s", from_name, source->GetName(),
                 lacks(source_info, source_member).c_str(), NamedAt::Suffix().c_str());
    } else {
      LogWarning("Could not connect %s of <%s> to %s of <%s>: %s%s", from->Name().c_str(), source->GetName(),
                 target_member ? target_member : "", target->GetName(), lacks(target_info, target_member).c_str(),
                 NamedAt::Suffix().c_str());
    }
    return false;
  }
  return Connect(source, from, target, to);
}

bool JSignalServer::Connect(JObject* source, const Member* source_member, JObject* target,
                            const Member* target_member) {
  if (!source || !target || !source_member || !target_member) {
    LogError("Cannot connect a signal without both objects and members");
    return false;
  }
  Connection* connection = NewConnection(ConnectionKind::Direct);
  connection->source_object = source;
  connection->source_member = source_member;
  connection->target_object = target;
  connection->target_member = target_member;
  connection->UpdatePaths();
  if (!AddIfUnique(connection)) return false;
  IndexUnder(source, connection);
  IndexUnder(target, connection);
  return true;
}

bool JSignalServer::ConnectOut(JObject* source, const Member* source_member, const char* target_path,
                               const Connection** made) {
  return ConnectByPath(ConnectionKind::Out, source, source_member, target_path, made);
}

bool JSignalServer::ConnectIn(JObject* target, const Member* target_member, const char* source_path,
                              const Connection** made) {
  return ConnectByPath(ConnectionKind::In, target, target_member, source_path, made);
}

bool JSignalServer::ConnectByPath(ConnectionKind kind, JObject* object, const Member* member, const char* path,
                                  const Connection** made) {
  if (made) *made = nullptr;
  if (!object || !member || !path) {
    LogError("Cannot connect a signal without an object, a member and a path");
    return false;
  }
  Connection* connection = NewConnection(kind);
  const bool at_source = kind == ConnectionKind::Out;
  (at_source ? connection->source_object : connection->target_object) = object;
  (at_source ? connection->source_member : connection->target_member) = member;
  (at_source ? connection->target_path : connection->source_path) = path;
  connection->UpdatePaths();
  if (!AddIfUnique(connection)) return false;
  IndexUnder(object, connection);
  AddPending(connection);
  if (made) *made = connection;
  return Resolve(*connection);
}

// --- Resolving ---

bool JSignalServer::ResolvePath(const char* path, JObject*& object, const Member*& member,
                                JObject* reference) const {
  object = nullptr;
  member = nullptr;
  if (!path) return false;
  const char* dot = std::strrchr(path, '.');
  const char* name = dot ? dot + 1 : path;
  ClassRegistry& registry = ClassRegistry::Instance();
  if (dot && dot > path) {
    // An object part names that object and no other: until it exists the end stays unknown.
    const InlineString object_part(path, static_cast<int32_t>(dot - path));
    JObject* found = registry.FindObject(object_part.c_str(), nullptr, reference);
    if (!found) return false;
    object = found;
    member = registry.FindMember(found->GetClassName(), name);
    return true;
  }
  for (JObject* up = reference; up; up = up->GetParent()) {
    const ClassInfo* info = up->GetClassInfo();
    if (!info) return false;
    if (const Member* found = info->FindMember(name)) {
      object = up;
      member = found;
      return true;
    }
  }
  return false;
}

bool JSignalServer::ResolveEnd(JObject*& object, const Member*& member, const InlineString& path,
                               JObject* reference, Connection& connection, int side) {
  if (object) {
    // A known object is never looked up again; only its member may still be missing.
    if (!member) member = ClassRegistry::Instance().FindMember(object->GetClassName(), MemberNameOf(path.c_str()));
    return true;
  }
  JObject* found = nullptr;
  const Member* found_member = nullptr;
  if (!ResolvePath(path.c_str(), found, found_member, reference)) return false;
  RemovePending(&connection, side);  // while its path still keys it
  object = found;
  member = found_member;
  IndexUnder(found, &connection);
  return true;
}

bool JSignalServer::Resolve(Connection& connection) {
  if (!ResolveEnd(connection.source_object, connection.source_member, connection.source_path,
                  connection.target_object, connection, 0)) {
    return false;
  }
  if (!ResolveEnd(connection.target_object, connection.target_member, connection.target_path,
                  connection.source_object, connection, 1)) {
    return false;
  }
  connection.resolved = true;
  return true;
}

void JSignalServer::WatchLooseEnd(const Connection& connection, std::string text) {
  if (!connection.resolved) loose_ends_[connection.id] = std::move(text);
}

bool JSignalServer::ResolveOrName(Connection& connection) {
  if (Resolve(connection)) {
    if (!loose_ends_.empty()) loose_ends_.erase(connection.id);
    return true;
  }
  auto found = loose_ends_.find(connection.id);
  if (found == loose_ends_.end()) return false;
  const std::string text = std::move(found->second);
  loose_ends_.erase(found);
  LogWarning("Could not connect %s", text.c_str());
  return false;
}

int32_t JSignalServer::ResolveConnections(JObject* object) {
  int32_t count = 0;
  const size_t begin = Snapshot(object);
  const WalkScope scope(walk_, begin);
  const size_t end = scope.End();
  for (size_t position = begin; position < end; ++position) {
    const WalkEntry entry = walk_[position];  // a copy: nested walks may move the buffer
    Connection& connection = *entry.connection;
    if (connection.id != entry.id) continue;
    if (connection.source_object != object && connection.target_object != object) continue;
    ++count;
    if (!connection.resolved) Resolve(connection);
  }
  return count;
}

// --- Emitting and pulling ---

void JSignalServer::AdvanceSerial() { serial_ = Next(serial_); }

void JSignalServer::Deliver(Connection& connection, const char* signal_name, bool call_unbound, bool pulled) {
  const uint64_t id = connection.id;
  const bool log = log_signals_;
  InlineString from;
  InlineString to;
  if (log) {
    from = connection.source_path;
    to = connection.target_path;
  }
  // The name is copied first: it may be the text of the outer transfer's own name.
  InlineString outer_signal(signal_name);
  std::swap(signal_name_, outer_signal);
  JObject* const outer_sender = sender_;
  sender_ = connection.source_object;

  if (call_unbound && !connection.target_member) {
    const InlineString method(MemberNameOf(connection.target_path.c_str()));
    connection.target_object->CallUnbound(connection.source_object, connection.source_member->Name().c_str(),
                                          method.c_str());
  }
  if (connection.id == id) connection.Transfer();  // the unbound call may have removed it

  sender_ = outer_sender;
  signal_name_ = std::move(outer_signal);
  if (!log) return;
  if (pulled) {
    LogInfo("Signal: %s <- %s", to.c_str(), from.c_str());
  } else {
    LogInfo("Signal: %s -> %s", from.c_str(), to.c_str());
  }
}

bool JSignalServer::Emit(JObject* source, const char* signal_name) {
  // Apart, so that an object without connections leaves before the walk's setting up.
  return source && MayBeIndexed(source) && EmitIndexed(source, signal_name);
}

bool JSignalServer::EmitIndexed(JObject* source, const char* signal_name) {
  // The walk goes over a copy of the index entries: hooks may add and remove connections.
  const size_t begin = Snapshot(source);
  const WalkScope scope(walk_, begin);
  const size_t end = scope.End();
  if (begin == end) return false;
  ++emission_depth_;
  for (size_t position = begin; position < end; ++position) {
    const WalkEntry entry = walk_[position];  // a copy: nested walks may move the buffer
    Connection& connection = *entry.connection;
    if (connection.id != entry.id || connection.source_object != source) continue;
    if (signal_name && (!connection.source_member || !connection.source_member->Name().EqualsNoCase(signal_name))) {
      continue;
    }
    if (connection.serial == serial_) continue;  // fired already in this emission
    if (!connection.resolved && !ResolveOrName(connection)) continue;
    if (!connection.source_member) continue;  // its source has no such member: nothing to send
    connection.serial = serial_;  // before any hook runs, so a cycle stops here
    Deliver(connection, signal_name ? signal_name : "", true, false);
  }
  if (--emission_depth_ == 0) AdvanceSerial();
  return true;
}

bool JSignalServer::Pull(JObject* target, const char* member_name) {
  if (!target) return false;
  const size_t begin = Snapshot(target);
  const WalkScope scope(walk_, begin);
  const size_t end = scope.End();
  for (size_t position = begin; position < end; ++position) {
    const WalkEntry entry = walk_[position];  // a copy: nested walks may move the buffer
    Connection& connection = *entry.connection;
    if (connection.id != entry.id || connection.target_object != target) continue;
    if (member_name && connection.target_member && !connection.target_member->Name().EqualsNoCase(member_name)) {
      continue;
    }
    if (connection.serial == serial_ || connection.pull_round == pull_round_) continue;
    if (!connection.resolved && !ResolveOrName(connection)) continue;
    connection.pull_round = pull_round_;
    // The transfer counts as fired in the running emission; outside one it is a round of its
    // own, so the emissions its setter causes do not send the same value back along it.
    connection.serial = serial_;
    ++emission_depth_;
    Deliver(connection, connection.source_member ? connection.source_member->Name().c_str() : "", false, true);
    if (--emission_depth_ == 0) AdvanceSerial();
    return true;
  }
  pull_round_ = Next(pull_round_);  // everything was taken: the next call starts a new round
  return true;
}

// --- Removing and listing ---

int32_t JSignalServer::DisconnectAll(JObject* object) {
  auto found = index_.find(object);
  if (found == index_.end()) return 0;
  const std::vector<Connection*> list = std::move(found->second);
  index_.erase(found);
  IndexKeyErased(object);
  for (Connection* connection : list) {
    const JObject* other = connection->source_object == object ? connection->target_object : connection->source_object;
    if (other && other != object) Unindex(other, connection);
    FreeConnection(connection);
  }
  return static_cast<int32_t>(list.size());
}

void JSignalServer::ConnectionsOf(const JObject* object, std::vector<const Connection*>& out) const {
  out.clear();
  auto found = index_.find(object);
  if (found == index_.end()) return;
  out.assign(found->second.begin(), found->second.end());
}

void JSignalServer::GetSignalList(StringList& out) const {
  // One entry per index entry, in the order the connections were made (the index is a hash
  // map: its own order says nothing); the two entries of a connection known at both ends
  // are neighbours.
  std::vector<const Connection*> entries;
  for (const auto& [object, list] : index_) entries.insert(entries.end(), list.begin(), list.end());
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Connection* a, const Connection* b) { return a->id < b->id; });
  out.clear();
  for (const Connection* connection : entries) {
    InlineString line;
    if (connection->declared_at_source) {
      AppendEnd(line, connection->source_object, connection->source_member);
      line.Append(" -> ");
      AppendEnd(line, connection->target_object, connection->target_member);
    } else {
      AppendEnd(line, connection->target_object, connection->target_member);
      line.Append(" <- ");
      AppendEnd(line, connection->source_object, connection->source_member);
    }
    out.push_back(std::move(line));
  }
}

StringList JSignalServer::SignalList() const {
  StringList list;
  GetSignalList(list);
  return list;
}

void JSignalServer::DumpConnections() const {
  StringList list;
  GetSignalList(list);
  LogInfo("Dumping connections: %d entries, %d connections", static_cast<int>(list.size()), NumSignals());
  for (size_t position = 0; position < list.size(); ++position) {
    LogInfo("%d: %s", static_cast<int>(position), list[position].c_str());
  }
}
