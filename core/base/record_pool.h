#pragma once
// A pool of small records with stable addresses. It grows by blocks of a fixed number of
// records and never shrinks; a freed record is reset to its default state and handed out
// again before any fresh one. The class descriptors, the weak-handle records and the signal
// connections come from such pools. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

template <class T, int32_t kBlockSize = 128>
class RecordPool {
 public:
  RecordPool() = default;
  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;

  // A freed record when there is one, else the next fresh record (a new block when needed).
  T* Acquire() {
    ++in_use_;
    if (!free_.empty()) {
      T* record = free_.back();
      free_.pop_back();
      return record;
    }
    if (blocks_.empty() || next_in_block_ == kBlockSize) {
      blocks_.push_back(std::make_unique<T[]>(kBlockSize));
      next_in_block_ = 0;
    }
    return &blocks_.back()[next_in_block_++];
  }

  // Resets the record and keeps it for the next Acquire. The record must come from this pool.
  void Free(T* record) {
    if (!record) return;
    *record = T{};
    free_.push_back(record);
    --in_use_;
  }

  int32_t InUse() const { return in_use_; }                                     // acquired, not freed
  int32_t Capacity() const { return static_cast<int32_t>(blocks_.size()) * kBlockSize; }  // records in all blocks

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::vector<T*> free_;
  int32_t next_in_block_ = 0;
  int32_t in_use_ = 0;
};
