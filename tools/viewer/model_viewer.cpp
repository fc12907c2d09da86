/*
 * Implements the viewer page's scripted members, the hand-over of the program's model and
 * animation options at start-up, and the sort that moves triangles showing transparent texels to
 * the end of each mesh. Init finds the two instances by name. SetModel and SetAnimation store
 * their paths but forward them only when the animation instance was found, so calls made before
 * Init only store. Both tools reach the model through PlayedModelData and do nothing when it is
 * null. The sort samples each triangle's texture area, stable-sorts the index triples and
 * reinitialises the model.
 */
#include "tools/viewer/model_viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/log.h"
#include "core/files/file_path.h"
#include "core/files/file_replace.h"
#include "core/files/stream.h"
#include "core/interfaces/file_interface.h"
#include "core/interfaces/model_interface.h"
#include "core/interfaces/persist_interface.h"
#include "core/interfaces/render_types.h"
#include "core/members/member_binders.h"
#include "core/objects/class_registry.h"
#include "platform/system/random.h"
#include "render/anim/model_anim.h"
#include "render/images/float_image.h"
#include "render/models/material.h"
#include "render/models/mesh.h"
#include "render/models/model.h"
#include "scene/instances/anim_instance.h"
#include "scene/instances/model_instance.h"

ModelViewer* AsModelViewer(JObject* object) { return ObjectCast<ModelViewer>(object); }

// Setting Model or Animation from an object file runs SetModel or SetAnimation; Exit,
// SortTransparent and SaveModel are callable by name.
void ModelViewer::Describe(ClassInfo& info) {
  info.SetBaseClassName("dialog");
  BindStringAccessor(info, "Model", &ModelViewer::GetModel, &ModelViewer::SetModel);
  BindStringAccessor(info, "Animation", &ModelViewer::GetAnimation, &ModelViewer::SetAnimation);
  BindMethod(info, "Exit", &ModelViewer::Exit);
  BindMethod(info, "SortTransparent", &ModelViewer::SortTransparent);
  BindMethod(info, "SaveModel", &ModelViewer::SaveModel);
}

void ModelViewer::Exit() { ExitApplication(); }

void ModelViewer::Init() {
  played_anim_.Set(FindAnimInstance("PlayedAnim", this));
  played_model_.Set(FindModelInstance("PlayedModel", this));
}

void ModelViewer::PreRender() { Emit("Render"); }

void ModelViewer::PostRender() {
  Emit("PostRender");
  if (g_model_interface) g_model_interface->RenderShadows();
}

void ModelViewer::SetModel(const char* path) {
  // Stored first, so GetModel reports the path even when no animation instance takes it.
  model_ = path;
  auto* anim = AsAnimInstance(played_anim_.Get());
  if (!anim) return;
  anim->SetModel(model_.c_str());
  if (auto* instance = AsModelInstance(played_model_.Get())) instance->model_ = model_;
}

void ModelViewer::SetAnimation(const char* path) {
  animation_ = path;
  auto* anim = AsAnimInstance(played_anim_.Get());
  if (!anim) return;
  anim->SetAnimation(animation_.c_str());
  // A length taken from the animation shown before would cut this one short or stretch it.
  if (anim->GetSection()[0] == '\0' && g_model_interface) {
    anim->duration_ = g_model_interface->GetAnimLength(anim->AnimIndex(), -1) * anim->tempo_;
  }
}

int32_t ModelViewer::PlayedAnimId() const {
  const auto* anim = AsAnimInstance(played_anim_.Get());
  return anim ? anim->AnimIndex() : -1;
}

JModel* ModelViewer::PlayedModelData() const {
  const auto* instance = AsModelInstance(played_model_.Get());
  // Both instances must exist, although only the model instance supplies the model.
  if (played_anim_.IsEmpty() || !instance || !g_model_interface) return nullptr;
  return g_model_interface->GetModel(instance->GetModelID());
}

void ModelViewer::SortTransparent() { SortTransparentTriangles(PlayedModelData()); }

