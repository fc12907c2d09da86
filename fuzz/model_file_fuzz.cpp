// Arbitrary bytes as a "tmdl" model file: the JML tree and the geometry record in its data
// tail. Whatever loads initialises without a render server; every mesh it lists lies inside
// the model's data (its indices and vertex elements copy out whole); no blob is larger than
// the input; a save loads back with the same geometry.
#include "fuzz/model_fuzz_setup.h"
#include "render/models/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ModelFuzzSetup setup;
  if (size > 0x100000) return 0;
  JObject* root = setup.Load(data, size, ObjectFileKind::Model);
  if (!root) return 0;
  if (auto* model = ObjectCast<JModel>(root)) {
    model->Init();
    CheckListedMeshes(*model, size);
    JObject* again = setup.Load(setup.Save(model), ObjectFileKind::Model);
    auto* reloaded = ObjectCast<JModel>(again);
    if (!reloaded || !SameOrRefusedGeometry(*reloaded, *model)) __builtin_trap();
    again->Release();
  }
  root->Release();
  return 0;
}
