#pragma once
// JEffectInstance: a track that would run one instance of a particle system at a position,
// optionally following a bone of a model instance and projected to the screen. This build has
// no particle server: while it plays the track follows its attachment, says once that it
// draws nothing, and draws nothing.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"
#include "scene/instances/bone_attachment.h"
#include "scene/timeline/animation.h"

class JEffectInstance : public JAnimation {
  ENGINE_CLASS(JEffectInstance)

  void Describe(ClassInfo& info) override;
  void PreRender() override;  // the timeline's hook, then the attachment; nothing is drawn

  float GetPosX() const { return position_.x; }
  void SetPosX(float value) { position_.x = value; }
  float GetPosY() const { return position_.y; }
  void SetPosY(float value) { position_.y = value; }
  float GetPosZ() const { return position_.z; }
  void SetPosZ(float value) { position_.z = value; }
  const char* GetAttachInstance() const { return attach_.instance.c_str(); }
  void SetAttachInstance(const char* name) { attach_.SetInstance(name); }
  const char* GetAttachBone() const { return attach_.bone.c_str(); }
  void SetAttachBone(const char* name) { attach_.SetBone(name); }

  InlineString effect_;       // particle-system name
  int32_t effect_id_ = -1;    // particle-system index
  float scale_ = 1.0f;
  float alpha_ = 1.0f;
  Vec3 position_;             // emitter position; the bone's (on screen with ScreenSpace) while attached
  Vec3 rotation_;             // stored and saved only
  bool screen_space_ = true;

 private:
  void FollowAttachment();

  BoneAttachment attach_;
  bool told_ = false;  // the missing particle server was logged
};
