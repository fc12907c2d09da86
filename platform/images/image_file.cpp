#include "platform/images/image_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "platform/files/files.h"
#include "platform/gpu/gpu_pixels.h"

namespace platform {
namespace {

// Where a JPEG's start-of-image marker ends, or 0 when the file does not begin with one. The
// decoder takes any number of 0xFF fill bytes before the marker's 0xD8, so this does too: a
// file it would read as a JPEG must get the JPEG checks.
size_t JpegStartEnd(const uint8_t* p, size_t size) {
  if (size < 2 || p[0] != 0xff) return 0;
  size_t at = 1;
  while (at < size && p[at] == 0xff) ++at;
  return at < size && p[at] == 0xd8 ? at + 1 : 0;
}

ImageFileFormat Sniff(const uint8_t* p, size_t size) {
  auto starts = [p, size](const char* magic, size_t n) { return size >= n && std::memcmp(p, magic, n) == 0; };
  if (starts("DDS ", 4)) return ImageFileFormat::Dds;
  if (starts("\x89PNG", 4)) return ImageFileFormat::Png;
  if (JpegStartEnd(p, size) != 0) return ImageFileFormat::Jpeg;
  if (starts("BM", 2)) return ImageFileFormat::Bmp;
  return ImageFileFormat::Tga;  // the one format without a magic
}

uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

// The decoder writes past its code-length table when a Huffman table's sixteen counts add up
// to more than 256 codes. It takes a table from wherever it finds 0xC4 after 0xFF (fill bytes
// between them): in the headers, but also wherever its own count of blocks leaves it after a
// scan, which only decoding can tell. So the table run that would follow every such pair in
// the file is checked the way the decoder reads it: a segment length, then tables (a class and
// slot byte, sixteen counts, the codes) while length is left; a bad class or slot stops it,
// and bytes past the end read as zeros (empty tables).
bool JpegTablesFit(const uint8_t* p, size_t size) {
  auto byte_at = [p, size](size_t at) -> uint32_t { return at < size ? p[at] : 0u; };
  // bad_after[x]: the bytes from x to the start of the first table too large for the decoder
  // along the run of tables beginning at x, or kNever when the run stops or ends before one
  // or it lies further than any segment length reaches.
  constexpr uint32_t kNever = UINT16_MAX;
  std::vector<uint16_t> bad_after(size + 1, kNever);
  uint32_t counts = 0;  // the sum of bytes x+1 .. x+16
  for (size_t x = size; x-- > 0;) {
    counts += byte_at(x + 1);
    counts -= byte_at(x + 17);
    const uint32_t slot = p[x];
    if ((slot >> 4) > 1 || (slot & 15) > 3) continue;  // the decoder refuses the table
    if (counts > 256) {
      bad_after[x] = 0;
      continue;
    }
    const size_t next = x + 17 + counts;
    if (next < size && bad_after[next] != kNever) {
      bad_after[x] = static_cast<uint16_t>(std::min<uint32_t>(17 + counts + bad_after[next], kNever));
    }
  }
  for (size_t at = 1; at + 3 < size; ++at) {
    if (p[at - 1] != 0xff || p[at] != 0xc4) continue;
    const uint32_t length = (static_cast<uint32_t>(p[at + 1]) << 8) | p[at + 2];
    if (length > 2 && bad_after[at + 3] < length - 2) return false;
  }
  return true;
}

// Each start of scan has the decoder walk the whole image again, even with no data behind it,
// so a small file holding thousands of them would take minutes. Like the tables, a scan
// marker is counted wherever it could be found; a file may have as many scans as
// progressive coding uses, within a budget of texel passes.
bool JpegScansFit(const uint8_t* p, size_t size, uint64_t texels) {
  constexpr uint64_t kMaxScans = 256;
  constexpr uint64_t kMaxTexelPasses = uint64_t{1} << 32;
  uint64_t scans = 0;
  for (size_t at = 1; at < size; ++at) scans += p[at - 1] == 0xff && p[at] == 0xda;
  return scans <= kMaxScans && scans * texels <= kMaxTexelPasses;
}

// stb_image reads past the end of a file as zeros, so a short file claiming a large image
// would decode into that much memory. Files whose texels are stored plainly (or, in TGA,
// run-length coded, 128 texels a packet at the most) must hold the bytes their headers
// promise, and PNG chunks must lie inside the file.
bool HoldsClaimedTexels(ImageFileFormat kind, const uint8_t* p, size_t size) {
  if (kind == ImageFileFormat::Tga) {
    if (size < 18) return false;
    const uint64_t texels = static_cast<uint64_t>(Le16(p + 12)) * Le16(p + 14);
    const uint64_t texel_bytes = (p[16] + 7u) / 8u;
    const uint64_t data = 18u + p[0] + (p[1] ? Le16(p + 5) * ((p[7] + 7u) / 8u) : 0u);
    if (data > size) return false;
    const uint32_t type = p[2];
    if (type >= 1 && type <= 3) return texels * texel_bytes <= size - data;
    if (type >= 9 && type <= 11) return (texels + 127) / 128 * (1 + texel_bytes) <= size - data;
    return true;
  }
  if (kind == ImageFileFormat::Png) {  // every chunk inside the file, the last one too
    size_t at = 8;
    while (at + 8 <= size) {  // a length and a type: the decoder sizes its buffer from them
      const uint64_t length = (static_cast<uint64_t>(p[at]) << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
      if (size - at < 12 || length > size - at - 12) return false;
      at += 12 + static_cast<size_t>(length);
    }
    return true;
  }
  if (kind == ImageFileFormat::Jpeg) return JpegTablesFit(p, size);
  if (kind == ImageFileFormat::Bmp) {
    if (size < 30) return false;
    const uint32_t header = Le32(p + 14);
    uint64_t width = 0, height = 0, bits = 0;  // run-length coded ones are read elsewhere
    if (header == 12) {
      width = Le16(p + 18), height = Le16(p + 20), bits = Le16(p + 24);
    } else if (header >= 40) {
      const int32_t w = static_cast<int32_t>(Le32(p + 18)), h = static_cast<int32_t>(Le32(p + 22));
      width = w < 0 ? 0u - static_cast<uint64_t>(w) : static_cast<uint64_t>(w);
      height = h < 0 ? 0u - static_cast<uint64_t>(h) : static_cast<uint64_t>(h);
      bits = Le16(p + 28);
    }
    const uint64_t row = (width * bits + 31) / 32 * 4;
    return Le32(p + 10) <= size && row * height <= size - Le32(p + 10);
  }
  return true;
}

// Compressed texels have a least size: a JPEG block's DC code takes a bit or more for 64
// texels, and deflate expands a byte into 1032 at the most, each texel taking a bit or more.
bool DimensionsFit(ImageFileFormat kind, int w, int h, const uint8_t* p, size_t size) {
  const uint64_t texels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  if (kind == ImageFileFormat::Jpeg) return texels <= static_cast<uint64_t>(size) * 8 * 64 && JpegScansFit(p, size, texels);
  if (kind == ImageFileFormat::Png) return texels <= static_cast<uint64_t>(size) * 8 * 1032;
  return true;
}

bool SideFits(int side) { return side > 0 && static_cast<uint32_t>(side) <= kMaxTextureSide; }

GpuFormat FormatForComponents(int components) {
  return components == 2 || components == 4 ? GpuFormat::A8R8G8B8 : GpuFormat::X8R8G8B8;
}

uint32_t FaceCountOf(const ImageInfo& info) { return info.kind == GpuTextureKind::Cube ? kCubeFaceCount : 1; }

bool IsConsistent(const ImageData& image) {
  const ImageInfo& info = image.info;
  if (info.width == 0 || info.height == 0 || info.levels == 0 || info.levels > FullMipCount(info.width, info.height) ||
      image.surfaces.size() != size_t{FaceCountOf(info)} * info.levels) {
    return false;
  }
  for (size_t i = 0; i < image.surfaces.size(); ++i) {
    const uint32_t level = static_cast<uint32_t>(i % info.levels);
    if (image.surfaces[i].size() != FormatLevelBytes(info.format, MipSide(info.width, level), MipSide(info.height, level))) {
      return false;
    }
  }
  return true;
}

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool ReadImageInfo(const void* data, size_t size, ImageInfo* info) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p || !info || size == 0 || size > INT_MAX) return false;
  const ImageFileFormat kind = Sniff(p, size);
  const bool rle_bmp = kind == ImageFileFormat::Bmp && IsRleBmp(data, size);
  if (kind == ImageFileFormat::Dds || rle_bmp) {  // our own readers
    ImageData header;
    if (!(rle_bmp ? ReadRleBmp(data, size, &header, true) : ReadDds(data, size, &header, true))) return false;
    *info = header.info;
    return true;
  }
  int w = 0, h = 0, components = 0;
  if (!HoldsClaimedTexels(kind, p, size) || !stbi_info_from_memory(p, static_cast<int>(size), &w, &h, &components) ||
      !SideFits(w) || !SideFits(h) || !DimensionsFit(kind, w, h, p, size)) {
    return false;
  }
  *info = ImageInfo{static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, FormatForComponents(components),
                    GpuTextureKind::Texture2D, kind};
  return true;
}

bool DecodeImage(const void* data, size_t size, ImageData* out) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p || !out || size == 0 || size > INT_MAX) return false;
  const ImageFileFormat kind = Sniff(p, size);
  if (kind == ImageFileFormat::Dds) return ReadDds(data, size, out);
  if (kind == ImageFileFormat::Bmp && IsRleBmp(data, size)) return ReadRleBmp(data, size, out);
  ImageInfo claimed;
  if (!ReadImageInfo(data, size, &claimed)) return false;  // refuses what cannot hold its texels
  int w = 0, h = 0, components = 0;
  stbi_uc* rgba = stbi_load_from_memory(p, static_cast<int>(size), &w, &h, &components, 4);
  if (!rgba) return false;
  if (!SideFits(w) || !SideFits(h)) {  // stb_image lets some empty images through
    stbi_image_free(rgba);
    return false;
  }
  const GpuFormat format = FormatForComponents(components);
  out->info = ImageInfo{static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, format, GpuTextureKind::Texture2D, kind};
  out->surfaces.assign(1, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4));
  uint8_t* texels = out->surfaces[0].data();
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    texels[4 * i + 0] = rgba[4 * i + 2];
    texels[4 * i + 1] = rgba[4 * i + 1];
    texels[4 * i + 2] = rgba[4 * i + 0];
    texels[4 * i + 3] = format == GpuFormat::A8R8G8B8 ? rgba[4 * i + 3] : 255;
  }
  stbi_image_free(rgba);
  return true;
}

