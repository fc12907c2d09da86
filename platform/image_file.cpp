/*
 * Reads image files into ImageData, writes textures out as DDS, BMP or TGA, and builds device
 * textures from decoded images. The file kind comes from the leading bytes: DDS goes through
 * ReadDds/WriteDds and the other kinds through stb_image. A non-DDS image becomes one 32-bit level
 * in B, G, R, A byte order. Surfaces are kept face-major at index face * levels + level. Texture
 * creation first checks counts and sizes against the info, then copies the given levels and
 * box-filters any further levels.
 */
#include "platform/image_file.h"

#include <climits>
#include <cstring>
#include <fstream>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "platform/gpu_pixels.h"

namespace platform {
namespace {

// Magics are tried in order, and a buffer shorter than a magic never matches it, so short or
// unknown data falls through to Tga.
ImageFileFormat Sniff(const uint8_t* p, size_t size) {
  auto starts = [p, size](const char* magic, size_t n) { return size >= n && std::memcmp(p, magic, n) == 0; };
  if (starts("DDS ", 4)) return ImageFileFormat::Dds;
  if (starts("\x89PNG", 4)) return ImageFileFormat::Png;
  if (starts("\xff\xd8\xff", 3)) return ImageFileFormat::Jpeg;
  if (starts("BM", 2)) return ImageFileFormat::Bmp;
  return ImageFileFormat::Tga;  // the one format without a magic
}

// stb counts 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA; only the even counts carry alpha.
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
    // Because surfaces are face-major, i % levels is the mip level; for a cube with 3 levels,
    // surface 4 is face 1, level 1.
    const uint32_t level = static_cast<uint32_t>(i % info.levels);
    if (image.surfaces[i].size() != FormatLevelBytes(info.format, MipSide(info.width, level), MipSide(info.height, level))) {
      return false;
    }
  }
  return true;
}

// Serves as the stb write callback: context is the output vector, and chunks are appended in the
// order stb emits them.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool ReadImageInfo(const void* data, size_t size, ImageInfo* info) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // stb takes int lengths, so larger buffers are refused.
  if (!p || !info || size == 0 || size > INT_MAX) return false;
  const ImageFileFormat kind = Sniff(p, size);
  if (kind == ImageFileFormat::Dds) {
    ImageData header;
    if (!ReadDds(data, size, &header, true)) return false;
    *info = header.info;
    return true;
  }
  int w = 0, h = 0, components = 0;
  // Reads only the dimensions and component count without decoding; non-DDS images always report
  // one level.
  if (!stbi_info_from_memory(p, static_cast<int>(size), &w, &h, &components)) return false;
  *info = ImageInfo{static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, FormatForComponents(components),
                    GpuTextureKind::Texture2D, kind};
  return true;
}

bool DecodeImage(const void* data, size_t size, ImageData* out) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p || !out || size == 0 || size > INT_MAX) return false;
  const ImageFileFormat kind = Sniff(p, size);
  if (kind == ImageFileFormat::Dds) return ReadDds(data, size, out);
  int w = 0, h = 0, components = 0;
  // Requesting 4 channels makes the buffer RGBA whatever `components` reports, so the loop can
  // step by 4.
  stbi_uc* rgba = stbi_load_from_memory(p, static_cast<int>(size), &w, &h, &components, 4);
  if (!rgba) return false;
  const GpuFormat format = FormatForComponents(components);
  out->info = ImageInfo{static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, format, GpuTextureKind::Texture2D, kind};
  out->surfaces.assign(1, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4));
  uint8_t* texels = out->surfaces[0].data();
  // Swaps R and B into the B, G, R, A memory order; RGBA bytes 10,20,30,40 become 30,20,10,40, or
  // 30,20,10,255 when the source had no alpha.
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
  // Makes one empty vector per face and level for ReadLevel to fill; the first failing read stops
  // with `out` partly filled.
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
    // DDS keeps every face and level, while BMP and TGA below write only level 0 of the first
    // face.
    return ReadTextureImage(texture, &image) ? WriteDds(image) : file;
  }
  if (format != ImageFileFormat::Bmp && format != ImageFileFormat::Tga) return file;
  std::vector<uint8_t> level;
  if (texture.ReadLevel(0, CubeFace::PositiveX, &level) != GpuResult::Ok) return file;
  const uint32_t w = texture.Width(), h = texture.Height();
  std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
  // Converting to packed ARGB words gives the byte extraction one layout whatever the texture
  // format.
  if (!DecodeToArgb(texture.Format(), level.data(), FormatRowPitch(texture.Format(), w), w, h, argb.data())) return file;
  const int components = FormatHasAlpha(texture.Format()) ? 4 : 3;
  std::vector<uint8_t> pixels(argb.size() * components);
  for (size_t i = 0; i < argb.size(); ++i) {
    uint8_t* px = &pixels[i * components];
    // For 0x80FF4010 this yields 255, 64, 16 and then alpha 128.
    px[0] = static_cast<uint8_t>(argb[i] >> 16);
    px[1] = static_cast<uint8_t>(argb[i] >> 8);
    px[2] = static_cast<uint8_t>(argb[i]);
    if (components == 4) px[3] = static_cast<uint8_t>(argb[i] >> 24);
  }
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  const int ok = format == ImageFileFormat::Bmp ? stbi_write_bmp_to_func(AppendBytes, &file, iw, ih, components, pixels.data())
                                                : stbi_write_tga_to_func(AppendBytes, &file, iw, ih, components, pixels.data());
  // Partial output from a failed writer is dropped, so an empty result always means failure.
  if (!ok) file.clear();
  return file;
}

bool SaveTextureToFile(GpuTexture& texture, const char* path, ImageFileFormat format) {
  if (!path) return false;
  const std::vector<uint8_t> file = EncodeTexture(texture, format);
  if (file.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // The result follows the stream state after flushing, so a failed open or write gives false.
  return static_cast<bool>(out.flush());
}

std::unique_ptr<GpuTexture> CreateTextureFromImage(GpuDevice& device, const ImageData& image, GpuPool pool,
                                                   GpuResult* result) {
  if (!IsConsistent(image)) {
    if (result) *result = GpuResult::InvalidArg;
    return nullptr;
  }
  const ImageInfo& info = image.info;
  // Compressed formats keep exactly the image's levels; uncompressed ones get a full chain, and
  // the levels past info.levels are generated.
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
  // Every decode failure is reported as InvalidArg.
  if (!DecodeImage(data, size, &image)) {
    if (result) *result = GpuResult::InvalidArg;
    return nullptr;
  }
  return CreateTextureFromImage(device, image, pool, result);
}

}  // namespace platform
