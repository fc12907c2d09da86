/*
 * Describes one drawable range inside a model's shared index and vertex data, and reads or writes
 * that range. The vertex type, the default at construction or the one given to SetVertexType,
 * builds layout_. Init registers layout_ with the render interface, and GetVertexComponent uses
 * its stride and elements to find a component. Until AttachTo gives the mesh a model, GetIndices,
 * SetIndices and GetVertexComponent return false. BindBones turns the HostBone and BoneList names
 * into bone indices and bind matrices and resets the skin matrices.
 */
#include "render/models/mesh.h"

#include <cstring>

#include "core/interfaces/render_interface.h"
#include "core/members/enum_table.h"
#include "core/members/value_types_3d.h"
#include "core/members/value_types_text.h"
#include "render/models/model.h"

// Built here so layout_ matches vertex_type_ even when VertexType is never set.
JMesh::JMesh() { layout_.Build(vertex_type_); }

void JMesh::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindString(info, "Material", &JMesh::material);
  BindInt(info, "FirstVByte", &JMesh::first_vbyte);
  BindInt(info, "NumVertices", &JMesh::num_vertices);
  BindInt(info, "FirstIndex", &JMesh::first_index);
  BindInt(info, "NumIndices", &JMesh::num_indices);
  BindEnum<PrimitiveTypeEnum>(info, "PrimitiveType", &JMesh::primitive_type);
  BindEnumAccessor<VertexTypeEnum>(info, "VertexType", &JMesh::GetVertexType, &JMesh::SetVertexType);
  BindString(info, "HostBone", &JMesh::host_bone);
  BindStringList(info, "BoneList", &JMesh::bone_list);
  BindBool(info, "Dynamic", &JMesh::dynamic);
  BindMat4(info, "NormTM", &JMesh::norm_tm);
}

void JMesh::SetVertexType(int32_t type) {
  vertex_type_ = type;
  // The layout is rebuilt with the type, so its stride and elements always match it.
  layout_.Build(type);
}

void JMesh::AttachTo(JModel* model) { model_.Set(model); }

JModel* JMesh::Model() const { return static_cast<JModel*>(model_.Get()); }

void JMesh::Init() {
  RenderInterface* render = g_render_interface;
  if (!render) return;
  const int32_t declaration = render->RegisterVertexDeclaration(layout_);
  // A failed registration keeps the previous declaration handle.
  if (declaration >= 0) declaration_ = declaration;
  index_buffer_ = render->FindIndexBuffer("DrawSystemStatic");
  vertex_buffer_ = render->FindVertexBuffer("DrawSystemStatic");
}

bool JMesh::BindBones(const std::vector<ModelBone>& bones) {
  // Names match without regard to case, and the first match wins; a missing or unbound bone gives
  // -1.
  auto find = [&bones](const char* name) -> int32_t {
    for (const ModelBone& bone : bones) {
      const JObject* object = bone.bone.Get();
      if (object && TextEqualsNoCase(object->GetName(), name)) return bone.index;
    }
    return -1;
  };
  host_bone_ = find(host_bone.c_str());
  const bool hosted = host_bone_ >= 0 && static_cast<size_t>(host_bone_) < bones.size();
  // The host bone's world matrix is the base for every bind. Without a host, the base is identity.
  const Mat4 base = hosted ? bones[static_cast<size_t>(host_bone_)].world : Mat4::Identity();
  skin_bones_.clear();
  skin_binds_.clear();
  for (const InlineString& name : bone_list) {
    const int32_t index = find(name.c_str());
    skin_bones_.push_back(index);
    Mat4 inverse;
    if (index >= 0 && static_cast<size_t>(index) < bones.size()) {
      inverse.Invert(bones[static_cast<size_t>(index)].world);
      // The inverse is divided by its [3][3] element so that element becomes 1; a zero element
      // leaves the inverse undivided.
      const float w = inverse.m[3][3];
      if (w != 0.0f) {
        for (auto& row : inverse.m) {
          for (float& element : row) element /= w;
        }
      }
      skin_binds_.push_back(Mat4::Multiply(base, inverse));
    } else {
      skin_binds_.push_back(Mat4::Identity());
    }
  }
  skin_matrices_.assign(skin_bones_.size(), Mat4::Identity());
  // The result reports only whether the host bone was found; unresolved BoneList names do not
  // affect it.
  return host_bone_ >= 0;
}

bool JMesh::GetIndices(std::vector<uint16_t>& out) const {
  const JModel* model = Model();
  if (!model || num_indices < 0) return false;
  if (num_indices == 0) {
    out.clear();
    return true;
  }
  const std::vector<uint8_t>& data = model->IndexData();
  // Indices are two bytes each. With first_index 10 and num_indices 6, bytes 20 to 32 are read, so
  // the data must hold at least 32 bytes. The sum is taken in 64 bits so a large count cannot
  // wrap.
  if (first_index < 0 || (static_cast<int64_t>(first_index) + num_indices) * 2 > static_cast<int64_t>(data.size())) {
    return false;
  }
  out.resize(static_cast<size_t>(num_indices));
  std::memcpy(out.data(), data.data() + static_cast<size_t>(first_index) * 2, out.size() * 2);
  return true;
}

bool JMesh::SetIndices(const std::vector<uint16_t>& indices) {
  JModel* model = Model();
  // The input may be longer than num_indices; only the first num_indices values are written.
  if (!model || num_indices < 0 || indices.size() < static_cast<size_t>(num_indices)) return false;
  if (num_indices == 0) return true;
  std::vector<uint8_t>& data = model->MutableIndexData();
  if (first_index < 0 || (static_cast<int64_t>(first_index) + num_indices) * 2 > static_cast<int64_t>(data.size())) {
    return false;
  }
  std::memcpy(data.data() + static_cast<size_t>(first_index) * 2, indices.data(), static_cast<size_t>(num_indices) * 2);
  return true;
}

bool JMesh::GetVertexComponent(std::vector<uint8_t>& out, uint32_t usage) const {
  const JModel* model = Model();
  if (!model || num_vertices < 0) return false;
  const VertexElement* element = nullptr;
  // The first element with the requested usage is taken.
  for (int32_t i = 0; i < layout_.count && !element; ++i) {
    if (layout_.elements[i].usage == usage) element = &layout_.elements[i];
  }
  if (!element) return false;
  // An empty mesh succeeds only when the layout has the component, so this check comes after the
  // element lookup.
  if (num_vertices == 0) {
    out.clear();
    return true;
  }
  const uint32_t size = VertexDataTypeSize(element->type);
  const std::vector<uint8_t>& data = model->VertexData();
  const int64_t end = static_cast<int64_t>(first_vbyte) + static_cast<int64_t>(num_vertices) * layout_.stride;
  if (first_vbyte < 0 || end > static_cast<int64_t>(data.size())) return false;
  std::vector<uint8_t> block(static_cast<size_t>(num_vertices) * size);
  for (int32_t v = 0; v < num_vertices; ++v) {
    // Each vertex is stride bytes long. With first_vbyte 0, stride 32, offset 12 and size 12,
    // vertex 2 reads bytes 76 to 88.
    const size_t from = static_cast<size_t>(first_vbyte) + static_cast<size_t>(v) * layout_.stride + element->offset;
    std::memcpy(block.data() + static_cast<size_t>(v) * size, data.data() + from, size);
  }
  // `out` is replaced only after every vertex is copied; on failure it is left untouched.
  out = std::move(block);
  return true;
}
