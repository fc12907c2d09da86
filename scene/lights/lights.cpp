/*
 * Binds the members of the lights and render helpers for the object files, and in the render hooks
 * passes each light's settings to the render server or asks the model server for shadows. A
 * light's id is set in PreRender (0 for the directional light, the server's answer for a point
 * light) and goes back to -1 in JLight::PostRender, which the derived lights inherit.
 */
#include "scene/lights/lights.h"

#include <cmath>

#include "core/interfaces/model_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"

void JLight::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindBool(info, "PerPixel", &JLight::per_pixel_);
  BindInt(info, "ID", &JLight::id_);
}

// Every derived light shares this hook; JAmbient never sets id_, so its id stays -1.
void JLight::PostRender() { id_ = -1; }

void JDirLight::Describe(ClassInfo& info) {
  info.SetBaseClassName("light");
  BindDword(info, "Diffuse", &JDirLight::diffuse_);
  BindDword(info, "Specular", &JDirLight::specular_);
  BindFloat(info, "Latitude", &JDirLight::latitude_);
  BindFloat(info, "Longitude", &JDirLight::longitude_);
}

// With the defaults, latitude 5 and longitude -120, the raw vector (0.5, 0.866, -0.087) has a
// length of about 1.004 and normalises to about (0.498, 0.863, -0.087). Latitude 0 and longitude 0
// give (-1, 0, 0).
Vec3 AngleDirection(float latitude, float longitude) {
  const float lat = DegToRad(latitude);
  const float lon = DegToRad(longitude);
  Vec3 direction{-std::cos(lon), -std::sin(lon), -std::sin(lat)};
  direction.Normalize();
  return direction;
}

Vec3 JDirLight::Direction() const { return AngleDirection(latitude_, longitude_); }

void JDirLight::PreRender() {
  if (!g_render_interface) return;
  g_render_interface->SetDirectionalLight(Direction(), diffuse_, specular_);
  // This line runs only when the server exists, so without one the ID stays -1.
  id_ = 0;  // the one directional light
}

void JPointLight::Describe(ClassInfo& info) {
  info.SetBaseClassName("light");
  BindVec3(info, "Position", &JPointLight::position_);
  BindFloat(info, "Radius", &JPointLight::radius_);
  BindFloat(info, "Falloff", &JPointLight::falloff_);
  BindDword(info, "Diffuse", &JPointLight::diffuse_);
  BindDword(info, "Specular", &JPointLight::specular_);
}

void JPointLight::PreRender() {
  if (!g_render_interface) return;
  id_ = g_render_interface->AddPointLight(position_, radius_, falloff_, diffuse_, specular_, per_pixel_);
}

void JAmbient::Describe(ClassInfo& info) {
  info.SetBaseClassName("light");
  BindDword(info, "Color", &JAmbient::color_);
}

void JAmbient::PreRender() {
  if (g_render_interface) g_render_interface->SetAmbient(color_);
}

void JRenderTarget::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindFloat(info, "Width", &JRenderTarget::width_);
  BindFloat(info, "Height", &JRenderTarget::height_);
  BindDword(info, "ClearColor", &JRenderTarget::clear_color_);
}

void JShadowPass::Describe(ClassInfo& info) { info.SetBaseClassName("object"); }

void JShadowPass::PreRender() {
  if (g_model_interface) g_model_interface->RenderShadows();
}
