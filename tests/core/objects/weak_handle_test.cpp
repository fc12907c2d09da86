/*
 * Weak handles are tested here: every holder of one object shares a single pooled record whose
 * count is its number of holders. That record reads null once the object is released, and it goes
 * back to the pool only when its last holder moves on. Empty handles share one record of their
 * own, which exists only while something holds it. The pool grows in blocks of 128 and hands out
 * freed records before new ones.
 */
#include "core/objects/weak_handle.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/objects/object.h"
#include "support/registry_fixture.h"

namespace {

class WeakHandleTest : public RegistryTest {
 protected:
  WeakHandleTable& Table() { return Registry().WeakHandles(); }
};

TEST_F(WeakHandleTest, HoldersShareOneRecordThatEmptiesWhenTheObjectDies) {
  // Counts are taken relative to this base, since the fixture's registry may already hold records.
  const int32_t base = Table().RecordsInUse();
  JObject* object = new JObject;
  auto first = std::make_unique<WeakHandle>(object);
  WeakHandle second;
  second.Set(object);
  ASSERT_EQ(first->Record(), second.Record());
  EXPECT_EQ(first->Record()->count, 2);
  EXPECT_EQ(first->Get(), object);
  EXPECT_EQ(Table().RecordsInUse(), base + 1);  // the empty one went when its holder moved on

  object->Release();
  EXPECT_EQ(first->Get(), nullptr);
  EXPECT_EQ(second.Get(), nullptr);
  EXPECT_TRUE(second.IsEmpty());
  EXPECT_FALSE(Table().HasEntry(object));
  first.reset();
  EXPECT_EQ(second.Record()->count, 1);  // still held: not back in the pool yet
  second.Set(nullptr);                   // already reads null: stays on the dead record
  EXPECT_EQ(second.Record()->count, 1);
  const WeakHandleRecord* dead = second.Record();
  // Assigning an empty handle keeps second on the dead record too, just as Set(nullptr) did.
  second.Assign(WeakHandle());
  EXPECT_EQ(second.Record(), dead);
}

TEST_F(WeakHandleTest, SettingTheSameObjectChangesNoCount) {
  JObject* object = new JObject;
  WeakHandle holder(object);
  const WeakHandleRecord* record = holder.Record();
  holder.Set(object);
  // Self-assignment and setting the same object leave the count at 1.
  holder.Assign(holder);
  EXPECT_EQ(holder.Record(), record);
  EXPECT_EQ(record->count, 1);
  WeakHandle copy(holder);
  WeakHandle assigned;
  assigned = holder;
  // holder, copy and assigned make three holders.
  EXPECT_EQ(record->count, 3);
  EXPECT_EQ(assigned.Get(), object);
  object->Release();
  EXPECT_EQ(copy.Get(), nullptr);
}

TEST_F(WeakHandleTest, TheEmptyHandleIsSharedWhileHeld) {
  const int32_t base = Table().RecordsInUse();
  JObject* object = new JObject;
  {
    WeakHandle empty;
    WeakHandle other;
    EXPECT_EQ(empty.Record(), other.Record());
    EXPECT_EQ(empty.Get(), nullptr);
    WeakHandle moving(object);
    moving.Set(nullptr);
    EXPECT_EQ(moving.Record(), empty.Record());
    // empty, other and the moved handle make three holders.
    EXPECT_EQ(empty.Record()->count, 3);
    EXPECT_FALSE(Table().HasEntry(object));  // its last holder moved away
  }
  // Leaving the scope dropped the shared empty record; the next empty handle creates it again with
  // a count of 1.
  EXPECT_FALSE(Table().HasEntry(nullptr));
  EXPECT_EQ(Table().RecordsInUse(), base);
  WeakHandle fresh;
  EXPECT_TRUE(Table().HasEntry(nullptr));
  EXPECT_EQ(fresh.Record()->count, 1);
  object->Release();
}

TEST_F(WeakHandleTest, ARecordFreedAfterItsObjectDiedLeavesTheNextOwnerAlone) {
  JObject* dying = new JObject;
  auto holder = std::make_unique<WeakHandle>(dying);
  dying->Release();
  JObject* living = new JObject;
  WeakHandle other(living);
  holder.reset();  // frees the dead record; the map entries of others stay
  JObject* newcomer = new JObject;
  WeakHandle reused(newcomer);  // takes the freed record from the pool
  EXPECT_EQ(other.Get(), living);
  EXPECT_EQ(reused.Get(), newcomer);
  EXPECT_TRUE(Table().HasEntry(living));
  EXPECT_TRUE(Table().HasEntry(newcomer));
  living->Release();
  // reused may sit in the slot the dead record left, yet releasing living leaves it untouched.
  EXPECT_EQ(reused.Get(), newcomer);
  newcomer->Release();
  EXPECT_EQ(reused.Get(), nullptr);
}

TEST(RecordPool, GrowsByBlocksAndReusesFreedRecordsFirst) {
  RecordPool<WeakHandleRecord> pool;
  EXPECT_EQ(pool.Capacity(), 0);
  WeakHandleRecord* first = pool.Acquire();
  EXPECT_EQ(pool.Capacity(), 128);
  first->count = 9;
  for (int i = 0; i < 127; ++i) pool.Acquire();
  EXPECT_EQ(pool.Capacity(), 128);
  pool.Acquire();
  // The 129th record needs a second block: 2 × 128 = 256.
  EXPECT_EQ(pool.Capacity(), 256);
  EXPECT_EQ(pool.InUse(), 129);
  pool.Free(first);
  WeakHandleRecord* again = pool.Acquire();
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->count, 0);  // reset to its default state
  // One free and one acquire leave 129 in use.
  EXPECT_EQ(pool.InUse(), 129);
}

}  // namespace
