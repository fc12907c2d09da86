#pragma once
// The sprite atlas: 256 x 256 textures ("spr16_%03d" A4R4G4B4, "spr32_%03d" A8R8G8B8) whose
// space a power-of-two block allocator per page hands out. Blocks are never freed one by one:
// a page is emptied as a whole (by eviction or a device reset) and takes a new generation, so
// every tile placed on it before sees that it must be uploaded again.
#include <array>
#include <cstddef>
#include <cstdint>

// Free blocks of one page, by level k (block side 2^k): at most three blocks a level.
class BlockAllocator {
 public:
  static constexpr int32_t kLevels = 17;
  static constexpr int32_t kTopLevel = 8;  // one block of 256

  BlockAllocator() { Empty(); }
  void Empty();  // one free block of the whole page at (0, 0)
  // A block of side 2^level; false when the page has none left.
  bool Allocate(int32_t level, int32_t* x, int32_t* y);
  int32_t FreeArea() const { return free_area_; }

 private:
  struct Level {
    std::array<float, 6> xy{};  // up to three blocks as (x, y) pairs
    uint16_t count = 0;
  };
  std::array<Level, kLevels> levels_{};
  int32_t top_level_ = kTopLevel;
  int32_t free_area_ = 0;
  int32_t total_area_ = 256 * 256;
};

// The level of a block that holds `side` pixels: the smallest power of two not below it.
int32_t BlockLevelFor(int32_t side);

struct AtlasPage {
  int32_t texture = -1;     // render-server texture, -1 none
  bool is_32_bit = false;   // A8R8G8B8, else A4R4G4B4
  uint32_t last_used = 0;   // the draw server's frame counter when last drawn from
  uint32_t generation = 0;  // a new value every time the page is emptied
  BlockAllocator allocator;
};

// The next value of the program-wide page generation (the first call gives 2).
uint32_t NextPageGeneration();
