// The "tspr" reader on good and lying files, and the atlas pages' block allocator.
#include "render/sprites/sprite_pack.h"

#include <gtest/gtest.h>

#include "core/files/stream.h"
#include "render/sprites/sprite_atlas.h"
#include "support/log_capture.h"
#include "support/sprite_file_builder.h"

namespace {

// Reads the tables from a string held in memory, so a test can cut or patch the bytes of a pack
// before reading.
bool Read(const std::string& bytes, SpriteTables* tables) {
  MemInStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  return ReadSpriteTables(in, tables);
}

// Overwrites two bytes in place, low byte first. The string must already reach at + 1.
void PutU16(std::string& bytes, size_t at, uint16_t v) {
  bytes[at] = static_cast<char>(v & 0xff);
  bytes[at + 1] = static_cast<char>(v >> 8);
}

TEST(SpriteFile, TablesHoldEveryFieldAndClippedTiles) {
  // A 40 × 20 frame in 32-pixel tiles needs two tiles. The second starts at x 32, so it keeps 40 −
  // 32 = 8 columns and all 20 rows.
  TestSpriteFrame a = SolidSpriteFrame(40, 20, 0xff00ff00, 32);  // tiles clipped to 8 and 20 pixels
  a.hotspot_x = 3, a.hotspot_y = 4, a.point2_x = 5, a.point2_y = 6;
  TestSpriteFrame b = SolidSpriteFrame(30, 30, 0xf0f0, 32);
  b.format = 0;
  b.flags = 0x3;  // bordered overlay
  TestSpriteFrame c = SolidSpriteFrame(8, 8, 0xffffffff, 8);
  c.rect_x = 6;  // the tile starts left of the rect's right edge minus its side: clipped to 8
  const std::string bytes = BuildSpritePack({a, b, c});
  SpriteTables tables;
  ASSERT_TRUE(Read(bytes, &tables));
  ASSERT_EQ(tables.frames.size(), 3u);
  const SpriteFrame& fa = tables.frames[0];
  EXPECT_EQ(fa.width, 40);
  EXPECT_EQ(fa.hotspot_x, 3.0f);
  EXPECT_EQ(fa.point2_y, 6.0f);
  ASSERT_EQ(fa.tiles.size(), 2u);
  EXPECT_EQ(fa.tiles[0].clipped_width, 32);
  EXPECT_EQ(fa.tiles[1].clipped_width, 8);
  EXPECT_EQ(fa.tiles[1].clipped_height, 20);
  EXPECT_EQ(fa.tiles[1].x1, 40.0f);
  // The pixel count sums the clipped tile areas: 32 × 20 + 8 × 20 = 800.
  EXPECT_EQ(fa.pixel_count, 32 * 20 + 8 * 20);
  EXPECT_EQ(fa.base_frame, -1);
  const SpriteFrame& fb = tables.frames[1];
  EXPECT_TRUE(fb.border);
  EXPECT_EQ(fb.base_frame, 0);
  EXPECT_EQ(fb.pixel_count, 32 * 32);  // (30 + 2) squared
  // The second frame's pixels start right after the first's at 4 bytes per pixel: 800 × 4 = 3200.
  EXPECT_EQ(fb.pixel_offset, static_cast<uint32_t>(fa.pixel_count * 4));
  EXPECT_EQ(tables.frames[2].tiles[0].clipped_width, 8);
  // A 14-byte header, three 26-byte frame records, then four 8-byte tile records, two for the
  // first frame and one for each of the others.
  EXPECT_EQ(tables.pixel_data_offset, 14 + 3 * 26 + (2 + 1 + 1) * 8);
}

// An overlay frame does not become a base, so two overlays in a row both have none.
TEST(SpriteFile, AFirstOverlayFrameHasNoBase) {
  TestSpriteFrame overlay = SolidSpriteFrame(4, 4, 0xffffffff, 4);
  overlay.flags = 0x2;
  SpriteTables tables;
  ASSERT_TRUE(Read(BuildSpritePack({overlay, overlay}), &tables));
  EXPECT_EQ(tables.frames[0].base_frame, -1);
  EXPECT_EQ(tables.frames[1].base_frame, -1);
}

TEST(SpriteFile, ClippedSizesAreNeverNegative) {
  TestSpriteFrame f = SolidSpriteFrame(16, 16, 0xffffffff, 16);
  // The tile at 40, 40 lies beyond the 16 × 16 rect. Its clipped sizes stop at 0, so it adds
  // nothing to the pixel count of 256.
  f.tiles.push_back({40, 40, 16});  // wholly outside the rect: no pixels
  SpriteTables tables;
  ASSERT_TRUE(Read(BuildSpritePack({f}), &tables));
  EXPECT_EQ(tables.frames[0].tiles[1].clipped_width, 0);
  EXPECT_EQ(tables.frames[0].tiles[1].clipped_height, 0);
  EXPECT_EQ(tables.frames[0].pixel_count, 256);
}

TEST(SpriteFile, TruncatedOrLyingFilesAreRefusedWithOneLine) {
  const std::string good = BuildSpritePack({SolidSpriteFrame(16, 16, 0xffffffff, 16)});
  // With one frame and one tile, the frame record starts at byte 14 and the tile record at 14 + 26
  // = 40. The patches below use offsets from those two points.
  const size_t frame = 14, tile = 14 + 26;
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", ""});
  cases.push_back({"half a header", good.substr(0, 9)});
  cases.push_back({"frame record cut", good.substr(0, frame + 10)});
  cases.push_back({"tile record cut", good.substr(0, tile + 4)});
  cases.push_back({"pixels cut", good.substr(0, good.size() - 1)});
  std::string many_frames = good;
  PutU16(many_frames, 4, 60000);
  cases.push_back({"frame count past the end", many_frames});
  std::string many_tiles = good;
  PutU16(many_tiles, frame + 16, 65535);
  cases.push_back({"tile count past the end", many_tiles});
  std::string zero_side = good;
  PutU16(zero_side, tile + 4, 0);
  cases.push_back({"tile side 0", zero_side});
  std::string huge_side = good;
  PutU16(huge_side, tile + 4, 257);
  cases.push_back({"tile side above a page", huge_side});
  // A bordered tile gains one pixel on each side, as the 30 → 32 frame above shows. A 256 side
  // therefore needs 258, which no page holds.
  std::string bordered_256 = BuildSpritePack({SolidSpriteFrame(256, 256, 0xffffffff, 256)});
  PutU16(bordered_256, frame + 14, 0x1);
  cases.push_back({"bordered tile above a page", bordered_256});
  std::string format = good;
  PutU16(format, frame + 4, 255);
  cases.push_back({"pixel format without a size", format});
  std::string big_rect = good;
  PutU16(big_rect, frame + 10, 60000);  // rect w: the tile would hold more pixels than the file
  PutU16(big_rect, tile + 4, 200);
  cases.push_back({"pixels promised beyond the file", big_rect});
  // The pack is cut after the frame record and one 8-byte record is appended per tile. 32768 tiles
  // × 65536 pixels each gives 2^31, one past the largest int32_t.
  std::string overflowing = good.substr(0, tile);  // 32768 whole tiles of 256 x 256: 2^31 pixels
  PutU16(overflowing, frame + 0, 256), PutU16(overflowing, frame + 2, 256);
  PutU16(overflowing, frame + 10, 256), PutU16(overflowing, frame + 12, 256);
  PutU16(overflowing, frame + 16, 32768);
  for (int i = 0; i < 32768; ++i) overflowing += std::string("\0\0\0\0\0\x01\0\0", 8);
  cases.push_back({"more pixels than a count holds", overflowing});
  for (const Case& c : cases) {
    LogCapture log;
    SpriteTables tables;
    EXPECT_FALSE(Read(c.bytes, &tables)) << c.what;
    // Every refusal must log exactly one line, not none and not one per bad field.
    EXPECT_EQ(log.Messages().size(), 1u) << c.what;
  }
}

TEST(BlockAllocator, SplitsDownAndHandsOutQuarters) {
  BlockAllocator allocator;
  int32_t x = 0, y = 0;
  // A page of 256 × 256 splits down to 64-pixel blocks. The four quarters of the last 128 block go
  // out from its far corner back toward its origin.
  const std::pair<int32_t, int32_t> expected[] = {{192, 192}, {192, 128}, {128, 192}, {128, 128}};
  for (auto [ex, ey] : expected) {
    ASSERT_TRUE(allocator.Allocate(6, &x, &y));
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey);
  }
  // 65536 − 4 × 4096 = 49152 remains free after four 64 × 64 blocks.
  EXPECT_EQ(allocator.FreeArea(), 65536 - 4 * 64 * 64);
  EXPECT_FALSE(allocator.Allocate(9, &x, &y));  // above the page
  ASSERT_TRUE(allocator.Allocate(7, &x, &y));   // the three other 128 blocks remain
  ASSERT_TRUE(allocator.Allocate(7, &x, &y));
  ASSERT_TRUE(allocator.Allocate(7, &x, &y));
  EXPECT_FALSE(allocator.Allocate(0, &x, &y));  // full
  // Emptying returns the whole page, so a level 8 request gets the block at 0, 0 again.
  allocator.Empty();
  ASSERT_TRUE(allocator.Allocate(8, &x, &y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST(BlockAllocator, ATileTakesTheNextLargerBlock) {
  // The level is the smallest power of two that covers the side: 30 and 32 both need 32 (level 5),
  // while 33 needs 64 (level 6).
  const std::pair<int32_t, int32_t> cases[] = {{1, 0}, {2, 1}, {3, 2}, {30, 5}, {32, 5}, {33, 6}, {256, 8}};
  for (auto [side, level] : cases) EXPECT_EQ(BlockLevelFor(side), level) << side;
}

}  // namespace
