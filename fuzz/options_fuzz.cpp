// Arbitrary command-line text through the option parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/option_list.h"

// Parses the input as one command-line text, then looks each parsed option up again by its own
// name, ignoring the results.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  OptionList options(text.c_str());
  for (const auto& option : options.Options()) options.Find(option.name.c_str());
  return 0;
}
