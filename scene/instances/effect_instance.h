#pragma once
// JEffectInstance: a track that runs one instance of a particle system of the particle server
// at a position, optionally following a bone of a model instance and projected to the screen.
// Init loads the system named by Effect (EffectID). Each Play starts a new particle instance
// and notes the server's reload count; each visit while playing steps the instance to the
// context's Time at the context's Offset plus Position (unless skipping). A jump of more than
// a second in local time restarts it with a new instance; a reload of the particle scripts
// (the count changed) stops the track, and the old instance is then dropped, not destroyed.
// Stop destroys the instance, and so does the track's end while playing. Without a particle
// server the track follows its attachment and says once that it draws nothing.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"
#include "scene/instances/bone_attachment.h"
#include "scene/timeline/animation.h"

class JEffectInstance : public JAnimation {
  ENGINE_CLASS(JEffectInstance)

  ~JEffectInstance() override;  // destroys a running particle instance, as Stop does
  void Describe(ClassInfo& info) override;
  void Init() override;       // loads the system
  void PreRender() override;  // the timeline's hook, the attachment, then the particle step
  void OnPlay() override;     // a new particle instance
  void OnStop() override;     // destroys it, unless the particle scripts were reloaded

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
  const char* GetEffect() const { return effect_.c_str(); }
  void SetEffect(const char* name);  // "Effect": the name, and where an object file named it

  InlineString effect_;       // particle-system name
  InlineString effect_named_at_;  // where an object file named it; empty otherwise
  int32_t effect_id_ = -1;    // particle-system index
  float scale_ = 1.0f;
  float alpha_ = 1.0f;
  Vec3 position_;             // emitter position; the bone's (on screen with ScreenSpace) while attached
  Vec3 rotation_;             // stored and saved only
  bool screen_space_ = true;

 private:
  void FollowAttachment();

  bool ReloadedSincePlay() const;

  BoneAttachment attach_;
  int32_t instance_ = -1;         // particle-instance handle
  int32_t reload_count_ = -1;     // the particle server's reload count at Play
  float previous_time_ = 0.0f;    // local time of the last step
  bool told_ = false;             // the missing particle server was logged
};
