// Arbitrary bytes as a "tanm" animation file: the JML tree and the "TVAN" chunk in its data
// tail. Whatever loads binds to a two-bone model, samples and applies at several times and
// weights, and saves into a file that loads back with the same chunk.
#include "fuzz/model_fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ModelFuzzSetup setup;
  if (size > 0x100000) return 0;
  JObject* root = setup.Load(data, size, ObjectFileKind::Animation);
  if (!root) return 0;
  if (auto* anim = ObjectCast<JModelAnim>(root)) {
    anim->BindTracks(*setup.model);
    std::vector<ModelBone> bones = setup.model->Bones();
    for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, anim->GetDuration(), 1e9f}) {
      for (float weight : {0.0f, 0.5f, 1.0f}) anim->Apply(bones, t, weight);
    }
    std::vector<ModelBone> one(1);  // fewer bones than the binding expects
    anim->Apply(one, 0.5f, 1.0f);
    JObject* again = setup.Load(setup.Save(anim), ObjectFileKind::Animation);
    auto* reloaded = ObjectCast<JModelAnim>(again);
    if (!reloaded || AnimChunk(*reloaded) != AnimChunk(*anim)) __builtin_trap();
    again->Release();
  }
  root->Release();
  return 0;
}
