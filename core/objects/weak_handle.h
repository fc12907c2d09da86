#pragma once
// Weak handles: references to objects that one does not own. A WeakHandle reads as its
// object while the object lives and as null once it has been destroyed, so a holder never
// touches a dead object. All holders of one object share one counted record; the table maps
// live objects to their records and the object's destruction empties its record. Reading a
// handle never fails. Main thread only.
#include <cstdint>
#include <unordered_map>

#include "core/base/record_pool.h"

class JObject;

// One shared record: the object (null once it died, or for the empty handle) and the number
// of holders.
struct WeakHandleRecord {
  JObject* object = nullptr;
  int32_t count = 0;
};

// Owned by the class registry. Records come from a pool growing by blocks of 128.
class WeakHandleTable {
 public:
  WeakHandleTable();   // becomes the table that holders use
  ~WeakHandleTable();  // holders left over afterwards read null
  WeakHandleTable(const WeakHandleTable&) = delete;
  WeakHandleTable& operator=(const WeakHandleTable&) = delete;

  static WeakHandleTable* Current();  // the live table, or null

  // The object's record (null allowed: the shared empty one), made with count 0 when new.
  WeakHandleRecord* Acquire(JObject* object);
  void Free(WeakHandleRecord* record);  // back to the pool; the map entry goes if it is this one
  void Invalidate(JObject* object);     // the object died: its record now reads null
  int32_t RecordsInUse() const { return pool_.InUse(); }
  bool HasEntry(const JObject* object) const;  // the map holds a record for this object

 private:
  std::unordered_map<const JObject*, WeakHandleRecord*> map_;
  RecordPool<WeakHandleRecord> pool_;
};

// A holder: one counted reference to a shared record. Starts as the empty handle.
class WeakHandle {
 public:
  WeakHandle();
  explicit WeakHandle(JObject* object);
  WeakHandle(const WeakHandle& other);
  WeakHandle& operator=(const WeakHandle& other);
  ~WeakHandle();

  void Set(JObject* object);              // nothing when it already refers to that object
  void Assign(const WeakHandle& other);   // Set with the other holder's current object
  JObject* Get() const { return record_ ? record_->object : nullptr; }
  bool IsEmpty() const { return Get() == nullptr; }
  const WeakHandleRecord* Record() const { return record_; }

  // Drops one holder's count on a record; at 0 the record returns to the table's pool.
  static void Release(WeakHandleRecord* record);

 private:
  WeakHandleRecord* record_ = nullptr;
};
