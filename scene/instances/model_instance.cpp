/*
 * Places and draws a model of the model server as a scene object, owning a pose created through
 * the model server. PreRender loads what is missing, copies an attached bone's placement into
 * Position and Rotation, and may borrow the view and projection of a camera found in the model's
 * own object tree before drawing. BoneAttachment::World, defined here, resolves a named instance
 * and bone once and keeps the indices. Lookups by name go through the class registry, relative to
 * the asking object. The destructor releases the physics made for the pose.
 */
#include "scene/instances/model_instance.h"

#include <algorithm>
#include <string>

#include "core/interfaces/draw_interface.h"
#include "core/interfaces/model_interface.h"
#include "core/interfaces/physics_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/base/log.h"
#include "core/base/named_at.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "core/objects/class_registry.h"
#include "core/objects/object_lookup.h"
#include "scene/camera/camera.h"
#include "scene/clock/traversal_context.h"
#include "scene/effects/alpha_byte.h"

namespace {

constexpr float kNearestNear = 0.00001f;  // a borrowed camera's near plane stays this far inside its range

// The first camera in the model's object tree, depth first; null when it holds none.
JCamera* ModelCamera(int32_t model) {
  // The walk starts at the model's root object and returns the first JCamera it meets.
  for (ObjectTreeIterator it(g_model_interface->GetModelRoot(model)); it.Current(); it.Next()) {
    if (auto* camera = ObjectCast<JCamera>(it.Current())) return camera;
  }
  return nullptr;
}

// The camera's projection with its near plane moved by the bias, kept inside the range. A
// projection that is not a perspective one, or that cannot be rebuilt, is taken as it is.
Mat4 BiasedProjection(const JCamera& camera, float bias) {
  const Mat4& projection = camera.Projection();
  float angle = 0.0f, n = 0.0f, f = 0.0f, aspect = 0.0f;
  // Projections that GetPerspectiveFov cannot read as a perspective are returned unchanged.
  if (!projection.GetPerspectiveFov(angle, n, f, aspect)) return projection;
  // The biased near plane is clamped to the camera's range: with near 1 and far 100, a bias of 0.5
  // gives 1.5, 200 gives 99.99999 and -5 gives 0.00001.
  const float biased = std::max(kNearestNear, std::min(bias + n, f - kNearestNear));
  Mat4 rebuilt;
  if (!rebuilt.SetPerspectiveFov(angle, biased, f, aspect)) return projection;
  return rebuilt;
}

}  // namespace

JModelInstance* AsModelInstance(JObject* object) { return ObjectCast<JModelInstance>(object); }

JModelInstance* FindModelInstance(const char* name, JObject* context) {
  if (!name) return nullptr;
  const ClassInfo* info = JModelInstance::class_info_;
  // The lookup text has the same form as for animation instances: the class name or "*", a colon,
  // then the name.
  const std::string text = std::string(info ? info->ClassName().c_str() : "*") + ":" + name;
  return AsModelInstance(ClassRegistry::Instance().FindObject(text.c_str(), nullptr, context));
}

Mat4 BoneAttachment::World(JObject* context) {
  if (!g_model_interface) return Mat4::Identity();
  // A failed lookup leaves the pose at -1, so it is tried again on the next call; one that
  // succeeds is kept until SetInstance clears it.
  if (pose == -1) {
    if (JModelInstance* target = FindModelInstance(instance.c_str(), context)) {
      pose = target->GetInstanceID();
      bone_id = g_model_interface->FindBone(target->GetModelID(), bone.c_str());
    }
  }
  Mat4 out;
  g_model_interface->GetBoneWorld(pose, bone_id, &out);
  return out;
}

JModelInstance::~JModelInstance() {
  // The release is done only for a pose that was actually created.
  if (instance_id_ != -1 && g_physics_interface) g_physics_interface->ReleaseInstance(instance_id_);
}

void JModelInstance::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindStringAccessor(info, "Model", &JModelInstance::GetModel, &JModelInstance::SetModel);
  BindIntAccessor(info, "ModelID", &JModelInstance::GetModelID, nullptr);
  BindFloat(info, "Scale", &JModelInstance::scale_);
  BindVec3(info, "Position", &JModelInstance::position_);
  BindVec3(info, "Rotation", &JModelInstance::rotation_);
  BindBool(info, "HasShadow", &JModelInstance::has_shadow_);
  BindIntAccessor(info, "InstanceID", &JModelInstance::GetInstanceID, nullptr);
  BindDword(info, "Color", &JModelInstance::color_);
  BindFloat(info, "ZBias", &JModelInstance::z_bias_);
  BindFloatAccessor(info, "Transparency", &JModelInstance::GetTransparency, &JModelInstance::SetTransparency);
  BindStringAccessor(info, "AttachInstance", &JModelInstance::GetAttachInstance, &JModelInstance::SetAttachInstance);
  BindStringAccessor(info, "AttachBone", &JModelInstance::GetAttachBone, &JModelInstance::SetAttachBone);
  BindBool(info, "CameraPlacement", &JModelInstance::camera_placement_);
  BindFloatAccessor(info, "PosX", &JModelInstance::GetPosX, &JModelInstance::SetPosX);
  BindFloatAccessor(info, "PosY", &JModelInstance::GetPosY, &JModelInstance::SetPosY);
  BindFloatAccessor(info, "PosZ", &JModelInstance::GetPosZ, &JModelInstance::SetPosZ);
}

