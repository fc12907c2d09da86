#pragma once
// Sprite packs: "tspr" files of frames cut into square tiles of pixels. A JSpritePack holds the
// frames and tiles read from one file; its pixels live in the draw server's pixel memory (or in
// blocks of their own with AlwaysCache) and reach the atlas tile by tile when first drawn.
//
// ReadSpriteTables checks every count and size against the bytes the stream holds: a table
// that runs past the end, a tile side of 0 or one that does not fit an atlas page, a pixel
// format without a size or pixel data beyond the file refuse the whole file with one error
// line. Nothing is reserved before the bytes that describe it are known to be there.
#include <cstdint>
#include <vector>

#include "core/interfaces/draw_interface.h"
#include "core/objects/object.h"

class InStream;

// One square piece of a frame, placed in the atlas on first draw.
struct SpriteTile {
  int32_t x = 0, y = 0, side = 0;                 // top-left corner in frame pixels, and its side
  int32_t clipped_width = 0, clipped_height = 0;  // the side clipped to the frame's rect
  int16_t reserved = 0;                           // read from the file, not used
  void* pixels = nullptr;                         // inside its frame's pixels
  uint32_t generation = 0;                        // of its atlas page at upload
  int32_t frame = 0, pack = -1;
  int32_t page = -1;                              // atlas page holding it, -1 when not placed
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;           // x, y, x + clipped width, y + clipped height
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;           // texture coordinates in its page
};

// One image of a pack.
struct SpriteFrame {
  int32_t width = 0, height = 0;              // natural drawing size
  float rect_x = 0, rect_y = 0, rect_w = 0, rect_h = 0;  // the area holding pixels
  float hotspot_x = 0, hotspot_y = 0;         // placed at the drawing position
  float point2_x = 0, point2_y = 0;           // a second point kept for callers
  bool border = false;                        // tiles carry a one-pixel border
  int32_t base_frame = -1;                    // drawn beneath an overlay frame, else -1
  int32_t pixel_format = 0;                   // format of its pixels in the file
  std::vector<SpriteTile> tiles;
  int32_t pixel_count = 0;                    // stored pixels over all tiles
  uint32_t pixel_offset = 0;                  // from the start of the pack's pixel data
  void* pixels = nullptr;                     // none until read and after the memory wrapped

  int32_t TileWidth(const SpriteTile& tile) const { return tile.clipped_width + (border ? 2 : 0); }
  int32_t TileHeight(const SpriteTile& tile) const { return tile.clipped_height + (border ? 2 : 0); }
};

// The file's tables, as ReadSpriteTables found them.
struct SpriteTables {
  std::vector<SpriteFrame> frames;
  int32_t pixel_data_offset = 0;  // stream position after the last tile record
};

constexpr int32_t kSpriteHeaderBytes = 14;
constexpr int32_t kSpriteFrameRecordBytes = 26;
constexpr int32_t kSpriteTileRecordBytes = 8;
constexpr int32_t kAtlasPageSide = 256;

// Reads the header and every frame and tile record from the stream's position; false (with
// one error line naming the stream) for a file that is truncated or whose numbers lie.
bool ReadSpriteTables(InStream& in, SpriteTables* tables);

// Bytes per stored pixel of a frame: 4 when kept as 32-bit, else 2 (A4R4G4B4).
inline bool KeptAs32Bit(const SpriteFrame& frame, bool always_cache) {
  return frame.pixel_format != 0 || always_cache;
}

class JSpritePack : public JObject {
  ENGINE_CLASS(JSpritePack)

 public:
  void Describe(ClassInfo& info) override;  // "NumFrames" (read only), "AlwaysCache"

  int32_t GetNumFrames() const { return static_cast<int32_t>(frames.size()); }
  bool GetAlwaysCache() const { return always_cache; }
  void SetAlwaysCache(bool on) { always_cache = on; }
  const SpriteFrame* Frame(int32_t index) const {
    return index >= 0 && index < GetNumFrames() ? &frames[static_cast<size_t>(index)] : nullptr;
  }

  bool always_cache = false;
  SpritePixelCallback callback = nullptr;
  std::vector<SpriteFrame> frames;
  int32_t pixel_data_offset = 0;
  bool said_too_large = false;  // a frame that does not fit the pixel memory has been named
};
