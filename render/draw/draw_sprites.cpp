// Sprite and text drawing: frames placed by their hotspot, stretched, rotated, mirrored, by a
// matrix or tiled over an area; bitmap-font text; frame queries and pixel reads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/interfaces/render_interface.h"
#include "platform/system/text_encoding.h"
#include "render/draw/draw_server.h"

namespace {

constexpr const char* kDefaultFont = "font_system";

}  // namespace

uint32_t JDrawServer::SpriteFlags(const SpriteFrame& frame) const {
  uint32_t key = DrawKey::Sprite;
  if (flags_.linear_filter) key |= DrawKey::LinearFilter;
  if (flags_.z_test) key |= DrawKey::ZTest;
  if (!flags_.z_write) key |= DrawKey::NoZWrite;
  if (flags_.modulate_2x) key |= DrawKey::Modulate2x;
  if (flags_.modulate_4x) key |= DrawKey::Modulate4x;
  if (flags_.additive) key |= DrawKey::Additive;
  if (flags_.half_texel_inset && !frame.border) key |= DrawKey::HalfTexelInset;
  return key;
}

bool JDrawServer::QueueTiles(SpriteFrame& frame, const Mat4& placement, uint32_t argb, uint32_t flags,
                             bool stamp_pages) {
  for (SpriteTile& tile : frame.tiles) {
    const bool placed = tile.page >= 0 && tile.page < static_cast<int32_t>(pages_.size()) &&
                        pages_[static_cast<size_t>(tile.page)].generation == tile.generation;
    if (!placed && CacheSpriteTile(&tile) < 0) return false;
    QueueSpritePiece(flags | (static_cast<uint32_t>(tile.page) << DrawKey::PageShift), tile, placement, argb);
    if (stamp_pages) pages_[static_cast<size_t>(tile.page)].last_used = frame_counter_;
  }
  return true;
}

void JDrawServer::DrawSprite(const Rect& rect, int32_t pack, int32_t frame, uint32_t argb, float angle,
                             bool mirror) {
  SpriteFrame* f = FrameOf(pack, frame);
  if (!f) return;
  if (f->base_frame >= 0 && f->base_frame != frame) DrawSprite(rect, pack, f->base_frame, argb, angle, mirror);
  if (f->width <= 0 || f->height <= 0) return;  // no natural size to scale from
  const bool natural = rect.Width == -1.0f && rect.Height == -1.0f;
  float sx = (natural ? static_cast<float>(f->width) : rect.Width) / static_cast<float>(f->width);
  const float sy = (natural ? static_cast<float>(f->height) : rect.Height) / static_cast<float>(f->height);
  if (mirror) sx = -sx;
  const float c = angle == 0.0f ? 1.0f : std::cos(angle);
  const float s = angle == 0.0f ? 0.0f : std::sin(angle);
  const float hx = f->hotspot_x * sx, hy = f->hotspot_y * sy;
  Mat4 placement;
  placement.m[0][0] = sx * c;
  placement.m[0][1] = sx * s;
  placement.m[1][0] = -sy * s;
  placement.m[1][1] = sy * c;
  placement.m[3][0] = rect.Left - (c * hx - s * hy);
  placement.m[3][1] = rect.Top - (s * hx + c * hy);
  if (!f->pixels) ReloadPackPixels(Pack(pack), frame);
  if (!f->pixels) return;
  if (!QueueTiles(*f, placement, argb, DrawKey::ScreenSpace | SpriteFlags(*f), true)) return;
  ++sprites_this_frame_;
}

void JDrawServer::DrawSpriteAt(float x, float y, int32_t pack, int32_t frame, uint32_t argb, float angle,
                               bool mirror) {
  DrawSprite(Rect{x, y, -1.0f, -1.0f}, pack, frame, argb, angle, mirror);
}

void JDrawServer::DrawSprite3D(const Mat4& placement, int32_t pack, int32_t frame, uint32_t argb) {
  SpriteFrame* f = FrameOf(pack, frame);
  if (!f) return;
  if (!f->pixels) ReloadPackPixels(Pack(pack), frame);
  if (!f->pixels) return;
  if (!QueueTiles(*f, placement, argb, SpriteFlags(*f), false)) return;
  ++sprites_this_frame_;
}

void JDrawServer::DrawTiled(const Rect& rect, int32_t pack, int32_t frame, uint32_t argb) {
  const SpriteFrame* f = FrameOf(pack, frame);
  RenderInterface* render = g_render_interface;
  if (!f || !render) return;
  const Rect kept = render->GetViewport();  // a copy: setting the viewport must not change it
  Flush();  // what was queued before is drawn under its own viewport, not clipped to the tiles
  render->SetViewport(rect);
  if (f->width > 0 && f->height > 0) {
    const double right = static_cast<double>(rect.Left) + rect.Width;
    const double bottom = static_cast<double>(rect.Top) + rect.Height;
    for (double x = std::trunc(rect.Left); x < right; x += f->width) {
      for (double y = std::trunc(rect.Top); y < bottom; y += f->height) {
        DrawSpriteAt(static_cast<float>(x), static_cast<float>(y), pack, frame, argb, 0.0f, false);
      }
    }
    Flush();
  }
  render->SetViewport(kept);
}

