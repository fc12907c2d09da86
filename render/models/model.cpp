/*
 * Loads, checks and organises a model's geometry and its child objects. ReadBinaryData reads the
 * index and vertex blobs from the stream into copies and installs them with SetGeometry. It then
 * runs every mesh child through CheckMesh by way of FindGeometryFault; any fault goes to
 * RefuseGeometry, which logs one line, empties both blobs and sets geometry_refused_. Init
 * rebuilds the bone list (depth first, parents before children), computes the bone worlds and
 * initialises the materials. It lists only the meshes that pass CheckMesh again, binding each to
 * its material and bones. Only SetGeometry clears geometry_refused_, and the flag keeps Init from
 * logging a second error for data already refused.
 */
#include "render/models/model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/base/log.h"
#include "core/files/file_path.h"
#include "core/files/stream.h"
#include "core/interfaces/render_interface.h"
#include "core/members/value_types_text.h"
#include "render/models/bone.h"
#include "render/models/material.h"
#include "render/models/mesh.h"

namespace {

// Bytes the stream still holds; a stream of unknown size counts as holding nothing more.
int64_t Left(const InStream& in) { return std::max<int32_t>(in.Remaining(), 0); }

// True once the stream has failed, or when its size is known and the position has reached it; a
// stream of unknown (negative) size counts as ended only after it fails.
bool AtEnd(const InStream& in) { return !in.IsOk() || (in.Size() >= 0 && in.Position() >= in.Size()); }

// u32 count, then that many bytes into a new block; false for a count past the stream's end.
bool ReadBlob(InStream& in, std::vector<uint8_t>& out) {
  uint32_t count = 0;
  // The count is compared as a 64-bit value with what is left, so a count past the stream's end
  // fails before anything is allocated; Left never exceeds INT32_MAX, so the int32 cast below
  // cannot overflow.
  if (!ReadU32(in, count) || count > Left(in)) return false;
  std::vector<uint8_t> block(count);
  const int32_t n = static_cast<int32_t>(count);
  const int32_t got = n ? in.Read(block.data(), n) : 0;
  if (got > 0) in.Advance(got);
  // A short read leaves out untouched, though the stream has still moved past whatever bytes did
  // arrive.
  if (got != n) return false;
  out = std::move(block);
  return true;
}

// What a vertex element of floats holds, for a line naming it.
const char* FloatElementName(uint32_t usage) {
  if (usage == VertexUsage::Position || usage == VertexUsage::Transformed) return "position";
  if (usage == VertexUsage::Normal) return "normal";
  if (usage >= VertexUsage::TexCoord0 && usage <= (VertexUsage::TexCoord0 << 7)) return "texture coordinate";
  return "value";
}

// The first vertex holding a float that is no real number (NaN or infinite), and its element;
// -1 when every one is real.
int32_t FirstUnrealVertex(const JMesh& mesh, const std::vector<uint8_t>& vertices, uint32_t stride,
                          const char** element) {
  const VertexLayout& layout = mesh.Layout();
  for (int32_t v = 0; v < mesh.num_vertices; ++v) {
    // CheckMesh runs this only after confirming that first_vbyte plus num_vertices strides lies
    // inside vertices, so every byte read here is within the blob.
    const uint8_t* vertex = vertices.data() + mesh.first_vbyte + static_cast<size_t>(v) * stride;
    for (int32_t e = 0; e < layout.count; ++e) {
      const VertexElement& el = layout.elements[e];
      if (el.type < 1 || el.type > 4) continue;  // the float types: one to four floats
      for (uint32_t k = 0; k < el.type; ++k) {
        float value = 0.0f;
        // memcpy reads each float without needing the vertex bytes to be 4-byte aligned; float k
        // of an element sits 4 x k bytes after the element's offset.
        std::memcpy(&value, vertex + el.offset + 4 * k, 4);
        if (std::isfinite(value)) continue;
        *element = FloatElementName(el.usage);
        return v;
      }
    }
  }
  return -1;
}

std::string MeshFault(const JMesh& mesh, const std::string& what) {
  return "mesh <" + std::string(mesh.GetName()) + "> " + what;
}

uint16_t IndexAt(const std::vector<uint8_t>& data, int64_t index) {
  const size_t byte = static_cast<size_t>(index) * 2;
  // Little-endian: the bytes 0x34 then 0x12 give index 0x1234.
  return static_cast<uint16_t>(data[byte] | (data[byte + 1] << 8));
}

// The first k bone-index bytes of a skinned vertex (up to the first 255) must name skin bones.
bool SkinIndicesFit(const JMesh& mesh, const std::vector<uint8_t>& vertices, uint32_t stride) {
  const VertexLayout& layout = mesh.Layout();
  int32_t offset = -1;
  for (int32_t i = 0; i < layout.count; ++i) {
    // The loop keeps the last BlendIndices element; a layout without one has nothing to check and
    // fits.
    if (layout.elements[i].usage == VertexUsage::BlendIndices) offset = layout.elements[i].offset;
  }
  if (offset < 0) return true;
  const size_t skin_bones = mesh.bone_list.size();
  for (int32_t v = 0; v < mesh.num_vertices; ++v) {
    const uint8_t* bytes = vertices.data() + mesh.first_vbyte + static_cast<size_t>(v) * stride + offset;
    // A vertex is read for at most four indices and stops at the first 255, so the bytes 3, 0, 255
    // check only 3 and 0; with a bone list of three names, the 3 refuses the mesh.
    for (int32_t j = 0; j < 4 && bytes[j] != 255; ++j) {
      if (bytes[j] >= skin_bones) return false;
    }
  }
  return true;
}

// Why the mesh does not fit the blobs, or "" when it does.
std::string CheckMesh(const JMesh& mesh, const std::vector<uint8_t>& indices, const std::vector<uint8_t>& vertices) {
  if (mesh.num_vertices < 0 || mesh.num_indices < 0) return MeshFault(mesh, "has a negative count");
  const uint32_t stride = VertexTypeStride(mesh.GetVertexType());
  if (mesh.num_vertices > 0) {
    // Stride 0 means the vertex type has no layout; it is refused only when there are vertices to
    // lay out.
    if (stride == 0) return MeshFault(mesh, "has vertices of a type without a layout");
    // 64-bit arithmetic keeps the end from overflowing: first_vbyte 0 and 3 vertices of stride 32
    // end at byte 96, so 90 bytes of vertex data refuse the mesh.
    const int64_t end = static_cast<int64_t>(mesh.first_vbyte) + static_cast<int64_t>(mesh.num_vertices) * stride;
    if (mesh.first_vbyte < 0 || end > static_cast<int64_t>(vertices.size())) {
      return MeshFault(mesh, "has vertices outside the " + std::to_string(vertices.size()) + " bytes of vertex data");
    }
  }
  if (mesh.num_indices > 0) {
    // first_index counts 16-bit indices, so the end is doubled to compare with the byte size:
    // first_index 10 with 6 indices needs 32 bytes.
    const int64_t end = static_cast<int64_t>(mesh.first_index) + mesh.num_indices;
    if (mesh.first_index < 0 || end * 2 > static_cast<int64_t>(indices.size())) {
      return MeshFault(mesh, "has indices outside the " + std::to_string(indices.size() / 2) + " indices of index data");
    }
    // Index values count from the mesh's own first vertex, so each must be below num_vertices; a
    // mesh with indices but no vertices always fails here.
    for (int64_t i = mesh.first_index; i < end; ++i) {
      if (IndexAt(indices, i) >= mesh.num_vertices) {
        return MeshFault(mesh, "has an index past its " + std::to_string(mesh.num_vertices) + " vertices");
      }
    }
  }
  // The float and skin-index scans come after both range checks because they read vertex bytes
  // whose existence only those checks establish.
  const char* element = nullptr;
  if (mesh.num_vertices > 0) {
    const int32_t unreal = FirstUnrealVertex(mesh, vertices, stride, &element);
    if (unreal >= 0) {
      return MeshFault(mesh, "has a vertex (" + std::to_string(unreal) + ") whose " + element + " is no real number");
    }
  }
  if (mesh.GetVertexType() == kVertexXYZNUVW4 && !mesh.bone_list.empty() && mesh.num_vertices > 0 &&
      !SkinIndicesFit(mesh, vertices, stride)) {
    return MeshFault(mesh, "has a vertex naming a bone past its bone list");
  }
  return {};
}

}  // namespace

