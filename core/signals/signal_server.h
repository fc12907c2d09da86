#pragma once
// The signal server "signal": owner of every connection between object members. A
// connection joins a member of a source object to a member of a target object; when the
// source emits a signal named like its member the value travels along the connection into
// the target property, into the target method (with the source's Tag), or, when the target
// has no such member, to the target's CallUnbound. Object files declare connections by path
// (">>" push, "<<" pull); ends that cannot be found yet stay pending and are tried again when
// the object's subtree has initialised and whenever an emission reaches them.
//
// Promises: every connection is indexed under each end object once that end is known (once
// per object, also when both ends are one object), so destroying either end removes it and
// nothing dangles; within one outermost emission each connection fires at most once, nested
// emissions included, which stops cycles; connections and objects destroyed by a hook during
// an emission are never touched again; each transfer carries its value on its own stack.
// Refusals (duplicates, unresolvable ends) answer false without a log line, but for a direct
// connection by names to a member its object lacks. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/inline_string.h"
#include "core/base/record_pool.h"
#include "core/base/string_list.h"
#include "core/interfaces/signal_interface.h"
#include "core/objects/object.h"

class Member;

// How a connection came about; the object file writers save kinds In and Out with the
// object that declared them.
enum class ConnectionKind : int32_t {
  Direct = 0,  // made by JSignalServer::Connect (scripts, editors); never saved
  In = 1,      // declared with "<<" at the target
  Out = 2,     // declared with ">>" at the source
};

// One connection record. Ends are null while unresolved; the target member stays null when
// the target object has no member of that name (the signal then goes to CallUnbound).
struct Connection {
  JObject* source_object = nullptr;
  JObject* target_object = nullptr;
  const Member* source_member = nullptr;
  const Member* target_member = nullptr;
  InlineString source_path;  // object path, ".", member name; or the text an object file gave
  InlineString target_path;
  ConnectionKind kind = ConnectionKind::Direct;
  bool declared_at_source = false;  // Direct and Out; false for In
  bool resolved = false;            // both ends have been looked up
  int32_t serial = 0;               // the emission serial in which it last fired
  int32_t pull_round = 0;           // the pull round in which it was last pulled
  uint64_t id = 0;                  // unique while in use, 0 when free: tells a reused record apart

  // Could a and b be the same connection? Known ends must agree; while a has an unknown
  // object, path texts present on both sides must agree too (case ignored).
  static bool Matches(const Connection& a, const Connection& b);
  // The full path of the object, ".", the member's name.
  static void EndpointPath(const JObject* object, const Member* member, InlineString& out);
  void UpdatePaths();  // recomputes the path of each end whose object and member are known
  // Moves the value from source to target: method target invoked with the source's Tag; method
  // source sends its Tag as text; equal types copy the value; else through text. False unless
  // both members are known.
  bool Transfer() const;
};

class JSignalServer : public JObject, public SignalInterface {
  ENGINE_CLASS(JSignalServer)

  JSignalServer();   // names itself "signal" and becomes the published signal server
  ~JSignalServer() override;  // unpublishes itself when still published

  void Describe(ClassInfo& info) override;

  // SignalInterface: by member names; false for null objects, unregistered classes, a
  // member its class chain lacks, or a duplicate. A member lacked is named in the log,
  // with where the NamedAt in force says the connection was asked for (a script's line).
  bool Connect(JObject* source, const char* source_member, JObject* target, const char* target_member) override;
  int32_t ResolveConnections(JObject* object) override;  // retries pending ones; counts the object's
  bool Emit(JObject* source, const char* signal_name) override;  // null name: every outgoing one
  // At most one incoming connection per call, taking them in turn; a call that finds none
  // left in the round starts a new round.
  bool Pull(JObject* target, const char* member_name) override;
  int32_t DisconnectAll(JObject* object) override;       // removes and counts the object's connections

  // A direct connection between two known members; false for a duplicate or a missing part.
  bool Connect(JObject* source, const Member* source_member, JObject* target, const Member* target_member);
  // ">>": from the source's member to the object at the path; resolved at once when possible.
  // made (when given) receives the new connection, null for a refused one.
  bool ConnectOut(JObject* source, const Member* source_member, const char* target_path,
                  const Connection** made = nullptr);
  // "<<": from the object at the path to the target's member; resolved at once when possible.
  bool ConnectIn(JObject* target, const Member* target_member, const char* source_path,
                 const Connection** made = nullptr);

