#pragma once
// LuaRecordTable: the Lua server's records addressed by int id. Ids are handed out in order
// from a first id and never reused; a lookup of an id not in the table yields null. The table
// does not own its records: the server makes and destroys them. Walks follow no set order.
#include <cstdint>
#include <unordered_map>

template <class Record>
class LuaRecordTable {
 public:
  explicit LuaRecordTable(int32_t first_id) : next_id_(first_id) {}

  int32_t Add(Record* record) {
    const int32_t id = next_id_++;
    records_[id] = record;
    return id;
  }
  Record* Find(int32_t id) const {
    auto found = records_.find(id);
    return found == records_.end() ? nullptr : found->second;
  }
  Record* Take(int32_t id) {  // removes the record from the table and hands it back
    auto found = records_.find(id);
    if (found == records_.end()) return nullptr;
    Record* record = found->second;
    records_.erase(found);
    return record;
  }
  int32_t Count() const { return static_cast<int32_t>(records_.size()); }
  int32_t NextId() const { return next_id_; }
  Record* First() const { return records_.empty() ? nullptr : records_.begin()->second; }
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const auto& [id, record] : records_) visit(record);
  }

 private:
  int32_t next_id_;
  std::unordered_map<int32_t, Record*> records_;
};
