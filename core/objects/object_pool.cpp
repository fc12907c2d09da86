#include "core/objects/object_pool.h"

#include <algorithm>
#include <bit>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/objects/object.h"

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_OBJECT_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_OBJECT_POOL 0
#endif
#endif
#ifndef ENGINE_OBJECT_POOL
#define ENGINE_OBJECT_POOL 1
#endif

#if ENGINE_OBJECT_POOL
namespace {

constexpr size_t kGrain = 16;                // blocks of a size class are multiples of this
constexpr size_t kLargestPooledBlock = 1024;  // the largest block of a size class
constexpr size_t kSizeClasses = kLargestPooledBlock / kGrain;
constexpr size_t kFirstChunk = 4096;     // a size class's first chunk; each next one doubles
constexpr size_t kLargestChunk = 2 << 20;  // one huge page of the system
constexpr size_t kLargeClasses = 64;     // large blocks by power of two
// Chunks start on a cache line, so the first 32 bytes of an object of 96 bytes (what the
// per-frame walk reads) never straddle two lines.
constexpr size_t kChunkAlignment = 64;

// Memory for a chunk or a large block. One of a huge page's size or more is aligned to it and
// marked for huge pages where the system has them, so that a large load's first touch of it
// costs one page fault instead of one every 4 KiB.
void* NewChunk(size_t size) {
  if (size < kLargestChunk) return ::operator new(size, std::align_val_t(kChunkAlignment));
  void* memory = ::operator new(size, std::align_val_t(kLargestChunk));
#if defined(MADV_HUGEPAGE)
  madvise(memory, size, MADV_HUGEPAGE);  // a hint: without huge pages nothing changes
#endif
  return memory;
}

struct FreeBlock {
  FreeBlock* next;
};

// Blocks of one size carved from chunks that are never given back; freed blocks on a list.
struct SizeClass {
  FreeBlock* free = nullptr;
  char* next = nullptr;  // the untouched rest of the newest chunk
  char* end = nullptr;
  size_t chunk = kFirstChunk / 2;
};

class ObjectHeap {
 public:
  void* Allocate(size_t size, size_t alignment) {
    if (alignment > kGrain) return ::operator new(size, std::align_val_t(alignment));
    if (size > kLargestPooledBlock) return AllocateLarge(size);
    SizeClass& pool = classes_[ClassOf(size)];
    if (FreeBlock* block = pool.free) {
      pool.free = block->next;
      return block;
    }
    const size_t block_size = (ClassOf(size) + 1) * kGrain;
    if (static_cast<size_t>(pool.end - pool.next) < block_size) {
      pool.chunk = std::min(pool.chunk * 2, kLargestChunk);
      pool.next = static_cast<char*>(NewChunk(pool.chunk));
      pool.end = pool.next + pool.chunk / block_size * block_size;
    }
    void* block = pool.next;
    pool.next += block_size;
    return block;
  }

  void Free(void* memory, size_t size, size_t alignment) {
    if (!memory) return;
    if (alignment > kGrain) {
      ::operator delete(memory, std::align_val_t(alignment));
      return;
    }
    FreeBlock*& list = size > kLargestPooledBlock ? large_[LargeClassOf(size)] : classes_[ClassOf(size)].free;
    auto* block = static_cast<FreeBlock*>(memory);
    block->next = list;
    list = block;
  }

 private:
  static size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / kGrain; }
  static size_t LargeClassOf(size_t size) { return static_cast<size_t>(std::bit_width(size - 1)); }

  void* AllocateLarge(size_t size) {
    const size_t index = LargeClassOf(size);
    if (index >= kLargeClasses) throw std::bad_alloc();
    if (FreeBlock* block = large_[index]) {
      large_[index] = block->next;
      return block;
    }
    return NewChunk(size_t{1} << index);
  }

  SizeClass classes_[kSizeClasses];
  FreeBlock* large_[kLargeClasses] = {};
};

ObjectHeap* g_heaps = nullptr;  // made on first use; never destroyed: objects may outlive every static

ObjectHeap& Heap(PoolKind kind) {
  if (!g_heaps) g_heaps = new ObjectHeap[2];
  return g_heaps[kind == PoolKind::Objects ? 0 : 1];
}

}  // namespace

void* AllocatePoolMemory(PoolKind kind, size_t size, size_t alignment) { return Heap(kind).Allocate(size, alignment); }

void FreePoolMemory(PoolKind kind, void* memory, size_t size, size_t alignment) {
  Heap(kind).Free(memory, size, alignment);
}
#else
void* AllocatePoolMemory(PoolKind, size_t size, size_t alignment) {
  return ::operator new(size, std::align_val_t(alignment));
}

void FreePoolMemory(PoolKind, void* memory, size_t /*size*/, size_t alignment) {
  ::operator delete(memory, std::align_val_t(alignment));
}
#endif

void* JObject::operator new(size_t size) { return AllocateObjectMemory(size, alignof(std::max_align_t)); }

void* JObject::operator new(size_t size, std::align_val_t alignment) {
  return AllocateObjectMemory(size, static_cast<size_t>(alignment));
}

void JObject::operator delete(void* memory, size_t size) {
  FreeObjectMemory(memory, size, alignof(std::max_align_t));
}

void JObject::operator delete(void* memory, size_t size, std::align_val_t alignment) {
  FreeObjectMemory(memory, size, static_cast<size_t>(alignment));
}
