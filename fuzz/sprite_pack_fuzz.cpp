// Arbitrary bytes as a "tspr" sprite pack: the reader refuses what lies about its sizes, and
// what it accepts has tiles that fit an atlas page and pixel data inside the file.
#include <cstddef>
#include <cstdint>

#include "core/files/stream.h"
#include "core/interfaces/render_types.h"
#include "fuzz/fuzz_flags.h"
#include "render/sprites/sprite_pack.h"

// A frame may hold 65535 tiles of 8 bytes each: the longest inputs must reach the size at
// which its pixel count no longer fits 32 bits (32768 tiles of 256 x 256).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static char max_len[] = "-max_len=524352";
  PrependFuzzerFlag(argc, argv, max_len);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7fffffff) return 0;
  MemInStream in(data, static_cast<int32_t>(size));
  SpriteTables tables;
  if (!ReadSpriteTables(in, &tables)) return 0;
  int64_t pixel_bytes = 0;
  for (size_t i = 0; i < tables.frames.size(); ++i) {
    const SpriteFrame& frame = tables.frames[i];
    if (frame.base_frame >= static_cast<int32_t>(i)) __builtin_trap();  // never itself or later
    if (frame.pixel_count < 0) __builtin_trap();
    for (const SpriteTile& tile : frame.tiles) {
      if (tile.clipped_width < 0 || tile.clipped_height < 0 || tile.clipped_width > tile.side ||
          tile.clipped_height > tile.side || frame.TileWidth(tile) > kAtlasPageSide) {
        __builtin_trap();
      }
    }
    pixel_bytes += static_cast<int64_t>(frame.pixel_count) * PixelFormatBytes(frame.pixel_format);
  }
  if (tables.pixel_data_offset + pixel_bytes > static_cast<int64_t>(size)) __builtin_trap();
  return 0;
}
