// Arbitrary bytes as an image file held in memory: the header reader and the full decoder
// (DDS of our own, the other formats through stb_image) must fail cleanly on anything.
#include <cstddef>
#include <cstdint>

#include "platform/images/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ImageInfo info;
  platform::ImageData image;
  const bool has_info = platform::ReadImageInfo(data, size, &info);
  if (platform::DecodeImage(data, size, &image) && has_info) {
    // A decoded image is whole: it writes back as DDS.
    if (platform::WriteDds(image).empty()) __builtin_trap();
  }
  return 0;
}
