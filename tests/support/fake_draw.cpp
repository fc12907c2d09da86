/*
 * Records draw-server calls as text: the constructor puts this fake into g_draw_interface and the
 * destructor puts back the one it found, so fakes must die in the reverse of the order they were
 * made or the global ends up pointing at a dead one. Every override builds one line from the
 * operation's name and its arguments, formatted by the helpers below, and hands it to Note. The
 * queries then answer from the public maps or the pixels callback, and DrawSprite3D and
 * SetTransform also keep the matrix they were given.
 */
#include "support/fake_draw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// %g keeps at most six significant digits and drops trailing zeros: 0.15 gives "0.15", 100.0 gives
// "100" and 1234567.0 gives "1.23457e+06", which is the exact text tests must match.
std::string Num(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
  return text;
}
// Coordinates are joined by single spaces, so a point at the origin reads "0 0 0".
std::string Point(const Vec3& p) { return Num(p.x) + " " + Num(p.y) + " " + Num(p.z); }
std::string Point(const Vec2& p) { return Num(p.x) + " " + Num(p.y); }
// Flags are noted as 1 or 0, never as words.
std::string Bit(bool on) { return on ? "1" : "0"; }

}  // namespace

FakeDraw::FakeDraw(CallList* shared) : CallRecorder(shared), previous_(g_draw_interface) {
  g_draw_interface = this;
}
FakeDraw::~FakeDraw() { g_draw_interface = previous_; }

void FakeDraw::FillRect(const Rect& rect, uint32_t argb) {
  Note("FillRect " + RectText(rect.Left, rect.Top, rect.Width, rect.Height) + " " + HexText(argb));
}
void FakeDraw::DrawRect(const Rect& rect, uint32_t argb) {
  Note("DrawRect " + RectText(rect.Left, rect.Top, rect.Width, rect.Height) + " " + HexText(argb));
}
void FakeDraw::DrawLine3D(const Vec3& p0, const Vec3& p1, uint32_t argb0, uint32_t argb1) {
  Note("DrawLine3D " + Point(p0) + " " + Point(p1) + " " + HexText(argb0) + " " + HexText(argb1));
}
void FakeDraw::DrawLine2D(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb0, uint32_t argb1) {
  Note("DrawLine2D " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
       std::to_string(y1) + " " + HexText(argb0) + " " + HexText(argb1));
}
void FakeDraw::FillQuad3D(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, uint32_t argb) {
  Note("FillQuad3D " + Point(p0) + " " + Point(p1) + " " + Point(p2) + " " + Point(p3) + " " + HexText(argb));
}
void FakeDraw::FillTriangle2D(const Vec2& p0, const Vec2& p1, const Vec2& p2, uint32_t argb0, uint32_t argb1,
                              uint32_t argb2) {
  Note("FillTriangle2D " + Point(p0) + " " + Point(p1) + " " + Point(p2) + " " + HexText(argb0) + " " +
       HexText(argb1) + " " + HexText(argb2));
}
void FakeDraw::FillTriangle3D(const Vec3& p0, const Vec3& p1, const Vec3& p2, uint32_t argb0, uint32_t argb1,
                              uint32_t argb2) {
  Note("FillTriangle3D " + Point(p0) + " " + Point(p1) + " " + Point(p2) + " " + HexText(argb0) + " " +
       HexText(argb1) + " " + HexText(argb2));
}
void FakeDraw::DrawAABB(const Aabb& box, uint32_t line, uint32_t fill) {
  Note("DrawAABB " + Point(box.min) + " " + Point(box.max) + " " + HexText(line) + " " + HexText(fill));
}
void FakeDraw::DrawSphere(const Vec3& centre, float radius, uint32_t line, uint32_t fill, int32_t segments) {
  Note("DrawSphere " + Point(centre) + " " + Num(radius) + " " + HexText(line) + " " + HexText(fill) + " " +
       std::to_string(segments));
}
void FakeDraw::DrawSphereSector(const Vec3& centre, float radius, float yaw_start, float yaw_span, float pitch_start,
                                float pitch_span, uint32_t line, uint32_t fill, int32_t segments) {
  Note("DrawSphereSector " + Point(centre) + " " + Num(radius) + " " + Num(yaw_start) + " " + Num(yaw_span) + " " +
       Num(pitch_start) + " " + Num(pitch_span) + " " + HexText(line) + " " + HexText(fill) + " " +
       std::to_string(segments));
}
void FakeDraw::DrawCylinder(const Vec3& centre, float radius, float height, uint32_t line, uint32_t fill, bool caps,
                            int32_t segments) {
  Note("DrawCylinder " + Point(centre) + " " + Num(radius) + " " + Num(height) + " " + HexText(line) + " " +
       HexText(fill) + " " + Bit(caps) + " " + std::to_string(segments));
}
// The frustum itself is not noted, only the two colours, so two boxes in the same colours note the
// same line.
void FakeDraw::DrawBox(const Frustum&, uint32_t line, uint32_t fill) {
  Note("DrawBox " + HexText(line) + " " + HexText(fill));
}
// Only the number of points is noted, not the points; DrawPolygon2D likewise ignores the index
// array.
void FakeDraw::DrawPolyLine(float width, const PolyLine2& points, uint32_t argb, bool closed, bool in_3d) {
  Note("DrawPolyLine " + Num(width) + " " + std::to_string(points.Count()) + " " + HexText(argb) + " " +
       Bit(closed) + " " + Bit(in_3d));
}
void FakeDraw::DrawPolygon2D(const int32_t*, int32_t index_count, const PolyLine2& points, uint32_t argb,
                             bool screen) {
  Note("DrawPolygon2D " + std::to_string(index_count) + " " + std::to_string(points.Count()) + " " + HexText(argb) +
       " " + Bit(screen));
}
// Vertex data is not read; only the count and primitive type are noted.
void FakeDraw::DrawVertices3D(const VertexXYZDUV2*, int32_t count, int32_t primitive_type) {
  Note("DrawVertices3D " + std::to_string(count) + " " + std::to_string(primitive_type));
}
void FakeDraw::DrawVertices2D(const VertexXYZWDSUV*, int32_t count, int32_t primitive_type) {
  Note("DrawVertices2D " + std::to_string(count) + " " + std::to_string(primitive_type));
}

