// The device's fixed-function states and how they become GL 2.1 state: render states,
// texture stages as GL_COMBINE environments, samplers, texture coordinate sources and
// matrices, lighting and the client arrays of a draw.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/gpu/gpu_device_impl.h"
#include "platform/gpu/gpu_pixels.h"

namespace platform {
namespace {

constexpr size_t Index(RenderState s) { return static_cast<size_t>(s); }
constexpr size_t Index(StageState s) { return static_cast<size_t>(s); }

// Splits an A8R8G8B8 word into GL's RGBA order in the range 0..1. For example, 0x80FF0000 gives
// (1, 0, 0, about 0.502).
void ArgbToFloats(uint32_t argb, GLfloat out[4]) {
  out[0] = static_cast<GLfloat>((argb >> 16) & 255) / 255.0f;
  out[1] = static_cast<GLfloat>((argb >> 8) & 255) / 255.0f;
  out[2] = static_cast<GLfloat>(argb & 255) / 255.0f;
  out[3] = static_cast<GLfloat>(argb >> 24) / 255.0f;
}

// The table is indexed by the engine's compare values 1..8, with slot 0 filled as NEVER. Any value
// above 8 falls back to ALWAYS.
GLenum GlCompare(uint32_t func) {
  static const GLenum kMap[] = {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return func < 9 ? kMap[func] : GL_ALWAYS;
}

// The table covers factor values up to 11; any higher value falls back to GL_ONE. ApplyRenderState
// handles the two Both factors before it reaches this table.
GLenum GlBlend(uint32_t factor) {
  static const GLenum kMap[] = {GL_ONE, GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR,
                                GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE};
  return factor < 12 ? kMap[factor] : GL_ONE;
}

// Operations 1..8 index the table; slot 0 and out-of-range values keep the stencil value.
GLenum GlStencilOp(uint32_t op) {
  static const GLenum kMap[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR,
                                GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return op < 9 ? kMap[op] : GL_KEEP;
}

void SetEnabled(GLenum cap, bool on) {
  if (on) {
    glEnable(cap);
  } else {
    glDisable(cap);
  }
}

// One half (colour or alpha) of a texture stage as a GL_COMBINE setup.
struct Combine {
  // These defaults describe a modulate of slots 0 and 1. Slot 2 is read only once a blend switches
  // the mode to GL_INTERPOLATE.
  GLenum mode = GL_MODULATE;
  GLfloat scale = 1.0f;
  GLenum source[3] = {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT};
  GLenum operand[3] = {GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA};
};

// Any source outside Current, Texture and Factor reads the primary (diffuse) colour.
void SetArgument(Combine& c, int slot, uint32_t arg, bool alpha) {
  switch (arg & TextureArg::SourceMask) {
    case TextureArg::Current: c.source[slot] = GL_PREVIOUS; break;
    case TextureArg::Texture: c.source[slot] = GL_TEXTURE; break;
    case TextureArg::Factor: c.source[slot] = GL_CONSTANT; break;
    default: c.source[slot] = GL_PRIMARY_COLOR; break;  // diffuse; specular has no GL source here
  }
  const bool complement = (arg & TextureArg::Complement) != 0;
  // The alpha half always takes an alpha operand. AlphaReplicate makes a colour argument take its
  // alpha as well. Complement picks the one-minus form of either.
  if (alpha || (arg & TextureArg::AlphaReplicate) != 0) {
    c.operand[slot] = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
  } else {
    c.operand[slot] = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
  }
}

// Ops that GL_COMBINE cannot express exactly take the nearest one (AddSmooth adds, the
// three-argument and bump ops modulate).
Combine MakeCombine(uint32_t op, uint32_t arg1, uint32_t arg2, bool alpha) {
  Combine c;
  SetArgument(c, 0, arg1, alpha);
  SetArgument(c, 1, arg2, alpha);
  // GL_INTERPOLATE gives arg0 * a + arg1 * (1 - a), where a is the alpha of the given source, read
  // through slot 2.
  auto blend_by = [&c](GLenum source) {
    c.mode = GL_INTERPOLATE;
    c.source[2] = source;
    c.operand[2] = GL_SRC_ALPHA;
  };
  switch (static_cast<TextureOp>(op)) {
    // Disable passes the previous stage's result through unchanged, using its alpha or its colour
    // as the half requires.
    case TextureOp::Disable: c.mode = GL_REPLACE, c.source[0] = GL_PREVIOUS;
      c.operand[0] = alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
      break;
    case TextureOp::SelectArg1: c.mode = GL_REPLACE; break;
    // GL_REPLACE reads only slot 0, so arg2's source and operand are moved into that slot.
    case TextureOp::SelectArg2: c.mode = GL_REPLACE, c.source[0] = c.source[1], c.operand[0] = c.operand[1]; break;
    // The mode stays at the default GL_MODULATE, and the result is scaled by 2 (or by 4 below).
    case TextureOp::Modulate2x: c.scale = 2.0f; break;
    case TextureOp::Modulate4x: c.scale = 4.0f; break;
    case TextureOp::Add:
    case TextureOp::AddSmooth: c.mode = GL_ADD; break;
    case TextureOp::AddSigned: c.mode = GL_ADD_SIGNED; break;
    case TextureOp::AddSigned2x: c.mode = GL_ADD_SIGNED, c.scale = 2.0f; break;
    case TextureOp::Subtract: c.mode = GL_SUBTRACT; break;
    case TextureOp::BlendDiffuseAlpha: blend_by(GL_PRIMARY_COLOR); break;
    case TextureOp::BlendTextureAlpha:
    case TextureOp::BlendTextureAlphaPM: blend_by(GL_TEXTURE); break;
    case TextureOp::BlendFactorAlpha: blend_by(GL_CONSTANT); break;
    case TextureOp::BlendCurrentAlpha: blend_by(GL_PREVIOUS); break;
    case TextureOp::DotProduct3:
      // The dot product is set only for the colour half. An alpha half with this op stays
      // modulate, and ApplyCombine also maps any DOT3 alpha mode to modulate.
      if (!alpha) c.mode = GL_DOT3_RGBA;
      break;
    default: break;  // Modulate and the approximated ops
  }
  return c;
}

void ApplyCombine(const Combine& rgb, const Combine& alpha) {
  static const GLenum kRgbSource[] = {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB};
  static const GLenum kRgbOperand[] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
  static const GLenum kAlphaSource[] = {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA};
  static const GLenum kAlphaOperand[] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<GLint>(rgb.mode));
  // The alpha combiner cannot take a DOT3 mode, so modulate is used in its place.
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, static_cast<GLint>(alpha.mode == GL_DOT3_RGBA ? GL_MODULATE : alpha.mode));
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, rgb.scale);
  glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, alpha.scale);
  for (int i = 0; i < 3; ++i) {
    glTexEnvi(GL_TEXTURE_ENV, kRgbSource[i], static_cast<GLint>(rgb.source[i]));
    glTexEnvi(GL_TEXTURE_ENV, kRgbOperand[i], static_cast<GLint>(rgb.operand[i]));
    glTexEnvi(GL_TEXTURE_ENV, kAlphaSource[i], static_cast<GLint>(alpha.source[i]));
    const GLenum op = alpha.operand[i];
    // Alpha operands may only be SRC_ALPHA or ONE_MINUS_SRC_ALPHA, so a complemented colour
    // operand is folded into its alpha form.
    const bool inverted = op == GL_ONE_MINUS_SRC_COLOR || op == GL_ONE_MINUS_SRC_ALPHA;
    glTexEnvi(GL_TEXTURE_ENV, kAlphaOperand[i], inverted ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA);
  }
}

