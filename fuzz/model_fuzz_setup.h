#pragma once
// Shared by the model and animation fuzz targets: the object-file setup with a persist
// server and the model classes, loading bytes as a file kind, saving as JML with the data
// tail, an animation's chunk, and a two-bone model that animations are bound and applied to.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "fuzz/object_fuzz_setup.h"
#include "render/anim/model_anim.h"
#include "render/models/bone.h"
#include "render/models/mesh.h"
#include "render/models/model.h"
#include "render/render_module.h"

struct ModelFuzzSetup : ObjectFuzzSetup {
  ModelFuzzSetup() {
    RegisterClassOf<JPersistServer>("JPersistServer");
    RegisterModelDataClasses();
    persist = new JPersistServer;
    persist->AddRef();
    model = new JModel;
    model->AddRef();
    auto* root = new JBone;
    root->SetName("root");
    auto* child = new JBone;
    child->SetName("mast");
    root->AddChild(child);
    model->AddChild(root);
    model->Init();
  }
  // The tree the bytes load into as that kind, held (count 1), or null.
  JObject* Load(const uint8_t* data, size_t size, ObjectFileKind kind) const {
    MemInStream in(data, static_cast<int32_t>(size));
    JObject* root = persist->LoadFromStream(in, kind, nullptr, nullptr);
    if (root) root->AddRef();
    return root;
  }
  JObject* Load(const std::string& bytes, ObjectFileKind kind) const {
    return Load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kind);
  }
  std::string Save(JObject* object) const {
    MemOutStream out;
    if (!persist->Save(object, out, ObjectFileKind::Jml)) return {};
    out.Flush();
    return std::string(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
  }

  JPersistServer* persist;
  JModel* model;  // bones "root" > "mast"
};

// The animation's "TVAN" chunk as it writes it.
inline std::string AnimChunk(JModelAnim& anim) {
  MemOutStream out;
  anim.WriteBinaryData(out);
  out.Flush();
  return std::string(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
}

// A model saved and loaded again has the same blobs, or none when its meshes no longer fit
// them: a member whose text form does not keep every value (a bone-list item holding a
// separator) may make a fitting mesh a lying one.
inline bool SameOrRefusedGeometry(const JModel& again, const JModel& model) {
  const bool refused = again.IndexData().empty() && again.VertexData().empty();
  return refused || (again.IndexData() == model.IndexData() && again.VertexData() == model.VertexData());
}

// Every listed mesh of an initialised model lies inside its data, and its copies say so.
inline void CheckListedMeshes(JModel& model, size_t input_size) {
  if (model.IndexData().size() > input_size || model.VertexData().size() > input_size) __builtin_trap();
  for (int32_t i = 0; i < model.NumMeshes(); ++i) {
    JMesh* mesh = model.MeshAt(i);
    if (!mesh) continue;
    std::vector<uint16_t> indices;
    if (!mesh->GetIndices(indices)) __builtin_trap();  // a listed mesh's indices are all there
    for (uint16_t index : indices) {
      if (index >= mesh->num_vertices) __builtin_trap();
    }
    const VertexLayout& layout = mesh->Layout();
    for (int32_t e = 0; e < layout.count; ++e) {
      std::vector<uint8_t> element;
      if (!mesh->GetVertexComponent(element, layout.elements[e].usage)) __builtin_trap();
    }
  }
}
