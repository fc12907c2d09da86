#include "render/sprites/sprite_pack.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/base/log.h"
#include "core/files/stream.h"
#include "core/interfaces/render_types.h"
#include "core/members/member_binders.h"
#include "render/server/pixel_format.h"

namespace {

uint16_t U16(const uint8_t* bytes, int32_t index) {
  return static_cast<uint16_t>(bytes[index * 2] | (bytes[index * 2 + 1] << 8));
}

// Reads exactly n bytes and moves the position; false when the stream holds fewer.
bool ReadExactly(InStream& in, void* buffer, int32_t n) {
  const int32_t got = in.Read(buffer, n);
  if (got > 0) in.Advance(got);
  return got == n;
}

bool Refuse(InStream& in, const char* why) {
  LogError("Sprite pack <%s>: %s", in.Name(), why);
  return false;
}

// Bytes the stream still holds; a stream of unknown size counts as holding nothing more.
int64_t Left(const InStream& in) { return std::max<int32_t>(in.Remaining(), 0); }

// The frame record's thirteen fields into the frame; false for values no frame can have.
bool TakeFrameRecord(const uint8_t* record, SpriteFrame* frame, int32_t* tile_count) {
  frame->width = U16(record, 0);
  frame->height = U16(record, 1);
  frame->pixel_format = U16(record, 2);
  frame->rect_x = U16(record, 3);
  frame->rect_y = U16(record, 4);
  frame->rect_w = U16(record, 5);
  frame->rect_h = U16(record, 6);
  const uint16_t flags = U16(record, 7);
  frame->border = (flags & 0x1) != 0;
  frame->base_frame = (flags & 0x2) ? 0 : -1;  // marks an overlay until the tables are complete
  *tile_count = U16(record, 8);
  frame->hotspot_x = U16(record, 9);
  frame->hotspot_y = U16(record, 10);
  frame->point2_x = U16(record, 11);
  frame->point2_y = U16(record, 12);
  // The pixels must have a size and a conversion to 32-bit.
  uint32_t in = 0, out = 0;
  return PixelFormatBytes(frame->pixel_format) > 0 && ConvertPixels(&out, kPixelA8R8G8B8, &in, frame->pixel_format, 0);
}

// The tile's sizes clipped to the frame's rect, never negative.
void ClipTile(const SpriteFrame& frame, SpriteTile* tile) {
  const int32_t right = static_cast<int32_t>(frame.rect_x + frame.rect_w) - tile->x;
  const int32_t bottom = static_cast<int32_t>(frame.rect_y + frame.rect_h) - tile->y;
  tile->clipped_width = std::clamp(right, 0, tile->side);
  tile->clipped_height = std::clamp(bottom, 0, tile->side);
  tile->x0 = static_cast<float>(tile->x);
  tile->y0 = static_cast<float>(tile->y);
  tile->x1 = static_cast<float>(tile->x + tile->clipped_width);
  tile->y1 = static_cast<float>(tile->y + tile->clipped_height);
}

bool ReadTiles(InStream& in, int32_t frame_index, int32_t count, SpriteFrame* frame) {
  if (Left(in) < static_cast<int64_t>(count) * kSpriteTileRecordBytes) return Refuse(in, "tile table past the end");
  const int32_t largest = kAtlasPageSide - (frame->border ? 2 : 0);
  frame->tiles.resize(static_cast<size_t>(count));
  int64_t pixels = 0;
  for (SpriteTile& tile : frame->tiles) {
    uint8_t record[kSpriteTileRecordBytes];
    if (!ReadExactly(in, record, kSpriteTileRecordBytes)) return Refuse(in, "tile record past the end");
    tile.x = U16(record, 0);
    tile.y = U16(record, 1);
    tile.side = U16(record, 2);
    tile.reserved = static_cast<int16_t>(U16(record, 3));
    tile.frame = frame_index;
    if (tile.side == 0 || tile.side > largest) return Refuse(in, "tile side does not fit an atlas page");
    ClipTile(*frame, &tile);
    pixels += static_cast<int64_t>(frame->TileWidth(tile)) * frame->TileHeight(tile);
  }
  // Up to 65535 tiles of 256 x 256 pixels: more than a count of the pack's pixel memory holds.
  if (pixels > std::numeric_limits<int32_t>::max()) return Refuse(in, "frame of more pixels than a pack can hold");
  frame->pixel_count = static_cast<int32_t>(pixels);
  return true;
}

// Each overlay frame's base: the nearest earlier frame that is no overlay; a first overlay
// has none, so no frame is ever drawn beneath itself.
void LinkOverlays(std::vector<SpriteFrame>& frames) {
  int32_t last_plain = -1;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].base_frame < 0) {
      last_plain = static_cast<int32_t>(i);
    } else {
      frames[i].base_frame = last_plain;
    }
  }
}

}  // namespace

bool ReadSpriteTables(InStream& in, SpriteTables* tables) {
  tables->frames.clear();
  uint8_t header[kSpriteHeaderBytes];
  if (!ReadExactly(in, header, kSpriteHeaderBytes)) return Refuse(in, "header past the end");
  const int32_t frame_count = header[4] | (header[5] << 8);
  if (Left(in) < static_cast<int64_t>(frame_count) * kSpriteFrameRecordBytes) {
    return Refuse(in, "frame table past the end");
  }
  tables->frames.resize(static_cast<size_t>(frame_count));
  int64_t pixel_bytes = 0;
  for (int32_t i = 0; i < frame_count; ++i) {
    SpriteFrame& frame = tables->frames[static_cast<size_t>(i)];
    uint8_t record[kSpriteFrameRecordBytes];
    int32_t tile_count = 0;
    if (!ReadExactly(in, record, kSpriteFrameRecordBytes)) return Refuse(in, "frame record past the end");
    if (!TakeFrameRecord(record, &frame, &tile_count)) return Refuse(in, "frame of an unknown pixel format");
    if (!ReadTiles(in, i, tile_count, &frame)) return false;
    frame.pixel_offset = static_cast<uint32_t>(pixel_bytes);
    pixel_bytes += static_cast<int64_t>(frame.pixel_count) * PixelFormatBytes(frame.pixel_format);
    if (pixel_bytes > Left(in) + in.Position()) return Refuse(in, "pixel data past the end");
  }
  tables->pixel_data_offset = in.Position();
  if (pixel_bytes > Left(in)) return Refuse(in, "pixel data past the end");
  LinkOverlays(tables->frames);
  return true;
}

void JSpritePack::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindIntAccessor(info, "NumFrames", &JSpritePack::GetNumFrames, nullptr);
  BindBool(info, "AlwaysCache", &JSpritePack::always_cache);
}
