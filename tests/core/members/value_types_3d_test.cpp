/*
 * Tests the text and binary forms of the 3D value types (Vec3, Mat3, Mat4) and of PolyLine2
 * through ValueTraits. Each test writes a value, checks the exact text or byte count, and reads it
 * back. Failed reads must leave the target as it was, and crossing polyline points are dropped on
 * either read path. Binary tests write into a MemOutStream, call Flush, then read the same block
 * back through a MemInStream.
 */
#include "core/members/value_types_3d.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <string>
#include <vector>

#include "core/files/stream.h"

namespace {

// Writes a value through ValueTraits<T>::ToText and returns it as a std::string so EXPECT_EQ can
// compare and print it; a failed write is reported but still returns whatever text was produced.
template <class T>
std::string Text(const T& value) {
  InlineString out;
  EXPECT_TRUE(ValueTraits<T>::ToText(value, out));
  return out.c_str();
}

// Compares two values word by word instead of with operator==, so +0 and -0 count as different.
// For Vec3 the 12 bytes become three uint32 words; T's size must be a multiple of 4 or the
// bit_cast does not compile.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::bit_cast<std::array<uint32_t, sizeof(T) / 4>>(a) == std::bit_cast<std::array<uint32_t, sizeof(T) / 4>>(b);
}

PolyLine2 Line(std::vector<Vec2> points) { return PolyLine2{std::move(points)}; }

