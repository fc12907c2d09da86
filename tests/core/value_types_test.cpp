/*
 * Tests the text and binary forms of the core value types. Floats are written with up to six
 * decimals and no trailing zeros, and are read only as plain decimals. Dwords are written as hex
 * and read with or without a 0x prefix. Vec2 and Rect are written as braced lists and read only
 * when every number is present. Binary writes read back in order from a memory stream, each call
 * returning its byte count.
 */
#include "core/value_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/stream.h"

namespace {

// Runs the traits' ToText into an InlineString and fails the test if it reports false; the result
// is returned as a std::string so EXPECT_EQ can compare it with a literal.
template <class Traits>
std::string Text(const typename Traits::Type& value) {
  InlineString out;
  EXPECT_TRUE(Traits::ToText(value, out));
  return out.c_str();
}

}  // namespace

TEST(FloatText, WritesSixDecimalsWithoutTrailingZeros) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{1.5f, "1.5"}, {2.0f, "2"}, {-0.25f, "-0.25"}, {100.0f, "100"}, {3.0f, "3"},
               {0.1f, "0.1"}, {1e-7f, "0"}, {0.0f, "0"}};
  // 1e-7 rounds to zero at six decimals, so it is written "0", the same as 0.0f.
  for (const auto& c : cases) EXPECT_EQ(Text<ValueTraits<float>>(c.value), c.text) << c.value;
}

TEST(FloatText, ReadsPlainDecimalsOnly) {
  const struct {
    const char* text;
    bool ok;
    float value;
  } cases[] = {
      {"2.5f", true, 2.5f}, {"  -3", true, -3.0f}, {"", true, 0.0f},  {"1e2", true, 100.0f},
      {".5", true, 0.5f},   {"2.5 ", false, 0},    {"2.5x", false, 0}, {"inf", false, 0},
      {"-nan", false, 0},   {"0x10", false, 0},    {"abc", false, 0},  {"   ", false, 0},
  };
  // A trailing 'f' is accepted and an empty text reads as 0, but a trailing blank, inf, nan or hex
  // is refused.
  for (const auto& c : cases) {
    // 42 is a sentinel that a refused text must leave in place.
    float value = 42.0f;
    EXPECT_EQ(TextToFloat(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : 42.0f) << '"' << c.text << '"';  // a refused text changes nothing
  }
}

TEST(DwordText, WritesHexAndReadsWithOrWithoutPrefix) {
  EXPECT_EQ(Text<DwordTraits>(255u), "0xff");
  EXPECT_EQ(Text<DwordTraits>(0u), "0");
  EXPECT_EQ(Text<DwordTraits>(0xffffff00u), "0xffffff00");
  // Reading stops at the first non-hex character, so "FF and more" still gives 255.
  for (const char* text : {"ff", "0xFF", "FF and more"}) {
    uint32_t value = 0;
    EXPECT_TRUE(DwordTraits::FromText(text, value)) << text;
    EXPECT_EQ(value, 255u) << text;
  }
  uint32_t value = 7;
  EXPECT_FALSE(DwordTraits::FromText("zz", value));
  EXPECT_EQ(value, 7u);
}

TEST(VectorText, Vec2AndFrameNeedEveryNumber) {
  EXPECT_EQ(Text<ValueTraits<Vec2>>(Vec2{1.5f, -2.0f}), "{ 1.5, -2 }");
  EXPECT_EQ(Text<ValueTraits<Rect>>(Rect{0, 0, 800, 600}), "{ 0, 0, 800, 600 }");

  Vec2 v;
  EXPECT_TRUE(ValueTraits<Vec2>::FromText("{ 1.5, -2 }", v));
  EXPECT_EQ(v, (Vec2{1.5f, -2.0f}));
  EXPECT_TRUE(ValueTraits<Vec2>::FromText("{3f,4f}", v));
  EXPECT_EQ(v, (Vec2{3.0f, 4.0f}));
  // One number short is refused, and v keeps the {3, 4} from the previous read.
  EXPECT_FALSE(ValueTraits<Vec2>::FromText("{ 1 }", v));
  EXPECT_EQ(v, (Vec2{3.0f, 4.0f}));

  Rect r;
  EXPECT_TRUE(ValueTraits<Rect>::FromText("{ 10, 20,\n 640, 480 }", r));
  EXPECT_EQ(r, (Rect{10, 20, 640, 480}));
  EXPECT_FALSE(ValueTraits<Rect>::FromText("{ 10, 20, 640 }", r));
  EXPECT_FALSE(ValueTraits<Rect>::FromText("{ 10, 20, inf, 480 }", r));
  EXPECT_EQ(r, (Rect{10, 20, 640, 480}));
}

TEST(ValueBinary, RoundTripsLittleEndian) {
  MemOutStream out;
  EXPECT_EQ(ValueTraits<float>::Write(out, 1.0f), 4);
  EXPECT_EQ(DwordTraits::Write(out, 0x11223344u), 4);
  EXPECT_EQ(ValueTraits<Vec2>::Write(out, Vec2{1, 2}), 8);
  EXPECT_EQ(ValueTraits<Rect>::Write(out, Rect{1, 2, 3, 4}), 16);
  out.Flush();
  // 4 + 4 + 8 + 16 = 32 bytes in total.
  ASSERT_EQ(out.Used(), 32);
  EXPECT_EQ(out.Block()[4], 0x44);  // the dword's low byte first

  MemInStream in(out.Block(), out.Used());
  float f = 0;
  uint32_t d = 0;
  Vec2 v;
  Rect r;
  EXPECT_EQ(ValueTraits<float>::Read(in, f), 4);
  EXPECT_EQ(DwordTraits::Read(in, d), 4);
  EXPECT_EQ(ValueTraits<Vec2>::Read(in, v), 8);
  EXPECT_EQ(ValueTraits<Rect>::Read(in, r), 16);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(d, 0x11223344u);
  EXPECT_EQ(v, (Vec2{1, 2}));
  EXPECT_EQ(r, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(ValueTraits<Rect>::Read(in, r), 0);  // nothing left

  // Six bytes hold the float and only two of the dword's four bytes, so the dword read returns 0.
  MemInStream short_in(out.Block(), 6);  // a float and half of the next value
  EXPECT_EQ(ValueTraits<float>::Read(short_in, f), 4);
  EXPECT_EQ(DwordTraits::Read(short_in, d), 0);
}
