// The draw server's sprite packs, pixel memory and atlas: loading a pack, keeping its pixels,
// placing and uploading tiles, emptying pages.
#include <algorithm>
#include <cstring>

#include "core/base/inline_string.h"
#include "core/base/log.h"
#include "core/base/named_at.h"
#include "core/files/file_path.h"
#include "core/files/stream.h"
#include "core/interfaces/file_interface.h"
#include "core/interfaces/render_interface.h"
#include "platform/system/random.h"
#include "render/draw/draw_server.h"
#include "render/server/pixel_format.h"

namespace {

constexpr const char* kSpriteExtension = "tspr";

// Skips n bytes of the stream; false when it holds fewer.
bool Skip(InStream& in, int64_t n) {
  if (n < 0 || n > 0x7fffffff) return false;
  const int32_t got = in.Read(nullptr, static_cast<int32_t>(n));
  if (got > 0) in.Advance(got);
  return got == n;
}

}  // namespace

JSpritePack* JDrawServer::Pack(int32_t pack) const {
  return pack >= 0 && pack < static_cast<int32_t>(packs_.size()) ? packs_[static_cast<size_t>(pack)] : nullptr;
}

SpriteFrame* JDrawServer::FrameOf(int32_t pack, int32_t frame) const {
  JSpritePack* p = Pack(pack);
  if (!p || frame < 0 || frame >= p->GetNumFrames()) return nullptr;
  return &p->frames[static_cast<size_t>(frame)];
}

int32_t JDrawServer::LoadSpritePack(const char* name, SpritePixelCallback callback, bool always_cache) {
  if (!name || !*name) return -1;
  Flush();
  for (size_t i = 0; i < packs_.size(); ++i) {
    if (packs_[i]->Name().EqualsNoCase(name)) return static_cast<int32_t>(i);
  }
  if (failed_packs_.Contains(name)) return -1;  // reported when it failed
  FileInStream in;
  SpriteTables tables;
  if (!g_file_interface) return -1;
  if (!g_file_interface->OpenFile(name, kSpriteExtension, in)) {
    // Named once, as what its caller asked for ("font", else "sprite pack"), with where it was written.
    const bool found = g_file_interface->FindFile(FilePath(name).Name(), kSpriteExtension, nullptr);
    LogWarning("Could not load %s <%s>: %s%s", NamedAt::What("sprite pack"), name,
               found ? "its file is empty" : NotAmongTheMedia(name, kSpriteExtension).c_str(),
               NamedAt::Suffix().c_str());
    failed_packs_.Add(name);
    return -1;
  }
  if (!ReadSpriteTables(in, &tables)) {  // the reader said why
    failed_packs_.Add(name);
    return -1;
  }
  if (tables.frames.empty()) LogWarning("Sprite pack <%s> holds no frames", in.Name());
  const auto handle = static_cast<int32_t>(packs_.size());
  auto* pack = new JSpritePack;
  pack->SetName(name);
  pack->callback = callback;
  pack->always_cache = always_cache;
  pack->frames = std::move(tables.frames);
  pack->pixel_data_offset = tables.pixel_data_offset;
  for (SpriteFrame& frame : pack->frames) {
    for (SpriteTile& tile : frame.tiles) tile.pack = handle;
  }
  pack->AddRef();  // the pack list's reference
  packs_.push_back(pack);
  ReadPackPixels(pack, in, -1);
  AddChild(pack);
  return handle;
}

void JDrawServer::UncachePack(int32_t pack) {
  JSpritePack* p = Pack(pack);
  if (!p) return;
  for (SpriteFrame& frame : p->frames) {
    for (SpriteTile& tile : frame.tiles) tile.page = -1;
  }
}

// ---- pixel memory ------------------------------------------------------------------------

void* JDrawServer::AllocSpritePixels(int64_t bytes, bool always_cache) {
  if (always_cache) {
    pinned_pixels_.push_back(std::make_unique<uint8_t[]>(static_cast<size_t>(std::max<int64_t>(bytes, 1))));
    return pinned_pixels_.back().get();
  }
  if (!pixel_memory_) {
    pixel_memory_bytes_ = std::max(pixel_memory_size_, 0);
    pixel_memory_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(std::max(pixel_memory_bytes_, 1)));
    pixel_memory_used_ = 0;
  }
  if (bytes > pixel_memory_bytes_) return nullptr;  // would not fit even after a wrap
  if (pixel_memory_used_ + bytes > pixel_memory_bytes_) {
    // The memory wraps: every unpinned frame drops its pixels; its tiles keep their places.
    for (JSpritePack* pack : packs_) {
      if (pack->always_cache) continue;
      for (SpriteFrame& frame : pack->frames) {
        frame.pixels = nullptr;
        for (SpriteTile& tile : frame.tiles) tile.pixels = nullptr;
      }
    }
    pixel_memory_used_ = 0;
  }
  void* block = pixel_memory_.get() + pixel_memory_used_;
  pixel_memory_used_ += static_cast<int32_t>(bytes);
  return block;
}