bool ReadTextureImage(GpuTexture& texture, ImageData* out) {
  if (!out) return false;
  out->info = ImageInfo{texture.Width(), texture.Height(), texture.Levels(), texture.Format(), texture.Kind(),
                        ImageFileFormat::Unknown};
  out->surfaces.assign(size_t{texture.FaceCount()} * texture.Levels(), {});
  for (uint32_t face = 0; face < texture.FaceCount(); ++face) {
    for (uint32_t level = 0; level < texture.Levels(); ++level) {
      std::vector<uint8_t>& surface = out->surfaces[face * texture.Levels() + level];
      if (texture.ReadLevel(level, static_cast<CubeFace>(face), &surface) != GpuResult::Ok) return false;
    }
  }
  return true;
}

std::vector<uint8_t> EncodeTexture(GpuTexture& texture, ImageFileFormat format) {
  std::vector<uint8_t> file;
  if (format == ImageFileFormat::Dds) {
    ImageData image;
    return ReadTextureImage(texture, &image) ? WriteDds(image) : file;
  }
  if (format != ImageFileFormat::Bmp && format != ImageFileFormat::Tga) return file;
  std::vector<uint8_t> level;
  if (texture.ReadLevel(0, CubeFace::PositiveX, &level) != GpuResult::Ok) return file;
  const uint32_t w = texture.Width(), h = texture.Height();
  std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
  if (!DecodeToArgb(texture.Format(), level.data(), FormatRowPitch(texture.Format(), w), w, h, argb.data())) return file;
  const int components = FormatHasAlpha(texture.Format()) ? 4 : 3;
  std::vector<uint8_t> pixels(argb.size() * components);
  for (size_t i = 0; i < argb.size(); ++i) {
    uint8_t* px = &pixels[i * components];
    px[0] = static_cast<uint8_t>(argb[i] >> 16);
    px[1] = static_cast<uint8_t>(argb[i] >> 8);
    px[2] = static_cast<uint8_t>(argb[i]);
    if (components == 4) px[3] = static_cast<uint8_t>(argb[i] >> 24);
  }
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  const int ok = format == ImageFileFormat::Bmp ? stbi_write_bmp_to_func(AppendBytes, &file, iw, ih, components, pixels.data())
                                                : stbi_write_tga_to_func(AppendBytes, &file, iw, ih, components, pixels.data());
  if (!ok) file.clear();
  return file;
}