TEST(Vec3Text, FirstNumberRequiredTheOthersDefaultToZero) {
  EXPECT_EQ(Text(Vec3{1.5f, -2.0f, 0.0f}), "{ 1.5, -2, 0 }");
  struct Case {
    const char* text;
    bool ok;
    Vec3 value;
  };
  // Every case starts from {9, 9, 9}, so a refused read must leave all three components untouched,
  // not zero them.
  const Vec3 kept{9, 9, 9};
  // One number is enough and missing ones become 0. A trailing 'f' is accepted, but empty text,
  // bare braces and a non-finite number are refused.
  for (const Case& c : {Case{"{ 1, 2 }", true, {1, 2, 0}}, Case{"{ 1 }", true, {1, 0, 0}},
                        Case{"{1,2,3}", true, {1, 2, 3}}, Case{"{ 1.5f, 2f, 3f }", true, {1.5f, 2, 3}},
                        Case{"{}", false, kept}, Case{"", false, kept}, Case{"{ inf, 1, 2 }", false, kept}}) {
    Vec3 value = kept;
    EXPECT_EQ(ValueTraits<Vec3>::FromText(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(MatrixText, SixDecimalsARowAtATime) {
  EXPECT_EQ(Text(Mat3{}),
            "{ 1.000000, 0.000000, 0.000000,   0.000000, 1.000000, 0.000000,   0.000000, 0.000000, 1.000000 }");
  Mat4 m;
  m.m[3][0] = 2.5f;
  EXPECT_EQ(Text(m),
            "{ 1.000000, 0.000000, 0.000000, 0.000000,   0.000000, 1.000000, 0.000000, 0.000000,   "
            "0.000000, 0.000000, 1.000000, 0.000000,   2.500000, 0.000000, 0.000000, 1.000000 }");
  // Seeding back with 7 in one cell means the read must overwrite every cell, not just the ones
  // that differ from identity.
  Mat4 back;
  back.m[0][0] = 7.0f;
  ASSERT_TRUE(ValueTraits<Mat4>::FromText(Text(m).c_str(), back));
  EXPECT_EQ(back, m);

  Mat3 kept;
  kept.m[1][1] = 4.0f;
  Mat3 value = kept;
  EXPECT_FALSE(ValueTraits<Mat3>::FromText("{ 1, 0, 0, 0, 1, 0, 0, 0 }", value));  // eight of nine
  EXPECT_EQ(value, kept);
  // Braces and commas are optional: blank-separated numbers are read in row order, so the seventh
  // number, 7, lands in m[2][0].
  EXPECT_TRUE(ValueTraits<Mat3>::FromText("1 2 3\n4 5 6\n7 8 9", value));
  EXPECT_EQ(value.m[2][0], 7.0f);
}

// Components that six decimals would lose keep every bit through text.
TEST(VectorText, ComponentsSurviveTextBitForBit) {
  // Values chosen so that six fixed decimals either lose digits or print zero.
  const float hard[] = {1e-7f, 3e-8f, 0.1f, 1234567.875f, -0.000123456f, FLT_MIN};
  const Vec3 v{1e-7f, -0.000123456f, FLT_MIN};
  Vec3 v_back;
  ASSERT_TRUE(ValueTraits<Vec3>::FromText(Text(v).c_str(), v_back)) << Text(v);
  EXPECT_TRUE(SameBits(v_back, v)) << Text(v);

  Mat4 m;
  // i / 4 and i % 4 fill row 0 with hard[0..3] and row 1 columns 0 and 1 with hard[4..5]. FLT_MIN
  // overwrites the identity 1 at m[1][1], and m[1][2] stays 0, which is the trailing 0.000000
  // expected below.
  for (int i = 0; i < 6; ++i) m.m[i / 4][i % 4] = hard[i];
  const std::string text = Text(m);
  // Exact values keep the six-decimal form, while the others take their shortest exact text; rows
  // are separated by three blanks.
  EXPECT_NE(text.find("1e-07, 3e-08, 0.100000, 1234567.875000,   -0.000123456, 1.1754944e-38, 0.000000"),
            std::string::npos)
      << text;
  Mat4 m_back;
  ASSERT_TRUE(ValueTraits<Mat4>::FromText(text.c_str(), m_back)) << text;
  EXPECT_TRUE(SameBits(m_back, m)) << text;
}

TEST(PolyLineText, WritesPointsInBracesAndReadsThemWithTheCrossingCheck) {
  EXPECT_EQ(Text(PolyLine2{}), "{}");
  EXPECT_EQ(Text(Line({{0, 0}, {1, 0}})), "{{0, 0}, {1, 0}}");
  EXPECT_EQ(Text(Line({{0.5f, -1}})), "{{0.5, -1}}");
  struct Case {
    const char* text;
    bool ok;
    std::vector<Vec2> points;
  };
  // Each case starts from a one-point line at {9, 9}, so a refused read visibly keeps it.
  const std::vector<Vec2> kept = {{9, 9}};
  // Unlike Vec3, empty text and bare braces succeed and give an empty line.
  const std::vector<Case> cases = {
      {"", true, {}},
      {"{}", true, {}},
      {"{ }", true, {}},
      {"{{0, 0}, {1, 0}}", true, {{0, 0}, {1, 0}}},
      {"{{0,0},{2,0},{2,2},{0,2}}", true, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
      {"{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {3, 1}}", true, {{0, 0}, {2, 2}, {2, 0}, {3, 1}}},  // {0, 2} crosses
      {"{{1.5f, 2f}}", true, {{1.5f, 2}}},
      {"{", false, kept},
      {"{{0, 0}, {1", false, kept},
      {"{{0, inf}}", false, kept},
      {"{{x, 0}}", false, kept},
      // Read whole or refused: a closing brace after a blank ends nothing early.
      {"{{0, 0 }, {1, 0}}", true, {{0, 0}, {1, 0}}},
      // Every number it holds, however its braces group it; a list cut before they close is
      // refused.
      {"{{0, 0}} {1, 0}", true, {{0, 0}, {1, 0}}},
      {"{{0, 0}, {1, 0}}}", true, {{0, 0}, {1, 0}}},
      {"{0, 0}, {1, 0}", true, {{0, 0}, {1, 0}}},
      {"{0, 0} {1, 0}", true, {{0, 0}, {1, 0}}},
      {"}", false, kept},
      // A closing brace where a number is due.
      {"{{0, 0}, {1, 0}} }", false, kept},
      {"{{0, 0}, } {1, 0}", false, kept},
      {"{{0}, {0, 1}}", false, kept},
      {"{{0, 0}, {1, 0}", false, kept},
  };
  for (const Case& c : cases) {
    // Reset per case so one case's result cannot leak into the next.
    PolyLine2 line = Line(kept);
    EXPECT_EQ(ValueTraits<PolyLine2>::FromText(c.text, line), c.ok) << c.text;
    EXPECT_EQ(line.points, c.points) << c.text;
  }
}

TEST(PolyLineBinary, RoundTripsDropsCrossingPointsAndRefusesLyingCounts) {
  const PolyLine2 bow = Line({{0, 0}, {2, 2}, {2, 0}, {0, 2}});  // the last edge crosses the first
  MemOutStream out;
  // A 4-byte point count, then 8 bytes per Vec2: 4 + 4 * 8 = 36.
  EXPECT_EQ(ValueTraits<PolyLine2>::Write(out, bow), 4 + 4 * 8);
  out.Flush();
  MemInStream in(out.Block(), out.Used());
  PolyLine2 back;
  // Read reports all 36 bytes consumed even though it keeps only three of the four points.
  EXPECT_EQ(ValueTraits<PolyLine2>::Read(in, back), 36);
  EXPECT_EQ(back.points, (std::vector<Vec2>{{0, 0}, {2, 2}, {2, 0}}));

  // Every strict prefix of the record, including the empty one, must be refused with 0.
  for (int32_t size = 0; size < out.Used(); ++size) {
    MemInStream cut(out.Block(), size);
    EXPECT_EQ(ValueTraits<PolyLine2>::Read(cut, back), 0) << size;
  }
  const uint8_t lying[] = {0x00, 0x00, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0};  // 2^28 points in 8 bytes
  const uint8_t negative[] = {0xff, 0xff, 0xff, 0xff};
  // The first gives a count far larger than the bytes that follow; the second gives a count of -1.
  // Both must be refused.
  for (const auto& [bytes, size] : {std::pair{lying, 12}, std::pair{negative, 4}}) {
    MemInStream bad(bytes, size);
    EXPECT_EQ(ValueTraits<PolyLine2>::Read(bad, back), 0);
  }
}

TEST(ValueBinary3d, VectorsAndMatricesAreLittleEndianFloats) {
  Mat3 r;
  r.m[0][1] = 2.0f;
  Mat4 t;
  t.m[3][2] = -1.0f;
  MemOutStream out;
  // Sizes are 4 bytes per float: 3, 9 and 16 floats.
  EXPECT_EQ(ValueTraits<Vec3>::Write(out, Vec3{1, 2, 3}), 12);
  EXPECT_EQ(ValueTraits<Mat3>::Write(out, r), 36);
  EXPECT_EQ(ValueTraits<Mat4>::Write(out, t), 64);
  out.Flush();
  // 12 + 36 + 64 = 112.
  ASSERT_EQ(out.Used(), 112);
  EXPECT_EQ(std::vector<uint8_t>(out.Block(), out.Block() + 4), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3f}));
  MemInStream in(out.Block(), out.Used());
  Vec3 v;
  Mat3 r_back;
  Mat4 t_back;
  EXPECT_EQ(ValueTraits<Vec3>::Read(in, v), 12);
  EXPECT_EQ(ValueTraits<Mat3>::Read(in, r_back), 36);
  EXPECT_EQ(ValueTraits<Mat4>::Read(in, t_back), 64);
  EXPECT_EQ(v, (Vec3{1, 2, 3}));
  EXPECT_EQ(r_back, r);
  EXPECT_EQ(t_back, t);
  // Read returns 0 at the end of the stream instead of a partial count.
  EXPECT_EQ(ValueTraits<Vec3>::Read(in, v), 0);  // nothing left
}

}  // namespace
