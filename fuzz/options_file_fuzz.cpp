// Arbitrary bytes as an options file: no crash, no read past the input; options that read
// write back into bytes that read as the same options.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/files/stream.h"
#include "game/save/options_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  MemInStream in(data, static_cast<int32_t>(size));
  OptionsRecord options;
  if (!ReadOptions(in, options)) return 0;
  if (in.Position() > in.Size()) __builtin_trap();
  MemOutStream out;
  ComposeOptions(out, options);
  MemInStream again(out.Block(), out.Used());
  OptionsRecord copy;
  if (!ReadOptions(again, copy)) __builtin_trap();
  MemOutStream twice;
  ComposeOptions(twice, copy);
  if (twice.Used() != out.Used() || std::memcmp(twice.Block(), out.Block(), static_cast<size_t>(out.Used())) != 0) {
    __builtin_trap();
  }
  return 0;
}