bool JDrawServer::ReadFramePixels(JSpritePack* pack, SpriteFrame& frame, InStream& in) {
  const bool is_32_bit = KeptAs32Bit(frame, pack->always_cache);
  const int64_t count = frame.pixel_count;
  const int64_t file_bytes = count * PixelFormatBytes(frame.pixel_format);
  frame.pixels = nullptr;
  for (SpriteTile& tile : frame.tiles) tile.pixels = nullptr;
  auto* pixels = static_cast<uint8_t*>(AllocSpritePixels(count * (is_32_bit ? 4 : 2), pack->always_cache));
  if (!pixels) {
    // Once a pack: the frame is asked for again at each draw of it.
    if (!pack->said_too_large) {
      LogError("Sprite pack <%s>: a frame of %lld pixels does not fit the pixel memory", pack->GetName(),
               static_cast<long long>(count));
    }
    pack->said_too_large = true;
    return Skip(in, file_bytes);
  }
  const bool convert = frame.pixel_format != kPixelA4R4G4B4 && frame.pixel_format != kPixelA8R8G8B8;
  uint8_t* target = pixels;
  if (convert || pack->always_cache) {
    scratch_.resize(static_cast<size_t>(file_bytes));
    target = scratch_.data();
  }
  const int32_t got = in.Read(target, static_cast<int32_t>(file_bytes));
  if (got > 0) in.Advance(got);
  if (got != file_bytes) return false;
  if (target != pixels &&
      !ConvertPixels(pixels, kPixelA8R8G8B8, target, frame.pixel_format, static_cast<int32_t>(count))) {
    return false;
  }
  frame.pixels = pixels;
  const int32_t bytes_per_pixel = is_32_bit ? 4 : 2;
  for (SpriteTile& tile : frame.tiles) {
    tile.pixels = pixels;
    pixels += static_cast<ptrdiff_t>(frame.TileWidth(tile)) * frame.TileHeight(tile) * bytes_per_pixel;
  }
  return true;
}

bool JDrawServer::ReadPackPixels(JSpritePack* pack, InStream& in, int32_t only_frame) {
  for (size_t i = 0; i < pack->frames.size(); ++i) {
    SpriteFrame& frame = pack->frames[i];
    if (only_frame >= 0 && static_cast<size_t>(only_frame) != i) {
      if (!Skip(in, static_cast<int64_t>(frame.pixel_count) * PixelFormatBytes(frame.pixel_format))) return false;
      continue;
    }
    if (!ReadFramePixels(pack, frame, in)) return false;
  }
  return true;
}

// Reads only the frame that is needed: reading the others too could wrap the pixel memory and
// drop the very frame the reload was for.
void JDrawServer::ReloadPackPixels(JSpritePack* pack, int32_t frame) {
  // A frame larger than the whole pixel memory never comes back: its file is not read again
  // at each draw of it (its load said so).
  if (frame >= 0 && static_cast<size_t>(frame) < pack->frames.size() && !pack->always_cache) {
    const SpriteFrame& f = pack->frames[static_cast<size_t>(frame)];
    const int64_t bytes = f.pixel_count * (KeptAs32Bit(f, false) ? 4 : 2);
    if (bytes > (pixel_memory_ ? pixel_memory_bytes_ : std::max(pixel_memory_size_, 0))) return;
  }
  FileInStream in;
  if (!g_file_interface || !g_file_interface->OpenFile(pack->GetName(), kSpriteExtension, in)) return;
  if (!Skip(in, pack->pixel_data_offset)) return;
  ReadPackPixels(pack, in, frame);
}

// ---- atlas -------------------------------------------------------------------------------

void JDrawServer::CreateAtlasPages() {
  RenderInterface* render = g_render_interface;
  for (int32_t i = 0; i < page_count_; ++i) {
    const bool is_32_bit = i >= page_count_16_bit_;
    char name[32];
    std::snprintf(name, sizeof name, "spr%s_%03d", is_32_bit ? "32" : "16", i);
    TextureDesc desc;
    desc.width = desc.height = kAtlasPageSide;
    desc.mip_levels = 1;
    desc.atlas_page = 1;
    desc.render_target = 0;
    desc.pool = kPoolManaged;
    desc.format = is_32_bit ? kPixelA8R8G8B8 : kPixelA4R4G4B4;
    desc.SetName(name);
    const int32_t texture = render->CreateTexture(desc);
    if (texture < 0) continue;  // left out: later pages move down one place
    AtlasPage page;
    page.texture = texture;
    page.is_32_bit = is_32_bit;
    pages_.push_back(page);
  }
}

