#pragma once
// JModelInstance: a placed copy of a model of the model server. Every visit it loads its model
// and its own pose when it has none, follows a bone of another model instance when attached,
// draws the model with its pose at its world matrix (its placement times the context World)
// and registers itself as a planar shadow caster. With CameraPlacement, a model whose file
// holds a camera is drawn through that camera (its near plane moved forward by ZBias), and
// the scene's view and projection are set back after it. Attachments are resolved once and
// kept until AttachInstance or AttachBone is set again; an unresolved one follows the
// identity. Without a model server, or with a model that does not load, it draws nothing. It
// pushes no context. When it dies, the physics objects made for its pose leave the world.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"
#include "core/objects/object.h"
#include "scene/instances/bone_attachment.h"

class JModelInstance : public JObject {
  ENGINE_CLASS(JModelInstance)

  ~JModelInstance() override;  // the physics made for its pose goes with it
  void Describe(ClassInfo& info) override;
  void PreRender() override;     // loads, follows the attachment, draws, casts the shadow
  void RenderBounds() override;  // the three axes of the world matrix
  // The model and, once, the pose; "Could not instance model %s" with where it was named,
  // unless the model server's own line named the model.
  void LoadResources() override;

  // Rows Scale x the rotation, translation Position, times the top context's World.
  Mat4 ComputeWorldMatrix() const;

  const char* GetModel() const { return model_.c_str(); }
  void SetModel(const char* name);  // also keeps where an object file named it
  int32_t GetModelID() const { return model_id_; }
  int32_t GetInstanceID() const { return instance_id_; }
  float GetTransparency() const { return static_cast<float>(color_ >> 24) / 255.0f; }
  void SetTransparency(float alpha);  // alpha x 255, truncated, into Color's top byte
  const char* GetAttachInstance() const { return attach_.instance.c_str(); }
  void SetAttachInstance(const char* name) { attach_.SetInstance(name); }
  const char* GetAttachBone() const { return attach_.bone.c_str(); }
  void SetAttachBone(const char* name) { attach_.SetBone(name); }

  float GetPosX() const { return position_.x; }
  void SetPosX(float value) { position_.x = value; }
  float GetPosY() const { return position_.y; }
  void SetPosY(float value) { position_.y = value; }
  float GetPosZ() const { return position_.z; }
  void SetPosZ(float value) { position_.z = value; }

  InlineString model_;
  float scale_ = 1.0f;
  Vec3 position_;
  Vec3 rotation_;            // degrees about x, y and z
  bool has_shadow_ = false;
  uint32_t color_ = 0xffffffffu;  // texture factor while drawing
  float z_bias_ = 0.0f;      // moves the near plane of a borrowed camera forward
  bool camera_placement_ = true;

 private:
  void FollowAttachment();
  bool BorrowCamera();  // sets the view and projection of the model's own camera; false when none

  int32_t model_id_ = -1;
  int32_t instance_id_ = -1;  // the pose of this instance's own bones
  InlineString unposed_model_;  // the name last warned about, once
  InlineString model_named_at_;  // where an object file named the model; empty otherwise
  BoneAttachment attach_;
};

// The model instance named by the text relative to the context object; null when there is
// none or the object found is no JModelInstance.
JModelInstance* FindModelInstance(const char* name, JObject* context);
JModelInstance* AsModelInstance(JObject* object);
