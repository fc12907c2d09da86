/*
 * Applies shader objects to the device. RenderState and TexturePass each walk a constant table of
 * steps in a fixed order; each step reads one field through a member pointer, turns it into a
 * device value by its Rule, and sets that value only when the field is not unset.
 * Shader::PreRender drives its children's PreRender in child order. All device access goes through
 * CurrentDevice, so nothing is set unless the published renderer is a JRenderServer that has a
 * device. Apply order lives only in the tables, and Describe's binding order does not affect it.
 */
#include "render/shaders/shader.h"

#include "core/base/log.h"
#include "core/members/value_types.h"
#include "render/server/render_server.h"
#include "render/shaders/shader_enums.h"

namespace {

using DeviceState = platform::RenderState;
using platform::StageState;

// How a property's value reaches the device, and when it is left out.
enum class Rule : uint8_t {
  Flag,         // 0 skipped; 1 (True) sets 1, anything else (False) 0
  Value,        // 0 skipped; else the value
  ValueLess1,   // 0 skipped; else the value minus one
  Float,        // 0.0 skipped; else the float's bits
  UnlessUnset,  // -1 skipped; else the value
};

// The device value of an integer property, or false when it is unset.
bool DeviceValue(Rule rule, int64_t value, uint32_t* out) {
  // The unset test runs before the switch for every rule, so Flag 0 and ValueLess1 0 return false
  // there. UnlessUnset lets 0 through, so a TexCoordIndex of PassThru (0) or transform flags of
  // Disable (0) are set.
  if (rule == Rule::UnlessUnset ? value == -1 : value == 0) return false;
  switch (rule) {
    // Bool3 True (1) gives 1 and False (2) gives 0; any other nonzero number also gives 0.
    case Rule::Flag: *out = value == 1 ? 1u : 0u; break;
    // Example: TexArg Texture (3) reaches the device as 2, TexFilter Linear (3) as 2, and
    // MaterialSource Color1 (2) as 1.
    case Rule::ValueLess1: *out = static_cast<uint32_t>(value - 1); break;
    default: *out = static_cast<uint32_t>(value); break;
  }
  return true;
}

// Only an exact 0.0 is skipped; -0.0 compares equal to it and is skipped too. Any other float,
// negative included, is sent as its bit pattern.
bool DeviceValue(float value, uint32_t* out) {
  if (value == 0.0f) return false;
  *out = platform::FloatBits(value);
  return true;
}

// One property in apply order: exactly one of the three fields is set.
template <class Owner, class Target>
struct Step {
  Target target;
  Rule rule;
  int32_t Owner::*int_field = nullptr;
  uint32_t Owner::*dword_field = nullptr;
  float Owner::*float_field = nullptr;

