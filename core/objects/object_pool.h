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

void* AllocateObjectMemory(size_t size, size_t alignment);      // never null: throws like new
void FreeObjectMemory(void* memory, size_t size, size_t alignment);  // the size and alignment it was made with

// A standard allocator over the object pool (for the child lists).
template <class T>
struct ObjectPoolAllocator {
  using value_type = T;

  ObjectPoolAllocator() = default;
  template <class U>
  ObjectPoolAllocator(const ObjectPoolAllocator<U>&) {}  // NOLINT: rebinding is implicit

  T* allocate(size_t n) { return static_cast<T*>(AllocateObjectMemory(n * sizeof(T), alignof(T))); }
  void deallocate(T* memory, size_t n) { FreeObjectMemory(memory, n * sizeof(T), alignof(T)); }

  template <class U>
  bool operator==(const ObjectPoolAllocator<U>&) const {
    return true;
  }
};
