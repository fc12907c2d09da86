// Arbitrary bytes as an image file made into a texture on a real render device (offscreen):
// decoded, uploaded and given its mip chain. What becomes a texture has the decoded size, a
// whole chain of levels (compressed images keep the levels they hold) and reads back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/render_fuzz_setup.h"
#include "platform/images/image_file.h"

namespace {

constexpr uint64_t kMaxTexels = 1u << 22;  // larger images cost the fuzzer its memory, not us a fault

uint32_t FullChain(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  for (uint32_t side = width > height ? width : height; side > 1; side /= 2) ++levels;
  return levels;
}

bool Compressed(platform::GpuFormat format) {
  return format == platform::GpuFormat::Dxt1 || format == platform::GpuFormat::Dxt3 ||
         format == platform::GpuFormat::Dxt5;
}

RenderFuzzSetup* g_setup = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_setup = new RenderFuzzSetup("texture_upload_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::GpuDevice* device = g_setup->render->Device();
  platform::ImageInfo info;
  if (!device || !platform::ReadImageInfo(data, size, &info)) return 0;
  if (static_cast<uint64_t>(info.width) * info.height > kMaxTexels) return 0;
  auto texture = platform::CreateTextureFromFileInMemory(*device, data, size, platform::GpuPool::Managed);
  if (!texture) return 0;
  if (texture->Width() != info.width || texture->Height() != info.height) __builtin_trap();
  const uint32_t chain = FullChain(texture->Width(), texture->Height());
  if (texture->Levels() > chain || (!Compressed(texture->Format()) && texture->Levels() != chain)) __builtin_trap();
  platform::ImageData back;
  if (!platform::ReadTextureImage(*texture, &back) || back.info.levels != texture->Levels()) __builtin_trap();
  return 0;
}
