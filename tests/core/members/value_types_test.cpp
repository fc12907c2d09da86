/*
 * Tests the float, dword, Vec2 and Rect value traits: exact float text, hex dword text,
 * all-numbers-required vector text, and little-endian binary round trips. Float tests check both
 * ToText and FloatToFixedText output and that TextToFloat gives back the identical bit pattern.
 */
#include "core/members/value_types.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <string>

#include "core/files/stream.h"

namespace {

// Templated on the traits class rather than the value type, so DwordTraits can be tested for a
// plain uint32_t.
template <class Traits>
std::string Text(const typename Traits::Type& value) {
  InlineString out;
  EXPECT_TRUE(Traits::ToText(value, out));
  return out.c_str();
}

}  // namespace

// The six-decimal form is kept wherever it reads back as the same float; elsewhere the
// shortest exact text stands in, so no float loses its value through text.
TEST(FloatText, KeepsSixDecimalsWhereExactAndOtherwiseTheShortestExactText) {
  // text is the ToText form and fixed the FloatToFixedText form. For 1e-7f, six decimals would
  // print 0.000000, so fixed falls back to "1e-07"; 1e20f has no fraction and prints all of its
  // integer digits.
  const struct {
    float value;
    const char* text;
    const char* fixed;
  } cases[] = {
      {1.5f, "1.5", "1.500000"},
      {2.0f, "2", "2.000000"},
      {-0.25f, "-0.25", "-0.250000"},
      {100.0f, "100", "100.000000"},
      {3.0f, "3", "3.000000"},
      {0.1f, "0.1", "0.100000"},
      {0.0f, "0", "0.000000"},
      {1e-7f, "1e-07", "1e-07"},
      {3e-8f, "3e-08", "3e-08"},
      {1234567.875f, "1234567.875", "1234567.875000"},
      {-0.000123456f, "-0.000123456", "-0.000123456"},
      {FLT_MIN, "1.1754944e-38", "1.1754944e-38"},
      {FLT_TRUE_MIN, "1e-45", "1e-45"},
      {1e20f, "100000002004087734272", "100000002004087734272.000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text<ValueTraits<float>>(c.value), c.text) << c.value;
    InlineString fixed;
    FloatToFixedText(c.value, fixed);
    EXPECT_EQ(fixed, c.fixed) << c.value;
    for (const InlineString& text : {InlineString(c.text), fixed}) {
      // Starting from 42 makes a read that leaves back untouched fail the bit comparison.
      float back = 42.0f;
      EXPECT_TRUE(TextToFloat(text.c_str(), back)) << text.c_str();
      EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(c.value)) << text.c_str();
    }
  }
}

TEST(FloatText, EveryFloatOfAWideSampleReadsBackBitForBit) {
  uint32_t bits = 0x00000001u;
  // bits wraps modulo 2^32 at each step. NaN and infinity patterns are skipped since only finite
  // floats are required to round-trip.
  for (int i = 0; i < 20000; ++i, bits = bits * 1664525u + 1013904223u) {
    const float value = std::bit_cast<float>(bits);
    if (!std::isfinite(value)) continue;
    InlineString text;
    FloatToText(value, text);
    float back = 0.0f;
    ASSERT_TRUE(TextToFloat(text.c_str(), back)) << text.c_str();
    ASSERT_EQ(std::bit_cast<uint32_t>(back), bits) << text.c_str();
  }
}

TEST(DwordText, WritesHexAndReadsWithOrWithoutPrefix) {
  // Zero is written without the 0x prefix.
  EXPECT_EQ(Text<DwordTraits>(255u), "0xff");
  EXPECT_EQ(Text<DwordTraits>(0u), "0");
  EXPECT_EQ(Text<DwordTraits>(0xffffff00u), "0xffffff00");
  // Hex digits are read case-insensitively and anything after them is ignored.
  for (const char* text : {"ff", "0xFF", "FF and more"}) {
    uint32_t value = 0;
    EXPECT_TRUE(DwordTraits::FromText(text, value)) << text;
    EXPECT_EQ(value, 255u) << text;
  }
  const struct {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {{"  ff", true, 0xffu},      {"0x", true, 0u},           {"ffffffff", true, 0xffffffffu},
               {"-1", true, 0xffffffffu}, {"100000000", false, 0u},    {"zz", false, 0u},
               {"", false, 0u},           {"0x zz", true, 0u}};
  for (const auto& c : cases) {
    // Preset to 7 so a refused read must leave the value unchanged.
    uint32_t value = 7;
    EXPECT_EQ(DwordTraits::FromText(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 7u) << c.text;  // more than 32 bits is refused, not cut
  }
}

TEST(VectorText, Vec2AndFrameNeedEveryNumber) {
  EXPECT_EQ(Text<ValueTraits<Vec2>>(Vec2{1.5f, -2.0f}), "{ 1.5, -2 }");
  EXPECT_EQ(Text<ValueTraits<Rect>>(Rect{0, 0, 800, 600}), "{ 0, 0, 800, 600 }");

  Vec2 v;
  EXPECT_TRUE(ValueTraits<Vec2>::FromText("{ 1.5, -2 }", v));
  EXPECT_EQ(v, (Vec2{1.5f, -2.0f}));
  EXPECT_TRUE(ValueTraits<Vec2>::FromText("{3f,4f}", v));
  EXPECT_EQ(v, (Vec2{3.0f, 4.0f}));
  // Vec2, unlike Vec3, refuses a missing number, and the refused read keeps the previous {3, 4}.
  EXPECT_FALSE(ValueTraits<Vec2>::FromText("{ 1 }", v));
  EXPECT_EQ(v, (Vec2{3.0f, 4.0f}));

  Rect r;
  EXPECT_TRUE(ValueTraits<Rect>::FromText("{ 10, 20,\n 640, 480 }", r));
  EXPECT_EQ(r, (Rect{10, 20, 640, 480}));
  EXPECT_FALSE(ValueTraits<Rect>::FromText("{ 10, 20, 640 }", r));
  // A non-finite component is refused like a missing one.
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
  // 4 + 4 + 8 + 16 bytes.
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

  MemInStream short_in(out.Block(), 6);  // a float and half of the next value
  EXPECT_EQ(ValueTraits<float>::Read(short_in, f), 4);
  // Fewer than 4 bytes remain, so the dword read gives 0.
  EXPECT_EQ(DwordTraits::Read(short_in, d), 0);
}
