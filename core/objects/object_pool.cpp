#include "core/objects/object_pool.h"

#include <memory_resource>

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

namespace {

std::pmr::memory_resource& ObjectPool() {
#if ENGINE_OBJECT_POOL
  constexpr size_t kLargestPooledBlock = 1024;  // larger blocks come from the global heap
  // Never destroyed: objects may outlive every static (a core released by an exit handler).
  static auto* pool = new std::pmr::unsynchronized_pool_resource(std::pmr::pool_options{0, kLargestPooledBlock},
                                                                  std::pmr::new_delete_resource());
  return *pool;
#else
  return *std::pmr::new_delete_resource();
#endif
}

}  // namespace

void* AllocateObjectMemory(size_t size, size_t alignment) { return ObjectPool().allocate(size, alignment); }

void FreeObjectMemory(void* memory, size_t size, size_t alignment) {
  ObjectPool().deallocate(memory, size, alignment);
}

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
