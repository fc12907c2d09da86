#pragma once
// The draw server: 2-D and 3-D primitives and sprite pieces queued during the frame and drawn
// in batches of equal state through RenderInterface when the queue is flushed: on Flush, when
// the queue of 2048 items is full, and after every presented frame (OnFrame). Within one flush
// the draw order follows the state key alone (primitives before sprites, 3-D lines before
// screen lines, ...), so a caller that needs one thing over another flushes in between;
// callers that draw through RenderInterface directly flush first.
//
// Colours are 32-bit ARGB. Screen coordinates are pixels from the top left of the target.
// Primitive vertices are multiplied by the current transform when they are queued. The state
// flags stay as set until changed and enter a sprite item when it is queued; they never enter
// a primitive. In the debug shapes a colour of 0 leaves that part out (DrawBox's edges
// excepted). Sprite packs (skins and fonts are packs) are addressed by handle, -1 for none.
//
// The draw server publishes itself in g_draw_interface when constructed and clears it when
// destroyed; until then the global is null and callers draw nothing. Main thread only.
#include <cstdint>

#include "core/interfaces/render_interface.h"
#include "core/interfaces/render_types.h"
#include "core/math/geometry2d.h"
#include "core/math/math3d.h"

// Called just before a sprite tile is uploaded: frame index, the tile's rectangle, its pixels
// (changeable in place) and whether they are 32-bit.
using SpritePixelCallback = void (*)(int32_t frame, const Rect& tile, void* pixels, bool is_32_bit);

// Kinds of vertices handed to the vertex hook.
enum class DrawVertexKind : int32_t { World = 1, Screen = 2 };  // VertexXYZDUV2, VertexXYZWDSUV
// May change the vertices of every batch and of DrawVertices2D/3D before they are uploaded.
using DrawVertexHook = void (*)(void* vertices, int32_t count, DrawVertexKind kind);

// Which counter GetStat reads.
enum DrawStat : int32_t { kStatPixelBytes = 1, kStatSpritesThisFrame = 2, kStatFlushesThisFrame = 3 };

// The listener calls come first: OnFrame (after every Present: flush, transform back to the
// identity, frame counter + 1, per-frame counters 0) and OnDeviceReset (the atlas is emptied).
class DrawInterface : public RenderListener {
 public:
  // Primitives.
  virtual void FillRect(const Rect& rect, uint32_t argb) = 0;  // a screen quad
  virtual void DrawRect(const Rect& rect, uint32_t argb) = 0;  // outline of four screen lines
  virtual void DrawLine3D(const Vec3& p0, const Vec3& p1, uint32_t argb0, uint32_t argb1) = 0;
  virtual void DrawLine2D(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb0, uint32_t argb1) = 0;
  virtual void FillQuad3D(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, uint32_t argb) = 0;
  virtual void FillTriangle2D(const Vec2& p0, const Vec2& p1, const Vec2& p2, uint32_t argb0, uint32_t argb1,
                              uint32_t argb2) = 0;
  virtual void FillTriangle3D(const Vec3& p0, const Vec3& p1, const Vec3& p2, uint32_t argb0, uint32_t argb1,
                              uint32_t argb2) = 0;
  // Debug shapes: edges in the line colour, faces in the fill colour. Segment counts below 3
  // draw nothing; angles are in degrees.
  virtual void DrawAABB(const Aabb& box, uint32_t line, uint32_t fill) = 0;
  virtual void DrawSphere(const Vec3& centre, float radius, uint32_t line, uint32_t fill, int32_t segments) = 0;
  virtual void DrawSphereSector(const Vec3& centre, float radius, float yaw_start, float yaw_span,
                                float pitch_start, float pitch_span, uint32_t line, uint32_t fill,
                                int32_t segments) = 0;
  // Stands on the centre along +z; with caps, the ends are closed.
  virtual void DrawCylinder(const Vec3& centre, float radius, float height, uint32_t line, uint32_t fill, bool caps,
                            int32_t segments) = 0;
  // Reserved slots for further shapes; they do nothing.
  virtual void ReservedShapeA(const Vec3& a, const Vec3& b, float size, uint32_t line, uint32_t fill,
                              int32_t segments) = 0;
  virtual void ReservedShapeB(const Vec3& a, const Vec3& b, float size, uint32_t line, uint32_t fill,
                              int32_t segments) = 0;
  // The frustum's eight corners as a box; its twelve edges are queued whatever the line colour.
  virtual void DrawBox(const Frustum& frustum, uint32_t line, uint32_t fill) = 0;
  // A line `width` wide through the points, with round joins; closed joins the last point to
  // the first; in 3-D at z 0, else on the screen.
  virtual void DrawPolyLine(float width, const PolyLine2& points, uint32_t argb, bool closed, bool in_3d) = 0;
  // Triangles given as index triples into the points (`index_count` indices); on the screen
  // or in 3-D at z 0.
  virtual void DrawPolygon2D(const int32_t* indices, int32_t index_count, const PolyLine2& points, uint32_t argb,
                             bool screen) = 0;
  // Drawn at once, not queued, with the state the caller has set (no flush, texture or preset).
  virtual void DrawVertices3D(const VertexXYZDUV2* vertices, int32_t count, int32_t primitive_type) = 0;
  virtual void DrawVertices2D(const VertexXYZWDSUV* vertices, int32_t count, int32_t primitive_type) = 0;