void JModel::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindBool(info, "DrawSkeleton", &JModel::draw_skeleton);
  BindStdString(info, "GeomFile", &JModel::geom_file);
}

void JModel::Init() {
  index_buffer_ = g_render_interface ? g_render_interface->FindIndexBuffer("DrawSystemStatic") : -1;
  index_offset_ = 0;
  index_generation_ = -1;

  materials_.clear();
  meshes_.clear();
  BuildBoneList();
  // Materials are listed and initialised before the meshes, so each mesh below can be matched by
  // name against the full material list.
  for (int32_t i = 0; i < NumChildren(); ++i) {
    if (auto* material = ObjectCast<JMaterial>(GetChild(i))) {
      materials_.emplace_back(material);
      material->Init();
    }
  }
  // Bone worlds are computed before any mesh is bound, so BindBones builds its bind matrices from
  // current worlds.
  UpdateBoneWorlds(Mat4::Identity(), bones_);

  // Starting from geometry_refused_ means a refusal that ReadBinaryData has already logged is not
  // repeated; otherwise only the first bad mesh of this pass is logged.
  bool told = geometry_refused_;
  for (int32_t i = 0; i < NumChildren(); ++i) {
    auto* mesh = ObjectCast<JMesh>(GetChild(i));
    if (!mesh) continue;
    const std::string fault = CheckMesh(*mesh, index_data_, vertex_data_);
    if (!fault.empty()) {
      // Never drawn or read: its ranges lie outside what the model holds.
      if (!told) LogError("Model <%s>: %s; it is left out", GetName(), fault.c_str());
      told = true;
      continue;
    }
    // The index is reset and then set to the first material whose name matches with case ignored,
    // so a mesh naming no listed material stays at -1.
    mesh->SetMaterialIndex(-1);
    for (int32_t m = 0; m < NumMaterials(); ++m) {
      const JMaterial* material = MaterialAt(m);
      if (material && mesh->material.EqualsNoCase(material->GetName())) {
        mesh->SetMaterialIndex(m);
        break;
      }
    }
    mesh->AttachTo(this);
    mesh->Init();
    mesh->BindBones(bones_);
    meshes_.emplace_back(mesh);
  }
}

