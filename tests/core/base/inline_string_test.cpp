/*
 * Tests a string type that keeps up to 31 characters in its own storage and moves to a heap block
 * from 32, as OnHeap, Length, View and c_str show. Each test builds values from C strings or from
 * a buffer sized with SetLength. It then edits them with Assign, Append, Insert, Erase or ToLower
 * and compares the result as a view. The tests also fix how out-of-range positions and lengths
 * clamp, how sources that point into the value itself behave, and how Hash and Less treat bytes as
 * signed.
 */
#include "core/base/inline_string.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>

// The limit is checked from both sides: 31 characters stay inline, 32 go to the heap, and
// appending one character to the inline value crosses it.
TEST(InlineString, InlineUpTo31CharactersHeapFrom32) {
  const std::string s31(31, 'x'), s32(32, 'y');
  InlineString a(s31.c_str());
  InlineString b(s32.c_str());
  EXPECT_FALSE(a.OnHeap());
  EXPECT_EQ(a.Length(), 31);
  EXPECT_TRUE(b.OnHeap());
  EXPECT_EQ(b.Length(), 32);
  EXPECT_EQ(b.c_str()[32], '\0');

  a.Append("z");  // 31 + 1 moves to the heap
  EXPECT_TRUE(a.OnHeap());
  EXPECT_EQ(a.Length(), 32);
  EXPECT_EQ(a.View(), s31 + "z");
}

TEST(InlineString, AssignForms) {
  InlineString s("abc");
  // A null source empties the value rather than failing.
  s.Assign(nullptr);
  EXPECT_TRUE(s.Empty());
  s.Assign("abcdef", 3);
  EXPECT_EQ(s.View(), "abc");
  s.Assign("abc", -2);  // a negative length other than -1 gives the empty text
  EXPECT_TRUE(s.Empty());

  // Copying stops at an embedded zero; the rest of the given length is zero, never garbage.
  s.Assign("ab\0cd", 5);
  ASSERT_EQ(s.Length(), 5);
  EXPECT_EQ(std::string(s.c_str(), 5), std::string("ab\0\0\0", 5));
  // The zero at index 1 of a 42-byte source checks zero-filling on the heap path too, since 42
  // exceeds the inline limit.
  const std::string long_text = std::string("x\0", 2) + std::string(40, 'q');
  s.Assign(long_text.data(), 42);
  ASSERT_EQ(s.Length(), 42);
  // Index 42 is the terminator, so the loop checks both the zero-filled tail and the end mark.
  for (int i = 1; i <= 42; ++i) EXPECT_EQ(s.c_str()[i], '\0') << i;
}

TEST(InlineString, SelfReferencingSources) {
  const std::string forty(40, 'h');
  InlineString s(forty.c_str());
  // Appending reads 40 bytes from the block that must grow to 80, so the source has to stay
  // readable while storage changes.
  s.Append(s.c_str());  // the source lies in the value's own heap block
  EXPECT_EQ(s.View(), forty + forty);

  InlineString t("abc");
  // Inserting the whole value at position 1 gives 'a' + 'abc' + 'bc', which is 'aabcbc'.
  t.Insert(1, t.c_str());
  EXPECT_EQ(t.View(), "aabcbc");
  // Offset 2 of 'aabcbc' with length 3 yields 'bcb'.
  t.Assign(t.c_str() + 2, 3);
  EXPECT_EQ(t.View(), "bcb");
  const InlineString& same = t;
  t = same;
  EXPECT_EQ(t.View(), "bcb");
}

TEST(InlineString, SetLengthProvidesStorage) {
  InlineString s("abc");
  s.SetLength(40);
  EXPECT_EQ(s.Length(), 40);
  EXPECT_TRUE(s.OnHeap());
  EXPECT_EQ(s.c_str()[40], '\0');
  // A negative length clamps to zero and returns the value to inline storage.
  s.SetLength(-5);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_FALSE(s.OnHeap());
}

TEST(InlineString, CopiesMovesAndEditsKeepZerosInABuffer) {
  // A buffer sized with SetLength may hold zero bytes; values made from it keep every byte.
  const std::string bytes("a\0bc", 4);
  // Unlike Assign, which stops at a zero, copy, assignment, move, Append and Insert must keep the
  // zero at index 1 in both storage paths.
  for (int size : {4, 40}) {  // inline and on the heap
    SCOPED_TRACE(size);
    InlineString buffer;
    buffer.SetLength(size);
    std::memset(buffer.data(), 'z', static_cast<size_t>(size));
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
    const std::string want = bytes + std::string(static_cast<size_t>(size) - 4, 'z');
    InlineString copy(buffer);
    EXPECT_EQ(copy.View(), want);
    InlineString assigned;
    assigned = buffer;
    EXPECT_EQ(assigned.View(), want);
    InlineString moved(std::move(copy));
    EXPECT_EQ(moved.View(), want);
    moved.Append("d");
    EXPECT_EQ(moved.View(), want + "d");
    moved.Insert(0, "X");
    EXPECT_EQ(moved.View(), "X" + want + "d");
  }
}

