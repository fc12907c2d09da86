#pragma once
// A recording stand-in for the draw server: while it lives it is the published DrawInterface
// (the one before it comes back when it dies) and notes every call as one line: the
// operation's name, then its numbers (%g), colours (%08x) and flags (0 or 1), for example
// "DrawRect 1 2 30 40 ffffff00", "FillRect 0 0 8 8 ff00ff00", "DrawLine2D 0 0 5 5 ff000000
// ff000000", "DrawLine3D 0 0 0 1 1 1 ...", "LoadSpritePack name 1" (the always-cache flag),
// "GetFrameHeight pack frame", "DrawSprite x y w h pack frame argb angle mirror",
// "DrawText x y font text argb height", "SetZTest 1", "SetTransform", "Flush", "OnFrame".
// Pack handles, frame counts, frame sizes, text widths and pixels are answered from settable
// tables; other queries answer 0. The last DrawSprite3D placement is kept.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/interfaces/draw_interface.h"
#include "support/call_recorder.h"

class FakeDraw : public DrawInterface, public CallRecorder {
 public:
  explicit FakeDraw(CallList* shared = nullptr);
  ~FakeDraw() override;

  void OnFrame() override { Note("OnFrame"); }
  void OnDeviceReset() override { Note("OnDeviceReset"); }
  void FillRect(const Rect& rect, uint32_t argb) override;
  void DrawRect(const Rect& rect, uint32_t argb) override;
  void DrawLine3D(const Vec3& p0, const Vec3& p1, uint32_t argb0, uint32_t argb1) override;
  void DrawLine2D(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb0, uint32_t argb1) override;
  void FillQuad3D(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, uint32_t argb) override;
  void FillTriangle2D(const Vec2& p0, const Vec2& p1, const Vec2& p2, uint32_t argb0, uint32_t argb1,
                      uint32_t argb2) override;
  void FillTriangle3D(const Vec3& p0, const Vec3& p1, const Vec3& p2, uint32_t argb0, uint32_t argb1,
                      uint32_t argb2) override;
  void DrawAABB(const Aabb& box, uint32_t line, uint32_t fill) override;
  void DrawSphere(const Vec3& centre, float radius, uint32_t line, uint32_t fill, int32_t segments) override;
  void DrawSphereSector(const Vec3& centre, float radius, float yaw_start, float yaw_span, float pitch_start,
                        float pitch_span, uint32_t line, uint32_t fill, int32_t segments) override;
  void DrawCylinder(const Vec3& centre, float radius, float height, uint32_t line, uint32_t fill, bool caps,
                    int32_t segments) override;
  void ReservedShapeA(const Vec3&, const Vec3&, float, uint32_t, uint32_t, int32_t) override {}
  void ReservedShapeB(const Vec3&, const Vec3&, float, uint32_t, uint32_t, int32_t) override {}
  void DrawBox(const Frustum& frustum, uint32_t line, uint32_t fill) override;
  void DrawPolyLine(float width, const PolyLine2& points, uint32_t argb, bool closed, bool in_3d) override;
  void DrawPolygon2D(const int32_t* indices, int32_t index_count, const PolyLine2& points, uint32_t argb,
                     bool screen) override;
  void DrawVertices3D(const VertexXYZDUV2* vertices, int32_t count, int32_t primitive_type) override;
  void DrawVertices2D(const VertexXYZWDSUV* vertices, int32_t count, int32_t primitive_type) override;

  int32_t LoadSpritePack(const char* name, SpritePixelCallback callback, bool always_cache) override;
  Rect GetFrameRect(int32_t pack, int32_t frame) override;
  int32_t GetFrameWidth(int32_t pack, int32_t frame) override;
  int32_t GetFrameHeight(int32_t pack, int32_t frame) override;
  Vec2 GetFrameHotspot(int32_t pack, int32_t frame) override;
  Vec2 GetFramePoint2(int32_t pack, int32_t frame) override;
  uint32_t GetPixel(int32_t pack, int32_t frame, const Vec2& point) override;
  int32_t GetNumFrames(int32_t pack) override;
  void DrawSprite3D(const Mat4& placement, int32_t pack, int32_t frame, uint32_t argb) override;
  void DrawSprite(const Rect& rect, int32_t pack, int32_t frame, uint32_t argb, float angle, bool mirror) override;
  void DrawSpriteAt(float x, float y, int32_t pack, int32_t frame, uint32_t argb, float angle, bool mirror) override;
  void DrawTiled(const Rect& rect, int32_t pack, int32_t frame, uint32_t argb) override;
  void DrawText(int32_t x, int32_t y, int32_t font, const char* text, uint32_t argb, float height,
                int32_t max_length, int32_t spacing) override;
  int32_t GetTextWidth(int32_t font, const char* text, float height, int32_t max_length, int32_t spacing) override;

  void Flush() override { Note("Flush"); }
  void SetVertexHook(DrawVertexHook hook) override { Note(hook ? "SetVertexHook 1" : "SetVertexHook 0"); }
  void SetLinearFilter(bool on) override { Flag("SetLinearFilter", on); }
  void SetHalfTexelInset(bool on) override { Flag("SetHalfTexelInset", on); }
  void SetZTest(bool on) override { Flag("SetZTest", on); }
  void SetZWrite(bool on) override { Flag("SetZWrite", on); }
  void SetModulate2x(bool on) override { Flag("SetModulate2x", on); }
  void SetModulate4x(bool on) override { Flag("SetModulate4x", on); }
  void SetAdditive(bool on) override { Flag("SetAdditive", on); }
  void SetTransform(const Mat4& m) override;
  void SetAtlasPageCounts(int32_t pages, int32_t pages_16_bit) override;
  void Init() override { Note("Init"); }
  void ReservedAfterInit() override {}
  void UncachePack(int32_t pack) override { Note("UncachePack " + std::to_string(pack)); }
  int32_t GetStat(int32_t) override { return 0; }
  void SetPixelMemorySize(int32_t bytes) override { pixel_memory = bytes; }
  int32_t GetPixelMemorySize() override { return pixel_memory; }

  std::map<std::string, int32_t> packs;      // name -> handle; others give -1
  std::map<int32_t, int32_t> frame_heights;  // pack -> height of every frame; others give 0
  std::map<int32_t, int32_t> frame_widths;   // pack -> width of every frame; others give 0
  std::map<int32_t, int32_t> frame_counts;   // pack -> frames in it; others give 0
  Mat4 placement;                            // of the last DrawSprite3D
  std::map<int32_t, int32_t> text_widths;    // font -> width of every text; others give 0
  std::map<int32_t, int32_t> char_widths;    // font -> width of each character (before text_widths)
  std::function<uint32_t(int32_t pack, int32_t frame, const Vec2& point)> pixels;  // GetPixel; 0 without
  Mat4 transform;                            // as last set
  int32_t pixel_memory = 0x8000000;

 private:
  void Flag(const char* name, bool on) { Note(std::string(name) + (on ? " 1" : " 0")); }
  DrawInterface* previous_;
};