void JModel::BuildBoneList() {
  int32_t count = 0;
  std::vector<JObject*> pending = {this};
  while (!pending.empty()) {
    JObject* object = pending.back();
    pending.pop_back();
    for (int32_t i = 0; i < object->NumChildren(); ++i) {
      JObject* child = object->GetChild(i);
      // Every descendant is visited, not only bones, so count is an upper bound for reserve: bones
      // below a non-bone object are counted, but AddBones never reaches them.
      count += ObjectCast<JBone>(child) != nullptr;
      pending.push_back(child);
    }
  }
  bones_.clear();
  bones_.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < NumChildren(); ++i) {
    if (auto* bone = ObjectCast<JBone>(GetChild(i))) AddBones(bone, -1);
  }
}

void JModel::AddBones(JBone* bone, int32_t parent) {
  // Depth first with a stack of its own: a skeleton may be as deep as an object file allows.
  std::vector<std::pair<JBone*, int32_t>> pending = {{bone, parent}};
  while (!pending.empty()) {
    auto [next, parent_index] = pending.back();
    pending.pop_back();
    ModelBone record;
    record.index = static_cast<int32_t>(bones_.size());
    record.local = next->Matrix();
    record.parent = parent_index;
    record.bone.Set(next);
    bones_.push_back(std::move(record));
    const int32_t index = static_cast<int32_t>(bones_.size()) - 1;
    // Children are pushed last first so that they pop first first: bone A with children B and C
    // yields A, then B and B's subtree, then C, so each parent precedes its children.
    for (int32_t i = next->NumChildren() - 1; i >= 0; --i) {
      if (auto* child = ObjectCast<JBone>(next->GetChild(i))) pending.emplace_back(child, index);
    }
  }
}

void JModel::UpdateBoneWorlds(const Mat4& root, std::vector<ModelBone>& bones) {
  for (ModelBone& bone : bones) {
    const bool has_parent = bone.parent >= 0 && static_cast<size_t>(bone.parent) < bones.size();
    // A parent comes before its children in the list, so its world is already updated when a child
    // reads it; a parent index outside the list is treated as a root.
    bone.world = Mat4::Multiply(bone.local, has_parent ? bones[static_cast<size_t>(bone.parent)].world : root);
  }
}

