#pragma once
// The vocabulary the render, draw and model servers share through RenderInterface: pixel
// formats, texture pools and depth formats, the texture description, the fixed vertex layouts
// with their usage codes, and the primitive kinds with their primitive counts. Plain values
// and pure functions; nothing here touches a device.
#include <cstddef>
#include <cstdint>

#include "core/members/enum_table.h"

// ---- pixel formats ---------------------------------------------------------------------

// Pixel layouts, little-endian, with the bit layouts their names say. 8 to 13 have sizes but no
// layout; FloatARGB is four floats in the order A, R, G, B.
enum PixelFormat : int32_t {
  kPixelA4R4G4B4 = 0,
  kPixelA8R8G8B8 = 1,
  kPixelR5G6B5 = 2,
  kPixelR8G8B8 = 3,
  kPixelA8 = 4,
  kPixelX1R5G5B5 = 5,
  kPixelX8R8G8B8 = 6,
  kPixelV8U8 = 7,
  kPixelFloatARGB = 14,
  kPixelNone = 255,
};

uint32_t PixelFormatBytes(int32_t format);  // bytes per pixel; 0 for 13, 255 and unknown values

// Where a texture lives: Auto and Managed survive a device reset, Default is released and
// re-created by it, SystemMemory is a CPU copy.
enum TexturePool : uint32_t { kPoolAuto = 0, kPoolSystemMemory = 1, kPoolDefault = 2, kPoolManaged = 3 };

// Depth-stencil formats; any other value means D16.
enum DepthFormat : uint32_t { kDepthD16Lockable = 1, kDepthD32 = 2, kDepthD15S1 = 3, kDepthD24S8 = 4 };

// What the texture operations take and give.
struct TextureDesc {
  static constexpr size_t kNameSize = 260;  // room for 259 characters and the NUL

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mip_levels = 0;      // 0 = full chain when creating
  uint8_t atlas_page = 0;       // set by the sprite atlas on its pages
  uint8_t render_target = 0;    // 1 for render-target textures
  uint32_t pool = kPoolAuto;    // TexturePool
  uint32_t format = kPixelNone; // PixelFormat
  uint32_t depth_format = 0;    // DepthFormat of a depth-stencil entry, else 0
  char name[kNameSize] = {};    // NUL-terminated

  // Copies the name in; false (name emptied) when it is null or does not fit.
  bool SetName(const char* text);
};

// ---- vertex layouts --------------------------------------------------------------------

enum VertexType : int32_t {
  kVertexUnknown = 0,
  kVertexXYZDUV2 = 1,
  kVertexXYZWDSUV = 2,
  kVertexXYZDUV = 3,
  kVertexXYZNUV = 4,
  kVertexXYZUV = 5,
  kVertexXYZD = 6,
  kVertexXYZDNUV = 7,
  kVertexXYZNUVW4 = 8,
};
constexpr int32_t kVertexTypeCount = 9;  // Unknown and the eight layouts

struct VertexTypeEnum {
  static constexpr const char* kName = "enum_VertexType";
  static constexpr EnumEntry kTable[] = {{"Unknown", 0},  {"XYZDUV2", 1}, {"XYZWDSUV", 2},
                                         {"XYZDUV", 3},   {"XYZNUV", 4},  {"XYZUV", 5},
                                         {"XYZD", 6},     {"XYZDNUV", 7}, {"XYZNUVW4", 8},
                                         {"", -1}};
};

enum PrimitiveType : int32_t {
  kPrimitiveUnknown = 0,
  kPointList = 1,
  kLineList = 2,
  kLineStrip = 3,
  kTriangleList = 4,
  kTriangleStrip = 5,
  kTriangleFan = 6,
  kQuadList = 7,  // quads of four vertices, drawn as two triangles each
};

struct PrimitiveTypeEnum {
  static constexpr const char* kName = "enum_PrimitiveType";
  static constexpr EnumEntry kTable[] = {{"Unknown", 0},      {"PointList", 1},     {"LineList", 2},
                                         {"LineStrip", 3},    {"TriangleList", 4},  {"TriangleStrip", 5},
                                         {"TriangleFan", 6},  {"QuadList", 7},      {"", -1}};
};

// Usage codes of vertex elements.
struct VertexUsage {
  static constexpr uint32_t Position = 0x1;      // x, y, z
  static constexpr uint32_t Transformed = 0x2;   // screen x, y, z, rhw
  static constexpr uint32_t BlendIndices = 0x40; // four bytes
  static constexpr uint32_t Normal = 0x800;
  static constexpr uint32_t Diffuse = 0x1000;
  static constexpr uint32_t Specular = 0x2000;
  static constexpr uint32_t TexCoord0 = 0x4000;  // set k is TexCoord0 << k, k = 0..7
  static constexpr uint32_t BlendWeights = 0x800000;  // four bytes, weight / 255
};

uint32_t VertexUsageDataType(uint32_t usage);  // the data type a usage gets; 0 for unknown codes
uint32_t VertexDataTypeSize(uint32_t type);    // bytes of a data type; 0 for unknown types

struct VertexElement {
  uint16_t stream = 0;
  uint16_t offset = 0;  // bytes from the start of the vertex
  uint32_t usage = 0;
  uint32_t type = 0;    // data type
};

struct VertexLayout {
  static constexpr int32_t kMaxElements = 16;

  VertexElement elements[kMaxElements];
  int32_t count = 0;
  uint32_t stride = 0;      // bytes per vertex
  int32_t vertex_type = -1; // the VertexType it was built for; -1 when built element by element

  void Reset();
  // Appends an element at the current stride; false (with a warning) when the layout is full.
  bool AddElement(uint32_t usage);
  // The fixed layout of a VertexType; a value outside 1..8 leaves it empty (false).
  bool Build(int32_t type);
  // Equal declarations: same counts, strides, and per element stream, usage and type.
  bool SameDeclaration(const VertexLayout& other) const;
};

// The two layouts the draw server stages its batches in, 32 bytes each.
struct VertexXYZWDSUV {  // screen vertices: pixels from the top left, depth 0..1, 1/w
  float x, y, z, rhw;
  uint32_t diffuse, specular;  // ARGB
  float u, v;
};
struct VertexXYZDUV2 {  // 3-D vertices with two texture coordinate sets
  float x, y, z;
  uint32_t diffuse;  // ARGB
  float u0, v0, u1, v1;
};
static_assert(sizeof(VertexXYZWDSUV) == 32 && sizeof(VertexXYZDUV2) == 32);

uint32_t VertexTypeStride(int32_t type);  // the stride of a fixed layout; 0 outside 1..8

// The fixed-function vertex format code of a layout, from its usage codes in element order.
uint32_t DeclarationToFVF(const VertexLayout& layout);

// Fixed-function vertex format bits.
struct FvfCode {
  static constexpr uint32_t PositionMask = 0x00E;
  static constexpr uint32_t XYZ = 0x002;
  static constexpr uint32_t XYZRHW = 0x004;
  static constexpr uint32_t XYZB1 = 0x006;
  static constexpr uint32_t XYZB2 = 0x008;
  static constexpr uint32_t Normal = 0x010;
  static constexpr uint32_t Diffuse = 0x040;
  static constexpr uint32_t Specular = 0x080;
  static constexpr uint32_t TexCountMask = 0xF00;
  static constexpr uint32_t TexCountShift = 8;
  static constexpr uint32_t LastBetaUByte4 = 0x1000;
};

// Primitives that `count` vertices (or indices) of the type make; never negative, 0 for
// unknown types. QuadList counts six indices a quad.
int32_t PrimitiveCount(int32_t type, int32_t count);
