// Run-length coded BMP files (BI_RLE8 at 8 bits a texel, BI_RLE4 at 4), which stb_image does
// not read: a file header, an info header of 40 bytes or more, a palette of BGRx entries, then
// the coded rows from the bottom up. A code is a count and a palette index (RLE4: two indices
// in turn), or a 0 and an escape: 0 ends the row, 1 the image, 2 moves on by the next two
// bytes (right, up), and 3 or more is that many literal indices, padded to a 16-bit word.
// Texels the codes pass over take palette entry 0.
#include <algorithm>
#include <cstring>

#include "platform/gpu/gpu_pixels.h"
#include "platform/images/image_file.h"

namespace platform {
namespace {

constexpr uint32_t kRle8 = 1, kRle4 = 2;
// A file that claims far more texels than its codes can fill is refused before any memory is
// taken for it, as other formats' files are. Two bytes of codes cover a run of 255 texels at
// the most, or the rest of a row with the escape that ends it: a file may end every row early,
// but one whose codes are fewer than its rows asks for memory its bytes do not describe.
constexpr uint64_t kMaxTexelsPerByte = 256;

uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

struct RleHeader {
  uint32_t width = 0, height = 0, bits = 0;
  size_t palette = 0, colours = 0, data = 0;  // offsets and the palette's entry count
};

enum class RleFault { None, Unread, TopDown, Cut, CodesCut, TooManyTexels };

RleFault ReadHeader(const uint8_t* p, size_t size, RleHeader* header) {
  if (size < 54) return RleFault::Cut;
  const uint32_t info_size = Le32(p + 14);
  const int32_t width = static_cast<int32_t>(Le32(p + 18)), height = static_cast<int32_t>(Le32(p + 22));
  const uint32_t bits = Le16(p + 28), compression = Le32(p + 30);
  // Coded rows always run from the bottom: the format has no top-down run-length BMP.
  if (height < 0) return RleFault::TopDown;
  if (info_size < 40 || width <= 0 || height == 0 || static_cast<uint32_t>(width) > kMaxTextureSide ||
      static_cast<uint32_t>(height) > kMaxTextureSide || Le16(p + 26) != 1) {
    return RleFault::Unread;
  }
  if (!((compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4))) return RleFault::Unread;
  header->width = static_cast<uint32_t>(width);
  header->height = static_cast<uint32_t>(height);
  header->bits = bits;
  header->palette = 14 + size_t{info_size};
  const uint32_t used = Le32(p + 46);
  header->colours = used == 0 || used > (1u << bits) ? (1u << bits) : used;
  header->data = Le32(p + 10);
  if (header->palette > size || header->colours * 4 > size - header->palette || header->data > size) {
    return RleFault::Cut;
  }
  const uint64_t texels = uint64_t{header->width} * header->height;
  const uint64_t code_bytes = size - header->data;
  const uint64_t rows_coded = code_bytes / 2 + 1;  // the last row ends with the image
  if (texels > code_bytes * kMaxTexelsPerByte && texels > rows_coded * header->width) return RleFault::TooManyTexels;
  return RleFault::None;
}

// Decodes the codes into palette indices, rows from the top; false when they run past the
// file's end. Codes that would write outside the image are cut at its edge, so the work is
// bounded by the image's texels and the codes, whatever counts they give.
bool DecodeIndices(const uint8_t* p, size_t size, const RleHeader& header, std::vector<uint8_t>* indices) {
  indices->assign(size_t{header.width} * header.height, 0);
  uint64_t x = 0, y = 0;  // y counts rows from the bottom
  // The texels of a code of `count` from the current place: those inside the row are written,
  // the rest only move the place on.
  auto put = [&](uint32_t count, auto index_at) {
    const uint64_t inside = x < header.width ? std::min<uint64_t>(count, header.width - x) : 0;
    uint8_t* row = indices->data() + (header.height - 1 - y) * size_t{header.width};
    for (uint32_t i = 0; i < inside; ++i) row[x + i] = static_cast<uint8_t>(index_at(i));
    x += count;
  };
  const bool four = header.bits == 4;
  for (size_t at = header.data; y < header.height;) {
    if (size - at < 2) return false;
    const uint32_t count = p[at], value = p[at + 1];
    at += 2;
    if (count > 0) {
      put(count, [&](uint32_t i) { return four ? (i % 2 ? value & 15 : value >> 4) : value; });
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
      const uint8_t* literal = p + at;
      put(value, [&](uint32_t i) { return four ? (i % 2 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]; });
      at += padded;
    }
  }
  return true;
}

RleFault CheckRleBmp(const uint8_t* p, size_t size, RleHeader* header, std::vector<uint8_t>* indices) {
  const RleFault fault = ReadHeader(p, size, header);
  if (fault != RleFault::None || !indices) return fault;
  return DecodeIndices(p, size, *header, indices) ? RleFault::None : RleFault::CodesCut;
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
  if (!p || !out || ReadHeader(p, size, &header) != RleFault::None) return false;
  out->info = ImageInfo{header.width, header.height, 1, GpuFormat::X8R8G8B8, GpuTextureKind::Texture2D,
                        ImageFileFormat::Bmp};
  out->surfaces.clear();
  if (header_only) return true;
  std::vector<uint8_t> indices;
  if (CheckRleBmp(p, size, &header, &indices) != RleFault::None) return false;
  out->surfaces.assign(1, std::vector<uint8_t>(indices.size() * 4));
  uint8_t* texels = out->surfaces[0].data();
  for (size_t i = 0; i < indices.size(); ++i) {
    const size_t entry = indices[i] < header.colours ? indices[i] : 0;
    std::memcpy(texels + 4 * i, p + header.palette + 4 * entry, 3);  // B, G, R
    texels[4 * i + 3] = 255;
  }
  return true;
}

const char* DescribeRleBmpFault(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!IsRleBmp(data, size)) return nullptr;
  RleHeader header;
  std::vector<uint8_t> indices;
  switch (CheckRleBmp(p, size, &header, &indices)) {
    case RleFault::None: return nullptr;
    case RleFault::Unread: return "it is a run-length coded BMP of a size or texel depth the engine does not read";
    case RleFault::TopDown: return "it is a run-length coded BMP stored top-down, which that coding does not allow";
    case RleFault::Cut: return "it is a run-length coded BMP cut short before its codes";
    case RleFault::CodesCut: return "it is a run-length coded BMP whose codes are cut short";
    case RleFault::TooManyTexels: return "it is a run-length coded BMP claiming more texels than its codes hold";
  }
  return nullptr;
}

}  // namespace platform
