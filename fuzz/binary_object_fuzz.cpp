// Arbitrary bytes as a binary object record and as a data tail: no crash, no read past the
// input, nothing left alive afterwards; a record that reads writes a record that reads too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/files/stream.h"
#include "core/objectfiles/binary_object.h"
#include "fuzz/object_fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ObjectFuzzSetup setup;
  if (size > (1u << 20)) return 0;
  MemInStream in(data, static_cast<int32_t>(size));
  JObject* object = ReadObjectRecord(in, nullptr);
  if (!object) return 0;
  if (in.Position() > in.Size()) __builtin_trap();

  MemOutStream out;
  if (!WriteObjectRecord(out, object, true, true)) __builtin_trap();
  out.Flush();
  MemInStream again(out.Block(), out.Used());
  JObject* copy = ReadObjectRecord(again, nullptr);
  if (!copy) __builtin_trap();
  DestroyTree(copy);

  // Whatever follows the record, as a tail for the tree just read.
  const int32_t rest = in.Remaining();
  if (rest > 0) ReadDataTail(data + in.Position(), rest, object);
  DestroyTree(object);
  return 0;
}
