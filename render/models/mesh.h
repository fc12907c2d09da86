#pragma once
// JMesh: one drawable part of a model: a run of the model's vertices (from "FirstVByte", for
// "NumVertices" vertices of its VertexType's stride) and a run of its 16-bit indices (from
// "FirstIndex", for "NumIndices"), which count from the mesh's own first vertex. It names its
// material, the bone that hosts it and, for skinned meshes, the bones its vertices' bone
// indices refer to. The model checks every range against its data before a mesh is used
// (JModel::FindGeometryFault); the copies below check them again and refuse what does not fit.
#include <cstdint>
#include <vector>

#include "core/base/inline_string.h"
#include "core/base/string_list.h"
#include "core/interfaces/render_types.h"
#include "core/math/math3d.h"
#include "core/objects/object.h"
#include "core/objects/weak_handle.h"

class JModel;
struct ModelBone;

class JMesh : public JObject {
  ENGINE_CLASS(JMesh)

  JMesh();
  void Describe(ClassInfo& info) override;

  // Registers its layout with the render server and takes the "DrawSystemStatic" buffers. The
  // preparation of skinned meshes for drawing (vertex runs, bounds, normalised positions, the
  // dynamic buffer) belongs to skinning and is not done here.
  void Init() override;
  // Host bone and skin bones by name among the bones: each skin bone's index (-1 when
  // missing) and its bind matrix (host world x the bone's inverse world divided by its
  // element (3, 3); identity for a missing bone). True when the host bone was found.
  bool BindBones(const std::vector<ModelBone>& bones);

  int32_t GetVertexType() const { return vertex_type_; }
  void SetVertexType(int32_t type);  // rebuilds the layout; a type without one leaves it empty
  const VertexLayout& Layout() const { return layout_; }

  // Copies "NumIndices" indices out of / into the model's index data at "FirstIndex"; false
  // without a model or when the data (or the given block) is too small. 0 indices: empty, true.
  bool GetIndices(std::vector<uint16_t>& out) const;
  bool SetIndices(const std::vector<uint16_t>& indices);
  // The element of that usage of every vertex, packed in vertex order into a new block of
  // "NumVertices" x its size; false (out unchanged) without a model, without such an element
  // or when the vertex data is too small. 0 vertices: empty, true.
  bool GetVertexComponent(std::vector<uint8_t>& out, uint32_t usage) const;

  void AttachTo(JModel* model);  // the model whose data it indexes
  JModel* Model() const;
  int32_t MaterialIndex() const { return material_index_; }
  void SetMaterialIndex(int32_t index) { material_index_ = index; }
  int32_t HostBone() const { return host_bone_; }
  const std::vector<int32_t>& SkinBones() const { return skin_bones_; }
  const std::vector<Mat4>& SkinBinds() const { return skin_binds_; }
  int32_t Declaration() const { return declaration_; }
  int32_t VertexBuffer() const { return vertex_buffer_; }
  int32_t IndexBuffer() const { return index_buffer_; }
  // Where its vertices sit in its vertex buffer, and that buffer's generation when put there.
  int32_t& VertexOffset() { return vertex_offset_; }
  int32_t& VertexGeneration() { return vertex_generation_; }

  InlineString material;
  int32_t first_vbyte = -1;   // byte offset of the first vertex in the model's vertex data
  int32_t num_vertices = 0;
  int32_t first_index = -1;   // in indices (2 bytes each) into the model's index data
  int32_t num_indices = 0;
  int32_t primitive_type = kTriangleList;
  InlineString host_bone;
  StringList bone_list;       // skin bones, in the order the vertices' bone indices use
  bool dynamic = false;       // stored and saved only
  Mat4 norm_tm;               // stored positions to normalised positions of a skinned mesh

 private:
  int32_t vertex_type_ = kVertexXYZNUV;
  VertexLayout layout_;
  WeakHandle model_;
  int32_t material_index_ = -1;
  int32_t host_bone_ = -1;
  std::vector<int32_t> skin_bones_;
  std::vector<Mat4> skin_binds_;
  std::vector<Mat4> skin_matrices_;  // one per skin bone, filled by skinning
  int32_t declaration_ = -1;
  int32_t vertex_buffer_ = -1;
  int32_t index_buffer_ = -1;
  int32_t vertex_offset_ = 0;
  int32_t vertex_generation_ = -1;
};
