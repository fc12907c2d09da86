#pragma once
// LinkedRecordPool: a free-list pool of fixed-size records for the particle server. Storage comes in
// blocks of 512 records chained through a link word. Each record may have a companion record
// of the same size kept apart from it, for what a walk over many records seldom reads: a block
// holds its 512 records, then their 512 companions, so a record's companion always lies 512
// records' bytes further on (CompanionOf). When the free list is empty a block is
// allocated, its first record handed out at once and the other 511 put on the free list so
// that they are handed out in address order. Records are taken from and returned to the head
// of the free list (last returned, first reused); the pool counts the records in use. It grows
// as long as memory lasts and never shrinks, except that FreeAll releases every block. Records
// are neither constructed nor destroyed one by one: the user initialises each record it takes.
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct NoCompanion {};

template <class T, T* T::*Link, class Companion = NoCompanion>
class LinkedRecordPool {
 public:
  static constexpr int32_t kBlockRecords = 512;
  static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_destructible_v<Companion>);

  LinkedRecordPool() = default;
  LinkedRecordPool(const LinkedRecordPool&) = delete;
  LinkedRecordPool& operator=(const LinkedRecordPool&) = delete;
  ~LinkedRecordPool() { FreeAll(); }

  T* Take() {
    T* record = free_;
    if (record) {
      free_ = record->*Link;
    } else {
      Block* block = new Block;
      block->next = blocks_;
      blocks_ = block;
      ++block_count_;
      for (int32_t i = kBlockRecords - 1; i >= 1; --i) Push(&block->records[i]);
      record = &block->records[0];
    }
    ++in_use_;
    return record;
  }
  void Return(T* record) {
    Push(record);
    --in_use_;
  }
  void FreeAll() {
    while (blocks_) {
      Block* next = blocks_->next;
      delete blocks_;
      blocks_ = next;
    }
    free_ = nullptr;
    in_use_ = 0;
    block_count_ = 0;
  }
  // The companion of a record of such a pool (records and companions of the same size).
  static Companion& CompanionOf(T* record) {
    static_assert(sizeof(Companion) == sizeof(T) && offsetof(Block, companions) == kBlockRecords * sizeof(T));
    return *reinterpret_cast<Companion*>(reinterpret_cast<char*>(record) + kBlockRecords * sizeof(T));
  }
  int32_t InUse() const { return in_use_; }
  int32_t Blocks() const { return block_count_; }

 private:
  struct Block {
    T records[kBlockRecords];
    Companion companions[kBlockRecords];
    Block* next = nullptr;  // the previously allocated block
  };
  void Push(T* record) {
    record->*Link = free_;
    free_ = record;
  }

  Block* blocks_ = nullptr;
  T* free_ = nullptr;
  int32_t in_use_ = 0;
  int32_t block_count_ = 0;
};
