/*
 * Poses a model with a model animation through the model server, loading the model, the animation,
 * an own pose and the section index lazily. Resolve is the one entry point that tops up whatever
 * is missing; OnPlay calls it, and so does every PreRender while playing. Failed loads warn once
 * per name, carrying where the object file named it. The pose comes either from a named
 * JModelInstance, found through the class registry, or from a pose the track creates for itself.
 */
#include "scene/instances/anim_instance.h"

#include <algorithm>
#include <string>

#include "core/base/log.h"
#include "core/base/named_at.h"
#include "core/interfaces/model_interface.h"
#include "core/members/value_types.h"
#include "core/objects/class_registry.h"
#include "scene/clock/traversal_context.h"
#include "scene/instances/model_instance.h"

JAnimInstance* AsAnimInstance(JObject* object) { return ObjectCast<JAnimInstance>(object); }

JAnimInstance* FindAnimInstance(const char* name, JObject* context) {
  if (!name) return nullptr;
  const ClassInfo* info = JAnimInstance::class_info_;
  // The registry text is the class name, a colon and the given name, with "*" standing in for the
  // class name while class info is missing.
  const std::string text = std::string(info ? info->ClassName().c_str() : "*") + ":" + name;
  return AsAnimInstance(ClassRegistry::Instance().FindObject(text.c_str(), nullptr, context));
}

void JAnimInstance::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindStringAccessor(info, "Animation", &JAnimInstance::GetAnimationName, &JAnimInstance::SetAnimationName);
  BindString(info, "ModelInstance", &JAnimInstance::model_instance_);
  BindStringAccessor(info, "Model", &JAnimInstance::GetModelName, &JAnimInstance::SetModelName);
  BindFloat(info, "BlendInTime", &JAnimInstance::blend_in_time_);
  BindStringAccessor(info, "Section", &JAnimInstance::GetSection, &JAnimInstance::SetSection);
}

namespace {

// A load that failed is named once by the track, unless the model server's line named it.
void WarnUnloaded(const char* what, const InlineString& name, const LogMark& lines_before, InlineString& warned) {
  // A load that keeps failing is retried every frame, so a name already warned about is not logged
  // again.
  if (warned == name) return;
  // The server may already have logged a line naming the file since the mark; the track's warning
  // is then left out so the failure is not reported twice.
  if (!Log::Instance().HasLineSince(lines_before, name.View())) {
    LogWarning("Could not load %s %s%s", what, name.c_str(), NamedAt::Suffix().c_str());
  }
  warned = name;
}

}  // namespace

void JAnimInstance::SetModelName(const char* name) {
  model_ = name;
  // The location is kept so that a later load can restore it through NamedAt.
  model_named_at_ = NamedHere();
}

void JAnimInstance::SetAnimationName(const char* name) {
  animation_ = name;
  animation_named_at_ = NamedHere();
}

void JAnimInstance::LoadModel() {
  if (model_.Empty() || !g_model_interface) return;
  // While named lives, messages logged during the load carry the location suffix.
  const NamedAt named(model_named_at_);
  const LogMark lines_before = Log::Instance().Now();
  model_id_ = g_model_interface->LoadModel(model_.c_str(), nullptr);
  if (model_id_ == -1) WarnUnloaded("model", model_, lines_before, unloaded_model_);
}

void JAnimInstance::LoadAnimation() {
  if (animation_.Empty() || !g_model_interface) return;
  const NamedAt named(animation_named_at_);
  const LogMark lines_before = Log::Instance().Now();
  anim_id_ = g_model_interface->LoadAnim(animation_.c_str(), nullptr);
  if (anim_id_ == -1) {
    WarnUnloaded("animation", animation_, lines_before, unloaded_animation_);
  }
}

void JAnimInstance::ResolveSection() {
  if (!g_model_interface) return;
  section_id_ = g_model_interface->FindAnimSection(anim_id_, section_.c_str());
  // Duration is the section's length scaled by Tempo: a 2 s section at Tempo 1.5 gives a Duration
  // of 3.
  duration_ = g_model_interface->GetAnimLength(anim_id_, section_id_) * tempo_;
}

void JAnimInstance::LoadResources() {
  if (!g_model_interface) return;
  LoadModel();
  LoadAnimation();
  // Loading runs again each frame while the animation is missing: the own pose is made once
  // for each model, not again on every try.
  if (model_instance_.Empty() && (pose_ == -1 || pose_model_ != model_id_)) {
    pose_ = g_model_interface->CreatePose(model_id_);
    pose_model_ = model_id_;
  }
  // Only a Duration still at 0 takes the whole animation's length (section -1), so a Duration that
  // was set explicitly is kept.
  if (duration_ == 0.0f) duration_ = g_model_interface->GetAnimLength(anim_id_, -1) * tempo_;
  if (!section_.Empty() && section_id_ == -1) ResolveSection();
}

void JAnimInstance::SetSection(const char* name) {
  section_ = name;
  // A section set before the animation has loaded loads it first, so FindAnimSection gets a real
  // index.
  if (anim_id_ == -1) SetAnimation(animation_.c_str());
  ResolveSection();
}

void JAnimInstance::SetAnimation(const char* name) {
  animation_ = name;
  // The old index is cleared first, so a failed load leaves -1 instead of the previous animation.
  anim_id_ = -1;
  if (animation_.Empty()) return;
  LoadAnimation();
  if (!section_.Empty()) ResolveSection();
}

void JAnimInstance::SetModel(const char* name) {
  model_ = name;
  LoadModel();
}

void JAnimInstance::Resolve() {
  if (!g_model_interface) return;
  // Loading runs again only while the model, or a named animation, is still missing.
  if (model_id_ == -1 || (anim_id_ == -1 && !animation_.Empty())) LoadResources();
  if (!section_.Empty() && section_id_ == -1) ResolveSection();
  if (!model_instance_.Empty()) {
    // The model instance is looked up only while the handle is empty.
    if (instance_.IsEmpty()) instance_.Set(FindModelInstance(model_instance_.c_str(), this));
    if (JModelInstance* instance = AsModelInstance(instance_.Get())) {
      // Its own pose is loaded here, so the pose index exists before that instance first draws.
      if (instance->GetModelID() == -1) instance->LoadResources();  // posed before its first draw
      pose_ = instance->GetInstanceID();
    }
  }
}

// A track without children and without a positive Duration would end inside its Play: the
// length of the animation is taken before that.
void JAnimInstance::OnPlay() { Resolve(); }

void JAnimInstance::PreRender() {
  JAnimation::PreRender();
  if (!IsPlaying() || !g_model_interface) return;
  Resolve();
  // Resolve still runs during a skip so that the indices and Duration stay current; only the
  // posing is left out.
  if (CurrentContext().Skipping) return;
  const float t = GetCurTime();
  float w = weight_;
  // With BlendInTime 0.5, t 0.25 gives a weight of 0.5 and any t from 0.5 gives 1; without a
  // blend-in the base weight is used.
  if (blend_in_time_ > 0.0f) w = std::clamp(t / blend_in_time_, 0.0f, 1.0f);
  g_model_interface->ApplyAnim(model_id_, 0, anim_id_, t, pose_, w, section_id_);
}