  // Finds the object and member a path names, relative to the reference object. A path with
  // an object part ("door.Visible") names that object only; a bare member name ("Visible")
  // means the reference object's or its nearest ancestor's member of that name.
  bool ResolvePath(const char* path, JObject*& object, const Member*& member, JObject* reference) const;
  bool Resolve(Connection& connection);  // looks up the unknown ends; true once both are known

  // A connection an author wrote whose other end is not found once its tree is made: the
  // text (what, where and why) is logged once, "Could not connect <text>", at the first
  // emission or pull along it that still cannot find the end; an end made meanwhile says
  // nothing.
  void WatchLooseEnd(const Connection& connection, std::string text);

  void ConnectionsOf(const JObject* object, std::vector<const Connection*>& out) const;  // index order
  void GetSignalList(StringList& out) const;  // one line per index entry, oldest connection first
  StringList SignalList() const;              // the same, as the reflected "SignalList"
  int32_t NumSignals() const { return pool_.InUse(); }  // connection records in use
  void DumpConnections() const;               // logs the signal list

  JObject* CurrentSender() const { return sender_; }              // null outside a transfer
  const InlineString& CurrentSignalName() const { return signal_name_; }  // empty outside one

 private:
  struct WalkEntry {
    Connection* connection;
    uint64_t id;
  };

  Connection* NewConnection(ConnectionKind kind);
  void FreeConnection(Connection* connection);
  // A declared connection (In or Out) from the declaring object's member to a path.
  bool ConnectByPath(ConnectionKind kind, JObject* object, const Member* member, const char* path,
                     const Connection** made);
  bool AddIfUnique(Connection* connection);  // frees a duplicate and answers false
  bool HasMatch(const Connection& connection) const;  // Connection::Matches(connection, some live one)
  void AddPending(Connection* connection);     // files each end whose object is unknown
  void RemovePending(Connection* connection, int side);  // side 0 source, 1 target
  void IndexUnder(JObject* object, Connection* connection);  // once per object
  void Unindex(const JObject* object, const Connection* connection);
  // Appends the object's index entries to walk_ and returns where they begin; the caller
  // walks walk_ from there by position (nested walks append behind it) and cuts it back.
  size_t Snapshot(const JObject* object);
  bool EmitIndexed(JObject* source, const char* signal_name);  // Emit's walk
  bool ResolveEnd(JObject*& object, const Member*& member, const InlineString& path, JObject* reference,
                  Connection& connection, int side);
  // Fires one marked connection: names the sender for the transfer's duration, calls
  // CallUnbound first when asked and the target lacks the member, transfers, logs.
  void Deliver(Connection& connection, const char* signal_name, bool call_unbound, bool pulled);
  void AdvanceSerial();
  bool ResolveOrName(Connection& connection);  // Resolve; a watched loose end failing is named

  RecordPool<Connection> pool_;
  std::unordered_map<const JObject*, std::vector<Connection*>> index_;  // insertion order per key
  // How many keys of the index fall on each slot (by their address): an emitting object whose
  // slot holds none has no connections, found without the index's lookup. Most objects that
  // emit, at every frame, have none.
  static constexpr size_t kIndexSlots = 4096;
  static size_t IndexSlot(const JObject* object);
  void IndexKeyAdded(const JObject* object) { ++index_slots_[IndexSlot(object)]; }
  void IndexKeyErased(const JObject* object) { --index_slots_[IndexSlot(object)]; }
  bool MayBeIndexed(const JObject* object) const { return index_slots_[IndexSlot(object)] != 0; }
  std::array<uint32_t, kIndexSlots> index_slots_{};
  // Live connections whose source (0) or target (1) object is still unknown, by that end's path
  // text in lower case. Such a connection is indexed only under its other end, so a new one
  // can match it without sharing an indexed object; these lists find it without a full scan.
  std::unordered_map<std::string, std::unordered_set<Connection*>> pending_[2];
  // The walks under way, innermost last: kept between calls, so a walk allocates nothing
  // once the buffer has grown to the deepest nesting seen.
  std::vector<WalkEntry> walk_;
  std::unordered_map<uint64_t, std::string> loose_ends_;  // by connection id: the text to name it by
  uint64_t next_id_ = 0;
  int32_t serial_ = 1;       // the emission serial
  int32_t pull_round_ = 1;   // the round of pulls; advanced when a pull finds nothing to take
  int32_t emission_depth_ = 0;  // emissions under way (nested ones count)
  JObject* sender_ = nullptr;
  InlineString signal_name_;
  bool log_signals_ = false;
};

extern JSignalServer* g_signal_server;  // the published server object, or null
