#pragma once
// JModel: a model as a small object tree: JBone trees, JMaterial and JMesh children, and two
// blobs of raw geometry that the meshes index into (16-bit indices and vertices). "tmdl"
// files hold the tree as JML text and the blobs as the model's record in the data tail: u32
// index byte count, the index bytes, u32 vertex byte count, the vertex bytes.
//
// Init builds the bone list (depth first through bones only, parents before children), the
// material list and the mesh list from the children. The lists refer to the children weakly;
// they are rebuilt on every Init.
//
// Promises: the blobs are outside input. A count larger than the bytes there, an odd index
// byte count, or a mesh whose vertices, indices or index values (or skin bone indices) reach
// outside the data refuses the data with one error line; the model is then left without
// geometry and Init lists none of its meshes. Nothing is ever read past a blob.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"
#include "core/objects/object.h"
#include "core/objects/weak_handle.h"

class JBone;
class JMaterial;
class JMesh;

// One bone of a model or of a pose.
struct ModelBone {
  int32_t index = -1;   // its position in the bone list
  Mat4 local;           // relative to the parent
  Mat4 world;           // relative to the model: local x parent world
  bool visible = true;  // false hides the meshes the bone hosts
  int32_t parent = -1;  // index of the parent bone, -1 for a root
  WeakHandle bone;      // the JBone it was built from
};

class JModel : public JObject {
  ENGINE_CLASS(JModel)

  void Describe(ClassInfo& info) override;  // "DrawSkeleton", "GeomFile"
  void Init() override;                     // takes the index buffer, then builds the lists

  void WriteBinaryData(OutStream& out) override;
  // Reads the index blob, then the vertex blob, each only while the stream is usable and not
  // at its end; then checks the meshes against them. False (one error line) when refused.
  bool ReadBinaryData(InStream& in) override;

  // The first bone whose JBone is named so (case ignored); -1 when none.
  int32_t FindBone(const char* name) const;
  // world := local x parent world for every bone in list order; roots take the root matrix.
  static void UpdateBoneWorlds(const Mat4& root, std::vector<ModelBone>& bones);

  // The first mesh child whose ranges do not fit the data, with why; null when all fit.
  JMesh* FindGeometryFault(std::string* why) const;

  const std::vector<uint8_t>& IndexData() const { return index_data_; }
  const std::vector<uint8_t>& VertexData() const { return vertex_data_; }
  std::vector<uint8_t>& MutableIndexData() { return index_data_; }
  std::vector<uint8_t>& MutableVertexData() { return vertex_data_; }
  // Replaces both blobs (a model built in memory); the meshes are checked at the next Init.
  void SetGeometry(std::vector<uint8_t> indices, std::vector<uint8_t> vertices);

  std::vector<ModelBone>& Bones() { return bones_; }
  const std::vector<ModelBone>& Bones() const { return bones_; }
  int32_t NumMaterials() const { return static_cast<int32_t>(materials_.size()); }
  JMaterial* MaterialAt(int32_t index) const;  // null out of range or once gone
  int32_t NumMeshes() const { return static_cast<int32_t>(meshes_.size()); }
  JMesh* MeshAt(int32_t index) const;          // null out of range or once gone

  // The "DrawSystemStatic" index buffer and where this model's indices sit in it.
  int32_t IndexBuffer() const { return index_buffer_; }
  int32_t& IndexOffset() { return index_offset_; }
  int32_t& IndexGeneration() { return index_generation_; }
  int32_t ServerIndex() const { return server_index_; }  // in the model server; -1 until loaded
  void SetServerIndex(int32_t index) { server_index_ = index; }

  bool draw_skeleton = false;
  std::string geom_file;  // stored and saved only

 private:
  void BuildBoneList();
  void AddBones(JBone* bone, int32_t parent);
  void RefuseGeometry(const char* why, const InStream& in);  // named with the file read from

  std::vector<uint8_t> index_data_;   // u16 indices
  std::vector<uint8_t> vertex_data_;
  std::vector<ModelBone> bones_;
  std::vector<WeakHandle> materials_;  // JMaterial children
  std::vector<WeakHandle> meshes_;     // JMesh children
  int32_t index_buffer_ = -1;
  int32_t index_offset_ = 0;
  int32_t index_generation_ = -1;
  int32_t server_index_ = -1;
  bool geometry_refused_ = false;  // said so once: Init leaves the meshes out without a word
};
