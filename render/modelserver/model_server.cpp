#include "render/modelserver/model_server.h"

#include "core/base/log.h"
#include "core/base/named_at.h"
#include "core/files/file_path.h"
#include "core/interfaces/draw_interface.h"
#include "core/interfaces/file_interface.h"
#include "core/interfaces/persist_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "core/objects/class_registry.h"
#include "render/anim/anim_section.h"
#include "render/anim/model_anim.h"
#include "render/modelserver/shadow_frame.h"

namespace {

// The bare file name of a name given with or without folder and extension.
std::string KeyOf(const char* name) {
  const FilePath path(name);
  return path.Name();
}

std::string PathOf(const char* name, const char* extension) {
  FilePath path(name);
  path.SetExtension(extension);
  return path.Full();
}

const WeakHandle& HandleOf(const WeakHandle& handle) { return handle; }

// Whether the file can be opened where the persist server looks: at the path as written, else
// by its bare name among the media. Without a file server the persist server answers alone.
bool Findable(const std::string& path) {
  if (!g_file_interface) return true;
  const FilePath file(path.c_str());
  return file.Exists() || g_file_interface->FindFile(file.Name(), file.Extension(), nullptr);
}

Vec3 Normalised(Vec3 v) {
  v.Normalize();
  return v;
}

}  // namespace

JModelServer::JModelServer() : light_direction_(Normalised(Vec3{0.4f, 0.4f, -0.8f})) {
  g_model_interface = this;
  SetName("model");
}

JModelServer::~JModelServer() {
  // The children's own counts go with the tree; these are the references the lists add.
  for (ModelRecord& record : models_) {
    if (JObject* model = record.model.Get()) model->Release();
  }
  for (WeakHandle& anim : anims_) {
    if (JObject* object = anim.Get()) object->Release();
  }
  if (g_model_interface == static_cast<ModelInterface*>(this)) g_model_interface = nullptr;
}

void JModelServer::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindFloat(info, "ShadowRange", &JModelServer::shadow_range);
  BindDword(info, "ShadowColor", &JModelServer::shadow_color);
  BindBool(info, "EnableShadows", &JModelServer::enable_shadows);
  BindIntAccessor(info, "ShadowMapSide", &JModelServer::GetShadowMapSide, &JModelServer::SetShadowMapSide);
}

void JModelServer::Init() {
  RenderInterface* render = g_render_interface;
  if (!render) return;
  render->CreateVertexBuffer(kStaticBufferName, kStaticVertexBytes, true);
  render->CreateIndexBuffer(kStaticBufferName, kStaticIndexBytes, true);
}

void JModelServer::SetShadowMapSide(int32_t side) {
  shadow_map_side_ = side;
  shadow_target_ = -1;  // made again at the next shadow pass
  shadow_map_looked_up_ = false;
}

// ---- models and animations ------------------------------------------------------------

template <class Record>
int32_t JModelServer::FindLoaded(const std::vector<Record>& list, const char* key) {
  for (size_t i = 0; i < list.size(); ++i) {
    const JObject* object = HandleOf(list[i]).Get();
    if (object && TextEqualsNoCase(object->GetName(), key)) return static_cast<int32_t>(i);
  }
  return -1;
}

template <class C>
C* JModelServer::Acquire(const char* name, C* given, const char* extension, const char* what) {
  if (given) return given;
  if (!g_persist_interface) return nullptr;
  const std::string path = PathOf(name, extension);
  if (!Findable(path)) {  // named as what it is, not as an object file the persist server would call it
    const FilePath file(path.c_str());
    const std::string missing = !*file.Directory() ? std::string("there is no ") + file.NameExt() + " among the media"
                                                         : std::string("there is no such file");
    LogWarning("Could not load %s <%s>: %s%s", what, name, missing.c_str(), NamedAt::Suffix().c_str());
    return nullptr;
  }
  JObject* loaded = g_persist_interface->Load(path.c_str(), nullptr);
  C* typed = ObjectCast<C>(loaded);
  if (!typed) {
    if (loaded) {
      LogError("Could not load <%s>: it holds a <%s>", path.c_str(), loaded->GetClassName());
    }
    DestroyIfUnheld(loaded);  // nobody else holds what was built for this request
    return nullptr;
  }
  return typed;
}

int32_t JModelServer::LoadModel(const char* name, JModel* model) {
  if (!name || (!*name && !model)) return -1;  // an empty name means none
  const std::string key = KeyOf(name);
  const int32_t found = FindLoaded(models_, key.c_str());
  if (found >= 0) return found;
  if (!model && failed_models_.Contains(key)) return -1;
  JModel* loaded = Acquire<JModel>(name, model, "tmdl", "model");
  if (!loaded) {
    if (!model) failed_models_.Add(key);
    return -1;
  }
  const auto handle = static_cast<int32_t>(models_.size());
  loaded->SetName(key.c_str());
  loaded->SetServerIndex(handle);
  // Once: a model that does not fit its data says so each time it is initialised.
  if (model) {
    loaded->Init();
  } else {
    loaded->InitTree();
  }
  models_.push_back(ModelRecord{WeakHandle(loaded), ModelDrawer{}});
  AddChild(loaded);
  loaded->AddRef();
  return handle;
}

