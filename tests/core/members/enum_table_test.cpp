/*
 * Checks the enumeration table helpers: reading a value from a name in any case or from a decimal
 * number, writing a value as the first name that has it, listing the names, and the
 * per-enumeration traits. Those traits give each table its own member type number and write
 * unnamed values as numbers so they read back.
 */
#include "core/members/enum_table.h"

#include <gtest/gtest.h>

namespace {
struct SolverModeEnum {
  static constexpr const char* kName = "enum_SolverMode";
  // Alias repeats the value 1 after QuickStep, so a lookup by value must pick the earlier entry;
  // the closing entry only ends the table and is never listed.
  static constexpr EnumEntry kTable[] = {{"Step", 0}, {"QuickStep", 1}, {"Alias", 1}, {"", -1}};
};
struct OtherEnum {
  static constexpr const char* kName = "enum_Other";
  static constexpr EnumEntry kTable[] = {{"A", 0}, {"", -1}};
};
constexpr EnumEntry kEmptyTable[] = {{"", -1}};
}  // namespace

TEST(EnumTable, NamesAndNumbers) {
  int32_t value = -5;
  for (const char* text : {"quickstep", "QUICKSTEP", "QuickStep"}) {
    EXPECT_TRUE(EnumFromText(value, text, SolverModeEnum::kTable)) << text;
    EXPECT_EQ(value, 1) << text;
  }
  // Each case sees the value the case before left; refused texts such as "7x", or a number beyond
  // 32 bits, are not checked against a value.
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } numbers[] = {{"7", true, 7}, {"-3", true, -3}, {" 2", true, 2}, {"", true, 0}, {"7x", false, 0},
                 {"99999999999", false, 0}, {"nothing", false, 0}};
  for (const auto& c : numbers) {
    EXPECT_EQ(EnumFromText(value, c.text, SolverModeEnum::kTable), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  EXPECT_FALSE(EnumFromText(value, "Step", nullptr));

  InlineString text("kept");
  EXPECT_TRUE(EnumToText(text, 1, SolverModeEnum::kTable));
  EXPECT_EQ(text, "QuickStep");  // the first entry with the value
  // A value with no name fails and leaves the text as the previous call wrote it.
  EXPECT_FALSE(EnumToText(text, 7, SolverModeEnum::kTable));
  EXPECT_EQ(text, "QuickStep");
  EXPECT_FALSE(EnumToText(text, 0, kEmptyTable));

  // The stale entry shows that ListEnumNames replaces the list rather than appending: three names
  // come from four entries.
  StringList names{"stale"};
  EXPECT_TRUE(ListEnumNames(names, SolverModeEnum::kTable));
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(names[2], "Alias");
  EXPECT_TRUE(ListEnumNames(names, kEmptyTable));
  EXPECT_TRUE(names.empty());
}

TEST(EnumTable, EachEnumerationHasAValueTypeOfItsOwn) {
  EXPECT_NE(MemberTypeId<EnumTraits<SolverModeEnum>>(), MemberTypeId<EnumTraits<OtherEnum>>());
  EXPECT_NE(MemberTypeId<EnumTraits<SolverModeEnum>>(), MemberTypeId<ValueTraits<int32_t>>());
  EXPECT_STREQ(EnumTraits<SolverModeEnum>::kName, "enum_SolverMode");
  EXPECT_STREQ(EnumTraits<OtherEnum>::kName, "enum_Other");
  StringList names;
  EXPECT_TRUE(EnumTraits<OtherEnum>::ValueNames(names));
  EXPECT_EQ(names.size(), 1u);
}

// A value without a name is written as its number, so it survives a save and a load.
TEST(EnumTable, MemberTextOfAnUnnamedValueIsItsDecimalNumber) {
  // INT32_MIN has the longest decimal text of any 32-bit value, and 1 checks that a named value
  // also comes back.
  for (const int32_t value : {7, -3, INT32_MIN, 1}) {
    InlineString text;
    ASSERT_TRUE(EnumTraits<SolverModeEnum>::ToText(value, text)) << value;
    int32_t back = 99;
    EXPECT_TRUE(EnumTraits<SolverModeEnum>::FromText(text.c_str(), back)) << text.c_str();
    EXPECT_EQ(back, value) << text.c_str();
  }
  InlineString text;
  EXPECT_TRUE(EnumTraits<SolverModeEnum>::ToText(1, text));
  EXPECT_EQ(text, "QuickStep");
}
