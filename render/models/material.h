#pragma once
// JMaterial: the textures and the shader a model's meshes draw with. Init asks the render
// server for the shader and the textures by name (a diffuse map that cannot be loaded shows
// "white.tga"); Apply binds them: diffuse on stage 0, diffuse2 and then the normal map on
// stage 1 (so a normal map wins that stage), the environment map on stage 2, then the shader.
// A stage whose texture is missing keeps what was bound before. The colours, the specular
// power, the transparency, the alpha flag and the detail map are stored and saved only.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/objects/object.h"

class JMaterial : public JObject {
  ENGINE_CLASS(JMaterial)

  void Describe(ClassInfo& info) override;
  void Init() override;  // the handles below, through RenderInterface; all -1 without one

  void Apply(bool skip_shader);  // binds the textures that exist, then the shader unless skipped

  int32_t ShaderHandle() const { return shader_; }
  int32_t DiffuseTexture() const { return diffuse_; }
  int32_t DetailTexture() const { return detail_; }  // never loaded: -1
  int32_t Diffuse2Texture() const { return diffuse2_; }
  int32_t NormalTexture() const { return normal_; }
  int32_t EnvTexture() const { return env_; }

  InlineString shader;
  InlineString diffuse_map{"white.bmp"};
  InlineString detail_map;
  InlineString diffuse2_map;
  InlineString normal_map;
  InlineString env_map;
  uint32_t diffuse_color = 0xFFFFFFFF;   // ARGB
  uint32_t specular_color = 0xFFFFFFFF;  // ARGB
  float specular_power = 32.0f;
  float transparency = 1.0f;
  bool has_alpha = false;

 private:
  int32_t shader_ = -1;
  int32_t diffuse_ = -1;
  int32_t detail_ = -1;
  int32_t diffuse2_ = -1;
  int32_t normal_ = -1;
  int32_t env_ = -1;
};
