#pragma once
// The object pool: the memory of every JObject and of its child list. Blocks come from
// size-class pools apart from the rest of the heap, so a tree built in one go (a load) lies
// close together in the order it was made, and the per-frame walk over it reads mostly
// neighbouring memory instead of stepping over every block allocated between its objects
// (name index entries, member values). Freed blocks are reused by later blocks of their size
// class; the pools keep their memory for the life of the process. Blocks too large for a
// size class (the child lists of wide groups) are rounded up to a power of two and kept when
// freed as well, so a load that follows another takes memory the process already has instead
// of having the system map and fault in fresh pages for every large list again. Main thread
// only, like the objects. Sanitizer builds take every block from the global heap, so that a
// use after free or a leak is still reported.
#include <cstddef>

// The pools: the objects and their child lists, and the name index's entries, each in size
// classes of its own, so that the entries made as objects are named do not come between the
// objects in memory.
enum class PoolKind { Objects, NameIndex };

void* AllocatePoolMemory(PoolKind kind, size_t size, size_t alignment);         // never null: throws like new
void FreePoolMemory(PoolKind kind, void* memory, size_t size, size_t alignment);  // as it was made

inline void* AllocateObjectMemory(size_t size, size_t alignment) {
  return AllocatePoolMemory(PoolKind::Objects, size, alignment);
}
inline void FreeObjectMemory(void* memory, size_t size, size_t alignment) {
  FreePoolMemory(PoolKind::Objects, memory, size, alignment);
}

// A standard allocator over one of the pools.
template <class T, PoolKind kKind>
struct PoolAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = PoolAllocator<U, kKind>;
  };

  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U, kKind>&) {}  // NOLINT: rebinding is implicit

  T* allocate(size_t n) { return static_cast<T*>(AllocatePoolMemory(kKind, n * sizeof(T), alignof(T))); }
  void deallocate(T* memory, size_t n) { FreePoolMemory(kKind, memory, n * sizeof(T), alignof(T)); }

  template <class U>
  bool operator==(const PoolAllocator<U, kKind>&) const {
    return true;
  }
};

template <class T>
using ObjectPoolAllocator = PoolAllocator<T, PoolKind::Objects>;  // the child lists
template <class T>
using NameIndexAllocator = PoolAllocator<T, PoolKind::NameIndex>;
