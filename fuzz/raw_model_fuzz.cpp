// Arbitrary bytes as the converter's raw model input: up to the first NUL the "tbm" object
// tree (JML), after it the "tbg" geometry. A model the converter accepts initialises with
// every mesh inside its data, and its "tmdl" loads back with the same geometry.
#include <algorithm>

#include "fuzz/model_fuzz_setup.h"
#include "render/models/mesh.h"
#include "tools/convert/model_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ModelFuzzSetup setup;
  if (size > 0x100000) return 0;
  const uint8_t* nul = std::find(data, data + size, uint8_t{0});
  const size_t text_size = static_cast<size_t>(nul - data);
  JObject* tree = setup.Load(data, text_size, ObjectFileKind::Jml);
  if (!tree) return 0;
  const uint8_t* geometry_bytes = nul == data + size ? nul : nul + 1;
  MemInStream geometry(geometry_bytes, static_cast<int32_t>(data + size - geometry_bytes));
  if (JModel* model = ReadRawModel(tree, geometry)) {
    if (model->FindGeometryFault(nullptr)) __builtin_trap();  // accepted: every mesh fits
    JObject* again = setup.Load(setup.Save(model), ObjectFileKind::Model);
    auto* reloaded = ObjectCast<JModel>(again);
    if (!reloaded || !SameOrRefusedGeometry(*reloaded, *model)) __builtin_trap();
    reloaded->Init();
    CheckListedMeshes(*reloaded, size);
    again->Release();
  }
  tree->Release();
  return 0;
}
