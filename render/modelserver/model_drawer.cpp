/*
 * Draws a model's meshes through the render server and, when asked, its skeleton through the draw
 * server. Draw chooses the bone list and DrawMeshes caches the model's indices, refreshes the
 * bones' model-space worlds and makes sure there is one MeshSkin per mesh. It then hands each
 * visible mesh to DrawMesh, which sends it to DrawSkinned or DrawStatic. skins_, dynamic_buffer_
 * and skinned_declaration_ are set together by PrepareSkins, and DrawSkinned relies on all three.
 */
#include "render/modelserver/model_drawer.h"

#include "core/interfaces/draw_interface.h"
#include "core/interfaces/render_interface.h"
#include "render/models/material.h"
#include "render/models/mesh.h"
#include "render/models/model.h"

namespace {

constexpr uint32_t kSkeletonLine = 0xFFFFFF00;
constexpr uint32_t kSkeletonFill = 0x22FFFF00;
constexpr float kRootBoxHalf = 0.025f;

}  // namespace

void ModelDrawer::Draw(JModel& model, const Mat4& world, std::vector<ModelBone>* bones, bool skip_shaders,
                       bool skip_skinning) {
  std::vector<ModelBone>& list = bones ? *bones : model.Bones();
  // The skeleton follows only when DrawMeshes succeeded, which needs a render server and cached
  // indices.
  if (DrawMeshes(model, world, list, skip_shaders, skip_skinning) && model.draw_skeleton) DrawSkeleton(list, world);
}

void ModelDrawer::DrawShadow(JModel& model, const Mat4& world, std::vector<ModelBone>& bones) {
  // The skeleton goes through the draw server, whose states would end the caller's pass.
  DrawMeshes(model, world, bones, true, false);
}

bool ModelDrawer::DrawMeshes(JModel& model, const Mat4& world, std::vector<ModelBone>& bones, bool skip_shaders,
                             bool skip_skinning) {
  RenderInterface* render = g_render_interface;
  if (!render) return false;
  if (model.IndexBuffer() < 0) model.Init();
  const std::vector<uint8_t>& indices = model.IndexData();
  if (!render->CacheIndexData(model.IndexBuffer(), indices.data(), static_cast<int32_t>(indices.size()),
                              &model.IndexGeneration(), &model.IndexOffset())) {
    return false;  // nothing can be drawn from indices that are not there
  }
  // Bone worlds stay in model space; the model's world is multiplied in later, per hosted mesh,
  // per skinned mesh and per skeleton point.
  JModel::UpdateBoneWorlds(Mat4::Identity(), bones);
  PrepareSkins(model);

  // Starts at -1 so the first non-negative material is applied. Meshes with material 0, 0, 1 apply
  // it twice. A negative material keeps whatever was bound before, and an index with no material
  // still counts as applied.
  int32_t applied = -1;
  for (int32_t i = 0; i < model.NumMeshes(); ++i) {
    JMesh* mesh = model.MeshAt(i);
    if (!mesh || !mesh->IsVisible()) continue;
    const int32_t material = mesh->MaterialIndex();
    if (material >= 0 && material != applied) {
      if (JMaterial* found = model.MaterialAt(material)) found->Apply(skip_shaders);
      applied = material;
    }
    // Indexing by i holds because PrepareSkins left exactly NumMeshes skins.
    DrawMesh(model, *mesh, skins_[static_cast<size_t>(i)], world, bones, skip_skinning);
  }
  return true;
}

void ModelDrawer::PrepareSkins(JModel& model) {
  // Skins are kept only when the count matches and each skin still refers to the mesh at its own
  // index; any mismatch rebuilds them all.
  bool current = skins_.size() == static_cast<size_t>(model.NumMeshes());
  for (size_t i = 0; current && i < skins_.size(); ++i) {
    current = skins_[i].Mesh() == model.MeshAt(static_cast<int32_t>(i));
  }
  if (current) return;
  skins_.assign(static_cast<size_t>(model.NumMeshes()), MeshSkin{});
  for (int32_t i = 0; i < model.NumMeshes(); ++i) {
    if (JMesh* mesh = model.MeshAt(i)) skins_[static_cast<size_t>(i)].Prepare(*mesh, model);
  }
  // Not null-checked: the only caller has already returned without a render server.
  RenderInterface* render = g_render_interface;
  dynamic_buffer_ = render->FindVertexBuffer("DrawSystemDynamic");
  VertexLayout layout;
  layout.Build(kVertexXYZNUV);
  skinned_declaration_ = render->RegisterVertexDeclaration(layout);
}