TEST(InlineString, InsertAndEraseClamp) {
  struct InsertCase { int position; const char* result; };
  // Positions clamp to the ends: 100 appends and -3 prepends.
  for (const InsertCase& c : {InsertCase{100, "abXY"}, InsertCase{-3, "XYab"}, InsertCase{1, "aXYb"}}) {
    InlineString s("ab");
    s.Insert(c.position, "XY");
    EXPECT_EQ(s.View(), c.result) << c.position;
  }
  InlineString unchanged("ab");
  unchanged.Insert(1, "");
  EXPECT_EQ(unchanged.View(), "ab");

  struct EraseCase { int position, count; const char* result; };
  // A negative start shortens the count, so -2 with count 3 removes only index 0. Starts at or
  // past the length and a zero count change nothing, and counts past the end stop there.
  for (const EraseCase& c : {EraseCase{-2, 3, "bcdef"}, EraseCase{4, 10, "abcd"}, EraseCase{6, 1, "abcdef"},
                             EraseCase{2, 0, "abcdef"}, EraseCase{1, 2, "adef"}, EraseCase{9, 2, "abcdef"}}) {
    InlineString s("abcdef");
    s.Erase(c.position, c.count);
    EXPECT_EQ(s.View(), c.result) << c.position << "," << c.count;
  }
}

TEST(InlineString, CaseAndEquality) {
  InlineString s("Name");
  EXPECT_TRUE(s.EqualsNoCase("NAME"));
  EXPECT_FALSE(s.Equals("NAME"));
  EXPECT_TRUE(s.Equals(s.c_str()));
  EXPECT_FALSE(s.Equals(nullptr));
  EXPECT_FALSE(s.EqualsNoCase(nullptr));
  // Only 'A'..'Z' fold: the code page's accented pair 0xC4/0xE4 stays different.
  InlineString accented("\xC4");
  EXPECT_FALSE(accented.EqualsNoCase("\xE4"));
  InlineString mixed("AbC\xC4");
  mixed.ToLower();
  EXPECT_EQ(mixed.View(), "abc\xC4");
}

TEST(InlineString, HashAndLessUseSignedBytes) {
  EXPECT_EQ(InlineString("").Hash(), 5381u);
  // 'a' is 97, so one character hashes to 5381 * 33 + 97.
  EXPECT_EQ(InlineString("a").Hash(), 5381u * 33u + 97u);
  // 0xFF is -1 as a signed byte.
  EXPECT_EQ(InlineString("\xFF").Hash(), 5381u * 33u - 1u);

  struct LessCase { const char* a; const char* b; bool less; };
  // '\x80' is -128 as a signed byte, so it sorts before 'A' (65). A proper prefix sorts before the
  // longer text.
  for (const LessCase& c : {LessCase{"ab", "abc", true}, LessCase{"abc", "ab", false}, LessCase{"", "a", true},
                            LessCase{"\x80", "A", true}, LessCase{"A", "\x80", false}, LessCase{"ab", "ab", false}}) {
    EXPECT_EQ(InlineString(c.a).Less(InlineString(c.b)), c.less) << c.a << " < " << c.b;
  }
}

TEST(InlineString, CopyAndMoveKeepTheirOwnStorage) {
  InlineString shortText("short");
  InlineString copy(shortText);
  EXPECT_NE(copy.c_str(), shortText.c_str());
  InlineString moved(std::move(copy));
  EXPECT_EQ(moved.View(), "short");
  // A moved inline value must point into its own storage, since the source's storage goes away
  // with it.
  EXPECT_EQ(moved.c_str(), moved.data());  // points into itself, not into the source

  const std::string forty(40, 'k');
  InlineString heap(forty.c_str());
  InlineString stolen(std::move(heap));
  EXPECT_EQ(stolen.View(), forty);
  // Moving heap text leaves the source empty.
  EXPECT_TRUE(heap.Empty());
}

TEST(InlineString, IntToText) {
  InlineString out;
  // The minimum int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
  // an int.
  for (auto [value, text] : {std::pair{0, "0"}, {-5, "-5"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}}) {
    // The same output is reused, so each call must replace the earlier text rather than add to it.
    IntToText(value, out);
    EXPECT_EQ(out.View(), text);
  }
}
