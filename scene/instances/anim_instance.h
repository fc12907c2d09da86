#pragma once
// JAnimInstance: a track that poses a model with a model animation, or with one named section
// of it, while it plays. It poses the pose of a named JModelInstance, or, without one, a pose
// of its own (which nothing draws). The weight rises linearly from 0 to 1 over BlendInTime of
// local time. A Duration of 0 becomes the animation's (or the section's) length times Tempo.
// Nothing is posed inside a skip. Loading failures log a warning (the model server's, naming
// where the file named them, or the track's own) and pose nothing.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/objects/weak_handle.h"
#include "scene/timeline/animation.h"

class JAnimInstance : public JAnimation {
  ENGINE_CLASS(JAnimInstance)

  void Describe(ClassInfo& info) override;
  void PreRender() override;      // the timeline's hook, then the pose for this moment
  void OnPlay() override;         // resolves, so that a Duration from the animation counts at once
  void LoadResources() override;  // model, animation, own pose, Duration, pending section

  const char* GetSection() const { return section_.c_str(); }
  void SetSection(const char* name);    // resolves the section and takes its length as Duration
  void SetAnimation(const char* name);  // forgets the index, loads the text, applies Section again
  void SetModel(const char* name);      // loads the model
  const char* GetModelName() const { return model_.c_str(); }
  void SetModelName(const char* name);  // "Model": the name, and where an object file named it
  const char* GetAnimationName() const { return animation_.c_str(); }
  void SetAnimationName(const char* name);  // "Animation": the same

  int32_t PoseIndex() const { return pose_; }
  int32_t AnimIndex() const { return anim_id_; }  // the model server's handle; -1 when none

  InlineString animation_;
  InlineString model_instance_;  // the JModelInstance whose pose is animated; empty: an own pose
  InlineString model_;
  float blend_in_time_ = 0.0f;   // seconds; 0: full weight at once

 private:
  void LoadModel();
  void LoadAnimation();
  void ResolveSection();
  void Resolve();  // loads what is missing and finds the model instance's pose

  InlineString section_;
  int32_t model_id_ = -1;
  int32_t anim_id_ = -1;
  int32_t section_id_ = -1;
  int32_t pose_ = -1;
  int32_t pose_model_ = -1;  // the model its own pose was made for
  InlineString unloaded_model_, unloaded_animation_;  // the names last warned about, once each
  InlineString model_named_at_, animation_named_at_;  // where an object file named them
  WeakHandle instance_;  // the resolved JModelInstance
  float weight_ = 1.0f;  // base weight
};

// The animation instance named by the text relative to the context object; null when there is
// none or the object found is no JAnimInstance.
JAnimInstance* FindAnimInstance(const char* name, JObject* context);
JAnimInstance* AsAnimInstance(JObject* object);
