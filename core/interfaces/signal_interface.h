#pragma once
// What objects need of the signal server: connections between members by name, resolving an
// object's pending connections once its subtree exists, emitting and pulling signals, and
// dropping every connection of a dying object. The server publishes itself in
// g_signal_interface when constructed and clears it when destroyed; until then the global is
// null and callers skip the call (an emission without a server reaches nobody).
#include <cstdint>

class JObject;

class SignalInterface {
 public:
  virtual ~SignalInterface() = default;

  // Joins a member of the source to a member of the target; false for a null object, an
  // unregistered class, a member neither class chain has, or a duplicate.
  virtual bool Connect(JObject* source, const char* source_member, JObject* target,
                       const char* target_member) = 0;
  // Tries the object's unresolved connections again; returns how many touch the object.
  virtual int32_t ResolveConnections(JObject* object) = 0;
  // Fires the source's connections whose member has that name (null: every outgoing one).
  virtual bool Emit(JObject* source, const char* signal_name) = 0;
  // Transfers at most one incoming connection of that member (null: any member).
  virtual bool Pull(JObject* target, const char* member_name) = 0;
  // Removes every connection of the object; returns how many were removed.
  virtual int32_t DisconnectAll(JObject* object) = 0;
};

extern SignalInterface* g_signal_interface;  // null until the signal server exists