// A null name is noted and looked up as the empty string, the callback is ignored, and a name
// missing from packs answers -1.
int32_t FakeDraw::LoadSpritePack(const char* name, SpritePixelCallback, bool always_cache) {
  const std::string text = name ? name : "";
  Note("LoadSpritePack " + text + " " + Bit(always_cache));
  auto found = packs.find(text);
  return found == packs.end() ? -1 : found->second;
}
// Always answers an empty Rect, whatever the pack and frame.
Rect FakeDraw::GetFrameRect(int32_t pack, int32_t frame) {
  Note("GetFrameRect " + std::to_string(pack) + " " + std::to_string(frame));
  return Rect{};
}
// Looked up by pack alone, so every frame of a pack has the same width; packs not in the map
// answer 0.
int32_t FakeDraw::GetFrameWidth(int32_t pack, int32_t frame) {
  Note("GetFrameWidth " + std::to_string(pack) + " " + std::to_string(frame));
  auto found = frame_widths.find(pack);
  return found == frame_widths.end() ? 0 : found->second;
}
int32_t FakeDraw::GetFrameHeight(int32_t pack, int32_t frame) {
  Note("GetFrameHeight " + std::to_string(pack) + " " + std::to_string(frame));
  auto found = frame_heights.find(pack);
  return found == frame_heights.end() ? 0 : found->second;
}
Vec2 FakeDraw::GetFrameHotspot(int32_t pack, int32_t frame) {
  Note("GetFrameHotspot " + std::to_string(pack) + " " + std::to_string(frame));
  return Vec2{};
}
Vec2 FakeDraw::GetFramePoint2(int32_t pack, int32_t frame) {
  Note("GetFramePoint2 " + std::to_string(pack) + " " + std::to_string(frame));
  return Vec2{};
}
// Without a pixels callback every pixel answers 0.
uint32_t FakeDraw::GetPixel(int32_t pack, int32_t frame, const Vec2& point) {
  Note("GetPixel " + std::to_string(pack) + " " + std::to_string(frame) + " " + Point(point));
  return pixels ? pixels(pack, frame, point) : 0;
}
int32_t FakeDraw::GetNumFrames(int32_t pack) {
  Note("GetNumFrames " + std::to_string(pack));
  auto found = frame_counts.find(pack);
  return found == frame_counts.end() ? 0 : found->second;
}
void FakeDraw::DrawSprite3D(const Mat4& m, int32_t pack, int32_t frame, uint32_t argb) {
  // The matrix is kept before the line is noted, since the line holds only pack, frame and colour.
  placement = m;
  Note("DrawSprite3D " + std::to_string(pack) + " " + std::to_string(frame) + " " + HexText(argb));
}
void FakeDraw::DrawSprite(const Rect& rect, int32_t pack, int32_t frame, uint32_t argb, float angle, bool mirror) {
  Note("DrawSprite " + RectText(rect.Left, rect.Top, rect.Width, rect.Height) + " " + std::to_string(pack) + " " +
       std::to_string(frame) + " " + HexText(argb) + " " + Num(angle) + " " + Bit(mirror));
}
void FakeDraw::DrawSpriteAt(float x, float y, int32_t pack, int32_t frame, uint32_t argb, float angle, bool mirror) {
  Note("DrawSpriteAt " + Num(x) + " " + Num(y) + " " + std::to_string(pack) + " " + std::to_string(frame) + " " +
       HexText(argb) + " " + Num(angle) + " " + Bit(mirror));
}
void FakeDraw::DrawTiled(const Rect& rect, int32_t pack, int32_t frame, uint32_t argb) {
  Note("DrawTiled " + RectText(rect.Left, rect.Top, rect.Width, rect.Height) + " " + std::to_string(pack) + " " +
       std::to_string(frame) + " " + HexText(argb));
}
// The text is written into the line as is, so a text with spaces adds fields to it; a null text
// becomes empty.
void FakeDraw::DrawText(int32_t x, int32_t y, int32_t font, const char* text, uint32_t argb, float height,
                        int32_t max_length, int32_t spacing) {
  Note("DrawText " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(font) + " " +
       (text ? text : "") + " " + HexText(argb) + " " + Num(height) + " " + std::to_string(max_length) + " " +
       std::to_string(spacing));
}
// The noted line leaves out max_length and spacing, and spacing plays no part in the width.
int32_t FakeDraw::GetTextWidth(int32_t font, const char* text, float height, int32_t max_length, int32_t) {
  Note("GetTextWidth " + std::to_string(font) + " " + (text ? text : "") + " " + Num(height));
  // A font in char_widths wins over text_widths: its width is the character count, capped by
  // max_length when that is 0 or more, times the width per character; with 6 per character,
  // "hello" and max_length 3 give 18, and with -1 they give 30.
  if (auto each = char_widths.find(font); each != char_widths.end()) {
    int32_t count = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    if (max_length >= 0) count = std::min(count, max_length);
    return count * each->second;
  }
  // Otherwise every text of the font has one fixed width.
  auto found = text_widths.find(font);
  return found == text_widths.end() ? 0 : found->second;
}

// The matrix is kept for tests to read back; the noted line holds no numbers.
void FakeDraw::SetTransform(const Mat4& m) {
  Note("SetTransform");
  transform = m;
}
void FakeDraw::SetAtlasPageCounts(int32_t pages, int32_t pages_16_bit) {
  Note("SetAtlasPageCounts " + std::to_string(pages) + " " + std::to_string(pages_16_bit));
}
