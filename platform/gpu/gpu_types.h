#pragma once
// The plain vocabulary of the render device layer: result codes, texture and depth formats,
// pools, primitive kinds, vertex formats, rectangles, the directional light and the names of
// the fixed-function states. State values use the numbering that shader object files carry
// (blend factor One is 2, compare function Always is 8, ...), so the render server passes them
// through unchanged. No GL or SDL type appears here.
#include <bit>
#include <cstdint>
#include <type_traits>

namespace platform {

// What a device operation gives back. Ok is the only success.
enum class GpuResult : uint8_t {
  Ok,
  Fail,            // the driver refused for a reason it did not tell
  OutOfMemory,     // a size that cannot be held
  InvalidArg,      // a value out of its range (sizes, rectangles, state values)
  InvalidCall,     // the call does not fit the object's state (not locked, wrong pool, ...)
  NotAvailable,    // the driver lacks a feature the call needs
  WrongFormat,     // the format cannot be used this way (compressed render target, ...)
  DeviceLost,      // the device is lost; rendering is not possible now
  DeviceNotReset,  // the device is ready to be reset
};

// Texel layouts, little-endian, with the bit layouts their names say (A8R8G8B8 is a 32-bit
// value with alpha in the top byte, so its bytes in memory are B, G, R, A).
enum class GpuFormat : uint8_t {
  Unknown,
  A4R4G4B4,
  A8R8G8B8,
  R5G6B5,
  R8G8B8,
  A8,
  X1R5G5B5,
  X8R8G8B8,
  V8U8,
  Dxt1,  // 4x4 blocks of 8 bytes
  Dxt3,  // 4x4 blocks of 16 bytes, explicit alpha
  Dxt5,  // 4x4 blocks of 16 bytes, interpolated alpha
};

enum class GpuDepthFormat : uint8_t { D16Lockable, D32, D15S1, D24S8, D16 };

// Default resources are lost with the device and must be released before a reset; managed
// ones survive it; system-memory textures are CPU copies that can be copied from but not drawn.
enum class GpuPool : uint8_t { Default, Managed, SystemMemory };

enum class GpuTextureKind : uint8_t { Texture2D, Cube };

enum class CubeFace : uint8_t { PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };
constexpr uint32_t kCubeFaceCount = 6;

enum class GpuPrimitive : uint8_t { PointList = 1, LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan };

// A half-open pixel rectangle: left and top inside, right and bottom outside.
struct GpuRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

// The region of the render target drawn into, in target pixels from the top left, and the
// depth range it maps 0..1 clip depth to.
struct GpuViewport {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float min_z = 0.0f;
  float max_z = 1.0f;
  bool operator==(const GpuViewport&) const = default;
};

// Where each element of a vertex lies, as byte offsets within one vertex of `stride` bytes
// (-1: absent). A vertex has either a position (three floats) or a transformed position (x, y
// in target pixels, z in 0..1, and 1/w: four floats). Colours are 32-bit ARGB values; texture
// coordinate sets are two floats. Bytes the format does not name are skipped.
struct VertexFormat {
  static constexpr int32_t kAbsent = -1;
  static constexpr uint32_t kMaxUvSets = 8;

  uint32_t stride = 0;
  int32_t position = kAbsent;
  int32_t transformed = kAbsent;
  int32_t normal = kAbsent;
  int32_t diffuse = kAbsent;
  int32_t specular = kAbsent;
  uint32_t uv_count = 0;
  int32_t uv[kMaxUvSets] = {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent};

  // Each Add appends its element at the current stride and grows the stride by its size.
  VertexFormat& AddPosition() { return Place(position, 12); }
  VertexFormat& AddTransformedPosition() { return Place(transformed, 16); }
  VertexFormat& AddNormal() { return Place(normal, 12); }
  VertexFormat& AddDiffuse() { return Place(diffuse, 4); }
  VertexFormat& AddSpecular() { return Place(specular, 4); }
  VertexFormat& AddUv();            // the next texture coordinate set; a ninth is ignored
  VertexFormat& Skip(uint32_t bytes) { stride += bytes; return *this; }

  bool IsValid() const;  // one kind of position, every element inside the stride
  bool operator==(const VertexFormat&) const = default;