void ModelViewer::SaveModel() {
  JModel* model = PlayedModelData();
  if (!model || !g_persist_interface) return;
  const FilePath path(model_.c_str());
  if (!path.Exists()) {
    // A bare name was found among the media: which file to write over is not the author's word.
    if (path.DriveAndDirectory()[0] == '\0') {
      LogWarning("Model <%s> is a bare name, not a path to its file: not saved (give --model the file's path)",
                 model_.c_str());
    }
    return;
  }
  MemOutStream text;
  bool saved = g_persist_interface->Save(model, text, ObjectFileKind::Jml);
  text.Flush();
  // A failed composition or stream error skips the replace, so the old file stays as it was.
  saved = saved && text.IsOk() && ReplaceFileContents(model_.c_str(), text.Block(), static_cast<size_t>(text.Used()));
  if (!saved) LogWarning("Could not save model <%s>", model_.c_str());
}

// ---- the start-up's hand-over -----------------------------------------------------------

namespace {

// A model file at the path, or, for a bare name, among the media (where it is loaded from).
bool ModelFileExists(const FilePath& path) {
  // Only a bare name, one without drive or folder, is looked for among the media; a path with a
  // folder must exist where it points.
  if (path.Exists()) return true;
  InlineString found;
  return path.DriveAndDirectory()[0] == '\0' && g_file_interface &&
         g_file_interface->FindFile(path.Name(), path.Extension(), &found);
}

}  // namespace

void StartModelViewer(ModelViewer& viewer, const char* model_option, const char* anim_option) {
  const char* anim_path = anim_option ? anim_option : "";
  FilePath model_path(model_option ? model_option : "");
  // Without a model file name, the model is derived from the animation. Traced: anim
  // "data/walk.tanm" gives "data/walk.tmdl". If the loaded animation records "old/hero.tmdl", the
  // candidate is "data/hero.tmdl", taken only when ModelFileExists finds it.
  if (model_path.NameExt()[0] == '\0') {
    if (anim_path[0] == '\0') return;  // nothing named: the object file's own model and animation
    model_path.Set(anim_path);
    model_path.SetExtension("tmdl");
    // The animation is set before the model is known, so its recorded model name can be read
    // through PlayedAnimId.
    viewer.SetAnimation(anim_path);
    const JModelAnim* anim = g_model_interface ? g_model_interface->GetAnim(viewer.PlayedAnimId()) : nullptr;
    if (anim && !anim->GetModelName().empty()) {
      // Only the name counts: a folder recorded in the file must not lead elsewhere.
      FilePath named = model_path;
      named.SetName(FilePath(anim->GetModelName().c_str()).Name());
      if (named.Name()[0] != '\0' && ModelFileExists(named)) model_path = named;
    }
  }
  if (g_file_interface) g_file_interface->AddSearchPath(model_path.DriveAndDirectory());
  viewer.SetModel(model_path.Full());
  viewer.SetAnimation(anim_path);
}

// std::_Exit runs no destructors or atexit handlers and need not flush C streams, which is why the
// streams are flushed first.
void ExitApplication() {
  std::fflush(nullptr);  // the log lines written so far reach their output
  std::_Exit(0);
}

// ---- sorting transparent triangles --------------------------------------------------------

float WrapTexCoord(float value) {
  // Exactly 0 and 1 come out unchanged. Negative whole numbers such as -1 wrap to 0, since only
  // values above 1 are mapped to 1.
  if (!std::isfinite(value)) return 0.0f;
  if (value < 0.0f) return value - std::floor(value);
  if (value > 1.0f) {
    const float wrapped = value - std::floor(value);
    return wrapped > 0.0f ? wrapped : 1.0f;
  }
  return value;
}

