// Arbitrary bytes as the test driver's settings file: a read either refuses them or gives
// the text its length field names, never more than the bytes after it (an engine string
// keeps the characters before a zero byte and zeros from there on).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/inline_string.h"
#include "core/files/stream.h"
#include "tools/viewer/test_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x100000) return 0;
  MemInStream in(data, static_cast<int32_t>(size));
  InlineString text("unchanged");
  if (!ReadTestSettings(in, text)) {
    if (!text.Equals("unchanged")) std::abort();
    return 0;
  }
  if (size < 4) std::abort();
  const uint32_t length = data[0] | data[1] << 8 | data[2] << 16 | uint32_t{data[3]} << 24;
  const void* zero = length <= size - 4 ? std::memchr(data + 4, 0, length) : nullptr;
  const size_t expected = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - (data + 4)) : length;
  if (length > size - 4 || static_cast<uint32_t>(text.Length()) != length ||
      std::memcmp(text.c_str(), data + 4, expected) != 0) {
    std::abort();
  }
  for (size_t i = expected; i < length; ++i) {
    if (text.c_str()[i] != 0) std::abort();
  }
  return 0;
}