bool SaveTextureToFile(GpuTexture& texture, const char* path, ImageFileFormat format) {
  if (!path) return false;
  const std::vector<uint8_t> file = EncodeTexture(texture, format);
  if (file.empty()) return false;
  return ReplaceFileBytes(path, file.data(), file.size()) == 0;
}

std::unique_ptr<GpuTexture> CreateTextureFromImage(GpuDevice& device, const ImageData& image, GpuPool pool,
                                                   GpuResult* result) {
  if (!IsConsistent(image)) {
    if (result) *result = GpuResult::InvalidArg;
    return nullptr;
  }
  const ImageInfo& info = image.info;
  const uint32_t levels = IsCompressedFormat(info.format) ? info.levels : FullMipCount(info.width, info.height);
  std::unique_ptr<GpuTexture> texture =
      info.kind == GpuTextureKind::Cube ? device.CreateCubeTexture(info.width, levels, info.format, pool, result)
                                        : device.CreateTexture(info.width, info.height, levels, info.format, pool, false, result);
  if (!texture) return nullptr;
  for (uint32_t face = 0; face < texture->FaceCount(); ++face) {
    const CubeFace f = static_cast<CubeFace>(face);
    for (uint32_t level = 0; level < levels; ++level) {
      LockedRect to, from;
      if (texture->Lock(level, nullptr, &to, f) != GpuResult::Ok) return nullptr;
      if (level < info.levels) {
        const std::vector<uint8_t>& surface = image.surfaces[face * info.levels + level];
        std::memcpy(to.bits, surface.data(), surface.size());
      } else if (texture->Lock(level - 1, nullptr, &from, f) == GpuResult::Ok) {
        BoxFilterLevel(info.format, from.bits, texture->LevelWidth(level - 1), texture->LevelHeight(level - 1), to.bits);
        texture->Unlock(level - 1, f);
      }
      texture->Unlock(level, f);
    }
  }
  return texture;
}

std::unique_ptr<GpuTexture> CreateTextureFromFileInMemory(GpuDevice& device, const void* data, size_t size,
                                                          GpuPool pool, GpuResult* result) {
  ImageData image;
  if (!DecodeImage(data, size, &image)) {
    if (result) *result = GpuResult::InvalidArg;
    return nullptr;
  }
  return CreateTextureFromImage(device, image, pool, result);
}

}  // namespace platform
