/*
 * Implements the sky objects. Describe exposes each model's name through accessors, so setting the
 * name from an object file goes through SkyModel::SetName and reloads the model at once. Init then
 * loads the model again together with its kind's shader. PreRender draws it each frame.
 * JCelestialBody also rebuilds its world matrix every frame from the current view, so it follows
 * the camera.
 */
#include "scene/nature/nature.h"

#include "core/interfaces/model_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/members/value_types.h"
#include "scene/lights/lights.h"

void SkyModel::SetName(const char* model_name) {
  // The name is stored even without a model server, so a later Load finds it.
  name = model_name;
  if (g_model_interface) model = g_model_interface->LoadModel(name.c_str(), nullptr);
}

void SkyModel::Load(const char* shader_name) {
  // The model is loaded again by the current name, which picks up a name set before the model
  // server existed.
  if (g_model_interface) model = g_model_interface->LoadModel(name.c_str(), nullptr);
  if (g_render_interface) shader = g_render_interface->GetShader(shader_name);
}

void SkyModel::Draw(const Mat4& world) const {
  if (g_render_interface) g_render_interface->ApplyShader(shader);
  if (g_model_interface) g_model_interface->DrawModel(model, world, -1);
}

void JSky::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindStringAccessor(info, "DomeModel", &JSky::GetDomeModel, &JSky::SetDomeModel);
}

void JSky::Init() { dome_.Load("skydome"); }

void JSky::PreRender() { dome_.Draw(Mat4::Identity()); }

void JSkyPlane::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindStringAccessor(info, "PlaneModel", &JSkyPlane::GetPlaneModel, &JSkyPlane::SetPlaneModel);
}

void JSkyPlane::Init() { plane_.Load("skyplane"); }

void JSkyPlane::PreRender() { plane_.Draw(Mat4::Identity()); }

void JCelestialBody::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindStringAccessor(info, "Model", &JCelestialBody::GetModel, &JCelestialBody::SetModel);
  BindFloat(info, "Latitude", &JCelestialBody::latitude_);
  BindFloat(info, "Longitude", &JCelestialBody::longitude_);
  BindDword(info, "Color", &JCelestialBody::color_);
  BindFloat(info, "Scale", &JCelestialBody::scale_);
}

void JCelestialBody::Init() {
  body_.Load("celestial");
  // This must follow Load, because the constant is looked up in the shader that Load just fetched.
  if (g_render_interface) color_constant_ = g_render_interface->GetShaderConstant(body_.shader, "g_Color");
}

Mat4 JCelestialBody::ComputeWorldMatrix() const {
  const Vec3 d = AngleDirection(latitude_, longitude_);
  // Right is perpendicular to both world z and d. Up completes the frame, so the model's third
  // axis lies along d.
  Vec3 right = Vec3{0.0f, 0.0f, 1.0f}.Cross(d);
  right.Normalize();
  Vec3 up = d.Cross(right);
  up.Normalize();
  Mat4 eye_matrix;
  if (g_render_interface) eye_matrix.Invert(g_render_interface->GetView());
  // The eye position comes from inverting the view. With the eye at the origin and d = (0, 0, 1),
  // the body sits at (0, 0, -1000).
  const Vec3 position = eye_matrix.Translation() - d * distance_;
  return Mat4::FromAxes(right * scale_, up * scale_, d * scale_, position);
}

void JCelestialBody::PreRender() { body_.Draw(ComputeWorldMatrix()); }
