// Arbitrary bytes loaded as a JML shader object file and applied to a real render device (on
// the offscreen video driver; without one, the same path with no device): no crash and no
// sanitizer report, whatever states, stages and numbers the file names.
#include <cstddef>
#include <cstdint>

#include "core/files/stream.h"
#include "fuzz/render_fuzz_setup.h"

namespace {

RenderFuzzSetup* g_setup = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_setup = new RenderFuzzSetup("shader_apply_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemInStream in(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  JObject* root = g_setup->persist->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr);
  if (!root) return 0;
  root->AddRef();
  root->InitTree();
  root->PreRender();  // a Shader runs its children; a lone RenderState or TexturePass itself
  for (int32_t i = 0; i < root->NumChildren(); ++i) root->GetChild(i)->PreRender();
  root->Release();
  return 0;
}