int32_t JModelServer::LoadAnim(const char* name, JModelAnim* anim) {
  if (!name || (!*name && !anim)) return -1;  // an empty name means none
  const std::string key = KeyOf(name);
  const int32_t found = FindLoaded(anims_, key.c_str());
  if (found >= 0) return found;
  if (!anim && failed_anims_.Contains(key)) return -1;
  JModelAnim* loaded = Acquire<JModelAnim>(name, anim, "tanm", "animation");
  if (!loaded) {
    if (!anim) failed_anims_.Add(key);
    return -1;
  }
  const auto handle = static_cast<int32_t>(anims_.size());
  loaded->Init();
  anims_.emplace_back(loaded);
  AddChild(loaded);
  loaded->AddRef();
  loaded->SetName(key.c_str());
  return handle;
}

JModel* JModelServer::GetModel(int32_t model) {
  if (model < 0 || model >= NumModels()) return nullptr;
  return static_cast<JModel*>(models_[static_cast<size_t>(model)].model.Get());
}

JObject* JModelServer::GetModelRoot(int32_t model) { return GetModel(model); }

JModelAnim* JModelServer::GetAnim(int32_t anim) {
  if (anim < 0 || anim >= NumAnims()) return nullptr;
  return static_cast<JModelAnim*>(anims_[static_cast<size_t>(anim)].Get());
}

const ModelDrawer* JModelServer::DrawerOf(int32_t model) const {
  if (model < 0 || model >= NumModels()) return nullptr;
  return &models_[static_cast<size_t>(model)].drawer;
}

int32_t JModelServer::FindBone(int32_t model, const char* name) {
  JModel* found = GetModel(model);
  return found ? found->FindBone(name) : -1;
}

int32_t JModelServer::PassThrough(int32_t value, int32_t) { return value; }

float JModelServer::GetAnimLength(int32_t anim, int32_t section) {
  JModelAnim* found = GetAnim(anim);
  if (!found) return 0.0f;
  if (const auto* range = ObjectCast<JAnmSection>(found->GetChild(section))) return range->end - range->start;
  return found->GetDuration();
}

int32_t JModelServer::FindAnimSection(int32_t anim, const char* name) {
  JModelAnim* found = GetAnim(anim);
  if (!found || !name || !JAnmSection::class_info_) return -1;
  const std::string text = std::string(JAnmSection::class_info_->RegisteredName().c_str()) + ":" + name;
  JObject* section = ClassRegistry::Instance().FindObject(text.c_str(), found, found);
  return ObjectCast<JAnmSection>(section) ? found->IndexOf(section) : -1;
}

// ---- poses ----------------------------------------------------------------------------------

ModelPose* JModelServer::PoseAt(int32_t pose) {
  if (pose < 0 || pose >= NumPoses()) return nullptr;
  return &poses_[static_cast<size_t>(pose)];
}

int32_t JModelServer::CreatePose(int32_t model) {
  JModel* found = GetModel(model);
  if (!found) return -1;
  ModelPose pose;
  pose.model.Set(found);
  pose.bones = found->Bones();
  poses_.push_back(std::move(pose));
  return NumPoses() - 1;
}

JModel* JModelServer::GetPoseModel(int32_t pose) {
  ModelPose* found = PoseAt(pose);
  return found ? static_cast<JModel*>(found->model.Get()) : nullptr;
}

bool JModelServer::GetBoneWorld(int32_t pose, int32_t bone, Mat4* out) {
  // Written straight into out: the physics server reads every body's bone at every frame.
  const ModelPose* found = PoseAt(pose);
  if (!found || found->bones.empty() || static_cast<size_t>(bone) >= found->bones.size()) {
    if (out) *out = found && !found->bones.empty() && bone < 0 ? found->root : Mat4::Identity();
    return false;
  }
  if (out) {
    const Mat4& world = found->bones[static_cast<size_t>(bone)].world;
    *out = found->root_is_identity ? world : Mat4::Multiply(world, found->root);
  }
  return true;
}

