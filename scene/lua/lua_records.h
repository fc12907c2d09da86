#pragma once
// LuaRecordTable: the Lua server's records addressed by int id. Ids are handed out in order
// from a first id and never reused; a lookup of an id not in the table yields null. The table
// does not own its records: the server makes and destroys them. Walks follow no set order.
//
// The records sit in one open-addressed array indexed by the id's low bits (ids are handed
// out in order, so the live ones spread over the slots without hashing), probed linearly; a
// removal shifts the entries after it back, so no slot is ever left as a marker. A thread
// update looks its record up once per resume, so the lookup is a few instructions.
#include <cstddef>
#include <cstdint>
#include <vector>

template <class Record>
class LuaRecordTable {
 public:
  explicit LuaRecordTable(int32_t first_id) : next_id_(first_id) {}

  int32_t Add(Record* record) {  // record is not null
    const int32_t id = next_id_++;
    if (2 * (count_ + 1) > static_cast<int32_t>(slots_.size())) Grow();
    Place(id, record);
    ++count_;
    return id;
  }
  Record* Find(int32_t id) const {
    const size_t at = SlotOf(id);
    return at == kNone ? nullptr : slots_[at].record;
  }
  Record* Take(int32_t id) {  // removes the record from the table and hands it back
    const size_t at = SlotOf(id);
    if (at == kNone) return nullptr;
    Record* record = slots_[at].record;
    Remove(at);
    --count_;
    return record;
  }
  int32_t Count() const { return count_; }
  int32_t NextId() const { return next_id_; }
  Record* First() const {  // any record; a run of First and Take passes each slot about once
    for (size_t k = 0; k < slots_.size(); ++k) {
      const size_t at = (scan_ + k) & Mask();
      if (slots_[at].record) {
        scan_ = at;
        return slots_[at].record;
      }
    }
    return nullptr;
  }
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const Slot& slot : slots_) {
      if (slot.record) visit(slot.record);
    }
  }

 private:
  struct Slot {
    int32_t id = 0;
    Record* record = nullptr;  // null: the slot is free
  };
  static constexpr size_t kNone = ~size_t{0};
  static constexpr size_t kFirstSlots = 16;

  size_t Mask() const { return slots_.size() - 1; }
  size_t Home(int32_t id) const { return static_cast<uint32_t>(id) & Mask(); }

  size_t SlotOf(int32_t id) const {
    if (slots_.empty()) return kNone;
    for (size_t at = Home(id);; at = (at + 1) & Mask()) {
      if (!slots_[at].record) return kNone;
      if (slots_[at].id == id) return at;
    }
  }
  void Place(int32_t id, Record* record) {
    size_t at = Home(id);
    while (slots_[at].record) at = (at + 1) & Mask();
    slots_[at] = Slot{id, record};
  }
  void Grow() {
    std::vector<Slot> old(slots_.empty() ? kFirstSlots : 2 * slots_.size());
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.record) Place(slot.id, slot.record);
    }
  }
  // Empties the slot, moving back each later entry of the probe run that may fill the hole.
  void Remove(size_t hole) {
    for (size_t at = (hole + 1) & Mask(); slots_[at].record; at = (at + 1) & Mask()) {
      const size_t home = Home(slots_[at].id);
      if (((at - home) & Mask()) >= ((at - hole) & Mask())) {
        slots_[hole] = slots_[at];
        hole = at;
      }
    }
    slots_[hole] = Slot{};
  }

  int32_t next_id_;
  int32_t count_ = 0;
  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  mutable size_t scan_ = 0;  // where First looks first
};
