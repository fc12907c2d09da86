// DDS files: a 4-byte magic, a 124-byte header with a 32-byte pixel format, then every
// face's mip chain, level after level.
#include <cstring>

#include "platform/gpu/gpu_pixels.h"
#include "platform/images/image_file.h"

namespace platform {
namespace {

// ReadDds refuses anything shorter than this before reading a field, so every Read32 at the
// offsets below (the last, kCaps2, ends at 116) stays inside the buffer.
constexpr size_t kHeaderBytes = 128;  // magic and header
constexpr uint32_t kMagic = 0x20534444;  // "DDS "

// Written together by WriteDds; of these, ReadDds only looks at kFlagMipCount.
constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8;
constexpr uint32_t kFlagPixelFormat = 0x1000, kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000;
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCc = 0x4, kPfRgb = 0x40, kPfBumpDuDv = 0x80000;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipmap = 0x400000;
// A cube is read only when every bit of kCaps2AllFaces is set, and WriteDds sets them all.
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xfc00, kCaps2Volume = 0x200000;

// Header fields by byte offset from the start of the file.
enum : size_t {
  // Offsets count the 4-byte magic, so the header's own first field, its size, sits at 4.
  kSize = 4, kFlags = 8, kHeight = 12, kWidth = 16, kPitch = 20, kMipCount = 28,
  kPfSize = 76, kPfFlags = 80, kFourCc = 84, kBitCount = 88, kRedMask = 92, kGreenMask = 96,
  kBlueMask = 100, kAlphaMask = 104, kCaps = 108, kCaps2 = 112,
};

// The first character goes in the lowest byte, the order Read32 uses, so a code compares equal to
// the same four bytes read from the file.
constexpr uint32_t FourCc(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

uint32_t Read32(const uint8_t* p, size_t offset) {
  return static_cast<uint32_t>(p[offset]) | (static_cast<uint32_t>(p[offset + 1]) << 8) |
         (static_cast<uint32_t>(p[offset + 2]) << 16) | (static_cast<uint32_t>(p[offset + 3]) << 24);
}

void Write32(uint8_t* p, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// One row both tells FormatOf which pixel format means this GpuFormat and gives WriteDds the
// fields to write for it.
struct MaskFormat {
  GpuFormat format;
  uint32_t flags;  // kPfRgb, kPfAlpha or kPfBumpDuDv, with kPfAlphaPixels when alpha is there
  uint32_t bits;
  uint32_t r, g, b, a;
};

constexpr MaskFormat kMaskFormats[] = {
    {GpuFormat::A8R8G8B8, kPfRgb | kPfAlphaPixels, 32, 0xff0000, 0xff00, 0xff, 0xff000000},
    {GpuFormat::X8R8G8B8, kPfRgb, 32, 0xff0000, 0xff00, 0xff, 0},
    {GpuFormat::R8G8B8, kPfRgb, 24, 0xff0000, 0xff00, 0xff, 0},
    {GpuFormat::R5G6B5, kPfRgb, 16, 0xf800, 0x7e0, 0x1f, 0},
    {GpuFormat::X1R5G5B5, kPfRgb, 16, 0x7c00, 0x3e0, 0x1f, 0},
    {GpuFormat::A4R4G4B4, kPfRgb | kPfAlphaPixels, 16, 0xf00, 0xf0, 0xf, 0xf000},
    {GpuFormat::A8, kPfAlpha, 8, 0, 0, 0, 0xff},
    {GpuFormat::V8U8, kPfBumpDuDv, 16, 0xff, 0xff00, 0, 0},
};

struct CodeFormat {
  uint32_t code;
  GpuFormat format;
};

// Four-character codes, and the numeric format codes some writers put in their place.
constexpr CodeFormat kCodeFormats[] = {
    {FourCc('D', 'X', 'T', '1'), GpuFormat::Dxt1}, {FourCc('D', 'X', 'T', '3'), GpuFormat::Dxt3},
    {FourCc('D', 'X', 'T', '5'), GpuFormat::Dxt5}, {20, GpuFormat::R8G8B8},
    {21, GpuFormat::A8R8G8B8},                     {22, GpuFormat::X8R8G8B8},
    {23, GpuFormat::R5G6B5},                       {24, GpuFormat::X1R5G5B5},
    {26, GpuFormat::A4R4G4B4},                     {28, GpuFormat::A8},
    {60, GpuFormat::V8U8},
};

// When the four-character flag is set, only the code table is tried: an unknown code gives Unknown
// with no fallback to masks. For example, kPfRgb at 16 bits with masks 0xf800, 0x7e0 and 0x1f and
// no alpha matches the R5G6B5 row.
GpuFormat FormatOf(const uint8_t* p) {
  const uint32_t flags = Read32(p, kPfFlags);
  if (flags & kPfFourCc) {
    const uint32_t code = Read32(p, kFourCc);
    for (const CodeFormat& c : kCodeFormats) {
      if (c.code == code) return c.format;
    }
    return GpuFormat::Unknown;
  }
  // Each table row holds a single one of these bits, so a file setting two of them matches no row.
  const uint32_t kind = flags & (kPfRgb | kPfAlpha | kPfBumpDuDv);
  // Either flag counts as alpha, which lets an A8 file match its row whether it sets kPfAlpha
  // alone or with kPfAlphaPixels.
  const bool alpha = (flags & (kPfAlphaPixels | kPfAlpha)) != 0;
  for (const MaskFormat& m : kMaskFormats) {
    const bool m_alpha = (m.flags & (kPfAlphaPixels | kPfAlpha)) != 0;
    if ((m.flags & ~kPfAlphaPixels) != kind || m.bits != Read32(p, kBitCount) || m_alpha != alpha) continue;
    // Alpha-only rows check no colour mask, and bump rows skip the blue mask.
    const bool colour_masks = kind == kPfAlpha || (Read32(p, kRedMask) == m.r && Read32(p, kGreenMask) == m.g &&
                                                   (kind == kPfBumpDuDv || Read32(p, kBlueMask) == m.b));
    // The alpha mask is compared only when the file claims alpha, so an X8R8G8B8 file may carry
    // any value there.
    if (colour_masks && (!alpha || Read32(p, kAlphaMask) == m.a)) return m.format;
  }
  return GpuFormat::Unknown;
}

// The bytes of one face's whole mip chain, summed in 64 bits so a large claimed chain cannot wrap
// before it is compared with the file's size.
uint64_t ChainBytes(const ImageInfo& info) {
  uint64_t bytes = 0;
  for (uint32_t level = 0; level < info.levels; ++level) {
    bytes += FormatLevelBytes(info.format, MipSide(info.width, level), MipSide(info.height, level));
  }
  return bytes;
}

uint32_t FaceCountOf(const ImageInfo& info) { return info.kind == GpuTextureKind::Cube ? kCubeFaceCount : 1; }

}  // namespace

// Surfaces come out face by face, each face's levels in order; with header_only the info is filled
// and no surface is kept.
bool ReadDds(const void* data, size_t size, ImageData* out, bool header_only) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p || !out || size < kHeaderBytes || Read32(p, 0) != kMagic || Read32(p, kSize) != 124 ||
      Read32(p, kPfSize) != 32) {
    return false;
  }
  ImageInfo info;
  info.file_format = ImageFileFormat::Dds;
  info.width = Read32(p, kWidth);
  info.height = Read32(p, kHeight);
  info.format = FormatOf(p);
  const uint32_t caps2 = Read32(p, kCaps2);
  if (info.width == 0 || info.height == 0 || info.width > kMaxTextureSide || info.height > kMaxTextureSide ||
      info.format == GpuFormat::Unknown || (caps2 & kCaps2Volume) != 0) {
    return false;
  }
  // A mip count without its flag is ignored, and a count of 0 also means one level.
  const uint32_t mips = (Read32(p, kFlags) & kFlagMipCount) ? Read32(p, kMipCount) : 0;
  info.levels = mips == 0 ? 1 : mips;
  if (info.levels > FullMipCount(info.width, info.height)) return false;
  if (caps2 & kCaps2Cube) {
    // Only square cubes with all six faces are read.
    if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || info.width != info.height) return false;  // no partial cubes
    info.kind = GpuTextureKind::Cube;
  }
  const uint64_t face_bytes = ChainBytes(info);
  // The subtraction cannot wrap because size was checked against kHeaderBytes above; bytes after
  // the last surface are allowed.
  if (face_bytes * FaceCountOf(info) > size - kHeaderBytes) return false;
  out->info = info;
  out->surfaces.clear();
  if (header_only) return true;
  const uint8_t* at = p + kHeaderBytes;
  for (uint32_t face = 0; face < FaceCountOf(info); ++face) {
    for (uint32_t level = 0; level < info.levels; ++level) {
      const size_t bytes = FormatLevelBytes(info.format, MipSide(info.width, level), MipSide(info.height, level));
      out->surfaces.emplace_back(at, at + bytes);
      at += bytes;
    }
  }
  return true;
}

