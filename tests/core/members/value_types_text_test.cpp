/*
 * Tests StringList text and binary forms. Text is written as quoted items between braces, and the
 * reader is lenient about braces, quotes, blanks and empty items. Binary reads must refuse
 * truncated streams and impossible counts, and leave the list empty.
 */
#include "core/members/value_types_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/stream.h"

namespace {

// Converts to std::string so mismatches print as readable item lists.
std::vector<std::string> Items(const StringList& list) {
  std::vector<std::string> items;
  for (const InlineString& item : list) items.emplace_back(item.View());
  return items;
}

std::string ListText(const StringList& list) {
  InlineString text;
  StringListToText(list, text);
  return std::string(text.View());
}

TEST(StringListText, WritesQuotedItemsBetweenBraces) {
  EXPECT_EQ(ListText({"a", "b"}), "{ \"a\", \"b\" }");
  EXPECT_EQ(ListText({}), "{  }");
  EXPECT_EQ(ListText({"say \"hi\""}), "{ \"say \"hi\"\" }");  // quotes are not escaped
}

TEST(StringListText, ReadsItemsBetweenSeparators) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases = {
      {"{ \"a\", \"b\" }", {"a", "b"}},
      {"{  }", {}},
      {"", {}},
      {"{}", {}},
      {"plain", {"plain"}},
      {"a,b,,c", {"a", "b", "c"}},                 // empty items are dropped
      {"{ two words,  next }", {"two words", "next "}},  // blanks after an item's start stay
      {"{ \"a\"\n\t\"b\" }", {"a", "b"}},
      {"\"x }y\"", {"x ", "y"}},                   // '}' ends an item wherever it stands
      {"{ \"{ 1.5\", \"b\" }", {"{ 1.5", "b"}},       // one opening brace is skipped, not two
      {"{ \"a\" } \"b\"", {"a", "b"}},                 // nothing after a closing brace is dropped
  };
  for (const Case& c : cases) {
    // Starts from "old" so each case checks that the reader replaces the list instead of appending
    // to it.
    StringList list = {"old"};
    TextToStringList(c.text, list);
    EXPECT_EQ(Items(list), c.items) << c.text;
  }
}

TEST(StringListText, WrittenFormReadsBack) {
  // The last list holds items starting with '{': the reader skips only one opening brace, so these
  // survive a write and read.
  for (const StringList& list : {StringList{}, StringList{"a", "b"}, StringList{"with blank", "x", "y z"},
                                 StringList{"{", "{b"}}) {
    StringList back = {"old"};
    TextToStringList(ListText(list).c_str(), back);
    EXPECT_EQ(back, list) << ListText(list);
  }
}

TEST(StringListBinary, RoundTripsAndRefusesLyingCounts) {
  const StringList list = {"door", "", InlineString(std::string(40, 'k'))};
  MemOutStream out;
  ASSERT_TRUE(WriteStringList(out, list));
  out.Flush();
  // A 4-byte count, then each item as a 4-byte length and its bytes: "door" 4 + 4 = 8, the empty
  // item 4, and 40 'k's 4 + 40 = 44.
  ASSERT_EQ(out.Used(), 4 + 8 + 4 + 44);
  {
    MemInStream in(out.Block(), out.Used());
    StringList back;
    EXPECT_TRUE(ReadStringList(in, back));
    EXPECT_EQ(back, list);
    // The reader consumes exactly the bytes that were written, no more.
    EXPECT_EQ(in.Position(), out.Used());
  }
  for (int32_t size = 0; size < out.Used(); ++size) {  // every cut-off stream fails
    MemInStream in(out.Block(), size);
    StringList back = {"old"};
    EXPECT_FALSE(ReadStringList(in, back)) << size;
    // A failed read clears the list rather than keeping "old" or a partial result.
    EXPECT_TRUE(back.empty()) << size;
  }
  // A count of -1 and a count far beyond the bytes present must both be refused.
  const uint8_t negative[] = {0xff, 0xff, 0xff, 0xff};
  const uint8_t huge[] = {0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0};  // a billion items in 8 bytes
  for (const auto& [bytes, size] : {std::pair{negative, 4}, std::pair{huge, 8}}) {
    MemInStream in(bytes, size);
    StringList back;
    EXPECT_FALSE(ReadStringList(in, back));
  }
}

}  // namespace
