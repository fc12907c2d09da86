#pragma once
// A recording stand-in for the model server: while it lives it is the published
// ModelInterface (the one before it comes back when it dies) and notes the calls that change
// or draw something: "LoadModel name", "LoadAnim name", "CreatePose model", "DrawModel model
// pose", "AddShadowCaster pose", "RenderShadows", "ApplyAnim model anim time pose weight
// section" (numbers as %g). Models and animations are found in the maps models and anims (handle = the value);
// unknown names answer -1. CreatePose answers the next pose number (0, 1, ...) for a model
// of 0 or more, else -1. Bones are found in bones ("model:name"); GetBoneWorld answers
// bone_worlds[bone] (identity and false when missing). Animation lengths come from
// anim_lengths (key "anim:section"), sections from sections ("anim:name"), a model's object
// tree from model_roots (null when missing; the test owns the objects). The last drawn
// world matrix is kept in last_world. Everything else answers none, 0 or false, unnoted.
#include <cstdint>
#include <map>
#include <string>

#include "core/interfaces/model_interface.h"
#include "support/call_recorder.h"

class FakeModel : public ModelInterface, public CallRecorder {
 public:
  explicit FakeModel(CallList* shared = nullptr);
  ~FakeModel() override;

  int32_t LoadModel(const char* name, JModel* model) override;
  JModel* GetModel(int32_t) override { return nullptr; }
  JObject* GetModelRoot(int32_t model) override;
  void DrawModel(int32_t model, const Mat4& world, int32_t pose) override;
  int32_t PassThrough(int32_t value, int32_t) override { return value; }
  int32_t FindBone(int32_t model, const char* name) override;
  bool GetBoneWorld(int32_t pose, int32_t bone, Mat4* out) override;
  bool SetBoneMatrix(int32_t, int32_t, const Mat4&, bool) override { return false; }
  void AddShadowCaster(int32_t pose, const Mat4& world) override;
  void RenderShadows() override { Note("RenderShadows"); }
  void SetLightDirection(const Vec3&) override {}
  void SetShadowColor(uint32_t) override {}
  void EnableShadows(bool) override {}
  bool ShadowsEnabled() override { return false; }
  int32_t LoadAnim(const char* name, JModelAnim* anim) override;
  JModelAnim* GetAnim(int32_t) override { return nullptr; }
  float GetAnimLength(int32_t anim, int32_t section) override;
  int32_t FindAnimSection(int32_t anim, const char* name) override;
  void ApplyAnim(int32_t model, int32_t unused, int32_t anim, float time, int32_t pose, float weight,
                 int32_t section) override;
  int32_t CreatePose(int32_t model) override;
  JModel* GetPoseModel(int32_t) override { return nullptr; }

  std::map<std::string, int32_t> models;
  std::map<std::string, int32_t> anims;
  std::map<std::string, int32_t> bones;
  std::map<int32_t, Mat4> bone_worlds;
  std::map<std::string, float> anim_lengths;
  std::map<std::string, int32_t> sections;
  std::map<int32_t, JObject*> model_roots;  // not owned
  Mat4 last_world;

 private:
  ModelInterface* previous_;
  int32_t next_pose_ = 0;
};