  // Sprite packs, sprites and text.
  // The handle of the pack of that name, loading it on first use; -1 when there is none (a
  // name that finds no file is named once, with the where and what of the NamedAt in force).
  virtual int32_t LoadSpritePack(const char* name, SpritePixelCallback callback, bool always_cache) = 0;
  virtual Rect GetFrameRect(int32_t pack, int32_t frame) = 0;        // zero for a bad pack or frame
  virtual int32_t GetFrameWidth(int32_t pack, int32_t frame) = 0;    // 0 for a bad pack or frame
  virtual int32_t GetFrameHeight(int32_t pack, int32_t frame) = 0;   // 0 for a bad pack or frame
  virtual Vec2 GetFrameHotspot(int32_t pack, int32_t frame) = 0;
  virtual Vec2 GetFramePoint2(int32_t pack, int32_t frame) = 0;
  virtual uint32_t GetPixel(int32_t pack, int32_t frame, const Vec2& point) = 0;  // ARGB
  virtual int32_t GetNumFrames(int32_t pack) = 0;
  virtual void DrawSprite3D(const Mat4& placement, int32_t pack, int32_t frame, uint32_t argb) = 0;
  virtual void DrawSprite(const Rect& rect, int32_t pack, int32_t frame, uint32_t argb, float angle,
                          bool mirror) = 0;
  virtual void DrawSpriteAt(float x, float y, int32_t pack, int32_t frame, uint32_t argb, float angle,
                            bool mirror) = 0;
  virtual void DrawTiled(const Rect& rect, int32_t pack, int32_t frame, uint32_t argb) = 0;
  // Text is UTF-8, of which at most max_length bytes (-1: all) are drawn; a font's frame n is
  // the character of code point n + 32, and a character the font has no frame for (or a byte
  // that forms no character) is skipped.
  virtual void DrawText(int32_t x, int32_t y, int32_t font, const char* text, uint32_t argb, float height,
                        int32_t max_length, int32_t spacing) = 0;
  virtual int32_t GetTextWidth(int32_t font, const char* text, float height, int32_t max_length,
                               int32_t spacing) = 0;

  // Queue and state.
  virtual void Flush() = 0;  // draws and empties the queue
  virtual void SetVertexHook(DrawVertexHook hook) = 0;  // null for none
  virtual void SetLinearFilter(bool on) = 0;
  virtual void SetHalfTexelInset(bool on) = 0;
  virtual void SetZTest(bool on) = 0;
  virtual void SetZWrite(bool on) = 0;
  virtual void SetModulate2x(bool on) = 0;
  virtual void SetModulate4x(bool on) = 0;
  virtual void SetAdditive(bool on) = 0;
  virtual void SetTransform(const Mat4& transform) = 0;  // applied to primitives as they are queued
  virtual void SetAtlasPageCounts(int32_t pages, int32_t pages_16_bit) = 0;  // before Init only
  virtual void Init() = 0;  // listener, atlas, dynamic buffer, presets
  virtual void ReservedAfterInit() = 0;  // does nothing
  virtual void UncachePack(int32_t pack) = 0;
  virtual int32_t GetStat(int32_t which) = 0;  // a DrawStat; 0 for any other number
  virtual void SetPixelMemorySize(int32_t bytes) = 0;  // before Init only
  virtual int32_t GetPixelMemorySize() = 0;
};

extern DrawInterface* g_draw_interface;  // null until the draw server exists
