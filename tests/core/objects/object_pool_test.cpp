/*
 * Checks that objects and child lists get their own correctly aligned memory across many block
 * sizes and alignments, after frees, and as child lists grow and shrink. It also checks that
 * ObjectPoolAllocator works as the allocator of a standard vector. Each object test builds objects
 * under a parent it holds with AddRef. The parent's one Release at the end gives the children back
 * through the same path.
 */
#include "core/objects/object_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/objects/object.h"

namespace {

// Subclasses of several sizes and alignments; each fills its own bytes with a pattern.
template <size_t Bytes, size_t Alignment = alignof(std::max_align_t)>
class alignas(Alignment) Sized : public JObject {
 public:
  // Each instance fills all of its own bytes with the pattern, so a neighbour placed over the same
  // memory would change what Holds finds.
  explicit Sized(uint8_t pattern) { std::memset(bytes, pattern, sizeof(bytes)); }
  bool Holds(uint8_t pattern) const {
    for (uint8_t byte : bytes) {
      if (byte != pattern) return false;
    }
    return true;
  }
  uint8_t bytes[Bytes];
};

// Makes objects of one class under a parent, checks their alignment and that no two of them
// share memory, then releases them with the parent.
template <class C>
void CheckObjectsOf() {
  SCOPED_TRACE(testing::Message() << "size " << sizeof(C) << ", alignment " << alignof(C));
  auto* parent = new JObject;
  // The extra count makes the Release at the end the one that ends the parent, and with it the
  // children it counts.
  parent->AddRef();
  std::vector<C*> made;
  for (int32_t i = 0; i < 40; ++i) {
    // Pattern i + 1 gives each of the 40 objects a different byte value, so overlapping storage
    // shows up as a mismatch.
    auto* object = new C(static_cast<uint8_t>(i + 1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % alignof(C), 0u);
    parent->AddChild(object);
    made.push_back(object);
  }
  // This runs only after all 40 exist, so an object placed over an earlier one would already have
  // overwritten the earlier one's pattern.
  for (size_t i = 0; i < made.size(); ++i) EXPECT_TRUE(made[i]->Holds(static_cast<uint8_t>(i + 1)));
  parent->Release();
}

TEST(ObjectPool, ObjectsOfEverySizeAndAlignmentGetTheirOwnAlignedMemory) {
  CheckObjectsOf<Sized<1>>();
  CheckObjectsOf<Sized<24>>();
  CheckObjectsOf<Sized<200>>();
  CheckObjectsOf<Sized<3000>>();  // past the largest pooled block
  // These alignments go past the default, and the modulo check in CheckObjectsOf covers them.
  CheckObjectsOf<Sized<8, 64>>();
  CheckObjectsOf<Sized<100, 128>>();
}

TEST(ObjectPool, ObjectsMadeAfterOthersWereFreedDoNotShareMemory) {
  auto* parent = new JObject;
  parent->AddRef();
  for (int32_t i = 0; i < 30; ++i) parent->AddChild(new Sized<40>(1));
  // Counting down from 29 by twos removes indices 29, 27, ..., 1, which is fifteen children,
  // without shifting the indices still to come. The even-indexed children with pattern 1 survive.
  for (int32_t i = 29; i >= 0; i -= 2) parent->RemoveChild(parent->GetChild(i));  // every second one
  // The new objects may take the freed blocks, and each carries pattern i + 2, so none can pass
  // for a survivor.
  for (int32_t i = 0; i < 30; ++i) parent->AddChild(new Sized<40>(static_cast<uint8_t>(i + 2)));
  // 15 survivors plus 30 new children gives 45.
  ASSERT_EQ(parent->NumChildren(), 45);
  for (int32_t i = 0; i < 15; ++i) EXPECT_TRUE(static_cast<Sized<40>*>(parent->GetChild(i))->Holds(1));
  for (int32_t i = 0; i < 30; ++i) {
    EXPECT_TRUE(static_cast<Sized<40>*>(parent->GetChild(15 + i))->Holds(static_cast<uint8_t>(i + 2)));
  }
  parent->Release();
}

TEST(ObjectPool, ChildListsGrowPastThePooledSizesAndShrinkBack) {
  auto* parent = new JObject;
  parent->AddRef();
  std::vector<JObject*> children;
  for (int32_t i = 0; i < 5000; ++i) {
    children.push_back(new JObject);
    // Even i appends and odd i inserts at the front. So children[4999] is the last one put at the
    // front, and children[4998] is the last one appended.
    parent->AddChild(children.back(), i % 2 == 0 ? -1 : 0);  // front and back
  }
  ASSERT_EQ(parent->NumChildren(), 5000);
  EXPECT_EQ(parent->GetChild(0), children[4999]);
  EXPECT_EQ(parent->GetChild(4999), children[4998]);
  while (parent->NumChildren() > 1) parent->RemoveChild(parent->GetChild(0));
  EXPECT_EQ(parent->GetChild(0), children[4998]);
  parent->Release();
}

TEST(ObjectPool, TheAllocatorHandsOutAndTakesBackBlocksOfAnySize) {
  std::vector<int64_t, ObjectPoolAllocator<int64_t>> values;
  // 100000 pushes make the vector reallocate through the allocator many times. The sum checks that
  // no value was lost: 3 × (0 + … + 99999) = 3 × 4999950000.
  for (int64_t i = 0; i < 100000; ++i) values.push_back(i * 3);
  int64_t sum = 0;
  for (int64_t value : values) sum += value;
  EXPECT_EQ(sum, 3 * (99999LL * 100000LL / 2));
  // Allocators of different element types compare equal, so memory from one may go back through
  // another.
  EXPECT_TRUE(ObjectPoolAllocator<int64_t>() == ObjectPoolAllocator<char>());
}

}  // namespace
