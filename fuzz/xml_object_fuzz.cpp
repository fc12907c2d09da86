// Arbitrary text through the XML object loader: no crash, nothing left alive afterwards; a
// tree that loads saves as XML that loads again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/files/stream.h"
#include "core/objectfiles/xml_object.h"
#include "fuzz/object_fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ObjectFuzzSetup setup;
  if (size > (1u << 20)) return 0;
  JObject* object = LoadXmlText(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, "fuzz");
  if (!object) return 0;
  MemOutStream out;
  if (!WriteXml(object, out)) __builtin_trap();
  out.Flush();
  JObject* copy =
      LoadXmlText(std::string_view(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used())),
                  nullptr, "fuzz");
  if (!copy) __builtin_trap();
  DestroyTree(copy);
  DestroyTree(object);
  return 0;
}