 private:
  VertexFormat& Place(int32_t& element, uint32_t bytes) {
    element = static_cast<int32_t>(stride);
    stride += bytes;
    return *this;
  }
};

struct GpuColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

// The one directional light; `direction` is where the light travels, in world space.
struct DirectionalLight {
  GpuColor diffuse;
  GpuColor specular;
  GpuColor ambient;
  float direction[3] = {0.0f, 0.0f, 1.0f};
};

enum class GpuTransform : uint8_t { World, View, Projection };

// Fixed-function render states. Booleans are 1 or 0; the other values use the enums below.
enum class RenderState : uint8_t {
  ZEnable,
  ZWriteEnable,
  ZFunc,             // CompareFunc
  FillMode,          // FillMode
  ShadeMode,         // ShadeMode
  CullMode,          // CullMode
  DitherEnable,
  AlphaTestEnable,
  AlphaFunc,         // CompareFunc
  AlphaRef,          // 0..255
  AlphaBlendEnable,
  SrcBlend,          // BlendFactor
  DestBlend,         // BlendFactor
  FogEnable,
  FogColor,          // ARGB
  FogVertexMode,     // FogMode
  FogStart,          // float bits
  FogEnd,            // float bits
  FogDensity,        // float bits
  RangeFogEnable,
  StencilEnable,
  StencilFail,       // StencilOp
  StencilZFail,      // StencilOp
  StencilPass,       // StencilOp
  StencilFunc,       // CompareFunc
  StencilRef,
  StencilMask,
  StencilWriteMask,
  TextureFactor,     // ARGB, the constant of texture stages
  Lighting,
  Ambient,           // ARGB
  SpecularEnable,
  ColorVertex,
  NormalizeNormals,
  DiffuseMaterialSource,   // MaterialSource
  SpecularMaterialSource,  // MaterialSource
  AmbientMaterialSource,   // MaterialSource
  EmissiveMaterialSource,  // MaterialSource
  ColorWriteEnable,        // bits 1 red, 2 green, 4 blue, 8 alpha
  Count,
};

enum class CompareFunc : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class FillMode : uint32_t { Point = 1, Wireframe, Solid };
enum class ShadeMode : uint32_t { Flat = 1, Gouraud, Phong };
enum class CullMode : uint32_t { None = 1, Clockwise, CounterClockwise };  // which screen winding is culled
enum class BlendFactor : uint32_t {
  Zero = 1, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha,
  DestColor, InvDestColor, SrcAlphaSat, BothSrcAlpha, BothInvSrcAlpha,
};
enum class FogMode : uint32_t { None = 0, Exp, Exp2, Linear };
enum class StencilOp : uint32_t { Keep = 1, Zero, Replace, IncrementSaturate, DecrementSaturate, Invert, Increment, Decrement };
enum class MaterialSource : uint32_t { Material = 0, Color1, Color2 };

// States of one texture stage; stages combine in order, each from its arguments and the
// result of the stage before it ("current"), until the first stage whose colour op is Disable.
enum class StageState : uint8_t {
  ColorOp,         // TextureOp
  ColorArg1,       // TextureArg
  ColorArg2,
  AlphaOp,
  AlphaArg1,
  AlphaArg2,
  AddressU,        // TextureAddress
  AddressV,
  AddressW,
  BorderColor,     // ARGB
  MagFilter,       // TextureFilter
  MinFilter,
  MipFilter,
  MipLodBias,      // float bits
  TexCoordIndex,   // the vertex's coordinate set, or one of the kTexCoordCamera* generators
  TransformFlags,  // TextureTransform
  Count,
};

enum class TextureOp : uint32_t {
  Disable = 1, SelectArg1, SelectArg2, Modulate, Modulate2x, Modulate4x, Add, AddSigned,
  AddSigned2x, Subtract, AddSmooth, BlendDiffuseAlpha, BlendTextureAlpha, BlendFactorAlpha,
  BlendTextureAlphaPM, BlendCurrentAlpha, Premodulate, ModulateAlphaAddColor,
  ModulateColorAddAlpha, ModulateInvAlphaAddColor, ModulateInvColorAddAlpha, BumpEnvMap,
  BumpEnvMapLuminance, DotProduct3, MultiplyAdd, Lerp,
};

// Texture stage arguments: a source, optionally OR-ed with the modifiers.
struct TextureArg {
  static constexpr uint32_t Diffuse = 0;
  static constexpr uint32_t Current = 1;
  static constexpr uint32_t Texture = 2;
  static constexpr uint32_t Factor = 3;    // RenderState::TextureFactor
  static constexpr uint32_t Specular = 4;
  static constexpr uint32_t SourceMask = 0x0f;
  static constexpr uint32_t Complement = 0x10;      // 1 - value
  static constexpr uint32_t AlphaReplicate = 0x20;  // the alpha in every channel
};

enum class TextureAddress : uint32_t { Wrap = 1, Mirror, Clamp, Border, MirrorOnce };
enum class TextureFilter : uint32_t { None = 0, Point, Linear, Anisotropic, FlatCubic, GaussianCubic };

constexpr uint32_t kTexCoordCameraNormal = 0x10000;
constexpr uint32_t kTexCoordCameraPosition = 0x20000;
constexpr uint32_t kTexCoordCameraReflection = 0x30000;

// Texture transform flags: Disable, or the number of output coordinates, with Projected to
// divide by the last of them.
struct TextureTransform {
  static constexpr uint32_t Disable = 0;
  static constexpr uint32_t Count1 = 1;
  static constexpr uint32_t Count2 = 2;
  static constexpr uint32_t Count3 = 3;
  static constexpr uint32_t Count4 = 4;
  static constexpr uint32_t Projected = 256;
};

inline uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }
inline float BitsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }

template <class E>
  requires std::is_enum_v<E>
constexpr uint32_t StateValue(E value) {
  return static_cast<uint32_t>(value);
}

}  // namespace platform