void JModelInstance::SetTransparency(float alpha) {
  // The color bytes below the alpha byte are kept; only the top byte is replaced.
  color_ = (color_ & 0x00ffffffu) | (AlphaByte(alpha) << 24);
}

void JModelInstance::SetModel(const char* name) {
  model_ = name;
  model_named_at_ = NamedHere();
}

void JModelInstance::LoadResources() {
  if (!g_model_interface) return;
  const NamedAt named(model_named_at_);
  const LogMark lines_before = Log::Instance().Now();
  // The model is loaded again on every call, but PreRender only calls this while the model index
  // is -1.
  model_id_ = g_model_interface->LoadModel(model_.c_str(), nullptr);
  // The pose is created once; loading a different model later keeps the existing pose.
  if (instance_id_ != -1) return;
  instance_id_ = g_model_interface->CreatePose(model_id_);
  // The warning is given once per model name and left out when the server's own line since the
  // mark named the model.
  if (instance_id_ == -1 && !(unposed_model_ == model_)) {
    if (!Log::Instance().HasLineSince(lines_before, model_.View())) {
      LogWarning("Could not instance model %s%s", model_.c_str(), NamedAt::Suffix().c_str());
    }
    unposed_model_ = model_;
  }
}

Mat4 JModelInstance::ComputeWorldMatrix() const {
  const Mat3 r = Mat3::FromEuler(DegToRad(rotation_.x), DegToRad(rotation_.y), DegToRad(rotation_.z));
  Mat4 w;
  w.SetScaleRotTrans(scale_, r, position_);
  // The object's own placement is applied first, then the top context's World.
  return Mat4::Multiply(w, CurrentContext().World);
}

void JModelInstance::FollowAttachment() {
  const Mat4 b = attach_.World(this);
  Vec3 scale;
  Mat3 r;
  b.Decompose(scale, r, position_);
  const Vec3 euler = r.ToEuler();
  // Rotation is stored in degrees, the unit the Rotation member is read in, so the next
  // ComputeWorldMatrix rebuilds the bone's orientation.
  rotation_ = {RadToDeg(euler.x), RadToDeg(euler.y), RadToDeg(euler.z)};
}

void JModelInstance::PreRender() {
  if (!g_model_interface) return;
  if (model_id_ == -1) LoadResources();
  // A model that failed to load is not drawn on this visit; the next visit tries to load it again.
  if (model_id_ == -1) return;
  if (!attach_.Empty()) FollowAttachment();
  RenderInterface* render = g_render_interface;
  // The scene's camera is saved before the model's own camera can replace it.
  const Mat4 saved_view = render ? render->GetView() : Mat4::Identity();
  const Mat4 saved_projection = render ? render->GetProjection() : Mat4::Identity();
  const bool borrowed = BorrowCamera();
  const Mat4 w = ComputeWorldMatrix();
  if (render) render->SetTextureFactor(color_);
  g_model_interface->DrawModel(model_id_, w, instance_id_);
  // The shadow caster uses the same pose and world matrix as the draw.
  if (has_shadow_) g_model_interface->AddShadowCaster(instance_id_, w);
  // render is non-null here, because BorrowCamera returns true only when a render interface
  // exists.
  if (borrowed) {
    render->SetView(saved_view);
    render->SetProjection(saved_projection);
  }
}

bool JModelInstance::BorrowCamera() {
  if (!camera_placement_ || !g_render_interface) return false;
  const JCamera* camera = ModelCamera(model_id_);
  if (!camera) return false;
  g_render_interface->SetView(camera->ViewMatrix());
  // ZBias is added to the camera's near distance inside BiasedProjection.
  g_render_interface->SetProjection(BiasedProjection(*camera, z_bias_));
  return true;
}

void JModelInstance::RenderBounds() {
  if (!g_draw_interface) return;
  const Mat4 w = ComputeWorldMatrix();
  const Vec3 origin = w.Translation();
  const uint32_t colors[3] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu};
  // With the depth test off, the axes show through the geometry; each row of w is one axis scaled
  // by Scale, drawn in its own color.
  g_draw_interface->SetZTest(false);
  for (int32_t i = 0; i < 3; ++i) g_draw_interface->DrawLine3D(origin, origin + w.Row(i), colors[i], colors[i]);
  g_draw_interface->Flush();
}