// Without the mirror-once extension, MirrorOnce falls back to clamping at the edge. Wrap and
// unknown values both repeat.
GLint GlWrap(uint32_t address, bool has_mirror_once) {
  switch (static_cast<TextureAddress>(address)) {
    case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
    case TextureAddress::Border: return GL_CLAMP_TO_BORDER;
    case TextureAddress::MirrorOnce: return has_mirror_once ? GL_MIRROR_CLAMP_TO_EDGE_EXT : GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

// Any minification filter at or above Linear counts as linear. Mip None gives no mipmapping, Point
// picks the nearest level, and any other value blends between levels. For example, min Linear with
// mip Point gives GL_LINEAR_MIPMAP_NEAREST.
GLint GlMinFilter(uint32_t min, uint32_t mip) {
  const bool linear = min >= StateValue(TextureFilter::Linear);
  if (mip == StateValue(TextureFilter::None)) return linear ? GL_LINEAR : GL_NEAREST;
  if (mip == StateValue(TextureFilter::Point)) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// The GL texture matrix for a stage. Coordinates from the vertex are (u, v) and meet the
// third row of the engine's matrix as the constant 1, where GL's (s, t, 0, 1) meets the
// fourth: those rows swap. GL always divides by q, so q is the last counted output when
// projected and 1 otherwise.
void StageMatrix(const float* m, bool from_vertex, uint32_t flags, float out[16]) {
  std::memcpy(out, m, 16 * sizeof(float));
  if (from_vertex) {
    // Swaps the third and fourth groups of four floats, so the vertex's constant 1, which GL
    // supplies as q, meets the matrix's translation row.
    for (int c = 0; c < 4; ++c) std::swap(out[8 + c], out[12 + c]);
  }
  // The low byte holds the count of outputs.
  const uint32_t count = flags & 0xff;
  const bool projected = (flags & TextureTransform::Projected) != 0;
  // With count 3 projected, the third element of each group is copied into the fourth, so q equals
  // the third output. Projected counts of 0, 1 or 4 leave the matrix unchanged.
  if (projected && count >= 2 && count <= 3) {
    for (int r = 0; r < 4; ++r) out[r * 4 + 3] = out[r * 4 + (count - 1)];
  } else if (!projected) {
    // Without projection the fourth element of each group becomes 0, and 1 in the last group, so q
    // is always 1.
    for (int r = 0; r < 4; ++r) out[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
  }
}

void SetTexGen(uint32_t generator) {
  static const GLenum kCoords[] = {GL_S, GL_T, GL_R, GL_Q};
  static const GLenum kCaps[] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
  // All four generators are switched off first, so a stage that returns to vertex coordinates
  // keeps no generator from earlier.
  for (int i = 0; i < 4; ++i) glDisable(kCaps[i]);
  if (generator == 0) return;
  GLint mode = GL_EYE_LINEAR;
  // Generator values other than the camera normal and reflection ones get eye-linear generation of
  // all four coordinates. The normal and reflection maps generate s, t and r only.
  if (generator == kTexCoordCameraNormal) mode = GL_NORMAL_MAP;
  if (generator == kTexCoordCameraReflection) mode = GL_REFLECTION_MAP;
  const int coords = mode == GL_EYE_LINEAR ? 4 : 3;
  for (int i = 0; i < coords; ++i) {
    glTexGeni(kCoords[i], GL_TEXTURE_GEN_MODE, mode);
    if (mode == GL_EYE_LINEAR) {
      // Each coordinate's plane picks a single axis, so the output is the camera-space position
      // itself.
      const GLfloat plane[4] = {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, i == 3 ? 1.0f : 0.0f};
      glTexGenfv(kCoords[i], GL_EYE_PLANE, plane);  // the modelview is the identity here
    }
    glEnable(kCaps[i]);
  }
}

void SetIdentity(float m[16]) {
  // Only indices 0, 5, 10 and 15, the diagonal, are set to 1.
  for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

}  // namespace

bool IsValidRenderStateValue(RenderState state, uint32_t value) {
  // Enumerated states must fall in their ranges. Any value is accepted for other states, and Count
  // is never valid.
  auto in = [value](uint32_t low, uint32_t high) { return value >= low && value <= high; };
  switch (state) {
    case RenderState::ZFunc:
    case RenderState::AlphaFunc:
    case RenderState::StencilFunc: return in(1, 8);
    case RenderState::FillMode:
    case RenderState::ShadeMode:
    case RenderState::CullMode: return in(1, 3);
    case RenderState::SrcBlend:
    case RenderState::DestBlend: return in(1, 13);
    case RenderState::FogVertexMode: return in(0, 3);
    case RenderState::StencilFail:
    case RenderState::StencilZFail:
    case RenderState::StencilPass: return in(1, 8);
    case RenderState::AlphaRef: return in(0, 255);
    case RenderState::DiffuseMaterialSource:
    case RenderState::SpecularMaterialSource:
    case RenderState::AmbientMaterialSource:
    case RenderState::EmissiveMaterialSource: return in(0, 2);
    case RenderState::ColorWriteEnable: return in(0, 15);
    case RenderState::Count: return false;
    default: return true;
  }
}

bool GpuDevice::Impl::FogOn() const {
  // Fog counts as on only when it is enabled and a vertex mode other than None is chosen;
  // ApplyRenderState enables GL_FOG by the same test.
  return render_states[Index(RenderState::FogEnable)] != 0 &&
         render_states[Index(RenderState::FogVertexMode)] != StateValue(FogMode::None);
}

bool IsValidStageStateValue(StageState state, uint32_t value) {
  switch (state) {
    case StageState::ColorOp:
    case StageState::AlphaOp: return value >= 1 && value <= 26;
    case StageState::ColorArg1:
    case StageState::ColorArg2:
    case StageState::AlphaArg1:
    case StageState::AlphaArg2:
      // The source must be at most Specular, and no bits may be set other than the source,
      // Complement and AlphaReplicate.
      return (value & TextureArg::SourceMask) <= TextureArg::Specular &&
             (value & ~(TextureArg::SourceMask | TextureArg::Complement | TextureArg::AlphaReplicate)) == 0;
    case StageState::AddressU:
    case StageState::AddressV:
    case StageState::AddressW: return value >= 1 && value <= 5;
    case StageState::MagFilter:
    case StageState::MinFilter:
    case StageState::MipFilter: return value <= 5;
    // The low 16 bits pick a UV set below kMaxUvSets, and the high 16 bits pick a generator no
    // greater than 3.
    case StageState::TexCoordIndex: return (value & 0xffff) < VertexFormat::kMaxUvSets && (value >> 16) <= 3;
    // The count in the low byte may be at most 4, and only one more bit above it is allowed.
    case StageState::TransformFlags: return (value & 0xff) <= 4 && (value & ~0x1ffu) == 0;
    case StageState::Count: return false;
    default: return true;
  }
}

void GpuDevice::Impl::ResetStates() {
  // The values must follow the order of RenderState. The static_assert below catches a wrong
  // count, but not a wrong order.
  static const uint32_t kRenderDefaults[] = {
      1, 1, 4, 3, 2, 3, 0,                            // z, fill, shade, cull, dither
      0, 8, 0, 0, 2, 1,                               // alpha test and blend
      0, 0, 0, FloatBits(0.0f), FloatBits(1.0f), FloatBits(1.0f), 0,  // fog
      0, 1, 1, 1, 8, 0, 0xffffffffu, 0xffffffffu,     // stencil
      0xffffffffu, 1, 0, 0, 1, 0, 1, 2, 0, 0, 0xf,    // factor, lighting, material, colour writes
  };
  static_assert(sizeof(kRenderDefaults) / sizeof(kRenderDefaults[0]) == Index(RenderState::Count));
  std::memcpy(render_states, kRenderDefaults, sizeof(render_states));
  for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
    uint32_t* st = stage_states[s];
    // Stage 0 modulates by default and selects arg1 for alpha. Every later stage starts disabled,
    // which ends the stage chain after stage 0.
    const uint32_t first_op = StateValue(s == 0 ? TextureOp::Modulate : TextureOp::Disable);
    const uint32_t first_alpha = StateValue(s == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
    // Each stage's defaults differ only in the two ops above and the stage's own index s.
    const uint32_t defaults[] = {first_op, TextureArg::Texture, TextureArg::Current, first_alpha,
                                 TextureArg::Texture, TextureArg::Current, 1, 1, 1, 0, 1, 1, 0, 0, s, 0};
    static_assert(sizeof(defaults) / sizeof(defaults[0]) == Index(StageState::Count));
    std::memcpy(st, defaults, sizeof(defaults));
    SetIdentity(texture_matrix[s]);
    textures[s] = nullptr;
  }
  SetIdentity(world);
  SetIdentity(view);
  SetIdentity(projection);
  light = DirectionalLight{};
  light_enabled = false;
  format = VertexFormat{};
  stream = nullptr;
  stream_stride = 0;
  std::fill(std::begin(other_streams), std::end(other_streams), nullptr);
  indices = nullptr;
  base_vertex = 0;
  matrices_current = false;
  screen_current = false;
  stages_current = false;
  lighting_known = false;
  // Every bit set means any unit may still have a coordinate array on, so the next
  // ApplyClientArrays switches off each unused one.
  coord_arrays = ~0u;
}

void GpuDevice::Impl::ApplyAllStates() {
  // Sends every render state to GL. The cached flags cleared below make the next draw also set
  // matrices, stages, lighting and client arrays.
  for (size_t i = 0; i < Index(RenderState::Count); ++i) ApplyRenderState(static_cast<RenderState>(i));
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, &light.diffuse.r);
  glLightfv(GL_LIGHT0, GL_SPECULAR, &light.specular.r);
  glLightfv(GL_LIGHT0, GL_AMBIENT, &light.ambient.r);
  const GLfloat white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
  // White ambient and diffuse with black specular and emission let light and vertex colours pass
  // through unchanged.
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
  ApplyViewport();
  matrices_current = false;
  screen_current = false;
  stages_current = false;
  lighting_known = false;
  coord_arrays = ~0u;
}

void GpuDevice::Impl::ApplyRenderState(RenderState state) {
  const uint32_t* rs = render_states;
  const uint32_t v = rs[Index(state)];
  switch (state) {
    case RenderState::ZEnable: SetEnabled(GL_DEPTH_TEST, v != 0); break;
    case RenderState::ZWriteEnable: glDepthMask(v != 0 ? GL_TRUE : GL_FALSE); break;
    case RenderState::ZFunc: glDepthFunc(GlCompare(v)); break;
    case RenderState::FillMode:
      glPolygonMode(GL_FRONT_AND_BACK, v == 1 ? GL_POINT : (v == 2 ? GL_LINE : GL_FILL));
      break;
    case RenderState::ShadeMode: glShadeModel(v == 1 ? GL_FLAT : GL_SMOOTH); break;
    case RenderState::CullMode: {
      // GL's front faces run counter-clockwise as seen on the screen; render targets are
      // drawn upside down, which turns the winding GL sees.
      SetEnabled(GL_CULL_FACE, v != StateValue(CullMode::None));
      // CounterClockwise culls faces that are counter-clockwise on the screen, which are GL's
      // front faces, so GL_FRONT is culled. On a flipped render target those faces reach GL
      // clockwise, so GL_BACK is culled instead.
      const bool cull_ccw = v == StateValue(CullMode::CounterClockwise);
      glCullFace(cull_ccw != TargetIsTexture() ? GL_FRONT : GL_BACK);
      break;
    }
    case RenderState::DitherEnable: SetEnabled(GL_DITHER, v != 0); break;
    case RenderState::AlphaTestEnable: SetEnabled(GL_ALPHA_TEST, v != 0); break;
    case RenderState::AlphaFunc:
    case RenderState::AlphaRef:
      // Both states feed one glAlphaFunc call, so a change to either sends both. A reference of
      // 128 becomes about 0.502.
      glAlphaFunc(GlCompare(rs[Index(RenderState::AlphaFunc)]),
                  static_cast<GLfloat>(rs[Index(RenderState::AlphaRef)]) / 255.0f);
      break;
    case RenderState::AlphaBlendEnable: SetEnabled(GL_BLEND, v != 0); break;
    case RenderState::SrcBlend:
    case RenderState::DestBlend: {
      const uint32_t src = rs[Index(RenderState::SrcBlend)];
      // The Both factors set source and destination from the source state alone, so DestBlend is
      // ignored.
      if (src == StateValue(BlendFactor::BothSrcAlpha)) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      } else if (src == StateValue(BlendFactor::BothInvSrcAlpha)) {
        glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
      } else {
        glBlendFunc(GlBlend(src), GlBlend(rs[Index(RenderState::DestBlend)]));
      }
      break;
    }
    case RenderState::FogEnable:
    case RenderState::FogVertexMode: {
      const uint32_t mode = rs[Index(RenderState::FogVertexMode)];
      SetEnabled(GL_FOG, rs[Index(RenderState::FogEnable)] != 0 && mode != StateValue(FogMode::None));
      // Every mode other than Exp and Exp2 maps to linear, None included; None has already turned
      // GL_FOG off above.
      glFogi(GL_FOG_MODE, mode == StateValue(FogMode::Exp) ? GL_EXP : (mode == StateValue(FogMode::Exp2) ? GL_EXP2 : GL_LINEAR));
      break;
    }
    case RenderState::FogColor: {
      GLfloat c[4];
      ArgbToFloats(v, c);
      glFogfv(GL_FOG_COLOR, c);
      break;
    }
    // Float states are kept as their bit patterns and converted back here.
    case RenderState::FogStart: glFogf(GL_FOG_START, BitsFloat(v)); break;
    case RenderState::FogEnd: glFogf(GL_FOG_END, BitsFloat(v)); break;
    case RenderState::FogDensity: glFogf(GL_FOG_DENSITY, BitsFloat(v)); break;
    case RenderState::StencilEnable: SetEnabled(GL_STENCIL_TEST, v != 0); break;
    case RenderState::StencilFail:
    case RenderState::StencilZFail:
    case RenderState::StencilPass:
      glStencilOp(GlStencilOp(rs[Index(RenderState::StencilFail)]), GlStencilOp(rs[Index(RenderState::StencilZFail)]),
                  GlStencilOp(rs[Index(RenderState::StencilPass)]));
      break;
    case RenderState::StencilFunc:
    case RenderState::StencilRef:
    case RenderState::StencilMask:
      glStencilFunc(GlCompare(rs[Index(RenderState::StencilFunc)]), static_cast<GLint>(rs[Index(RenderState::StencilRef)]),
                    rs[Index(RenderState::StencilMask)]);
      break;
    case RenderState::StencilWriteMask: glStencilMask(v); break;
    case RenderState::TextureFactor: {
      GLfloat c[4];
      ArgbToFloats(v, c);
      // GL_CONSTANT reads each unit's own environment colour, so the factor is copied to every
      // stage's unit. The active unit is then reset to unit 0.
      for (uint32_t unit = 0; unit < stage_count; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
      }
      glActiveTexture(GL_TEXTURE0);
      break;
    }
    case RenderState::Ambient: {
      GLfloat c[4];
      ArgbToFloats(v, c);
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
      break;
    }
    case RenderState::NormalizeNormals: SetEnabled(GL_NORMALIZE, v != 0); break;
    case RenderState::ColorWriteEnable:
      glColorMask((v & 1) != 0, (v & 2) != 0, (v & 4) != 0, (v & 8) != 0);
      break;
    default: break;  // lighting and material sources are applied per draw
  }
}

void GpuDevice::Impl::ApplyViewport() {
  // GL counts y from the bottom of the window. With a target height of 600 and a viewport at y 100
  // with height 200, GL gets y 300. Texture targets are drawn upside down, so their y is used as
  // it is.
  const GLint y = TargetIsTexture() ? static_cast<GLint>(viewport.y)
                                    : static_cast<GLint>(target_height) - static_cast<GLint>(viewport.y + viewport.height);
  glViewport(static_cast<GLint>(viewport.x), y, static_cast<GLsizei>(viewport.width),
             static_cast<GLsizei>(viewport.height));
  glDepthRange(viewport.min_z, viewport.max_z);
}

void GpuDevice::Impl::ApplyStages() {
  // The first stage whose colour op is Disable ends the chain. With stage 0 Modulate, stage 1
  // Disable and stage 2 Add, only unit 0 is enabled.
  uint32_t first_disabled = stage_count;
  for (uint32_t s = 0; s < stage_count; ++s) {
    if (stage_states[s][Index(StageState::ColorOp)] == StateValue(TextureOp::Disable)) {
      first_disabled = s;
      break;
    }
  }
  for (uint32_t s = 0; s < stage_count; ++s) {
    const uint32_t* st = stage_states[s];
    glActiveTexture(GL_TEXTURE0 + s);
    // Both targets are turned off first, so a skipped unit samples nothing, and moving between 2-D
    // and cube textures leaves no stale target on.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    if (s >= first_disabled) continue;
    GpuTexture* texture = textures[s];
    const GLenum target = texture ? static_cast<GLenum>(texture->GlTarget()) : GL_TEXTURE_2D;
    // A stage without a texture samples white_texture, so its texture arguments read as white.
    glBindTexture(target, texture ? texture->gl_name_ : white_texture);
    glEnable(target);
    ApplyCombine(MakeCombine(st[Index(StageState::ColorOp)], st[Index(StageState::ColorArg1)],
                             st[Index(StageState::ColorArg2)], false),
                 MakeCombine(st[Index(StageState::AlphaOp)], st[Index(StageState::AlphaArg1)],
                             st[Index(StageState::AlphaArg2)], true));
    if (texture) {
      SamplerParams p;
      p.mag_filter = st[Index(StageState::MagFilter)] >= StateValue(TextureFilter::Linear) ? GL_LINEAR : GL_NEAREST;
      p.min_filter = static_cast<uint32_t>(GlMinFilter(st[Index(StageState::MinFilter)], st[Index(StageState::MipFilter)]));
      p.wrap[0] = static_cast<uint32_t>(GlWrap(st[Index(StageState::AddressU)], has_mirror_once));
      p.wrap[1] = static_cast<uint32_t>(GlWrap(st[Index(StageState::AddressV)], has_mirror_once));
      p.wrap[2] = static_cast<uint32_t>(GlWrap(st[Index(StageState::AddressW)], has_mirror_once));
      p.border = st[Index(StageState::BorderColor)];
      // GL keeps sampling parameters on the texture object, so they are compared with the copy
      // kept there and sent only when one differs.
      if (!(p == texture->sampler_)) {
        GLfloat border[4];
        ArgbToFloats(p.border, border);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(p.mag_filter));
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(p.min_filter));
        glTexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(p.wrap[0]));
        glTexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(p.wrap[1]));
        glTexParameteri(target, GL_TEXTURE_WRAP_R, static_cast<GLint>(p.wrap[2]));
        glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, border);
        texture->sampler_ = p;
      }
    }
    // LOD bias belongs to the unit's environment and not to the texture, so it is set on every
    // pass.
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, BitsFloat(st[Index(StageState::MipLodBias)]));
  }
  glActiveTexture(GL_TEXTURE0);
  stages_current = true;
}

