#pragma once
// JDrawServer ("drawserver", named "draw"): the queue of 2-D and 3-D primitives and sprite
// pieces that widgets, scene objects and tools fill during the frame, drawn in batches of
// equal state through RenderInterface whenever it is flushed (see DrawInterface).
//
// Each queued item carries a state key: the atlas page of a sprite in the high 16 bits, its
// kind and state flags in the low ones. A flush sorts the items by key alone and draws one
// batch per run of equal keys (cut at 8188 vertices), each through the "DrawSystemDynamic"
// vertex buffer after the key's presets (shaders named "base_sprite", "ts0_notex", ...) are
// applied. Nothing is allocated per item or per batch. While the render device is not ready a
// flush drops what is queued, so the queue never holds more than its 2048 items.
//
// Sprite packs are loaded once by name into the pixel memory (an arena that drops every
// unpinned pack's pixels when it wraps; a dropped frame is read again when drawn). A tile
// reaches the atlas when first drawn; when no page of its depth has room, the longest unused
// page of that depth is emptied once and the tile placed there. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/known_failures.h"
#include "core/interfaces/draw_interface.h"
#include "core/objects/object.h"
#include "render/sprites/sprite_atlas.h"
#include "render/sprites/sprite_pack.h"

class InStream;

// Bits of a draw item's state key below the atlas page (bits 16 to 31).
struct DrawKey {
  static constexpr uint32_t ScreenSpace = 0x1;
  static constexpr uint32_t Sprite = 0x2;
  static constexpr uint32_t Quad = 0x4;
  static constexpr uint32_t Line = 0x8;
  static constexpr uint32_t Triangle = 0x10;
  static constexpr uint32_t LinearFilter = 0x20;
  static constexpr uint32_t Modulate2x = 0x40;
  static constexpr uint32_t Modulate4x = 0x80;
  static constexpr uint32_t Additive = 0x100;
  static constexpr uint32_t ZTest = 0x200;
  static constexpr uint32_t HalfTexelInset = 0x400;
  static constexpr uint32_t NoZWrite = 0x800;
  static constexpr uint32_t PageShift = 16;
};

class JDrawServer : public JObject, public DrawInterface {
  ENGINE_CLASS(JDrawServer)

  static constexpr int32_t kQueueSize = 2048;
  static constexpr int32_t kBatchLimit = 8188;  // a batch holding this many is drawn before more join it
  static constexpr int32_t kDynamicBufferBytes = 0x200000;
  static constexpr const char* kDynamicBufferName = "DrawSystemDynamic";

  JDrawServer();            // names itself "draw" and becomes the published draw server
  ~JDrawServer() override;  // leaves the render server's listeners (when it is still there)

  void Describe(ClassInfo& info) override;  // no members of its own
  void Init() override;  // listener, dynamic buffer, presets; also DrawInterface::Init

  // RenderListener.
  void OnFrame() override;
  void OnDeviceReset() override;  // empties every atlas page

  // Primitives.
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

  // Sprite packs, sprites and text.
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
  void UncachePack(int32_t pack) override;

  // Queue and state.
  void Flush() override;
  void SetVertexHook(DrawVertexHook hook) override { vertex_hook_ = hook; }
  void SetLinearFilter(bool on) override { flags_.linear_filter = on; }
  void SetHalfTexelInset(bool on) override { flags_.half_texel_inset = on; }
  void SetZTest(bool on) override { flags_.z_test = on; }
  void SetZWrite(bool on) override { flags_.z_write = on; }
  void SetModulate2x(bool on) override { flags_.modulate_2x = on; }
  void SetModulate4x(bool on) override { flags_.modulate_4x = on; }
  void SetAdditive(bool on) override { flags_.additive = on; }
  void SetTransform(const Mat4& transform) override;
  void SetAtlasPageCounts(int32_t pages, int32_t pages_16_bit) override;
  void ReservedAfterInit() override {}
  int32_t GetStat(int32_t which) override;
  void SetPixelMemorySize(int32_t bytes) override;
  int32_t GetPixelMemorySize() override { return pixel_memory_size_; }

  int32_t QueuedItems() const { return count_; }
  uint32_t FrameCounter() const { return frame_counter_; }
  const Mat4& Transform() const { return transform_; }
  JSpritePack* Pack(int32_t pack) const;  // null out of range
  const std::vector<AtlasPage>& Pages() const { return pages_; }
  // Places and uploads one tile; its page index, or -1 when it cannot be placed.
  int32_t CacheSpriteTile(SpriteTile* tile);

