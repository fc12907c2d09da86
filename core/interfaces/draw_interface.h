#pragma once
// What widgets and the frame loop need of the draw server: sprite packs (skins and fonts are
// packs, addressed by handle, -1 for none), frame sizes, the debug outline and the flush
// that draws the queued primitives. The draw server publishes itself in g_draw_interface
// when constructed and clears it when destroyed; until then the global is null and callers
// draw nothing. The remaining drawing operations are added here by the draw server.
#include <cstdint>

#include "core/math/geometry2d.h"

// Called just before a sprite tile is uploaded: frame index, the tile's rectangle, its pixels
// (changeable in place) and whether they are 32-bit.
using SpritePixelCallback = void (*)(int32_t frame, const Rect& tile, void* pixels, bool is_32_bit);

class DrawInterface {
 public:
  virtual ~DrawInterface() = default;

  virtual void DrawRect(const Rect& rect, uint32_t argb) = 0;  // outline of four queued lines
  // The handle of the pack of that name, loading it on first use; -1 when there is none.
  virtual int32_t LoadSpritePack(const char* name, SpritePixelCallback callback, bool always_cache) = 0;
  virtual int32_t GetFrameHeight(int32_t pack, int32_t frame) = 0;  // 0 for a bad pack or frame
  virtual void Flush() = 0;  // draws and empties the queue
};

extern DrawInterface* g_draw_interface;  // null until the draw server exists