void GpuDevice::Impl::ApplyMatrices() {
  // Eye planes of generated coordinates are taken through the modelview: set them under the
  // identity, so that they yield camera-space positions.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (uint32_t s = 0; s < stage_count; ++s) {
    const uint32_t index = stage_states[s][Index(StageState::TexCoordIndex)];
    const uint32_t flags = stage_states[s][Index(StageState::TransformFlags)];
    glActiveTexture(GL_TEXTURE0 + s);
    // Only the high 16 bits, the generator, reach SetTexGen; the low bits are the UV set that
    // ApplyClientArrays uses.
    SetTexGen(index & 0xffff0000u);
    glMatrixMode(GL_TEXTURE);
    if (flags == TextureTransform::Disable) {
      glLoadIdentity();
    } else {
      float m[16];
      // Coordinates come from the vertex only when no generator is selected.
      StageMatrix(texture_matrix[s], (index & 0xffff0000u) == 0, flags, m);
      glLoadMatrixf(m);
    }
    glMatrixMode(GL_MODELVIEW);
  }
  glActiveTexture(GL_TEXTURE0);

  // The light travels along its direction; GL wants the way towards it, in world space
  // (taken through the view matrix loaded now).
  glLoadMatrixf(view);
  // A w of 0 makes GL treat the light as directional. The position goes through the view matrix
  // loaded just above.
  const GLfloat towards[4] = {-light.direction[0], -light.direction[1], -light.direction[2], 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, towards);
  // The world matrix is multiplied in only after the light position is set, so the light is not
  // moved by the world matrix.
  glMultMatrixf(world);

  // Projection: clip depth 0..1 becomes -1..1; the half-pixel shift of the engine's pixel
  // centres (less a little, so edges on centres fall to the left and top); render targets flip.
  float p[16];
  std::memcpy(p, projection, sizeof(p));
  // Clip x spans 2 units across the viewport, so 1 / width is half a pixel. For an 800-wide
  // viewport that is 1/800, shortened by the bias.
  const float shift_x = (1.0f - 2.0f * kHalfPixelBias) / static_cast<float>(viewport.width ? viewport.width : 1);
  const float shift_y = (1.0f - 2.0f * kHalfPixelBias) / static_cast<float>(viewport.height ? viewport.height : 1);
  const float flip = TargetIsTexture() ? -1.0f : 1.0f;
  for (int r = 0; r < 4; ++r) {
    float* row = p + r * 4;
    // Each shift is multiplied by the w output so that it survives the perspective divide.
    row[0] += shift_x * row[3];
    row[1] = flip * row[1] - flip * shift_y * row[3];
    // The z output becomes 2z - w, so z / w = 0 maps to -1 and z / w = 1 maps to 1.
    row[2] = 2.0f * row[2] - row[3];
  }
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(p);
  glMatrixMode(GL_MODELVIEW);
  matrices_current = true;
  // The modelview loaded above already includes the world matrix, so ApplyWorld has nothing left
  // to do.
  world_current = true;
  screen_current = false;
}

