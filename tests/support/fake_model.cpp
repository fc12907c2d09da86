/*
 * Records model-server calls as text and answers lookups from public maps; it takes
 * g_model_interface on construction and gives back the previous one on destruction. Loads, draws,
 * pose creation and animation steps are noted, while the pure lookups answer without a line.
 */
#include "support/fake_model.h"

#include <cstdio>

namespace {

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// Shared by every map lookup: the value for the key, or the given none value when the key is
// absent.
template <class Value>
Value Lookup(const std::map<std::string, Value>& map, const std::string& key, Value none) {
  auto found = map.find(key);
  return found == map.end() ? none : found->second;
}

}  // namespace

FakeModel::FakeModel(CallList* shared) : CallRecorder(shared), previous_(g_model_interface) {
  g_model_interface = this;
}
FakeModel::~FakeModel() { g_model_interface = previous_; }

int32_t FakeModel::LoadModel(const char* name, JModel*) {
  const std::string text = name ? name : "";
  Note("LoadModel " + text);
  return Lookup(models, text, -1);
}

void FakeModel::DrawModel(int32_t model, const Mat4& world, int32_t pose) {
  Note("DrawModel " + std::to_string(model) + " " + std::to_string(pose));
  last_world = world;
}

JObject* FakeModel::GetModelRoot(int32_t model) {
  auto found = model_roots.find(model);
  return found == model_roots.end() ? nullptr : found->second;
}

int32_t FakeModel::FindBone(int32_t model, const char* name) {
  // Keys join model and name with a colon: model 2 and bone "hand" look up "2:hand".
  return Lookup(bones, std::to_string(model) + ":" + (name ? name : ""), -1);
}

bool FakeModel::GetBoneWorld(int32_t, int32_t bone, Mat4* out) {
  // Looked up by bone alone, the pose being ignored; a missing bone still writes identity into out
  // before answering false.
  auto found = bone_worlds.find(bone);
  *out = found == bone_worlds.end() ? Mat4::Identity() : found->second;
  return found != bone_worlds.end();
}

void FakeModel::AddShadowCaster(int32_t pose, const Mat4&) { Note("AddShadowCaster " + std::to_string(pose)); }

int32_t FakeModel::LoadAnim(const char* name, JModelAnim*) {
  const std::string text = name ? name : "";
  Note("LoadAnim " + text);
  return Lookup(anims, text, -1);
}

float FakeModel::GetAnimLength(int32_t anim, int32_t section) {
  return Lookup(anim_lengths, std::to_string(anim) + ":" + std::to_string(section), 0.0f);
}

int32_t FakeModel::FindAnimSection(int32_t anim, const char* name) {
  return Lookup(sections, std::to_string(anim) + ":" + (name ? name : ""), -1);
}

void FakeModel::ApplyAnim(int32_t model, int32_t, int32_t anim, float time, int32_t pose, float weight,
                          int32_t section) {
  Note("ApplyAnim " + std::to_string(model) + " " + std::to_string(anim) + " " + Number(time) + " " +
       std::to_string(pose) + " " + Number(weight) + " " + std::to_string(section));
}

int32_t FakeModel::CreatePose(int32_t model) {
  Note("CreatePose " + std::to_string(model));
  // One counter serves all models, so poses for models 3 then 5 answer 0 then 1; a negative model
  // answers -1 without using up a number.
  return model >= 0 ? next_pose_++ : -1;
}
