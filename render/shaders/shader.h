#pragma once
// Shader objects: fixed-function device state written as data. A shader file holds a `Shader`
// whose children are `RenderState` and `TexturePass` objects; RenderInterface::GetShader loads
// it once by name and RenderInterface::ApplyShader runs it before drawing.
//
// Every property is optional: one left at its unset value leaves the device state as it is,
// so a shader states only what it changes. Unset is 0 for every field ("Unknown" in the enum
// vocabularies), except the texture pass's "TexCoordIndex" and "TextureTransformFlags", which
// are unset at -1. A consequence: a dword or float property cannot set a state to 0.
// Applying does nothing while the render server has no device. Main thread only.
#include <cstdint>

#include "core/objects/object.h"

// Runs its children in child order, whatever their Visible flags; grandchildren are reached
// only through a child that is itself a Shader.
class Shader : public JObject {
  ENGINE_CLASS(Shader)
  void Describe(ClassInfo& info) override;  // no members of its own
  void PreRender() override;
};

// Device render states, set in a fixed order (alpha blending and testing, dither, lighting,
// depth, fill and cull modes, texture factor, fog, normalising, specular, vertex colour and
// shading, then the four material sources).
class RenderState : public JObject {
  ENGINE_CLASS(RenderState)
  void Describe(ClassInfo& info) override;
  void PreRender() override;

  // Enum fields hold the numbers of their vocabulary (shader_enums.h); 0 is unset.
  int32_t alpha_blend_enable = 0, src_blend = 0, dest_blend = 0;
  int32_t alpha_test_enable = 0, alpha_func = 0;
  uint32_t alpha_ref = 0;
  int32_t dither_enable = 0, lighting = 0;
  int32_t z_enable = 0, z_write_enable = 0, z_func = 0;
  int32_t cull_mode = 0;
  uint32_t texture_factor = 0;
  int32_t fog_enable = 0, specular_enable = 0;
  uint32_t fog_color = 0;
  int32_t fog_vertex_mode = 0;
  float fog_start = 0.0f, fog_end = 0.0f;
  int32_t range_fog_enable = 0, fill_mode = 0, normalize_normals = 0, shade_mode = 0, color_vertex = 0;
  int32_t diffuse_source = 0, specular_source = 0, ambient_source = 0, emissive_source = 0;
};

// The states of one texture stage ("Pass", 0 to 7), set in a fixed order: operations,
// arguments, addressing, filters, level-of-detail bias, coordinate index, transform flags.
class TexturePass : public JObject {
  ENGINE_CLASS(TexturePass)
  static constexpr int32_t kStageCount = 8;

  void Describe(ClassInfo& info) override;
  void PreRender() override;
  int32_t GetPass() const { return pass_; }
  void SetPass(int32_t pass);  // a stage outside 0..7 is refused with a warning

  int32_t color_op = 0, alpha_op = 0;
  int32_t color_arg1 = 0, color_arg2 = 0, alpha_arg1 = 0, alpha_arg2 = 0;
  int32_t address_u = 0, address_v = 0;
  int32_t mag_filter = 0, min_filter = 0, mip_filter = 0;
  float mip_lod_bias = 0.0f;
  int32_t tex_coord_index = -1, transform_flags = -1;

 private:
  int32_t pass_ = 0;
};
