#pragma once
// Run-length coded BMP files made for tests of the readers and of what their refusals log.
#include <cstdint>
#include <cstring>
#include <vector>

inline void PutRle32(std::vector<uint8_t>& file, size_t offset, uint32_t value) {
  std::memcpy(&file[offset], &value, 4);
}

// A run-length coded BMP (compression 1 at 8 bits, 2 at 4) with a palette of BGRx entries and
// the codes as given.
inline std::vector<uint8_t> RleBmp(uint32_t bits, int32_t width, int32_t height,
                                   const std::vector<uint32_t>& palette, const std::vector<uint8_t>& codes) {
  std::vector<uint8_t> file(54 + 4 * palette.size());
  file[0] = 'B', file[1] = 'M';
  PutRle32(file, 2, static_cast<uint32_t>(file.size() + codes.size()));
  PutRle32(file, 10, static_cast<uint32_t>(file.size()));
  PutRle32(file, 14, 40);
  PutRle32(file, 18, static_cast<uint32_t>(width));
  PutRle32(file, 22, static_cast<uint32_t>(height));
  file[26] = 1, file[28] = static_cast<uint8_t>(bits);
  PutRle32(file, 30, bits == 8 ? 1 : 2);
  PutRle32(file, 34, static_cast<uint32_t>(codes.size()));
  PutRle32(file, 46, static_cast<uint32_t>(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) PutRle32(file, 54 + 4 * i, palette[i]);
  file.insert(file.end(), codes.begin(), codes.end());
  return file;
}


// A wide RLE8 image whose rows end early, as image tools write one mostly of palette entry 0:
// 1100 x 8 texels in 96 bytes, each row a short run and the escape that ends it.
inline std::vector<uint8_t> WideRleBmpOfShortRows() {
  std::vector<uint8_t> codes;
  for (int row = 0; row < 7; ++row) codes.insert(codes.end(), {4, 1, 0, 0});
  codes.insert(codes.end(), {2, 1, 2, 0, 0, 1});
  return RleBmp(8, 1100, 8, {0x000000, 0xff0000}, codes);
}