// ---- text --------------------------------------------------------------------------------

int32_t JDrawServer::FontOrDefault(int32_t font) {
  return Pack(font) ? font : LoadSpritePack(kDefaultFont, nullptr, false);
}

int32_t JDrawServer::TextLength(const char* text, int32_t max_length) const {
  // A length given bounds the search for the end too: a part of a long text costs its own length.
  if (max_length >= 0) return static_cast<int32_t>(strnlen(text, static_cast<size_t>(max_length)));
  return static_cast<int32_t>(std::strlen(text));
}

// The font's frame for the UTF-8 character at `at`, which moves past it; -1 when the font
// has none for it or the bytes there form no character.
static int32_t NextGlyph(const JSpritePack& font, std::string_view text, size_t& at) {
  int32_t code = -1;
  at += platform::Utf8Next(text.substr(at), code);
  const int32_t frame = code - 32;
  return code < 32 || frame >= font.GetNumFrames() ? -1 : frame;
}

namespace {

// A text's bytes found as far as they are read, a piece at a time: a text drawn only up to the
// viewport's right edge is not searched for its end first.
class TextPieces {
 public:
  TextPieces(const char* text, int32_t max_length)
      : text_(text), limit_(max_length >= 0 ? static_cast<size_t>(max_length) : SIZE_MAX) {}
  // The text found so far, holding the whole character at `at` when there is one.
  std::string_view From(size_t at) {
    constexpr size_t kPiece = 4096, kLongestCharacter = 4;
    while (!whole_ && end_ - at < kLongestCharacter) {
      const size_t piece = std::min(limit_ - end_, kPiece);
      const size_t found = strnlen(text_ + end_, piece);
      end_ += found;
      whole_ = found < piece || end_ == limit_;
    }
    return {text_, end_};
  }

 private:
  const char* text_;
  size_t limit_;
  size_t end_ = 0;
  bool whole_ = false;
};

}  // namespace

// The factor from a font's frame 0 to the given height; 1 for -1 or a frame 0 of no height.
static float FontScale(const JSpritePack& font, float height) {
  const int32_t base = font.frames[0].height;
  return height == -1.0f || base <= 0 ? 1.0f : height / static_cast<float>(base);
}

// How far beyond its box (pen, y, width, height) a glyph of the font reaches at a scale: its
// hotspot moves it, and screen vertices shift by half a pixel. Negative when a glyph may reach
// anywhere: a frame drawn beneath another is stretched to the other's box from its own hotspot.
static float GlyphReach(const JSpritePack& font, float scale) {
  float reach = 0.0f;
  for (const SpriteFrame& frame : font.frames) {
    if (frame.base_frame >= 0) return -1.0f;
    reach = std::max({reach, std::fabs(frame.hotspot_x), std::fabs(frame.hotspot_y)});
  }
  return reach * std::fabs(scale) + 1.0f;
}

// Whether a glyph's box, widened by reach on each side, meets the view.
static bool GlyphMeets(const Rect& view, float x, float y, float w, float h, float reach) {
  return std::max(x, x + w) + reach >= view.Left && std::min(x, x + w) - reach <= view.Left + view.Width &&
         std::max(y, y + h) + reach >= view.Top && std::min(y, y + h) - reach <= view.Top + view.Height;
}

void JDrawServer::DrawText(int32_t x, int32_t y, int32_t font, const char* text, uint32_t argb, float height,
                           int32_t max_length, int32_t spacing) {
  font = FontOrDefault(font);
  JSpritePack* pack = Pack(font);
  if (!pack || !text || pack->GetNumFrames() == 0) return;
  const float scale = FontScale(*pack, height);
  // Glyphs that lie wholly outside the viewport would be cut away: they are not queued, and
  // where the pen only moves right, the text ends at the first glyph beyond the right edge,
  // so a long text costs what is seen of it. A vertex hook may move glyphs into view later:
  // then all are queued.
  const float reach = GlyphReach(*pack, scale);
  const Rect view = g_render_interface ? g_render_interface->GetViewport() : Rect{};
  const bool cull = reach >= 0.0f && view.Width >= 1.0f && view.Height >= 1.0f && !vertex_hook_;
  const bool forward = spacing >= 0 && scale >= 0.0f;
  float pen = static_cast<float>(x);
  TextPieces pieces(text, max_length);
  for (size_t at = 0;;) {
    const std::string_view characters = pieces.From(at);
    if (at >= characters.size()) break;
    const int32_t code = NextGlyph(*pack, characters, at);
    if (code < 0) continue;
    const SpriteFrame& f = pack->frames[static_cast<size_t>(code)];
    const float w = static_cast<float>(f.width) * scale, h = static_cast<float>(f.height) * scale;
    if (cull && forward && pen - reach > view.Left + view.Width) break;
    if (!cull || GlyphMeets(view, pen, static_cast<float>(y), w, h, reach)) {
      DrawSprite(Rect{pen, static_cast<float>(y), w, h}, font, code, argb, 0.0f, false);
    }
    pen = std::trunc(pen + static_cast<float>(spacing) + w);
  }
}