namespace {

struct TriangleRecord {
  uint16_t index[3];
  float key;  // samples over texels that are not fully opaque
};

// Texels of the triangle's texture area that are not fully opaque, by random samples as many
// as its area in texels. An empty image is opaque everywhere.
int64_t CountTransparentSamples(const FloatImage& image, const float (&u)[3], const float (&v)[3]) {
  // Coordinates are wrapped first, so tiled UVs sample inside the image.
  const double w = image.Width(), h = image.Height();
  double x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = WrapTexCoord(u[i]) * w;
    y[i] = WrapTexCoord(v[i]) * h;
  }
  // The sample count is the triangle's area in texels, half the absolute cross product. Example:
  // UVs (0,0), (1,0), (0,1) on a 64 by 64 image give x 0, 64, 0 and y 0, 0, 64, so 2048 samples.
  const auto samples = static_cast<int64_t>(std::fabs(((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])) * 0.5));
  if (!image.Pixels()) return 0;
  int64_t count = 0;
  for (int64_t s = 0; s < samples; ++s) {
    const double rand1 = platform::RandomUnit();
    const double rand2 = platform::RandomUnit();
    const double sx = x[2] + rand2 * ((x[0] - x[2]) + (x[1] - x[2]));
    const double sy = y[2] + rand1 * ((y[0] - y[2]) + (y[1] - y[2]));
    // Positions are truncated and clamped to the last column and row, so a point on or past the
    // edge reads an edge texel. A texel counts when its first channel is below 1.
    const auto column = static_cast<uint32_t>(std::clamp(std::trunc(sx), 0.0, w - 1));
    const auto row = static_cast<uint32_t>(std::clamp(std::trunc(sy), 0.0, h - 1));
    if (image.Pixel(column, row)[0] < 1.0f) ++count;
  }
  return count;
}

// The mesh's triangles ordered by their transparent samples; leftover indices stay last.
void SortMeshTriangles(JMesh& mesh, const FloatImage& image) {
  std::vector<uint8_t> uv_bytes;
  std::vector<uint16_t> indices;
  // A mesh without indices or first texture coordinates is left unchanged.
  if (!mesh.GetIndices(indices) || !mesh.GetVertexComponent(uv_bytes, VertexUsage::TexCoord0)) return;
  // The buffer holds two floats per vertex, and an index past that count reads coordinate 0.
  // Values are copied with memcpy because a byte buffer need not be float-aligned.
  const size_t vertices = uv_bytes.size() / (2 * sizeof(float));
  auto uv = [&](uint16_t vertex, int which) {
    float value = 0.0f;
    if (vertex < vertices) std::memcpy(&value, uv_bytes.data() + (vertex * 2 + which) * sizeof(float), sizeof(float));
    return value;
  };
  // Only whole triangles are sorted; the one or two indices after them are never rewritten.
  const size_t triangles = indices.size() / 3;
  std::vector<TriangleRecord> records(triangles);
  for (size_t t = 0; t < triangles; ++t) {
    TriangleRecord& record = records[t];
    float u[3], v[3];
    for (int i = 0; i < 3; ++i) {
      record.index[i] = indices[t * 3 + i];
      u[i] = uv(record.index[i], 0);
      v[i] = uv(record.index[i], 1);
    }
    record.key = static_cast<float>(CountTransparentSamples(image, u, v));
  }
  // Stable, so triangles with equal counts keep their order, which covers all of them when the
  // image is empty.
  std::stable_sort(records.begin(), records.end(),
                   [](const TriangleRecord& a, const TriangleRecord& b) { return a.key < b.key; });
  for (size_t t = 0; t < triangles; ++t) std::copy_n(records[t].index, 3, indices.begin() + static_cast<ptrdiff_t>(t * 3));
  mesh.SetIndices(indices);
}

}  // namespace

void SortTransparentTriangles(JModel* model) {
  if (!model) return;
  FloatImage image;
  // The image is read again only when the material differs from the last one read. Meshes without
  // a material sort with whatever image was read last, possibly none.
  const JMaterial* last_material = nullptr;
  for (int32_t m = 0; m < model->NumMeshes(); ++m) {
    JMesh* mesh = model->MeshAt(m);
    if (!mesh || !mesh->IsVisible()) continue;
    if (mesh->MaterialIndex() >= 0) {
      const JMaterial* material = model->MaterialAt(mesh->MaterialIndex());
      if (material && material != last_material) {
        // last_material stays as it was, so a following mesh with the previous material keeps that
        // image.
        if (material->DiffuseTexture() == -1) continue;  // no texture to judge by
        // A texture that cannot be read empties the image, so that mesh's samples count 0 and its
        // order stays.
        if (!image.ReadTexture(material->DiffuseTexture(), nullptr, 0)) image.Clear();
        last_material = material;
      }
    }
    SortMeshTriangles(*mesh, image);
  }
  // Init runs once, after all meshes are sorted, so the buffers take the new orders.
  model->Init();
}