void GpuDevice::Impl::ApplyWorld() {
  // Sets only view times world; the texture matrices, light and projection stay as ApplyMatrices
  // left them.
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(view);
  glMultMatrixf(world);
  world_current = true;
  screen_current = false;
}

void GpuDevice::Impl::ApplyLighting() {
  // Pretransformed vertices are never lit, whatever the Lighting state says.
  const bool lit = render_states[Index(RenderState::Lighting)] != 0 && format.transformed == VertexFormat::kAbsent;
  GLenum track = 0;  // the material that follows the vertex colours, if any
  if (lit && render_states[Index(RenderState::ColorVertex)] != 0 && format.diffuse != VertexFormat::kAbsent) {
    const uint32_t color1 = StateValue(MaterialSource::Color1);
    const bool diffuse = render_states[Index(RenderState::DiffuseMaterialSource)] == color1;
    const bool ambient = render_states[Index(RenderState::AmbientMaterialSource)] == color1;
    const bool emissive = render_states[Index(RenderState::EmissiveMaterialSource)] == color1;
    if (diffuse && ambient) {
      track = GL_AMBIENT_AND_DIFFUSE;
    } else if (diffuse) {
      track = GL_DIFFUSE;
    } else if (ambient) {
      track = GL_AMBIENT;
    } else if (emissive) {
      track = GL_EMISSION;
    }
  }
  // Set only when it changes: while tracking is off nothing else touches the material, and
  // while it is on the vertex colours keep it up to date.
  const uint32_t key = (lit ? 1u : 0u) | (light_enabled ? 2u : 0u) | (static_cast<uint32_t>(track) << 2);
  if (lighting_known && key == lighting_key) return;
  lighting_known = true;
  lighting_key = key;
  SetEnabled(GL_LIGHTING, lit);
  // Colour tracking is turned off before the material reset below, so the reset values are not
  // replaced by the current vertex colour. Tracking is switched back on only at the end.
  glDisable(GL_COLOR_MATERIAL);
  if (!lit) return;
  SetEnabled(GL_LIGHT0, light_enabled);
  const GLfloat white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
  // The untracked material properties go back to white and black, so none keeps a vertex colour
  // from an earlier tracking state.
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
  if (track == 0) return;
  glColorMaterial(GL_FRONT_AND_BACK, track);
  glEnable(GL_COLOR_MATERIAL);
}