int32_t JDrawServer::GetTextWidth(int32_t font, const char* text, float height, int32_t max_length,
                                  int32_t spacing) {
  font = FontOrDefault(font);  // the font DrawText would draw with
  const JSpritePack* pack = Pack(font);
  if (!pack || !text || max_length == 0 || pack->GetNumFrames() == 0) return 0;
  const int32_t length = TextLength(text, max_length);
  const float scale = FontScale(*pack, height);
  float width = 0.0f;
  const std::string_view characters(text, static_cast<size_t>(length));
  for (size_t at = 0; at < characters.size();) {
    const int32_t code = NextGlyph(*pack, characters, at);
    if (code < 0) continue;
    width = std::trunc(width + static_cast<float>(pack->frames[static_cast<size_t>(code)].width) * scale +
                       static_cast<float>(spacing));
  }
  return static_cast<int32_t>(width);
}

// ---- queries -----------------------------------------------------------------------------

Rect JDrawServer::GetFrameRect(int32_t pack, int32_t frame) {
  const SpriteFrame* f = FrameOf(pack, frame);
  return f ? Rect{f->rect_x, f->rect_y, f->rect_w, f->rect_h} : Rect{};
}

int32_t JDrawServer::GetFrameWidth(int32_t pack, int32_t frame) {
  const SpriteFrame* f = FrameOf(pack, frame);
  return f ? f->width : 0;
}

int32_t JDrawServer::GetFrameHeight(int32_t pack, int32_t frame) {
  const SpriteFrame* f = FrameOf(pack, frame);
  return f ? f->height : 0;
}

Vec2 JDrawServer::GetFrameHotspot(int32_t pack, int32_t frame) {
  const SpriteFrame* f = FrameOf(pack, frame);
  return f ? Vec2{f->hotspot_x, f->hotspot_y} : Vec2{};
}

Vec2 JDrawServer::GetFramePoint2(int32_t pack, int32_t frame) {
  const SpriteFrame* f = FrameOf(pack, frame);
  return f ? Vec2{f->point2_x, f->point2_y} : Vec2{};
}

int32_t JDrawServer::GetNumFrames(int32_t pack) {
  const JSpritePack* p = Pack(pack);
  return p ? p->GetNumFrames() : 0;
}

uint32_t JDrawServer::GetPixel(int32_t pack, int32_t frame, const Vec2& point) {
  SpriteFrame* f = FrameOf(pack, frame);
  if (!f) return 0;
  if (point.x < f->rect_x || point.x > f->rect_x + f->rect_w || point.y < f->rect_y ||
      point.y > f->rect_y + f->rect_h) {
    return 0;
  }
  if (!f->pixels) ReloadPackPixels(Pack(pack), frame);  // dropped when the pixel memory wrapped
  for (const SpriteTile& tile : f->tiles) {
    if (point.x < tile.x || point.x >= tile.x + tile.side || point.y < tile.y || point.y >= tile.y + tile.side) {
      continue;
    }
    if (!tile.pixels || tile.clipped_width <= 0 || tile.clipped_height <= 0) return 0;
    // A point on the rect's right or bottom edge reads the last column or row of the tile.
    const int32_t border = f->border ? 1 : 0;
    const int32_t column = std::min(static_cast<int32_t>(point.x - tile.x), tile.clipped_width - 1) + border;
    const int32_t row = std::min(static_cast<int32_t>(point.y - tile.y), tile.clipped_height - 1) + border;
    const size_t index =
        static_cast<size_t>(row) * static_cast<size_t>(f->TileWidth(tile)) + static_cast<size_t>(column);
    if (KeptAs32Bit(*f, Pack(pack)->always_cache)) {
      uint32_t argb;
      std::memcpy(&argb, static_cast<const uint8_t*>(tile.pixels) + index * 4, 4);
      return argb;
    }
    uint16_t packed;
    std::memcpy(&packed, static_cast<const uint8_t*>(tile.pixels) + index * 2, 2);
    uint32_t argb = 0;
    for (int32_t channel = 0; channel < 4; ++channel) {
      argb |= ((packed >> (channel * 4)) & 0xfu) * 17u << (channel * 8);
    }
    return argb;
  }
  return 0;
}
