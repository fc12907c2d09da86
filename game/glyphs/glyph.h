#pragma once
// Puzzle and inventory pieces. JGlyph draws one frame of its skin pack scaled, turned and
// mirrored at its Position; it pushes one traversal context that adds its position, scale and
// rotation, so the glyphs and other context readers below it move, scale and turn with it. It
// is hit only where its frame is opaque (alpha above 0x50), or, with PickChildren, where a
// child glyph is hit; while dragged it is always hit and follows the pointer at each draw.
// The left button drags it by DragMode: Normal while held, Sticky from one press to the next.
// A dragged glyph holds the mouse capture, so the release that ends the drag reaches it
// wherever it comes, over a button or a panel in front as well; let go with the pointer
// outside the window, or called off (the game pauses), it goes back to where the drag
// started. StartDrag and StopDrag emit "onstartdrag" and "ondrop"; a drop's handlers still
// read the start of the drag in DragStartX and DragStartY, which hold the drop position
// afterwards. A glyph that leaves the resting pointer (put back by a drop's handler or by a
// drag called off) is no longer hovered from its next draw on.
//
// JSegment is a thick line from Beg to End, hit within half of ClickWidth of it.
//
// The draw state a glyph turns on (linear filter, half-texel inset) is off again after it
// draws. A glyph of scale 0 draws nothing visible and is not hit. Without a draw server a
// glyph draws nothing and is hit only through its children. Nothing is logged.
#include <cstdint>

#include "core/math/geometry2d.h"
#include "core/math/math3d.h"
#include "core/members/enum_table.h"
#include "window/base/widget.h"

enum JGlyphDrag : int32_t { kGlyphDragNone = 0, kGlyphDragNormal = 1, kGlyphDragSticky = 2, kGlyphDragRotate = 3 };

struct GlyphDragEnum {
  static constexpr const char* kName = "enum_JGlyphDrag";
  static constexpr EnumEntry kTable[] = {{"None", kGlyphDragNone},
                                         {"Normal", kGlyphDragNormal},
                                         {"Sticky", kGlyphDragSticky},
                                         {"Rotate", kGlyphDragRotate},  // no behaviour yet
                                         {"", -1}};
};

class JGlyph : public JWidget {
  ENGINE_CLASS(JGlyph)

  static constexpr uint32_t kGizmoColor = 0xff5555ff;
  static constexpr uint32_t kOpaqueAlpha = 0x50;  // alphas above it are hit

  JGlyph();  // extents that never limit the hit test
  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }
  void PostRender() override;                   // pops the context Draw pushed
  void RenderBounds() override { DrawGizmo(); }
  bool HitTest(int32_t x, int32_t y) override;  // dragging, an opaque pixel, or a hit child glyph
  void OnMouse(MouseEvent* event) override;     // the left button by DragMode
  void CallOffPress() override;                 // a drag ends back where it started, with "ondrop"

  void Draw();       // pushes the context, follows the pointer while dragged, draws the frame
  void DrawGizmo();  // the frame's outline and a cross at the origin, through the last transform
  void StartDrag();  // grab offset, drag start, "onstartdrag"
  void StopDrag();   // when dragging: moves to the pointer (back, outside the window), "ondrop", then the drag start
  void OnStartDrag() {}  // the members that connections to the two signals name
  void OnDrop() {}

  bool IsDragging() const { return dragging_; }
  bool TakesPress() const { return drag_mode_ != kGlyphDragNone; }  // a left press picks it up or lets it go
  const Mat3& Transform() const { return transform_; }  // glyph pixels to the screen, as last drawn
  float GetPosX() const { return position_.x; }
  void SetPosX(float value) { position_.x = value; }
  float GetPosY() const { return position_.y; }
  void SetPosY(float value) { position_.y = value; }
  float GetPosZ() const { return position_.z; }
  void SetPosZ(float value) { position_.z = value; }
  float GetDragStartX() const { return drag_start_.x; }
  void SetDragStartX(float value) { drag_start_.x = value; }
  float GetDragStartY() const { return drag_start_.y; }
  void SetDragStartY(float value) { drag_start_.y = value; }

  float scale_ = 1.0f;
  Vec3 position_;          // screen x and y of the origin; z is stored only
  float rotation_ = 0.0f;  // degrees, added to the context angle
  bool mirrored_ = false;
  bool pick_children_ = false;
  uint32_t color_ = 0xffffffff;
  bool hide_cursor_ = false;  // the game cursor is hidden while dragging
  int32_t drag_mode_ = kGlyphDragNone;

 private:
  Vec2 PointerPosition() const;  // (0, 0) without a window server
  bool PointerInWindow(const Vec2& pointer) const;  // true without a window server
  bool HitsOwnFrame(int32_t x, int32_t y);
  void EndDrag(bool put_back);  // StopDrag's work; put_back: to the drag's start, wherever the pointer is

  bool dragging_ = false;
  Vec2 grab_offset_;  // position minus pointer at the start of the drag
  Vec3 drag_start_;   // the position when the last drag started or ended
  Mat3 transform_;
};

class JSegment : public JWidget {
  ENGINE_CLASS(JSegment)

  JSegment();  // extents that never limit the hit test
  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }
  bool HitTest(int32_t x, int32_t y) override;  // within ClickWidth / 2 of the segment

  void Draw();  // two triangles Width thick, pushing nothing

  float GetBegX() const { return beg_.x; }
  void SetBegX(float value) { beg_.x = value; }
  float GetBegY() const { return beg_.y; }
  void SetBegY(float value) { beg_.y = value; }
  float GetBegZ() const { return beg_.z; }
  void SetBegZ(float value) { beg_.z = value; }
  float GetEndX() const { return end_.x; }
  void SetEndX(float value) { end_.x = value; }
  float GetEndY() const { return end_.y; }
  void SetEndY(float value) { end_.y = value; }
  float GetEndZ() const { return end_.z; }
  void SetEndZ(float value) { end_.z = value; }

  uint32_t color_ = 0xffffffff;
  float width_ = 1.0f;        // of the drawn line
  float click_width_ = 2.0f;  // of the band that is hit
  Vec3 beg_;                  // x and y used
  Vec3 end_;
};

// The object as a glyph when JGlyph is its class or a base of it; null otherwise.
JGlyph* AsGlyph(JObject* object);