// Returns an empty vector when the info and surfaces disagree in any checked way, so callers treat
// empty as failure.
std::vector<uint8_t> WriteDds(const ImageData& image) {
  const ImageInfo& info = image.info;
  const uint32_t faces = FaceCountOf(info);
  if (info.format == GpuFormat::Unknown || info.width == 0 || info.height == 0 || info.levels == 0 ||
      info.levels > FullMipCount(info.width, info.height) || image.surfaces.size() != size_t{faces} * info.levels ||
      (info.kind == GpuTextureKind::Cube && info.width != info.height)) {
    return {};
  }
  // The level of surface i is i modulo the level count, matching the face-major order ReadDds
  // produces.
  for (uint32_t i = 0; i < image.surfaces.size(); ++i) {
    const uint32_t level = i % info.levels;
    if (image.surfaces[i].size() != FormatLevelBytes(info.format, MipSide(info.width, level), MipSide(info.height, level))) {
      return {};
    }
  }
  // Zero-filled, so every header field not written below reads as 0.
  std::vector<uint8_t> file(kHeaderBytes, 0);
  uint8_t* p = file.data();
  const bool compressed = IsCompressedFormat(info.format);
  Write32(p, 0, kMagic);
  Write32(p, kSize, 124);
  Write32(p, kFlags, kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat | (info.levels > 1 ? kFlagMipCount : 0) |
                         (compressed ? kFlagLinearSize : kFlagPitch));
  Write32(p, kHeight, info.height);
  Write32(p, kWidth, info.width);
  // Compressed formats record the top level's whole byte count, others one row's pitch, as the
  // linear-size or pitch flag above says.
  Write32(p, kPitch, compressed ? static_cast<uint32_t>(FormatLevelBytes(info.format, info.width, info.height))
                                : FormatRowPitch(info.format, info.width));
  // Always written, but ReadDds heeds it only with kFlagMipCount, which is set just for more than
  // one level.
  Write32(p, kMipCount, info.levels);
  Write32(p, kPfSize, 32);
  if (compressed) {
    Write32(p, kPfFlags, kPfFourCc);
    for (const CodeFormat& c : kCodeFormats) {
      if (c.format == info.format) {
        Write32(p, kFourCc, c.code);
        break;
      }
    }
  } else {
    // There is no break, but each format appears once in the table, so at most one row writes the
    // pixel format.
    for (const MaskFormat& m : kMaskFormats) {
      if (m.format != info.format) continue;
      Write32(p, kPfFlags, m.flags);
      Write32(p, kBitCount, m.bits);
      Write32(p, kRedMask, m.r);
      Write32(p, kGreenMask, m.g);
      Write32(p, kBlueMask, m.b);
      Write32(p, kAlphaMask, m.a);
    }
  }
  const bool complex = info.levels > 1 || info.kind == GpuTextureKind::Cube;
  Write32(p, kCaps, kCapsTexture | (complex ? kCapsComplex : 0) | (info.levels > 1 ? kCapsMipmap : 0));
  Write32(p, kCaps2, info.kind == GpuTextureKind::Cube ? kCaps2Cube | kCaps2AllFaces : 0);
  // Appended in stored order, the same order ReadDds slices them back out.
  for (const std::vector<uint8_t>& surface : image.surfaces) file.insert(file.end(), surface.begin(), surface.end());
  return file;
}

}  // namespace platform
