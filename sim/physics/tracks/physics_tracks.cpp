/*
 * Connects timeline tracks to the physics server. Each track's OnPlay runs
 * PhysicsTrackBinding::Bind, which stores the instance and the object index the server returns.
 * The track's later hooks pass that index to the server, either to draw debug shapes or to set a
 * force built from the keys held and the camera view.
 */
#include "sim/physics/tracks/physics_tracks.h"

#include "core/interfaces/physics_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/members/value_types.h"
#include "platform/window/messages.h"
#include "platform/window/virtual_keys.h"
#include "scene/clock/traversal_context.h"
#include "scene/instances/model_instance.h"

// The early return needs both a live instance and an index. A failed lookup or a missing server
// leaves the index at -1, so the next play tries again.
void PhysicsTrackBinding::Bind(const InlineString& instance_name, JObject* track) {
  if (!instance_.IsEmpty() && object_index_ != -1) return;
  JModelInstance* instance = FindModelInstance(instance_name.c_str(), track);
  if (instance != instance_.Get()) instance_.Set(instance);
  if (!instance || !g_physics_interface) return;
  instance->LoadResources();
  object_index_ = g_physics_interface->Instantiate(instance->GetInstanceID());
}

void JAnmPhysics::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindString(info, "ModelInstance", &JAnmPhysics::model_instance_);
  BindIntAccessor(info, "PhysObjInstID", &JAnmPhysics::PhysObjInstID, nullptr);
}

void JAnmPhysics::RenderBounds() {
  if (g_physics_interface) g_physics_interface->DrawDebug(binding_.ObjectIndex());
}

void JForceControl::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindString(info, "ModelInstance", &JForceControl::model_instance_);
  BindString(info, "Body", &JForceControl::body_);
  BindFloat(info, "Magnitude", &JForceControl::magnitude_);
  BindFloat(info, "JumpImpulse", &JForceControl::jump_impulse_);
}

// With an identity view, which PreRender uses when there is no renderer, f is zero and only Space
// pushes. Example: f=(0,1,0), Magnitude 1, step 0.02, W and Space held gives (0,1,10)×0.02 =
// (0,0.02,0.2).
Vec3 JForceControl::ForceFor(const Mat4& view, float step) const {
  Vec3 f{view.m[0][2], view.m[1][2], 0.0f};
  f.Normalize();  // a camera looking straight down leaves it 0
  Vec3 force;
  if (platform::IsKeyDown('W')) force += f;
  if (platform::IsKeyDown('S')) force -= f;
  if (platform::IsKeyDown('A')) force += Vec3{f.y, -f.x, 0.0f};
  if (platform::IsKeyDown('D')) force += Vec3{-f.y, f.x, 0.0f};
  if (platform::IsKeyDown(platform::kVkSpace)) force += Vec3{0.0f, 0.0f, jump_impulse_};
  return force * (magnitude_ * step);
}

void JForceControl::PreRender() {
  JAnimation::PreRender();
  const auto step = static_cast<float>(CurrentContext().DeltaTime);
  if (step == 0.0f || !g_physics_interface) return;
  const Mat4 view = g_render_interface ? g_render_interface->GetView() : Mat4::Identity();
  const Vec3 force = ForceFor(view, step);
  g_physics_interface->SetForce(binding_.ObjectIndex(), &force);
}
