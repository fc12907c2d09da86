// Arbitrary bytes as a "tmdl" model file, its skinned meshes prepared for drawing and skinned
// with the model's bones, with none and with a pose of fewer bones: whatever vertex data,
// bone indices, bone lists and "NormTM" the file holds, preparing reads only inside the
// model's data and refuses a vertex naming a bone past the bone list, and skinning writes
// only its own scratch of one vertex per mesh vertex.
#include "fuzz/model_fuzz_setup.h"
#include "render/modelserver/mesh_skin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ModelFuzzSetup setup;
  if (size > 0x100000) return 0;
  JObject* root = setup.Load(data, size, ObjectFileKind::Model);
  if (!root) return 0;
  if (auto* model = ObjectCast<JModel>(root)) {
    model->Init();
    for (int32_t i = 0; i < model->NumMeshes(); ++i) {
      JMesh* mesh = model->MeshAt(i);
      if (!mesh) continue;
      MeshSkin skin;
      if (!skin.Prepare(*mesh, *model)) continue;
      if (skin.Scratch().size() != static_cast<size_t>(mesh->num_vertices)) __builtin_trap();
      int64_t covered = 0;
      for (const MeshSkin::Run& run : skin.Runs()) {
        if (run.first != covered || run.count <= 0 || run.bones < 0 || run.bones > 4) __builtin_trap();
        covered += run.count;
      }
      if (covered != mesh->num_vertices) __builtin_trap();
      std::vector<ModelBone> bones = model->Bones();
      JModel::UpdateBoneWorlds(Mat4::Identity(), bones);
      skin.Skin(*mesh, *model, bones);
      if (!bones.empty()) bones.pop_back();
      skin.Skin(*mesh, *model, bones);
      skin.Skin(*mesh, *model, {});
    }
  }
  root->Release();
  return 0;
}
