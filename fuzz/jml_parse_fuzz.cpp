// Arbitrary bytes through the JML scanner and parser: no crash, no read past the input, and
// no tree deeper than the parser allows.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/objectfiles/jml_parser.h"
#include "platform/system/debug_output.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::SetDebugSink([](std::string_view) {});  // parse errors are expected by the million
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JmlNode root;
  ParseJml(root, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  std::vector<std::pair<const JmlNode*, size_t>> pending = {{&root, 1}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (depth > kJmlMaxDepth) __builtin_trap();
    for (const JmlNode& child : node->children) pending.emplace_back(&child, depth + 1);
  }
  return 0;
}
