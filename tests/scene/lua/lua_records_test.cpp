#include "scene/lua/lua_records.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

struct Record {
  int32_t id = 0;
};

// Adds and takes records so that a few dozen live among ids that run far past the table's
// size: later ids land on the slots of long-lived ones and probe past them, and removals open
// holes inside those runs. Every lookup is checked against a plain map along the way.
TEST(LuaRecordTable, LookupsStayRightThroughGrowthAndRemovals) {
  LuaRecordTable<Record> table(1);
  std::vector<Record> records(3000);
  std::map<int32_t, Record*> expected;
  const auto check = [&] {
    ASSERT_EQ(table.Count(), static_cast<int32_t>(expected.size()));
    for (int32_t id = 0; id <= table.NextId(); ++id) {
      const auto found = expected.find(id);
      ASSERT_EQ(table.Find(id), found == expected.end() ? nullptr : found->second) << "id " << id;
    }
  };
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].id = table.Add(&records[i]);
    expected[records[i].id] = &records[i];
    // The record added 20 steps ago goes, unless it is one of the long-lived ones.
    if (i >= 20 && (i - 20) % 97 != 0) {
      const int32_t id = records[i - 20].id;
      EXPECT_EQ(table.Take(id), expected[id]);
      expected.erase(id);
    }
    if (i % 250 == 249) check();
  }
  EXPECT_EQ(table.Take(records[1].id), nullptr);  // taken already
  EXPECT_EQ(table.Find(-5), nullptr);
  int32_t visited = 0;
  table.ForEach([&](Record* record) {
    EXPECT_EQ(expected.at(record->id), record);
    ++visited;
  });
  EXPECT_EQ(visited, table.Count());
  while (Record* record = table.First()) {  // how a server lets every thread go
    EXPECT_EQ(table.Take(record->id), record);
    expected.erase(record->id);
  }
  EXPECT_TRUE(expected.empty());
  check();
}

}  // namespace
