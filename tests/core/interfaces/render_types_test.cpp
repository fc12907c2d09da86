// Vertex layouts, their fixed-function codes, primitive counts, pixel sizes and texture names.
#include "core/interfaces/render_types.h"

#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.h"

namespace {

struct LayoutCase {
  int32_t type;
  int32_t elements;
  uint32_t stride;
  uint32_t fvf;
};

TEST(VertexLayoutTest, FixedLayoutsHaveTheirElementsStridesAndCodes) {
  const LayoutCase cases[] = {
      {kVertexUnknown, 0, 0, 0},      {kVertexXYZDUV2, 4, 32, 0x242}, {kVertexXYZWDSUV, 4, 32, 0x1C4},
      {kVertexXYZDUV, 3, 24, 0x142},  {kVertexXYZNUV, 3, 32, 0x112},  {kVertexXYZUV, 2, 20, 0x102},
      {kVertexXYZD, 2, 16, 0x042},    {kVertexXYZDNUV, 4, 36, 0x152}, {kVertexXYZNUVW4, 5, 40, 0x1112},
      {9, 0, 0, 0},                   {-1, 0, 0, 0},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.type);
    VertexLayout layout;
    EXPECT_EQ(layout.Build(c.type), c.type >= 1 && c.type <= 8);
    EXPECT_EQ(layout.count, c.elements);
    EXPECT_EQ(layout.stride, c.stride);
    EXPECT_EQ(VertexTypeStride(c.type), c.stride);
    EXPECT_EQ(DeclarationToFVF(layout), c.fvf);
    EXPECT_EQ(layout.vertex_type, c.type >= 1 && c.type <= 8 ? c.type : -1);
  }
}

TEST(VertexLayoutTest, ElementsLieOneAfterAnother) {
  VertexLayout layout;
  ASSERT_TRUE(layout.Build(kVertexXYZNUVW4));
  const uint32_t usages[] = {0x1, 0x800, 0x4000, 0x800000, 0x40};
  const uint16_t offsets[] = {0, 12, 24, 32, 36};
  const uint32_t types[] = {3, 3, 2, 8, 8};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(layout.elements[i].usage, usages[i]);
    EXPECT_EQ(layout.elements[i].offset, offsets[i]);
    EXPECT_EQ(layout.elements[i].type, types[i]);
    EXPECT_EQ(layout.elements[i].stream, 0);
  }
}

TEST(VertexLayoutTest, UsageCodesGetTheirDataTypes) {
  struct Case {
    uint32_t usage, type, bytes;
  };
  const Case cases[] = {{0x1, 3, 12},      {0x2, 4, 16},      {0x4, 1, 4},       {0x20, 1, 4},
                        {0x40, 8, 4},      {0x400, 8, 4},     {0x800, 3, 12},    {0x1000, 5, 4},
                        {0x2000, 5, 4},    {0x4000, 2, 8},    {0x200000, 2, 8},  {0x300000, 3, 12},
                        {0x400000, 3, 12}, {0x1000000, 3, 12}, {0x800000, 8, 4}, {0x3, 0, 0},
                        {0x2000000, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.usage);
    EXPECT_EQ(VertexUsageDataType(c.usage), c.type);
    EXPECT_EQ(VertexDataTypeSize(c.type), c.bytes);
  }
  EXPECT_EQ(VertexDataTypeSize(6), 4u);
  EXPECT_EQ(VertexDataTypeSize(7), 8u);
  EXPECT_EQ(VertexDataTypeSize(9), 0u);
}

TEST(VertexLayoutTest, ElementByElement) {
  VertexLayout layout;
  layout.Build(kVertexXYZD);
  layout.Reset();
  EXPECT_EQ(layout.count, 0);
  EXPECT_EQ(layout.vertex_type, -1);
  EXPECT_TRUE(layout.AddElement(VertexUsage::Position));
  EXPECT_TRUE(layout.AddElement(0x3));  // unknown: an element of size 0
  EXPECT_EQ(layout.count, 2);
  EXPECT_EQ(layout.stride, 12u);
  EXPECT_EQ(layout.elements[1].type, 0u);
  EXPECT_EQ(layout.elements[1].offset, 12);
  EXPECT_EQ(layout.vertex_type, -1);
}