bool JModelServer::SetBoneMatrix(int32_t pose, int32_t bone, const Mat4& matrix, bool local) {
  ModelPose* found = PoseAt(pose);
  if (!found || bone < 0 || static_cast<size_t>(bone) >= found->bones.size()) return false;
  ModelBone& target = found->bones[static_cast<size_t>(bone)];
  const bool has_parent = target.parent >= 0 && static_cast<size_t>(target.parent) < found->bones.size();
  if (local) {
    target.local = matrix;
    target.world = has_parent ? Mat4::Multiply(matrix, found->bones[static_cast<size_t>(target.parent)].world) : matrix;
  } else {
    // Bodies of the physics server set their bones this way every frame: the root's inverse is
    // kept until the root changes (a pose never drawn, or drawn at the origin, needs none), and
    // a bone without a parent needs none of its own.
    if (found->root_is_identity) {
      target.world = matrix;
    } else {
      if (!found->inverse_root_valid) {
        found->inverse_root.Invert(found->root);
        found->inverse_root_valid = true;
      }
      target.world = Mat4::Multiply(matrix, found->inverse_root);
    }
    if (has_parent) {
      Mat4 inverse_parent;
      inverse_parent.Invert(found->bones[static_cast<size_t>(target.parent)].world);
      target.local = Mat4::Multiply(target.world, inverse_parent);
    } else {
      target.local = target.world;
    }
  }
  return true;
}

void JModelServer::ApplyAnim(int32_t model, int32_t, int32_t anim, float time, int32_t pose, float weight,
                             int32_t section) {
  JModel* found_model = GetModel(model);
  JModelAnim* found_anim = GetAnim(anim);
  if (!found_model || !found_anim) return;
  std::vector<ModelBone>* bones = &found_model->Bones();
  if (pose >= 0) {
    ModelPose* found_pose = PoseAt(pose);
    // A pose of another model would take bone indices that are not its own.
    if (!found_pose || found_pose->model.Get() != found_model || found_pose->bones.empty()) return;
    bones = &found_pose->bones;
  }
  if (found_anim->BoundModel() != model) {
    found_anim->BindTracks(*found_model);
    found_anim->SetBoundModel(model);
  }
  if (const auto* range = ObjectCast<JAnmSection>(found_anim->GetChild(section))) time += range->start;
  found_anim->Apply(*bones, time, weight);
}

// ---- drawing and shadows ------------------------------------------------------------------

void JModelServer::DrawModel(int32_t model, const Mat4& world, int32_t pose) {
  JModel* found = GetModel(model);
  if (!found) return;
  std::vector<ModelBone>* bones = nullptr;
  ModelPose* found_pose = PoseAt(pose);
  if (found_pose && found_pose->model.Get() == found && !found_pose->bones.empty()) {
    bones = &found_pose->bones;
    if (!(found_pose->root == world)) {
      found_pose->inverse_root_valid = false;
      found_pose->root = world;
      found_pose->root_is_identity = world == Mat4::Identity();
    }
  }
  models_[static_cast<size_t>(model)].drawer.Draw(*found, world, bones, false, false);
}

void JModelServer::AddShadowCaster(int32_t pose, const Mat4& world) {
  if (pose < 0 || pose >= NumPoses()) return;
  // A pose casts once a pass, where it was placed last: on a page with no shadow pass the
  // frames' casters would gather without end, and the next pass would draw each of them.
  const int32_t frame = g_render_interface ? g_render_interface->GetFrameCount() : 0;
  const auto at = static_cast<size_t>(pose);
  if (at >= caster_of_pose_.size()) caster_of_pose_.resize(at + 1, -1);
  int32_t& index = caster_of_pose_[at];
  if (index >= 0) {
    ShadowCaster& caster = casters_[static_cast<size_t>(index)];
    caster.world = world;
    caster.frame = frame;
    return;
  }
  index = static_cast<int32_t>(casters_.size());
  casters_.push_back(ShadowCaster{pose, world, frame});
}

void JModelServer::RenderShadows() {
  std::vector<ShadowCaster> casters;
  casters.swap(casters_);  // the list is empty after the pass, whatever becomes of it
  for (const ShadowCaster& caster : casters) caster_of_pose_[static_cast<size_t>(caster.pose)] = -1;
  // Casters of this frame, and of the one before for those drawn after the last pass: not
  // those of a page shown frames ago without a pass of its own.
  const int32_t now = g_render_interface ? g_render_interface->GetFrameCount() : 0;
  std::erase_if(casters, [now](const ShadowCaster& caster) { return now - caster.frame > 1; });
  RenderInterface* render = g_render_interface;
  if (!enable_shadows || casters.empty() || !render) return;
  const int32_t map = ShadowMap(*render);
  TextureDesc desc;
  if (map < 0 || !render->GetTextureDesc(map, &desc) || desc.width == 0 || desc.height == 0) return;
  const Mat4 view = render->GetView();
  const Mat4 projection = render->GetProjection();
  Mat4 inverse_view;
  ShadowFrame frame;
  if (IsNearZero(inverse_view.Invert(view)) || !frame.Compute(view, projection, light_direction_, shadow_range)) {
    return;  // no ground in view, or no light frame for it this time
  }

  int32_t depth = -1;
  const int32_t target = render->GetRenderTarget(&depth);
  const Rect viewport = render->GetViewport();
  if (!render->SetRenderTarget(map, -1)) return;
  render->SetViewport(Rect{0.0f, 0.0f, static_cast<float>(desc.width), static_cast<float>(desc.height)});
  DrawCasters(*render, frame, casters);
  render->SetRenderTarget(target, depth);
  render->SetViewport(viewport);
  render->SetView(view);
  render->SetProjection(projection);
  DrawGround(*render, frame, map, inverse_view);
}