void GpuDevice::Impl::ApplyClientArrays(const uint8_t* origin, const float* screen, const uint8_t* rgba) {
  // All attributes of the interleaved stream share this stride; the separate screen and rgba
  // arrays are tightly packed instead.
  const GLsizei stride = static_cast<GLsizei>(stream_stride);
  glEnableClientState(GL_VERTEX_ARRAY);
  if (screen) {
    // screen holds four floats per vertex, computed elsewhere, and is tightly packed.
    glVertexPointer(4, GL_FLOAT, 0, screen);
  } else if (format.transformed != VertexFormat::kAbsent) {
    // Only x, y and z are read from pretransformed positions, and GL supplies w as 1.
    glVertexPointer(3, GL_FLOAT, stride, origin + format.transformed);  // w = 1 throughout
  } else {
    glVertexPointer(3, GL_FLOAT, stride, origin + format.position);
  }
  if (format.normal != VertexFormat::kAbsent) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, origin + format.normal);
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
    glNormal3f(0.0f, 0.0f, 0.0f);  // lit vertices without normals get ambient light only
  }
  if (rgba) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, rgba);
  } else if (format.diffuse != VertexFormat::kAbsent) {
    glEnableClientState(GL_COLOR_ARRAY);
    // A size of GL_BGRA makes GL read each colour's bytes in B, G, R, A order.
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, origin + format.diffuse);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  }
  const bool specular = render_states[Index(RenderState::SpecularEnable)] != 0 &&
                        format.specular != VertexFormat::kAbsent && has_bgra_arrays;
  SetEnabled(GL_COLOR_SUM, specular);
  if (specular) {
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, origin + format.specular);
  } else {
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
  }
  // A stage without coordinates gets (0, 0, 0, 1); once its array is off, drawing leaves that
  // value alone, so only stages that had an array on are turned off again.
  bool switched = false;
  for (uint32_t s = 0; s < stage_count; ++s) {
    const uint32_t bit = 1u << s;
    const uint32_t index = stage_states[s][Index(StageState::TexCoordIndex)];
    // An array is used only when no generator is set in the high bits and the UV set exists in the
    // vertex format.
    if ((index & 0xffff0000u) == 0 && index < format.uv_count) {
      glClientActiveTexture(GL_TEXTURE0 + s);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, stride, origin + format.uv[index]);
      coord_arrays |= bit;
      // Unit 0 needs no restore afterwards, since it is the unit that client calls default to.
      if (s != 0) switched = true;
    } else if (coord_arrays & bit) {
      glClientActiveTexture(GL_TEXTURE0 + s);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      // Once the array is off, the unit reads the current coordinate, so that coordinate is set to
      // (0, 0, 0, 1).
      glMultiTexCoord4f(GL_TEXTURE0 + s, 0.0f, 0.0f, 0.0f, 1.0f);
      coord_arrays &= ~bit;
      if (s != 0) switched = true;
    }
  }
  if (switched) glClientActiveTexture(GL_TEXTURE0);
}

}  // namespace platform
