#pragma once
// Image files held in memory, and textures made from them or saved into them. DDS files
// (mip chains, cube maps, DXT1/3/5 and the uncompressed formats of GpuFormat) go through our
// own reader and writer, and so do run-length coded BMP files (4 and 8 bits a texel); other
// BMP files, TGA, PNG and JPEG are read with stb_image, and textures are
// saved as BMP and TGA with stb_image_write. Every size, count and offset taken from a file
// is checked against the bytes there: a truncated or inconsistent file fails and nothing
// else happens. Nothing here logs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_types.h"

namespace platform {

enum class ImageFileFormat : uint8_t { Unknown, Bmp, Tga, Png, Jpeg, Dds };

struct ImageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levels = 0;  // mip levels stored in the file
  GpuFormat format = GpuFormat::Unknown;
  GpuTextureKind kind = GpuTextureKind::Texture2D;
  ImageFileFormat file_format = ImageFileFormat::Unknown;
};

// A decoded image: the texels of every face and level in `info.format`, tightly packed,
// face-major (surface face * levels + level). Files read through stb_image come out as
// A8R8G8B8 when they carry alpha and X8R8G8B8 otherwise, with one level.
struct ImageData {
  ImageInfo info;
  std::vector<std::vector<uint8_t>> surfaces;
};

bool ReadImageInfo(const void* data, size_t size, ImageInfo* info);  // the header only
bool DecodeImage(const void* data, size_t size, ImageData* out);

// DDS on its own.
bool ReadDds(const void* data, size_t size, ImageData* out, bool header_only = false);
std::vector<uint8_t> WriteDds(const ImageData& image);  // empty when the image is inconsistent
// Run-length coded BMP (BI_RLE8, BI_RLE4) on its own, as X8R8G8B8: stb_image reads no such file.
bool IsRleBmp(const void* data, size_t size);  // what the header's compression field says
bool ReadRleBmp(const void* data, size_t size, ImageData* out, bool header_only = false);
// Why a run-length coded BMP is not read (cut short, stored top-down, claiming more texels
// than its codes hold, of a size or depth not read), for the caller's line; null for a file
// that reads, or is no such BMP.
const char* DescribeRleBmpFault(const void* data, size_t size);

// The whole contents of a texture (what was rendered, for a render target).
bool ReadTextureImage(GpuTexture& texture, ImageData* out);
// Level 0 (first face) as a BMP or TGA file, or everything as a DDS file; empty on failure.
std::vector<uint8_t> EncodeTexture(GpuTexture& texture, ImageFileFormat format);
bool SaveTextureToFile(GpuTexture& texture, const char* path, ImageFileFormat format);

// A texture with the image's format and a full mip chain: levels the file lacks are box
// filtered from the one above (compressed images keep the levels they have).
std::unique_ptr<GpuTexture> CreateTextureFromImage(GpuDevice& device, const ImageData& image, GpuPool pool,
                                                   GpuResult* result = nullptr);
std::unique_ptr<GpuTexture> CreateTextureFromFileInMemory(GpuDevice& device, const void* data, size_t size,
                                                          GpuPool pool, GpuResult* result = nullptr);

}  // namespace platform