  // The float pointer is checked first, then the int pointer, and otherwise the dword pointer is
  // read. Every entry must therefore have exactly one pointer set, which the I, D, F and P
  // builders guarantee.
  bool Value(const Owner& owner, uint32_t* out) const {
    if (float_field) return DeviceValue(owner.*float_field, out);
    // Widening to int64_t keeps a dword's whole range apart from the -1 sentinel: 0xFFFFFFFF
    // becomes 4294967295, not -1, so only an int field can count as unset under UnlessUnset.
    const int64_t value = int_field ? static_cast<int64_t>(owner.*int_field) : owner.*dword_field;
    return DeviceValue(rule, value, out);
  }
};

using StateStep = Step<RenderState, DeviceState>;
using PassStep = Step<TexturePass, StageState>;

// D always uses Rule::Value and F always Rule::Float, so a dword state is skipped only at 0 and a
// float state only at 0.0.
constexpr StateStep I(DeviceState s, Rule r, int32_t RenderState::*f) { return {s, r, f, nullptr, nullptr}; }
constexpr StateStep D(DeviceState s, uint32_t RenderState::*f) { return {s, Rule::Value, nullptr, f, nullptr}; }
constexpr StateStep F(DeviceState s, float RenderState::*f) { return {s, Rule::Float, nullptr, nullptr, f}; }

// Apply order is the order of these entries. Each set field becomes one SetRenderState call. Fill
// mode comes before cull mode here even though Describe binds them the other way round.
constexpr StateStep kStateOrder[] = {
    I(DeviceState::AlphaBlendEnable, Rule::Flag, &RenderState::alpha_blend_enable),
    I(DeviceState::SrcBlend, Rule::Value, &RenderState::src_blend),
    I(DeviceState::DestBlend, Rule::Value, &RenderState::dest_blend),
    I(DeviceState::AlphaTestEnable, Rule::Flag, &RenderState::alpha_test_enable),
    I(DeviceState::AlphaFunc, Rule::Value, &RenderState::alpha_func),
    D(DeviceState::AlphaRef, &RenderState::alpha_ref),
    I(DeviceState::DitherEnable, Rule::Flag, &RenderState::dither_enable),
    I(DeviceState::Lighting, Rule::Flag, &RenderState::lighting),
    I(DeviceState::ZEnable, Rule::Flag, &RenderState::z_enable),
    I(DeviceState::ZWriteEnable, Rule::Flag, &RenderState::z_write_enable),
    I(DeviceState::ZFunc, Rule::Value, &RenderState::z_func),
    I(DeviceState::FillMode, Rule::Value, &RenderState::fill_mode),
    I(DeviceState::CullMode, Rule::Value, &RenderState::cull_mode),
    D(DeviceState::TextureFactor, &RenderState::texture_factor),
    I(DeviceState::FogEnable, Rule::Flag, &RenderState::fog_enable),
    D(DeviceState::FogColor, &RenderState::fog_color),
    I(DeviceState::FogVertexMode, Rule::ValueLess1, &RenderState::fog_vertex_mode),
    F(DeviceState::FogStart, &RenderState::fog_start),
    F(DeviceState::FogEnd, &RenderState::fog_end),
    I(DeviceState::RangeFogEnable, Rule::Flag, &RenderState::range_fog_enable),
    I(DeviceState::NormalizeNormals, Rule::Flag, &RenderState::normalize_normals),
    I(DeviceState::SpecularEnable, Rule::Flag, &RenderState::specular_enable),
    I(DeviceState::ColorVertex, Rule::Flag, &RenderState::color_vertex),
    I(DeviceState::ShadeMode, Rule::Value, &RenderState::shade_mode),
    I(DeviceState::DiffuseMaterialSource, Rule::ValueLess1, &RenderState::diffuse_source),
    I(DeviceState::SpecularMaterialSource, Rule::ValueLess1, &RenderState::specular_source),
    I(DeviceState::AmbientMaterialSource, Rule::ValueLess1, &RenderState::ambient_source),
    I(DeviceState::EmissiveMaterialSource, Rule::ValueLess1, &RenderState::emissive_source),
};

// P builds only int steps, so the MipLodBias entry below writes its float field out in full.
constexpr PassStep P(StageState s, Rule r, int32_t TexturePass::*f) { return {s, r, f, nullptr, nullptr}; }

// Arguments and filters use ValueLess1, so the first named value of their vocabularies (1) reaches
// the device as 0. Operations, addressing and the last two entries pass their numbers through
// unchanged.
constexpr PassStep kPassOrder[] = {
    P(StageState::ColorOp, Rule::Value, &TexturePass::color_op),
    P(StageState::AlphaOp, Rule::Value, &TexturePass::alpha_op),
    P(StageState::ColorArg1, Rule::ValueLess1, &TexturePass::color_arg1),
    P(StageState::ColorArg2, Rule::ValueLess1, &TexturePass::color_arg2),
    P(StageState::AlphaArg1, Rule::ValueLess1, &TexturePass::alpha_arg1),
    P(StageState::AlphaArg2, Rule::ValueLess1, &TexturePass::alpha_arg2),
    P(StageState::AddressU, Rule::Value, &TexturePass::address_u),
    P(StageState::AddressV, Rule::Value, &TexturePass::address_v),
    P(StageState::MagFilter, Rule::ValueLess1, &TexturePass::mag_filter),
    P(StageState::MinFilter, Rule::ValueLess1, &TexturePass::min_filter),
    P(StageState::MipFilter, Rule::ValueLess1, &TexturePass::mip_filter),
    {StageState::MipLodBias, Rule::Float, nullptr, nullptr, &TexturePass::mip_lod_bias},
    P(StageState::TexCoordIndex, Rule::UnlessUnset, &TexturePass::tex_coord_index),
    P(StageState::TransformFlags, Rule::UnlessUnset, &TexturePass::transform_flags),
};

// The device of the published render server; null without one (or under a stand-in).
platform::GpuDevice* CurrentDevice() {
  // dynamic_cast yields null when g_render_interface is null or is another RenderInterface, and
  // Device() stays null until CreateDevice succeeds; either case makes every PreRender here a
  // no-op.
  auto* server = dynamic_cast<JRenderServer*>(g_render_interface);
  return server ? server->Device() : nullptr;
}

}  // namespace

// ---- Shader --------------------------------------------------------------------------------

void Shader::Describe(ClassInfo& info) { info.SetBaseClassName("object"); }

void Shader::PreRender() {
  // By index: a child's hook may not change the list, but a count read once could outlive it.
  for (int32_t i = 0; i < NumChildren(); ++i) GetChild(i)->PreRender();
}

// ---- RenderState ---------------------------------------------------------------------------