void JModelServer::DrawCasters(RenderInterface& render, const ShadowFrame& frame,
                               const std::vector<ShadowCaster>& casters) {
  render.Clear(0xFFFFFFFF);
  render.ApplyShader(render.GetShader("shadow"));
  render.SetTextureFactor(shadow_color);
  render.SetTexture(-1, 0);  // the map itself is not read while it is drawn into
  render.SetView(frame.light_view);
  render.SetProjection(frame.light_projection);
  for (const ShadowCaster& caster : casters) DrawCaster(caster);
}

void JModelServer::DrawGround(RenderInterface& render, const ShadowFrame& frame, int32_t map,
                              const Mat4& inverse_view) {
  // The quad lies in the plane of the ground drawn before it, whose triangles are not its own:
  // at its true depth it would lose the depth test to that ground in bands. Each corner is
  // moved towards the eye along its own ray, which covers the same pixels, and the texture
  // transform takes the camera-space positions back out by as much, so each pixel reads the map
  // where its ground point lies.
  constexpr float kTowardEye = 1.0f / 1024.0f;
  constexpr float kBack = 1.0f / (1.0f - kTowardEye);
  const Mat4 back = Mat4::Compose(Vec3{kBack, kBack, kBack}, Mat3::Identity(), Vec3{});
  const Vec3 eye = inverse_view.Translation();
  render.ApplyShader(render.GetShader("shadow_plane"));
  render.SetTexture(map, 0);
  render.SetWorld(Mat4::Identity());
  render.SetTextureTransform(Mat4::Multiply(back, frame.TextureTransform(inverse_view)));
  if (g_draw_interface) {
    // Far left, far right, near left, near right: one quad of the list.
    static constexpr int32_t kOrder[4] = {2, 3, 0, 1};
    static constexpr float kU[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static constexpr float kV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    VertexXYZDUV2 quad[4];
    for (int32_t i = 0; i < 4; ++i) {
      const Vec3 p = eye + (frame.ground[kOrder[i]] - eye) * (1.0f - kTowardEye);
      quad[i] = VertexXYZDUV2{p.x, p.y, p.z, 0xFFFFFFFF, kU[i], kV[i], kU[i], kV[i]};
    }
    g_draw_interface->DrawVertices3D(quad, 4, kQuadList);
  }
  render.SetTextureTransform(Mat4::Identity());
}

void JModelServer::DrawCaster(const ShadowCaster& caster) {
  ModelPose* pose = PoseAt(caster.pose);
  if (!pose || pose->bones.empty()) return;
  auto* model = static_cast<JModel*>(pose->model.Get());
  if (!model || model->ServerIndex() < 0 || model->ServerIndex() >= NumModels() ||
      GetModel(model->ServerIndex()) != model) {
    return;
  }
  models_[static_cast<size_t>(model->ServerIndex())].drawer.DrawShadow(*model, caster.world, pose->bones);
}

int32_t JModelServer::ShadowMap(RenderInterface& render) {
  if (shadow_map_looked_up_) return shadow_target_;
  shadow_map_looked_up_ = true;  // once for each side: a map that cannot be made is not tried every frame
  const int32_t side = shadow_map_side_;
  int32_t map = render.CreateRenderTarget(kShadowMapName, side, side, kPixelR5G6B5);
  TextureDesc desc;
  if (map >= 0 && render.GetTextureDesc(map, &desc) &&
      (desc.width != static_cast<uint32_t>(side) || desc.height != static_cast<uint32_t>(side))) {
    render.ReleaseTexture(map);  // made for another side: made again in its entry
    map = render.CreateRenderTarget(kShadowMapName, side, side, kPixelR5G6B5);
  }
  shadow_target_ = map;
  return map;
}

void JModelServer::SetLightDirection(const Vec3& direction) {
  light_direction_ = direction;
  light_direction_.Normalize();  // one of zero length stays so, and the pass draws nothing
}
void JModelServer::SetShadowColor(uint32_t argb) { shadow_color = argb; }
void JModelServer::EnableShadows(bool on) { enable_shadows = on; }
bool JModelServer::ShadowsEnabled() { return enable_shadows; }