void ModelDrawer::DrawMesh(JModel& model, JMesh& mesh, MeshSkin& skin, const Mat4& world,
                           const std::vector<ModelBone>& bones, bool skip_skinning) {
  if (MeshSkin::IsSkinned(mesh)) {
    DrawSkinned(model, mesh, skin, world, bones, skip_skinning);
    return;
  }
  const int32_t host = mesh.HostBone();
  // A mesh with no host bone draws at the model's world. A host that is out of range or hidden
  // draws nothing.
  if (host < 0) {
    DrawStatic(model, mesh, world);
  } else if (static_cast<size_t>(host) < bones.size() && bones[static_cast<size_t>(host)].visible) {
    DrawStatic(model, mesh, Mat4::Multiply(bones[static_cast<size_t>(host)].world, world));
  }
}

void ModelDrawer::DrawStatic(JModel& model, JMesh& mesh, const Mat4& world) {
  RenderInterface* render = g_render_interface;
  const int32_t stride = static_cast<int32_t>(mesh.Layout().stride);
  if (mesh.num_vertices <= 0 || stride <= 0) return;
  const std::vector<uint8_t>& vertices = model.VertexData();
  // Computed in 64 bits so a large vertex count cannot wrap before the bounds check. With
  // first_vbyte 100, 10 vertices and stride 32, end is 420, which must not exceed the data size.
  const int64_t end = static_cast<int64_t>(mesh.first_vbyte) + static_cast<int64_t>(mesh.num_vertices) * stride;
  if (mesh.first_vbyte < 0 || end > static_cast<int64_t>(vertices.size())) return;
  if (!render->CacheVertexData(mesh.VertexBuffer(), vertices.data() + mesh.first_vbyte, mesh.num_vertices * stride,
                               stride, &mesh.VertexGeneration(), &mesh.VertexOffset())) {
    return;
  }
  // The cache reports a byte offset; dividing by the stride gives the base vertex, so 6400 bytes
  // at stride 32 is vertex 200.
  const int32_t first_vertex = mesh.VertexOffset() / stride;
  render->SetWorld(world);
  if (!render->SetStreamSource(mesh.VertexBuffer(), mesh.Declaration(), 0)) return;
  render->SetIndices(mesh.IndexBuffer(), first_vertex);
  // The byte offset is halved to count 2-byte indices, so 1000 bytes is index 500, plus the mesh's
  // own first index.
  render->Draw(model.IndexOffset() / 2 + mesh.first_index, mesh.num_indices, first_vertex, mesh.num_vertices,
               mesh.primitive_type);
}

void ModelDrawer::DrawSkinned(JModel& model, JMesh& mesh, MeshSkin& skin, const Mat4& world,
                              const std::vector<ModelBone>& bones, bool skip_skinning) {
  if (!skin.Ready() || skin.Scratch().empty()) return;  // refused, or no vertices: nothing to draw
  if (!skip_skinning) skin.Skin(mesh, model, bones);
  RenderInterface* render = g_render_interface;
  constexpr int32_t kStride = sizeof(SkinnedVertex);
  const std::vector<SkinnedVertex>& scratch = skin.Scratch();
  int32_t generation = -1;  // appended every draw
  int32_t offset = 0;
  if (!render->CacheVertexData(dynamic_buffer_, scratch.data(), static_cast<int32_t>(scratch.size()) * kStride,
                               kStride, &generation, &offset)) {
    return;
  }
  // The skin's recentring is applied before the model's world.
  render->SetWorld(Mat4::Multiply(skin.Recentring(), world));
  if (!render->SetStreamSource(dynamic_buffer_, skinned_declaration_, 0)) return;
  render->SetIndices(mesh.IndexBuffer(), offset / kStride);
  render->Draw(model.IndexOffset() / 2 + mesh.first_index, mesh.num_indices, offset / kStride, mesh.num_vertices,
               mesh.primitive_type);
}

void ModelDrawer::DrawSkeleton(const std::vector<ModelBone>& bones, const Mat4& world) {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  // The points below are already transformed by world, so the render world is reset to the
  // identity.
  if (g_render_interface) g_render_interface->SetWorld(Mat4::Identity());
  for (const ModelBone& bone : bones) {
    const Vec3 at = world.TransformPoint(bone.world.Translation());
    // A bone whose parent index is negative or out of range is drawn as a root, as a box 0.05
    // across.
    const bool has_parent = bone.parent >= 0 && static_cast<size_t>(bone.parent) < bones.size();
    if (!has_parent) {
      const Vec3 half{kRootBoxHalf, kRootBoxHalf, kRootBoxHalf};
      draw->DrawAABB(Aabb{at - half, at + half}, kSkeletonLine, kSkeletonFill);
    } else {
      const Vec3 from = world.TransformPoint(bones[static_cast<size_t>(bone.parent)].world.Translation());
      draw->DrawLine3D(from, at, kSkeletonLine, kSkeletonLine);
    }
  }
  draw->Flush();
}