void RenderState::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindEnum<Bool3Enum>(info, "alphablendenable", &RenderState::alpha_blend_enable);
  BindEnum<BlendModeEnum>(info, "srcblend", &RenderState::src_blend);
  BindEnum<BlendModeEnum>(info, "destblend", &RenderState::dest_blend);
  BindEnum<Bool3Enum>(info, "alphatestenable", &RenderState::alpha_test_enable);
  BindEnum<CmpFuncEnum>(info, "alphafunc", &RenderState::alpha_func);
  BindDword(info, "alpharef", &RenderState::alpha_ref);
  BindEnum<Bool3Enum>(info, "ditherenable", &RenderState::dither_enable);
  BindEnum<Bool3Enum>(info, "lighting", &RenderState::lighting);
  BindEnum<Bool3Enum>(info, "zenable", &RenderState::z_enable);
  BindEnum<Bool3Enum>(info, "zwriteenable", &RenderState::z_write_enable);
  BindEnum<CmpFuncEnum>(info, "zfunc", &RenderState::z_func);
  BindEnum<CullModeEnum>(info, "cullmode", &RenderState::cull_mode);
  BindDword(info, "texturefactor", &RenderState::texture_factor);
  BindEnum<Bool3Enum>(info, "fogenable", &RenderState::fog_enable);
  BindEnum<Bool3Enum>(info, "specularenable", &RenderState::specular_enable);
  BindDword(info, "fogcolor", &RenderState::fog_color);
  BindEnum<FogVertexModeEnum>(info, "fogvertexmode", &RenderState::fog_vertex_mode);
  BindFloat(info, "fogstart", &RenderState::fog_start);
  BindFloat(info, "fogend", &RenderState::fog_end);
  BindEnum<Bool3Enum>(info, "rangefogenable", &RenderState::range_fog_enable);
  BindEnum<FillModeEnum>(info, "fillmode", &RenderState::fill_mode);
  BindEnum<Bool3Enum>(info, "NormalizeNormals", &RenderState::normalize_normals);
  BindEnum<ShadeModeEnum>(info, "ShadeMode", &RenderState::shade_mode);
  BindEnum<Bool3Enum>(info, "ColorVertex", &RenderState::color_vertex);
  BindEnum<MaterialSourceEnum>(info, "DiffuseMaterialSource", &RenderState::diffuse_source);
  BindEnum<MaterialSourceEnum>(info, "SpecularMaterialSource", &RenderState::specular_source);
  BindEnum<MaterialSourceEnum>(info, "AmbientMaterialSource", &RenderState::ambient_source);
  BindEnum<MaterialSourceEnum>(info, "EmissiveMaterialSource", &RenderState::emissive_source);
}

// The device's current values are never compared: every set field is sent on every call, in
// kStateOrder order.
void RenderState::PreRender() {
  platform::GpuDevice* device = CurrentDevice();
  if (!device) return;
  uint32_t value = 0;
  for (const StateStep& step : kStateOrder) {
    // A value the device does not know (a number no vocabulary has) changes nothing.
    if (step.Value(*this, &value)) device->SetRenderState(step.target, value);
  }
}

// ---- TexturePass ---------------------------------------------------------------------------

void TexturePass::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  // Pass is bound through the accessor, so a value from a file goes through SetPass's range check
  // instead of being written straight to pass_.
  BindIntAccessor(info, "Pass", &TexturePass::GetPass, &TexturePass::SetPass);
  BindEnum<TexOpEnum>(info, "ColorOp", &TexturePass::color_op);
  BindEnum<TexOpEnum>(info, "AlphaOp", &TexturePass::alpha_op);
  BindEnum<TexArgEnum>(info, "ColorArg1", &TexturePass::color_arg1);
  BindEnum<TexArgEnum>(info, "ColorArg2", &TexturePass::color_arg2);
  BindEnum<TexArgEnum>(info, "AlphaArg1", &TexturePass::alpha_arg1);
  BindEnum<TexArgEnum>(info, "AlphaArg2", &TexturePass::alpha_arg2);
  BindEnum<TexAddressEnum>(info, "AddressU", &TexturePass::address_u);
  BindEnum<TexAddressEnum>(info, "AddressV", &TexturePass::address_v);
  BindEnum<TexFilterEnum>(info, "MagFilter", &TexturePass::mag_filter);
  BindEnum<TexFilterEnum>(info, "MinFilter", &TexturePass::min_filter);
  BindEnum<TexFilterEnum>(info, "MipFilter", &TexturePass::mip_filter);
  BindFloat(info, "MipMapLodBias", &TexturePass::mip_lod_bias);
  BindEnum<TexCoordIndexEnum>(info, "TexCoordIndex", &TexturePass::tex_coord_index);
  BindEnum<TexTMFlagsEnum>(info, "TextureTransformFlags", &TexturePass::transform_flags);
}

void TexturePass::SetPass(int32_t pass) {
  // A stage out of range keeps the previous pass_, which is 0 unless an earlier call changed it.
  // Example: SetPass(8) warns and leaves the stage as it was.
  if (pass < 0 || pass >= kStageCount) {
    LogWarning("TexturePass <%s>: stage %d is not a texture stage (0 to %d); kept at %d", GetName(), pass,
               kStageCount - 1, pass_);
    return;
  }
  pass_ = pass;
}

void TexturePass::PreRender() {
  platform::GpuDevice* device = CurrentDevice();
  if (!device) return;
  // SetPass keeps pass_ within 0..7, so this cast to unsigned never wraps.
  const auto stage = static_cast<uint32_t>(pass_);
  uint32_t value = 0;
  for (const PassStep& step : kPassOrder) {
    if (step.Value(*this, &value)) device->SetStageState(stage, step.target, value);
  }
}
