#pragma once
// JModelServer ("modelserver", named "model"): loads model ("tmdl") and model-animation
// ("tanm") files once each, keyed by the bare file name without regard to case, and keeps
// them as its own children for the whole run; hands out poses (a model instance's own copy of
// a model's bones), applies and blends animations onto them and draws models through its
// ModelDrawer (see ModelInterface). Init creates the two "DrawSystemStatic" buffers every
// model's indices and unskinned vertices are cached in.
//
// Handles are indices into lists that only grow. A model or animation that is gone (released
// by someone else) reads as none from then on; a pose is never read or written past its own
// bones, whatever model it is used with. A name that did not load is refused from then on
// without asking the disk again; why it failed was logged once, when it failed.
//
// The planar shadow pass (RenderShadows) draws the casters queued since the last pass, each in its
// own pose, from the light into the "shadowMap" render target ("ShadowMapSide" texels a side, made
// again when the side changes), warped so that the ground the camera sees fills it, then lays that
// map over the seen ground (z = 0) with one quadrilateral drawn with the "shadow_plane" shader,
// which multiplies the frame by it; the quadrilateral wins the depth test against a ground drawn in
// that plane with other triangles. The render target, viewport, view and projection are given back
// and the texture transform is the identity again; the shaders' states stay, stage 0 among them
// taking camera-space coordinates until a shader that names its coordinates is applied (the draw
// server's base state does). Nothing is drawn while shadows are off, nor in a frame without a
// shadow map, without ground below the camera's lower edge or without a light frame; the casters
// are forgotten in every case.
// Main thread only.
#include <cstdint>
#include <vector>

#include "core/base/known_failures.h"
#include "core/interfaces/model_interface.h"
#include "core/math/math3d.h"
#include "core/objects/object.h"
#include "core/objects/weak_handle.h"
#include "render/models/model.h"
#include "render/modelserver/model_drawer.h"

class RenderInterface;
struct ShadowFrame;

// A model instance's bones.
struct ModelPose {
  WeakHandle model;              // the JModel it was made for
  std::vector<ModelBone> bones;  // its own copy
  Mat4 root;                     // the world matrix of the last DrawModel with this pose
  Mat4 inverse_root;             // its inverse, while inverse_root_valid
  bool inverse_root_valid = true;
  bool root_is_identity = true;  // root is exactly the identity: bone worlds need no product
};

struct ShadowCaster {
  int32_t pose = -1;
  Mat4 world;
  int32_t frame = 0;  // the render frame it was placed in
};

class JModelServer : public JObject, public ModelInterface {
  ENGINE_CLASS(JModelServer)

  static constexpr int32_t kStaticVertexBytes = 0x800000;
  static constexpr int32_t kStaticIndexBytes = 0x400000;
  static constexpr const char* kStaticBufferName = "DrawSystemStatic";
  static constexpr const char* kShadowMapName = "shadowMap";

  JModelServer();            // names itself "model" and becomes the published model server
  ~JModelServer() override;  // drops its references to the models and animations

  void Describe(ClassInfo& info) override;  // "ShadowRange", "ShadowColor", "EnableShadows", "ShadowMapSide"
  void Init() override;                     // the static vertex and index buffers

  // ModelInterface.
  int32_t LoadModel(const char* name, JModel* model) override;
  JModel* GetModel(int32_t model) override;
  JObject* GetModelRoot(int32_t model) override;
  void DrawModel(int32_t model, const Mat4& world, int32_t pose) override;
  int32_t PassThrough(int32_t value, int32_t second) override;
  int32_t FindBone(int32_t model, const char* name) override;
  bool GetBoneWorld(int32_t pose, int32_t bone, Mat4* out) override;
  bool SetBoneMatrix(int32_t pose, int32_t bone, const Mat4& matrix, bool local) override;
  void AddShadowCaster(int32_t pose, const Mat4& world) override;
  void RenderShadows() override;
  void SetLightDirection(const Vec3& direction) override;  // normalised
  void SetShadowColor(uint32_t argb) override;
  void EnableShadows(bool on) override;
  bool ShadowsEnabled() override;
  int32_t LoadAnim(const char* name, JModelAnim* anim) override;
  JModelAnim* GetAnim(int32_t anim) override;
  float GetAnimLength(int32_t anim, int32_t section) override;
  int32_t FindAnimSection(int32_t anim, const char* name) override;
  void ApplyAnim(int32_t model, int32_t unused, int32_t anim, float time, int32_t pose, float weight,
                 int32_t section) override;
  int32_t CreatePose(int32_t model) override;
  JModel* GetPoseModel(int32_t pose) override;

  int32_t GetShadowMapSide() const { return shadow_map_side_; }
  void SetShadowMapSide(int32_t side);  // also forgets the shadow map's render target
  int32_t NumModels() const { return static_cast<int32_t>(models_.size()); }
  int32_t NumAnims() const { return static_cast<int32_t>(anims_.size()); }
  int32_t NumPoses() const { return static_cast<int32_t>(poses_.size()); }
  const std::vector<ShadowCaster>& ShadowCasters() const { return casters_; }
  const Vec3& LightDirection() const { return light_direction_; }
  const ModelDrawer* DrawerOf(int32_t model) const;  // null for a bad handle

  float shadow_range = 100.0f;
  uint32_t shadow_color = 0xFFAAAAAA;  // ARGB
  bool enable_shadows = true;

 private:
  struct ModelRecord {
    WeakHandle model;
    ModelDrawer drawer;
  };
  friend const WeakHandle& HandleOf(const ModelRecord& record) { return record.model; }

  // The list entry whose object is named by the key (case ignored); -1 when none.
  template <class Record>
  static int32_t FindLoaded(const std::vector<Record>& list, const char* key);
  // The object to list: the given one, or the file "<name>.<extension>" loaded; null (logged)
  // when it is not of the class.
  template <class C>
  static C* Acquire(const char* name, C* given, const char* extension, const char* what);
  ModelPose* PoseAt(int32_t pose);  // null out of range
  // The shadow pass's two halves: the casters into the map (the current target), then the
  // ground quadrilateral textured with it.
  void DrawCasters(RenderInterface& render, const ShadowFrame& frame, const std::vector<ShadowCaster>& casters);
  void DrawGround(RenderInterface& render, const ShadowFrame& frame, int32_t map, const Mat4& inverse_view);
  void DrawCaster(const ShadowCaster& caster);  // nothing for a pose without model or bones
  int32_t ShadowMap(RenderInterface& render);   // the shadow map's handle; -1 when it cannot be made

  std::vector<ModelRecord> models_;
  std::vector<WeakHandle> anims_;
  KnownFailures failed_models_;  // by key
  KnownFailures failed_anims_;
  std::vector<ModelPose> poses_;
  std::vector<ShadowCaster> casters_;
  std::vector<int32_t> caster_of_pose_;  // by pose: its index in casters_, or -1
  Vec3 light_direction_;
  int32_t shadow_target_ = -1;
  bool shadow_map_looked_up_ = false;  // for the current side
  int32_t shadow_map_side_ = 512;
};
