// Run-length coded BMP files (BI_RLE8 at 8 bits a texel, BI_RLE4 at 4), which stb_image does
// not read: a file header, an info header of 40 bytes or more, a palette of BGRx entries, then
// the coded rows from the bottom up. A code is a count and a palette index (RLE4: two indices
// in turn), or a 0 and an escape: 0 ends the row, 1 the image, 2 moves on by the next two
// bytes (right, up), and 3 or more is that many literal indices, padded to a 16-bit word.
// Texels the codes pass over take palette entry 0.
#include <cstring>

#include "platform/gpu/gpu_pixels.h"
#include "platform/images/image_file.h"

namespace platform {
namespace {

constexpr uint32_t kRle8 = 1, kRle4 = 2;
// A code of two bytes covers 255 texels at the most; a file that claims far more texels than
// its codes can fill (the rest passed over by escapes) is refused, as other formats' files
// are, before any memory is taken for it.
constexpr uint64_t kMaxTexelsPerByte = 256;

uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

struct RleHeader {
  uint32_t width = 0, height = 0, bits = 0;
  size_t palette = 0, colours = 0, data = 0;  // offsets and the palette's entry count
};

bool ReadHeader(const uint8_t* p, size_t size, RleHeader* header) {
  if (size < 54) return false;
  const uint32_t info_size = Le32(p + 14);
  const int32_t width = static_cast<int32_t>(Le32(p + 18)), height = static_cast<int32_t>(Le32(p + 22));
  const uint32_t bits = Le16(p + 28), compression = Le32(p + 30);
  // Coded rows always run from the bottom: a negative height is no run-length BMP.
  if (info_size < 40 || width <= 0 || height <= 0 || static_cast<uint32_t>(width) > kMaxTextureSide ||
      static_cast<uint32_t>(height) > kMaxTextureSide || Le16(p + 26) != 1) {
    return false;
  }
  if (!((compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4))) return false;
  header->width = static_cast<uint32_t>(width);
  header->height = static_cast<uint32_t>(height);
  header->bits = bits;
  header->palette = 14 + size_t{info_size};
  const uint32_t used = Le32(p + 46);
  header->colours = used == 0 || used > (1u << bits) ? (1u << bits) : used;
  header->data = Le32(p + 10);
  const uint64_t texels = uint64_t{header->width} * header->height;
  return header->palette <= size && header->colours * 4 <= size - header->palette && header->data <= size &&
         texels <= (size - header->data) * kMaxTexelsPerByte;
}

// Decodes the codes into palette indices, rows from the top; false when they run past the
// file's end. Codes that would write outside the image are cut at its edge.
bool DecodeIndices(const uint8_t* p, size_t size, const RleHeader& header, std::vector<uint8_t>* indices) {
  indices->assign(size_t{header.width} * header.height, 0);
  uint64_t x = 0, y = 0;  // y counts rows from the bottom
  auto put = [&](uint32_t index) {
    if (x < header.width && y < header.height) (*indices)[(header.height - 1 - y) * size_t{header.width} + x] = static_cast<uint8_t>(index);
    ++x;
  };
  const bool four = header.bits == 4;
  for (size_t at = header.data; y < header.height;) {
    if (size - at < 2) return false;
    const uint32_t count = p[at], value = p[at + 1];
    at += 2;
    if (count > 0) {
      for (uint32_t i = 0; i < count; ++i) put(four ? (i % 2 ? value & 15 : value >> 4) : value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (size - at < 2) return false;
      x += p[at];
      y += p[at + 1];
      at += 2;
    } else {
      const size_t bytes = four ? (value + 1) / 2 : value;
      const size_t padded = (bytes + 1) / 2 * 2;
      if (size - at < padded) return false;
      for (uint32_t i = 0; i < value; ++i) put(four ? (i % 2 ? p[at + i / 2] & 15 : p[at + i / 2] >> 4) : p[at + i]);
      at += padded;
    }
  }
  return true;
}

}  // namespace

bool IsRleBmp(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p || size < 34 || p[0] != 'B' || p[1] != 'M' || Le32(p + 14) < 40) return false;
  const uint32_t compression = Le32(p + 30);
  return compression == kRle8 || compression == kRle4;
}

bool ReadRleBmp(const void* data, size_t size, ImageData* out, bool header_only) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  RleHeader header;
  if (!p || !out || !ReadHeader(p, size, &header)) return false;
  out->info = ImageInfo{header.width, header.height, 1, GpuFormat::X8R8G8B8, GpuTextureKind::Texture2D,
                        ImageFileFormat::Bmp};
  out->surfaces.clear();
  if (header_only) return true;
  std::vector<uint8_t> indices;
  if (!DecodeIndices(p, size, header, &indices)) return false;
  out->surfaces.assign(1, std::vector<uint8_t>(indices.size() * 4));
  uint8_t* texels = out->surfaces[0].data();
  for (size_t i = 0; i < indices.size(); ++i) {
    const size_t entry = indices[i] < header.colours ? indices[i] : 0;
    std::memcpy(texels + 4 * i, p + header.palette + 4 * entry, 3);  // B, G, R
    texels[4 * i + 3] = 255;
  }
  return true;
}

}  // namespace platform