 private:
  // The vertices of one queued item, made when it is queued: screen or world vertices as
  // its key says (a sprite piece and a quad four, a triangle three, a line two).
  union ItemVertices {
    VertexXYZWDSUV screen[4];
    VertexXYZDUV2 world[4];
  };
  // The state flags, read when a sprite item is queued.
  struct StateFlags {
    bool linear_filter = false, z_test = false, z_write = false, modulate_2x = false, modulate_4x = false,
         additive = false, half_texel_inset = false;
  };
  // The presets in the order Init looks them up.
  enum Preset : int32_t {
    kBaseSprite, kBlendAdditive, kEnableZ, kZWriteDisable, kLinearFilter, kModulate2x, kModulate4x, kNoTexture,
    kPresetCount,
  };

  ItemVertices& NextItem(uint32_t key);  // flushes a full queue first
  void QueuePrimitive(uint32_t key, const Vec3* points, const uint32_t* colours, int32_t count);
  void QueueSpritePiece(uint32_t key, const SpriteTile& tile, const Mat4& placement, uint32_t argb);
  // Draws queued items order_[first, end) (`vertices` in all, one key) through the dynamic
  // buffer; `in_order`: the queue was in key order as it stands.
  void DrawBatch(int32_t first, int32_t end, int32_t vertices, bool in_order);
  void ApplyPresets(uint32_t key);
  void Submit(void* vertices, int32_t count, DrawVertexKind kind, int32_t primitive_type);
  void CreateAtlasPages();
  void EmptyPage(AtlasPage& page);
  static constexpr int32_t kNoRoom = -2;
  int32_t PlaceTile(SpriteTile* tile, const SpriteFrame& frame, bool is_32_bit);
  int32_t EvictPage(bool is_32_bit);  // the emptied page, -1 when there is none of that depth
  bool UploadTile(const SpriteTile& tile, const AtlasPage& page, int32_t bx, int32_t by, bool is_32_bit,
                  const SpriteFrame& frame);
  bool ReadPackPixels(JSpritePack* pack, InStream& in, int32_t only_frame);  // -1: every frame
  bool ReadFramePixels(JSpritePack* pack, SpriteFrame& frame, InStream& in);
  void ReloadPackPixels(JSpritePack* pack, int32_t frame);
  void* AllocSpritePixels(int64_t bytes, bool always_cache);
  SpriteFrame* FrameOf(int32_t pack, int32_t frame) const;  // null out of range
  // Queues the frame's tiles with the matrix; false when a tile could not be placed.
  bool QueueTiles(SpriteFrame& frame, const Mat4& placement, uint32_t argb, uint32_t flags, bool stamp_pages);
  uint32_t SpriteFlags(const SpriteFrame& frame) const;  // the state flags of a sprite item
  int32_t FontOrDefault(int32_t font);
  int32_t TextLength(const char* text, int32_t max_length) const;
  void SphereCell(const Vec3& centre, float radius, float theta0, float theta1, float phi0, float phi1,
                  uint32_t line, uint32_t fill);
  void PolyLineTriangle(const Vec2& a, const Vec2& b, const Vec2& c, uint32_t argb, bool in_3d);

  std::array<uint32_t, kQueueSize> keys_{};
  std::array<ItemVertices, kQueueSize> items_{};
  int32_t count_ = 0;
  std::array<int16_t, kQueueSize> order_{};  // the items in key order
  std::array<ItemVertices, kBatchLimit / 4 + 1> staging_{};  // a batch whose items lie apart
  uint32_t batch_key_ = 0;
  std::vector<uint8_t> hook_copy_;       // the vertices of DrawVertices2D/3D handed to the hook
  std::vector<Vec2> polyline_points_;    // a poly-line's points without repeats
  StateFlags flags_;
  Mat4 transform_;
  bool transform_is_identity_ = true;
  DrawVertexHook vertex_hook_ = nullptr;
  int32_t dynamic_buffer_ = -1;
  std::array<int32_t, kPresetCount> presets_{-1, -1, -1, -1, -1, -1, -1, -1};
  bool initialised_ = false;
  int32_t page_count_ = 64;
  int32_t page_count_16_bit_ = 32;
  int32_t pixel_memory_size_ = 0x8000000;
  std::unique_ptr<uint8_t[]> pixel_memory_;
  int32_t pixel_memory_bytes_ = 0;  // the size of the block allocated
  int32_t pixel_memory_used_ = 0;
  std::vector<std::unique_ptr<uint8_t[]>> pinned_pixels_;  // AlwaysCache packs' own blocks
  std::vector<uint8_t> scratch_;                            // file pixels before conversion
  std::vector<JSpritePack*> packs_;                         // a pack handle is its index
  KnownFailures failed_packs_;  // names that did not load (their reader said why): not read again
  std::vector<AtlasPage> pages_;
  std::vector<int32_t> eviction_candidates_;
  uint32_t frame_counter_ = 0;
  int32_t sprites_this_frame_ = 0;
  int32_t flushes_this_frame_ = 0;
};