int32_t JModel::FindBone(const char* name) const {
  if (!name) return -1;
  for (const ModelBone& bone : bones_) {
    const JObject* object = bone.bone.Get();
    if (object && TextEqualsNoCase(object->GetName(), name)) return bone.index;
  }
  return -1;
}

JMaterial* JModel::MaterialAt(int32_t index) const {
  if (index < 0 || index >= NumMaterials()) return nullptr;
  // The static_cast relies on Init putting only JMaterial children into materials_.
  return static_cast<JMaterial*>(materials_[static_cast<size_t>(index)].Get());
}

JMesh* JModel::MeshAt(int32_t index) const {
  if (index < 0 || index >= NumMeshes()) return nullptr;
  return static_cast<JMesh*>(meshes_[static_cast<size_t>(index)].Get());
}

JMesh* JModel::FindGeometryFault(std::string* why) const {
  // Every JMesh child is checked as it stands, not only the meshes the last Init listed, so this
  // works right after new blobs are installed.
  for (int32_t i = 0; i < NumChildren(); ++i) {
    auto* mesh = ObjectCast<JMesh>(GetChild(i));
    if (!mesh) continue;
    std::string fault = CheckMesh(*mesh, index_data_, vertex_data_);
    if (fault.empty()) continue;
    if (why) *why = std::move(fault);
    return mesh;
  }
  return nullptr;
}

void JModel::SetGeometry(std::vector<uint8_t> indices, std::vector<uint8_t> vertices) {
  index_data_ = std::move(indices);
  vertex_data_ = std::move(vertices);
  // Clearing the flag lets the next Init log any fault in the new data.
  geometry_refused_ = false;
}

void JModel::WriteBinaryData(OutStream& out) {
  // Each blob is written as a u32 byte count followed by its bytes, as ReadBinaryData expects; an
  // empty blob writes only the zero count.
  out.WriteU32(static_cast<uint32_t>(index_data_.size()));
  if (!index_data_.empty()) out.Write(index_data_.data(), static_cast<int32_t>(index_data_.size()));
  out.WriteU32(static_cast<uint32_t>(vertex_data_.size()));
  if (!vertex_data_.empty()) out.Write(vertex_data_.data(), static_cast<int32_t>(vertex_data_.size()));
}

bool JModel::ReadBinaryData(InStream& in) {
  // Reading into copies of the current blobs means a blob skipped because the stream has already
  // ended keeps the model's existing data.
  std::vector<uint8_t> indices = index_data_;
  std::vector<uint8_t> vertices = vertex_data_;
  if (!AtEnd(in)) {
    if (!ReadBlob(in, indices)) {
      RefuseGeometry("its index data runs past the end of the data", in);
      return false;
    }
    // IndexAt reads two bytes per index, so an odd byte count cannot be whole indices.
    if (indices.size() % 2 != 0) {
      RefuseGeometry("its index data is not a whole number of 16-bit indices", in);
      return false;
    }
  }
  if (!AtEnd(in) && !ReadBlob(in, vertices)) {
    RefuseGeometry("its vertex data runs past the end of the data", in);
    return false;
  }
  // The blobs are installed before the check because FindGeometryFault checks against the model's
  // own data; on a fault, RefuseGeometry clears them again.
  SetGeometry(std::move(indices), std::move(vertices));
  std::string why;
  if (FindGeometryFault(&why)) {
    RefuseGeometry(why.c_str(), in);
    return false;
  }
  return true;
}

void JModel::RefuseGeometry(const char* why, const InStream& in) {
  // A stream of a file names it (one of memory names its kind, without an extension).
  const FilePath file(in.Name() ? in.Name() : "");
  // The source is named only when the stream's name has an extension, so memory streams add
  // nothing to the line.
  const std::string from = *file.Extension() ? std::string(" (read from ") + file.NameExt() + ")" : std::string();
  LogError("Model <%s>: %s; its geometry is refused%s", GetName(), why, from.c_str());
  index_data_.clear();
  vertex_data_.clear();
  geometry_refused_ = true;
}
