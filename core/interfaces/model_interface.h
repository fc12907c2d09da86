#pragma once
// The model server: model and model-animation files loaded once each by bare file name and
// kept for the whole run, poses (a model instance's own copy of a model's bones), animations
// applied and blended onto poses, and models drawn through RenderInterface, skinned meshes
// skinned in software every draw. Models, animations and poses are addressed by handle:
// indices into lists that only grow, -1 for none. A bad handle makes an operation do nothing
// and answer none, -1, 0 or false; a pose is never written past its own bones.
//
// The model server publishes itself in g_model_interface when constructed and clears it when
// destroyed; until then the global is null. Main thread only.
#include <cstdint>

#include "core/math/math3d.h"

class JModel;
class JModelAnim;
class JObject;

class ModelInterface {
 public:
  virtual ~ModelInterface() = default;

  // The handle of the model "<bare name>.tmdl", loading it on first use; a given object is
  // taken as it is instead of a file. -1 when the file does not load or holds another class.
  virtual int32_t LoadModel(const char* name, JModel* model) = 0;
  virtual JModel* GetModel(int32_t model) = 0;  // null out of range
  // The same model as the root of its object tree, for callers that search it by class
  // (a camera stored in the model file); null out of range.
  virtual JObject* GetModelRoot(int32_t model) = 0;
  // Draws the model at the world matrix with the pose's bones (its own bones for pose -1);
  // the pose's root becomes the world matrix.
  virtual void DrawModel(int32_t model, const Mat4& world, int32_t pose) = 0;
  virtual int32_t PassThrough(int32_t value, int32_t second) = 0;  // answers the value
  virtual int32_t FindBone(int32_t model, const char* name) = 0;  // -1 when none
  // The bone's world matrix of the last draw or SetBoneMatrix, times the pose's root; bone -1
  // gives the root and false. Identity and false for a bad pose or bone.
  virtual bool GetBoneWorld(int32_t pose, int32_t bone, Mat4* out) = 0;
  // Sets the bone's local matrix (local) or its matrix in scene space; children follow at the
  // next draw. False for a bad pose or bone.
  virtual bool SetBoneMatrix(int32_t pose, int32_t bone, const Mat4& matrix, bool local) = 0;
  // Planar shadows on the ground z = 0: casters queued during the frame are drawn, each in its
  // own pose, by the next RenderShadows, which forgets them in every case.
  virtual void AddShadowCaster(int32_t pose, const Mat4& world) = 0;  // pose >= 0 only
  virtual void RenderShadows() = 0;
  virtual void SetLightDirection(const Vec3& direction) = 0;  // the way the light travels; normalised
  virtual void SetShadowColor(uint32_t argb) = 0;
  virtual void EnableShadows(bool on) = 0;
  virtual bool ShadowsEnabled() = 0;
  // The handle of the animation "<bare name>.tanm", loading it on first use; as LoadModel.
  virtual int32_t LoadAnim(const char* name, JModelAnim* anim) = 0;
  virtual JModelAnim* GetAnim(int32_t anim) = 0;  // null out of range
  // End - Start of the section child at that index, else the animation's Duration; 0 for a
  // bad animation.
  virtual float GetAnimLength(int32_t anim, int32_t section) = 0;
  virtual int32_t FindAnimSection(int32_t anim, const char* name) = 0;  // child index or -1
  // Samples the animation at the time (plus the section's Start) into the pose's bones (the
  // model's own for pose -1), blended by the weight with what they hold when below 1.
  virtual void ApplyAnim(int32_t model, int32_t unused, int32_t anim, float time, int32_t pose, float weight,
                         int32_t section) = 0;
  virtual int32_t CreatePose(int32_t model) = 0;     // a copy of the model's bones; -1 for a bad model
  virtual JModel* GetPoseModel(int32_t pose) = 0;    // null for a bad pose
};

extern ModelInterface* g_model_interface;  // null until the model server exists
