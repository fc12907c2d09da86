/*
 * Drives one particle-server instance for each play of the track. Init and OnPlay load the system,
 * OnPlay creates the instance, and PreRender moves it to the attachment, watches for script
 * reloads and jumps in time, then steps it. The reload count taken at Play decides whether the
 * handle is still destroyed on stop and on destruction. previous_time_ carries the local time from
 * one visit to the next.
 */
#include "scene/instances/effect_instance.h"

#include <cmath>

#include "core/base/log.h"
#include "core/base/named_at.h"
#include "core/interfaces/particle_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "scene/clock/traversal_context.h"
#include "scene/instances/model_instance.h"

void JEffectInstance::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindStringAccessor(info, "Effect", &JEffectInstance::GetEffect, &JEffectInstance::SetEffect);
  BindInt(info, "EffectID", &JEffectInstance::effect_id_);
  BindFloat(info, "Scale", &JEffectInstance::scale_);
  BindFloat(info, "Alpha", &JEffectInstance::alpha_);
  BindVec3(info, "Position", &JEffectInstance::position_);
  BindVec3(info, "Rotation", &JEffectInstance::rotation_);
  BindFloatAccessor(info, "PosX", &JEffectInstance::GetPosX, &JEffectInstance::SetPosX);
  BindFloatAccessor(info, "PosY", &JEffectInstance::GetPosY, &JEffectInstance::SetPosY);
  BindFloatAccessor(info, "PosZ", &JEffectInstance::GetPosZ, &JEffectInstance::SetPosZ);
  BindBool(info, "ScreenSpace", &JEffectInstance::screen_space_);
  BindStringAccessor(info, "AttachInstance", &JEffectInstance::GetAttachInstance, &JEffectInstance::SetAttachInstance);
  BindStringAccessor(info, "AttachBone", &JEffectInstance::GetAttachBone, &JEffectInstance::SetAttachBone);
}

void JEffectInstance::FollowAttachment() {
  const Mat4 b = attach_.World(this);
  Vec3 scale;
  Mat3 r;
  // Only the bone's translation is kept, as the emitter position; its scale and rotation are
  // thrown away.
  b.Decompose(scale, r, position_);
  if (!screen_space_ || !g_render_interface) return;
  const Rect vp = g_render_interface->GetViewport();
  Mat4 viewport;
  viewport.SetViewport(vp.Left, vp.Top, vp.Width, vp.Height);
  // One composite matrix carries a world point through view, projection and viewport, in that
  // order, into viewport pixels.
  const Mat4 m = Mat4::Multiply(Mat4::Multiply(g_render_interface->GetView(), g_render_interface->GetProjection()), viewport);
  Vec4 p{position_.x, position_.y, position_.z, 1.0f};
  m.TransformVec4(p);
  // Perspective divide, skipped when w is nearly 0 so that it never divides by zero.
  if (std::fabs(p.w) > 1e-10f) p = {p.x / p.w, p.y / p.w, p.z / p.w, 1.0f};
  position_ = {p.x, p.y, p.z};
}

JEffectInstance::~JEffectInstance() {
  // After a script reload the old handle is dropped instead of destroyed, the same as in OnStop.
  if (instance_ != -1 && g_particle_interface && !ReloadedSincePlay()) {
    g_particle_interface->DestroyInstance(instance_);
  }
}

void JEffectInstance::SetEffect(const char* name) {
  effect_ = name;
  effect_named_at_ = NamedHere();
}

void JEffectInstance::Init() {
  JAnimation::Init();
  const NamedAt named(effect_named_at_);
  // Init may fail to load; OnPlay then tries once more.
  if (g_particle_interface) effect_id_ = g_particle_interface->LoadSystem(effect_.c_str());
}

bool JEffectInstance::ReloadedSincePlay() const {
  return g_particle_interface && g_particle_interface->GetReloadCount() != reload_count_;
}

void JEffectInstance::OnPlay() {
  ParticleInterface* particles = g_particle_interface;
  if (!particles) return;
  if (effect_id_ == -1) {
    const NamedAt named(effect_named_at_);
    effect_id_ = particles->LoadSystem(effect_.c_str());
  }
  if (effect_id_ == -1) return;
  // A second Play replaces the running instance instead of leaking it.
  if (instance_ != -1) particles->DestroyInstance(instance_);
  instance_ = particles->CreateInstance(effect_id_);
  reload_count_ = particles->GetReloadCount();
  // The first step is measured from the start time, so starting is never taken for a jump.
  previous_time_ = start_time_;
}

void JEffectInstance::OnStop() {
  if (g_particle_interface && !ReloadedSincePlay()) g_particle_interface->DestroyInstance(instance_);
  instance_ = -1;
}

void JEffectInstance::PreRender() {
  JAnimation::PreRender();
  if (!IsPlaying()) return;
  if (!attach_.Empty()) FollowAttachment();
  ParticleInterface* particles = g_particle_interface;
  if (!particles) {
    if (!told_) {
      told_ = true;
      LogWarning("JEffectInstance: no particle server, effect %s is not drawn", effect_.c_str());
    }
    return;
  }
  const TraversalContext& top = CurrentContext();
  float t = static_cast<float>(top.Time);
  if (ReloadedSincePlay()) {
    Stop();
    return;
  }
  const Vec3 at = top.Offset + position_;
  // Only a forward jump counts: a previous time of 2.0 and a t of 3.5 differ by 1.5, so the effect
  // restarts and steps at start_time_.
  if (t - previous_time_ > 1.0f) {
    Stop();
    Play();
    t = start_time_;
  }
  // Inside a skip the time is still noted, so the end of the skip reads as one large jump.
  if (!top.Skipping && instance_ != -1) particles->UpdateInstance(instance_, t, &at, scale_, alpha_, 0);
  previous_time_ = t;
}
