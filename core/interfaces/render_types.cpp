/*
 * Turns the shared render vocabulary into numbers: pixel-format sizes, the data type and byte size
 * of each vertex usage, vertex layouts built element by element or from the fixed table, their
 * comparison, and their fixed-function format code. Build and VertexTypeStride both rest on
 * AddElement placing each element at the running stride.
 */
#include "core/interfaces/render_types.h"

#include <cstring>

#include "core/base/log.h"

uint32_t PixelFormatBytes(int32_t format) {
  static constexpr uint8_t kBytes[15] = {2, 4, 2, 3, 1, 2, 4, 2, 2, 4, 8, 4, 8, 0, 16};
  // Negative and out-of-range formats, kPixelNone among them, give 0.
  return format >= 0 && format < 15 ? kBytes[format] : 0;
}

bool TextureDesc::SetName(const char* text) {
  // A null text takes the length kNameSize so it fails like an overlong one; 259 characters fit,
  // 260 do not.
  const size_t length = text ? std::strlen(text) : kNameSize;
  if (length >= kNameSize) {
    name[0] = '\0';
    return false;
  }
  // length + 1 brings the NUL terminator along.
  std::memcpy(name, text, length + 1);
  return true;
}

uint32_t VertexUsageDataType(uint32_t usage) {
  switch (usage) {
    case 0x1: return 3;
    case 0x2: return 4;
    case 0x4: case 0x8: case 0x10: case 0x20: return 1;
    case 0x40: case 0x80: case 0x100: case 0x200: case 0x400: return 8;
    case 0x800: return 3;
    case 0x1000: case 0x2000: return 5;
    case 0x4000: case 0x8000: case 0x10000: case 0x20000:
    case 0x40000: case 0x80000: case 0x100000: case 0x200000: return 2;
    case 0x300000: case 0x400000: case 0x1000000: return 3;
    case 0x800000: return 8;
    default: return 0;
  }
}

uint32_t VertexDataTypeSize(uint32_t type) {
  static constexpr uint8_t kSizes[9] = {0, 4, 8, 12, 16, 4, 4, 8, 4};
  return type < 9 ? kSizes[type] : 0;
}

void VertexLayout::Reset() {
  for (VertexElement& element : elements) element = VertexElement{};
  count = 0;
  stride = 0;
  vertex_type = -1;
}

bool VertexLayout::AddElement(uint32_t usage) {
  if (count >= kMaxElements) {
    LogWarning("VertexLayout: no room for a seventeenth element (usage 0x%x).", usage);
    return false;
  }
  VertexElement& element = elements[count++];
  element.stream = 0;
  // Elements pack back to back in call order. For XYZWDSUV, the usages Transformed, Diffuse,
  // Specular and TexCoord0 get types 4, 5, 5 and 2, sized 16, 4, 4 and 8, so the stride ends at
  // the 32 bytes the header asserts.
  element.offset = static_cast<uint16_t>(stride);
  element.usage = usage;
  element.type = VertexUsageDataType(usage);
  stride += VertexDataTypeSize(element.type);
  return true;
}

namespace {

using U = VertexUsage;
// The element usages of each fixed layout, in order; 0 ends a row.
constexpr uint32_t kFixedLayouts[kVertexTypeCount][6] = {
    {0},
    {U::Position, U::Diffuse, U::TexCoord0, U::TexCoord0 << 1, 0},
    {U::Transformed, U::Diffuse, U::Specular, U::TexCoord0, 0},
    {U::Position, U::Diffuse, U::TexCoord0, 0},
    {U::Position, U::Normal, U::TexCoord0, 0},
    {U::Position, U::TexCoord0, 0},
    {U::Position, U::Diffuse, 0},
    {U::Position, U::Diffuse, U::Normal, U::TexCoord0, 0},
    {U::Position, U::Normal, U::TexCoord0, U::BlendWeights, U::BlendIndices, 0},
};

}  // namespace

bool VertexLayout::Build(int32_t type) {
  // Reset comes first so a rejected type leaves an empty layout with stride 0, which
  // VertexTypeStride then returns.
  Reset();
  if (type < 1 || type >= kVertexTypeCount) return false;
  for (const uint32_t* usage = kFixedLayouts[type]; *usage != 0; ++usage) AddElement(*usage);
  vertex_type = type;
  return true;
}

bool VertexLayout::SameDeclaration(const VertexLayout& other) const {
  // Offsets and vertex_type are not compared; from AddElement the offsets follow from the types in
  // order, so a fixed layout matches one added element by element with the same usages.
  if (count != other.count || stride != other.stride) return false;
  for (int32_t i = 0; i < count; ++i) {
    const VertexElement& a = elements[i];
    const VertexElement& b = other.elements[i];
    if (a.stream != b.stream || a.usage != b.usage || a.type != b.type) return false;
  }
  return true;
}

uint32_t VertexTypeStride(int32_t type) {
  VertexLayout layout;
  layout.Build(type);
  return layout.stride;
}

uint32_t DeclarationToFVF(const VertexLayout& layout) {
  uint32_t fvf = 0;
  for (int32_t i = 0; i < layout.count && i < VertexLayout::kMaxElements; ++i) {
    const uint32_t usage = layout.elements[i].usage;
    switch (usage) {
      case 0x1: fvf |= FvfCode::XYZ; break;
      case 0x2: fvf |= FvfCode::XYZRHW; break;
      case 0x4: fvf |= FvfCode::XYZB1; break;
      // XYZB2 replaces any position bits already set instead of adding to them.
      case 0x8: fvf = (fvf & ~FvfCode::PositionMask) | FvfCode::XYZB2; break;
      case 0x40: fvf |= FvfCode::LastBetaUByte4; break;
      case 0x800: fvf |= FvfCode::Normal; break;
      case 0x1000: fvf |= FvfCode::Diffuse; break;
      case 0x2000: fvf |= FvfCode::Specular; break;
      default:
        for (uint32_t k = 0; k < 8; ++k) {
          if (usage == (VertexUsage::TexCoord0 << k)) {
            // Each texture set overwrites the count with k + 1, so the last set in element order
            // decides it: TexCoord0 then TexCoord0 << 1 gives 2.
            fvf = (fvf & ~FvfCode::TexCountMask) | ((k + 1) << FvfCode::TexCountShift);
          }
        }
        break;
    }
  }
  return fvf;
}

int32_t PrimitiveCount(int32_t type, int32_t count) {
  // 10 indices make 3 triangles as a list, the leftover ignored, and 8 as a strip.
  if (count <= 0) return 0;
  switch (type) {
    case kPointList: return count;
    case kLineList: return count / 2;
    case kLineStrip: return count - 1;
    case kTriangleList: return count / 3;
    case kTriangleStrip:
    case kTriangleFan: return count > 2 ? count - 2 : 0;
    case kQuadList: return count / 6;
    default: return 0;
  }
}