TEST(VertexLayoutTest, ASeventeenthElementIsRefused) {
  LogCapture log;
  VertexLayout layout;
  for (int32_t i = 0; i < VertexLayout::kMaxElements; ++i) EXPECT_TRUE(layout.AddElement(0x4));
  EXPECT_FALSE(layout.AddElement(0x4));
  EXPECT_EQ(layout.count, 16);
  EXPECT_EQ(layout.stride, 64u);
  EXPECT_TRUE(log.Contains("seventeenth"));
}

TEST(VertexLayoutTest, DeclarationsCompareWithoutOffsets) {
  VertexLayout a, b;
  a.Build(kVertexXYZDUV);
  b.Build(kVertexXYZDUV);
  EXPECT_TRUE(a.SameDeclaration(b));
  b.elements[1].offset = 99;
  EXPECT_TRUE(a.SameDeclaration(b));
  b.elements[1].usage = VertexUsage::Specular;
  EXPECT_FALSE(a.SameDeclaration(b));
  b.Build(kVertexXYZNUV);
  EXPECT_FALSE(a.SameDeclaration(b));
}

TEST(VertexLayoutTest, FixedFunctionCodesOfHandMadeLayouts) {
  struct Case {
    std::initializer_list<uint32_t> usages;
    uint32_t fvf;
  };
  const Case cases[] = {
      {{0x1, 0x4}, 0x6},                // XYZB1
      {{0x1, 0x4, 0x8}, 0x8},           // XYZB2 replaces it
      {{0x1, 0x4000 << 7}, 0x802},      // eight texture sets
      {{0x1, 0x4000, 0x8000, 0x10000}, 0x302},
      {{0x1, 0x800000, 0x10, 0x20}, 0x2},  // no fixed-function meaning
  };
  for (const Case& c : cases) {
    VertexLayout layout;
    for (const uint32_t usage : c.usages) layout.AddElement(usage);
    EXPECT_EQ(DeclarationToFVF(layout), c.fvf);
  }
}

TEST(PrimitiveCountTest, CountsByType) {
  struct Case {
    int32_t type, count, primitives;
  };
  const Case cases[] = {
      {kPointList, 5, 5},     {kLineList, 5, 2},      {kLineStrip, 5, 4},     {kTriangleList, 7, 2},
      {kTriangleStrip, 5, 3}, {kTriangleFan, 5, 3},   {kQuadList, 12, 2},     {kPrimitiveUnknown, 9, 0},
      {8, 9, 0},              {kLineStrip, 1, 0},     {kTriangleStrip, 1, 0}, {kTriangleFan, 2, 0},
      {kPointList, 0, 0},     {kLineStrip, -3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.count));
    EXPECT_EQ(PrimitiveCount(c.type, c.count), c.primitives);
  }
}

TEST(PixelFormatBytesTest, Sizes) {
  const uint32_t expected[] = {2, 4, 2, 3, 1, 2, 4, 2, 2, 4, 8, 4, 8, 0, 16};
  for (int32_t f = 0; f < 15; ++f) EXPECT_EQ(PixelFormatBytes(f), expected[f]) << f;
  EXPECT_EQ(PixelFormatBytes(kPixelNone), 0u);
  EXPECT_EQ(PixelFormatBytes(15), 0u);
  EXPECT_EQ(PixelFormatBytes(-1), 0u);
}

TEST(TextureDescTest, NamesThatDoNotFitAreRefused) {
  TextureDesc desc;
  EXPECT_TRUE(desc.SetName("shadowMap"));
  EXPECT_STREQ(desc.name, "shadowMap");
  const std::string longest(TextureDesc::kNameSize - 1, 'x');
  EXPECT_TRUE(desc.SetName(longest.c_str()));
  EXPECT_EQ(std::string(desc.name), longest);
  const std::string too_long(TextureDesc::kNameSize, 'y');
  EXPECT_FALSE(desc.SetName(too_long.c_str()));
  EXPECT_STREQ(desc.name, "");
  EXPECT_FALSE(desc.SetName(nullptr));
}

TEST(RenderEnumsTest, NamesReadBack) {
  int32_t value = -5;
  EXPECT_TRUE(EnumFromText(value, "xyznuvw4", VertexTypeEnum::kTable));
  EXPECT_EQ(value, kVertexXYZNUVW4);
  EXPECT_TRUE(EnumFromText(value, "QuadList", PrimitiveTypeEnum::kTable));
  EXPECT_EQ(value, kQuadList);
  EXPECT_TRUE(EnumFromText(value, "9", VertexTypeEnum::kTable));
  EXPECT_EQ(value, 9);
}

}  // namespace
