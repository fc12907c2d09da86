// Arbitrary bytes as the converter's raw animation input (a "TVAN" chunk alone). An accepted
// chunk lasts a real time, is all of the input, writes back as version 1 and reads back to the
// very same bytes; a refused one leaves nothing behind.
#include <cmath>

#include "fuzz/model_fuzz_setup.h"
#include "tools/convert/model_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ModelFuzzSetup setup;
  if (size > 0x100000) return 0;
  MemInStream in(data, static_cast<int32_t>(size));
  JModelAnim* anim = ReadRawAnim("raw", in);
  if (!anim) return 0;
  if (in.Position() != static_cast<int32_t>(size)) __builtin_trap();
  if (!(anim->GetDuration() > 0.0f) || !std::isfinite(anim->GetDuration())) __builtin_trap();
  const std::string bytes = AnimChunk(*anim);
  MemInStream again_in(bytes.data(), static_cast<int32_t>(bytes.size()));
  JModelAnim* again = ReadRawAnim("again", again_in);
  if (!again || AnimChunk(*again) != bytes || again->GetNumTracks() != anim->GetNumTracks()) __builtin_trap();
  again->Release();
  anim->Release();
  return 0;
}
