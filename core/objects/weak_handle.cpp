/*
 * Keeps one shared record per object so weak handles see when it goes: handles count on the
 * record, the last release frees it, and Invalidate nulls its object. Once the table is gone,
 * handles neither acquire nor release.
 */
#include "core/objects/weak_handle.h"

#include "core/objects/class_registry.h"

namespace {

WeakHandleTable* g_weak_handle_table = nullptr;

// The table holders use; building the registry (which owns it) when there is none yet.
WeakHandleTable* TableForHolders() {
  if (g_weak_handle_table) return g_weak_handle_table;
  if (ClassRegistry::IsGone()) return nullptr;  // process exit: holders read null from now on
  return &ClassRegistry::Instance().WeakHandles();
}

}  // namespace

WeakHandleTable::WeakHandleTable() { g_weak_handle_table = this; }

WeakHandleTable::~WeakHandleTable() {
  if (g_weak_handle_table == this) g_weak_handle_table = nullptr;
}

WeakHandleTable* WeakHandleTable::Current() { return g_weak_handle_table; }

// A new record starts at count 0; the caller adds its own. Null gets a record too, shared by null
// handles.
WeakHandleRecord* WeakHandleTable::Acquire(JObject* object) {
  auto found = map_.find(object);
  if (found != map_.end()) return found->second;
  WeakHandleRecord* record = pool_.Acquire();
  record->object = object;
  record->count = 0;
  map_.emplace(object, record);
  return record;
}

void WeakHandleTable::Free(WeakHandleRecord* record) {
  if (!record) return;
  auto found = map_.find(record->object);
  // After Invalidate, the address may carry a newer record that must stay.
  if (found != map_.end() && found->second == record) map_.erase(found);
  pool_.Free(record);
}

void WeakHandleTable::Invalidate(JObject* object) {
  auto found = map_.find(object);
  if (found == map_.end()) return;
  // Holders keep the record and read null; a later object at this address gets a fresh record.
  found->second->object = nullptr;
  map_.erase(found);
}

bool WeakHandleTable::HasEntry(const JObject* object) const { return map_.count(object) != 0; }

void WeakHandle::Release(WeakHandleRecord* record) {
  if (!record) return;
  if (--record->count > 0) return;
  if (g_weak_handle_table) g_weak_handle_table->Free(record);
}

WeakHandle::WeakHandle() : WeakHandle(nullptr) {}

WeakHandle::WeakHandle(JObject* object) {
  if (WeakHandleTable* table = TableForHolders()) {
    record_ = table->Acquire(object);
    ++record_->count;
  }
}

// Acquires through Get, not by sharing other's record pointer.
WeakHandle::WeakHandle(const WeakHandle& other) : WeakHandle(other.Get()) {}

WeakHandle& WeakHandle::operator=(const WeakHandle& other) {
  Assign(other);
  return *this;
}

WeakHandle::~WeakHandle() {
  if (g_weak_handle_table) Release(record_);
}

void WeakHandle::Set(JObject* object) {
  // Without a table the handle keeps its old record.
  if (record_ && record_->object == object) return;
  WeakHandleTable* table = TableForHolders();
  if (!table) return;
  WeakHandleRecord* next = table->Acquire(object);
  ++next->count;
  Release(record_);
  record_ = next;
}

void WeakHandle::Assign(const WeakHandle& other) { Set(other.Get()); }
