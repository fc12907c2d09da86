/*
 * Hands out square power-of-two blocks of a 256-square page by splitting larger free blocks, and
 * counts page generations for the whole program.
 */
#include "render/sprites/sprite_atlas.h"

namespace {

uint32_t g_page_generation = 1;

}  // namespace

uint32_t NextPageGeneration() { return ++g_page_generation; }

// Example: a side of 20 gives 5 (32); any side of 1 or less gives 0.
int32_t BlockLevelFor(int32_t side) {
  int32_t level = 0;
  while ((1 << level) < side) ++level;
  return level;
}

void BlockAllocator::Empty() {
  for (Level& level : levels_) level.count = 0;
  top_level_ = kTopLevel;
  levels_[static_cast<size_t>(top_level_)].xy[0] = 0.0f;
  levels_[static_cast<size_t>(top_level_)].xy[1] = 0.0f;
  levels_[static_cast<size_t>(top_level_)].count = 1;
  free_area_ = total_area_;
}

bool BlockAllocator::Allocate(int32_t level, int32_t* x, int32_t* y) {
  if (level < 0 || level > top_level_) return false;
  Level* here = &levels_[static_cast<size_t>(level)];
  float bx = 0.0f, by = 0.0f;
  if (here->count > 0) {
    --here->count;
    bx = here->xy[here->count * 2u];
    by = here->xy[here->count * 2u + 1];
  } else {
    int32_t k = level + 1;
    while (k < kLevels - 1 && levels_[static_cast<size_t>(k)].count == 0) ++k;
    Level& found = levels_[static_cast<size_t>(k)];
    if (k >= kLevels - 1 || found.count == 0) return false;
    --found.count;
    bx = found.xy[found.count * 2u];
    by = found.xy[found.count * 2u + 1];
    // Split down to the level asked for: three quarters stay free, the last one goes on.
    for (int32_t j = k - 1; j >= level; --j) {
      const auto s = static_cast<float>(1 << j);
      levels_[static_cast<size_t>(j)].xy = {bx, by, bx, by + s, bx + s, by};
      levels_[static_cast<size_t>(j)].count = 3;
      bx += s;
      by += s;
    }
  }
  free_area_ -= (1 << level) * (1 << level);
  *x = static_cast<int32_t>(bx);
  *y = static_cast<int32_t>(by);
  return true;
}