void JDrawServer::EmptyPage(AtlasPage& page) {
  page.generation = NextPageGeneration();
  page.allocator.Empty();
}

void JDrawServer::OnDeviceReset() {
  for (AtlasPage& page : pages_) EmptyPage(page);
}

int32_t JDrawServer::CacheSpriteTile(SpriteTile* tile) {
  JSpritePack* pack = Pack(tile->pack);
  if (!pack || tile->frame < 0 || tile->frame >= pack->GetNumFrames()) return -1;
  SpriteFrame& frame = pack->frames[static_cast<size_t>(tile->frame)];
  const bool is_32_bit = KeptAs32Bit(frame, pack->always_cache);
  if (pack->callback && tile->pixels) {
    const Rect area{tile->x0, tile->y0, static_cast<float>(tile->clipped_width),
                    static_cast<float>(tile->clipped_height)};
    pack->callback(tile->frame, area, tile->pixels, is_32_bit);
  }
  const int32_t placed = PlaceTile(tile, frame, is_32_bit);
  if (placed != kNoRoom) return placed;
  // No page of this depth has room: empty one (what is queued may still use it) and try once.
  Flush();
  if (EvictPage(is_32_bit) < 0) return -1;
  const int32_t retried = PlaceTile(tile, frame, is_32_bit);
  return retried == kNoRoom ? -1 : retried;
}

// Places the tile on the first page of its depth with a free block and uploads it: the page,
// kNoRoom when no page had room, -1 when the upload failed (the tile stays unplaced, so it is
// never drawn with what the block held before).
int32_t JDrawServer::PlaceTile(SpriteTile* tile, const SpriteFrame& frame, bool is_32_bit) {
  const int32_t border = frame.border ? 1 : 0;
  const int32_t level = BlockLevelFor(tile->side + 2 * border);
  tile->page = -1;
  for (size_t i = 0; i < pages_.size(); ++i) {
    AtlasPage& page = pages_[i];
    int32_t bx = 0, by = 0;
    if (page.is_32_bit != is_32_bit || !page.allocator.Allocate(level, &bx, &by)) continue;
    tile->generation = page.generation;
    tile->u0 = static_cast<float>(bx + border) / kAtlasPageSide;
    tile->v0 = static_cast<float>(by + border) / kAtlasPageSide;
    tile->u1 = static_cast<float>(bx + border + tile->clipped_width) / kAtlasPageSide;
    tile->v1 = static_cast<float>(by + border + tile->clipped_height) / kAtlasPageSide;
    if (!UploadTile(*tile, page, bx, by, is_32_bit, frame)) return -1;
    tile->page = static_cast<int32_t>(i);
    return tile->page;
  }
  return kNoRoom;
}

bool JDrawServer::UploadTile(const SpriteTile& tile, const AtlasPage& page, int32_t bx, int32_t by, bool is_32_bit,
                             const SpriteFrame& frame) {
  RenderInterface* render = g_render_interface;
  if (!render || page.texture < 0 || !tile.pixels) return false;
  const int32_t w = frame.TileWidth(tile), h = frame.TileHeight(tile);
  if (w <= 0 || h <= 0) return true;  // nothing to copy
  const int32_t row_bytes = w * (is_32_bit ? 4 : 2);
  int32_t pitch = 0;
  const Rect area{static_cast<float>(bx), static_cast<float>(by), static_cast<float>(w), static_cast<float>(h)};
  auto* bits = static_cast<uint8_t*>(render->LockTexture(page.texture, area, 0, &pitch));
  if (!bits) return false;
  const auto* from = static_cast<const uint8_t*>(tile.pixels);
  for (int32_t row = 0; row < h; ++row) {
    std::memcpy(bits + static_cast<ptrdiff_t>(row) * pitch, from + row * row_bytes, static_cast<size_t>(row_bytes));
  }
  return render->UnlockTexture(page.texture, 0);
}

// Empties the page of that depth drawn from longest ago, starting from a random one of them.
int32_t JDrawServer::EvictPage(bool is_32_bit) {
  std::vector<int32_t>& candidates = eviction_candidates_;
  candidates.clear();
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i].is_32_bit == is_32_bit) candidates.push_back(static_cast<int32_t>(i));
  }
  if (candidates.empty()) return -1;
  int32_t victim = candidates[static_cast<size_t>(platform::Random()) % candidates.size()];
  for (int32_t index : candidates) {
    if (pages_[static_cast<size_t>(index)].last_used < pages_[static_cast<size_t>(victim)].last_used) victim = index;
  }
  EmptyPage(pages_[static_cast<size_t>(victim)]);
  return victim;
}
