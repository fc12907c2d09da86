/*
 * Holds a material's reflected names and values and turns them into render handles. Init looks up
 * the shader and the four texture maps by name while a NamedAt scope describes the material and
 * its model, so loader messages can say who named a missing file. If the diffuse map is missing,
 * it falls back to a white texture. Apply binds whatever handles were found.
 */
#include "render/models/material.h"

#include <string>

#include "core/base/named_at.h"
#include "core/interfaces/render_interface.h"
#include "core/members/value_types.h"

void JMaterial::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindString(info, "Shader", &JMaterial::shader);
  BindString(info, "DiffuseMap", &JMaterial::diffuse_map);
  BindString(info, "DetailMap", &JMaterial::detail_map);
  BindString(info, "Diffuse2Map", &JMaterial::diffuse2_map);
  BindString(info, "NormalMap", &JMaterial::normal_map);
  BindString(info, "EnvMap", &JMaterial::env_map);
  BindDword(info, "DiffuseColor", &JMaterial::diffuse_color);
  BindDword(info, "SpecularColor", &JMaterial::specular_color);
  BindFloat(info, "SpecularPower", &JMaterial::specular_power);
  BindFloat(info, "Transparency", &JMaterial::transparency);
  BindBool(info, "HasAlpha", &JMaterial::has_alpha);
}

void JMaterial::Init() {
  RenderInterface* render = g_render_interface;
  if (!render) return;
  shader_ = render->GetShader(shader.c_str());
  {
    // A texture it names that is not found is named with the material and its model, and with
    // where the model was named when an object file asked for it.
    const JObject* model = GetParent();
    // This is read before the NamedAt below is created, so it gives where the model itself was
    // named. An empty result leaves that clause out.
    const std::string model_named = NamedAt::Where();
    // For example, material "hull" of model "ship" gives "named by material hull of model ship",
    // followed by the model's own location when there is one.
    const InlineString where(("named by material " + std::string(GetName()) +
                              (model ? std::string(" of model ") + model->GetName() : std::string()) +
                              (model && !model_named.empty() ? ", the model " + model_named : std::string()))
                                 .c_str());
    // The scope covers only the four LoadTexture calls, so the fallback below is not described as
    // named by the material.
    const NamedAt named(where);
    diffuse_ = render->LoadTexture(diffuse_map.c_str());
    diffuse2_ = render->LoadTexture(diffuse2_map.c_str());
    normal_ = render->LoadTexture(normal_map.c_str());
    env_ = render->LoadTexture(env_map.c_str());
  }
  // Only the diffuse map gets a fallback; a missing diffuse2, normal or environment map stays -1
  // and Apply skips it.
  if (diffuse_ == -1) diffuse_ = render->LoadTexture("white.tga");
}

void JMaterial::Apply(bool skip_shader) {
  RenderInterface* render = g_render_interface;
  if (!render) return;
  if (diffuse_ != -1) render->SetTexture(diffuse_, 0);
  if (diffuse2_ != -1) render->SetTexture(diffuse2_, 1);
  if (normal_ != -1) render->SetTexture(normal_, 1);
  if (env_ != -1) render->SetTexture(env_, 2);
  // The shader goes last, after its textures are bound.
  if (!skip_shader) render->ApplyShader(shader_);
}
