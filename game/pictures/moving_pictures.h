#pragma once
// Pictures that move their image by moving vertices, for water, plants and flags in location
// backgrounds. Each keeps a clock of seconds since its Init.
//
// JRipplePicture displaces vertices along RippleAxis by a travelling sine wave that fades
// with the distance from the picture's centre: v += sin(Amplitude (axis . v) + Frequency t)
// exp(-Fade u^2) Amplitude axis, u being the distance over half the larger side. Without
// Offscreen it displaces the screen vertices that it and its children draw (the corners of
// their quads, so the image shifts and shears). With Offscreen, it and its children are drawn
// into the shared render target "BackBufferCopy", moved to its top-left, and the target is
// then drawn over the picture's rectangle as a grid of cells about CellSide pixels square
// whose corners are displaced. A CellSide below one pixel counts as one; a side holds at
// least one cell and at most kMaxCells, so every grid fits the dynamic vertex buffer. Without
// a render target the picture and its children draw unrippled. A grid that cannot be put in
// the vertex buffer is logged once per picture.
//
// JSwayPicture turns the screen vertices that it and its children draw about its pivot (a
// fraction of its size) by sin(Frequency t) Amplitude^2 exp(-Fade u^2) radians, u being the
// distance from the pivot over the diagonal: with Fade 0 the picture rocks rigidly.
//
// A picture with no size displaces nothing by fade (u is 0). Pictures nest: each displaces
// what is drawn inside it until it is done, then the one around it goes on (picture_hooks.h).
#include <cstdint>
#include <vector>

#include "core/base/utilities.h"
#include "core/interfaces/render_types.h"
#include "core/math/geometry2d.h"
#include "game/pictures/picture_hooks.h"
#include "window/widgets/panels.h"

class JRipplePicture : public JPicture, public VertexDisplacer {
  ENGINE_CLASS(JRipplePicture)

  static constexpr const char* kTargetName = "BackBufferCopy";
  static constexpr int32_t kTargetFormat = 2;  // R5G6B5
  static constexpr int32_t kMaxCells = 64;     // on either side of the grid
  static constexpr float kMinCellSide = 1.0f;

  ~JRipplePicture() override;
  void Describe(ClassInfo& info) override;
  void Init() override;          // the clock from 0; with Offscreen, the target, shaders, buffer
  void PreRender() override { Draw(); }
  void PostRender() override;    // the children's vertices displaced; with Offscreen, the grid
  void RenderBounds() override;  // the picture once more, additively

  void Draw();  // takes over the vertex hook or the render target, then draws the picture
  void RippleVertex(VertexXYZWDSUV* vertices, int32_t count);
  void Displace(VertexXYZWDSUV* vertices, int32_t count) override { RippleVertex(vertices, count); }
  // The grid over the area, each cell's corners in the quad-list order (top-left, top-right,
  // bottom-left, bottom-right), texture coordinates from 0 to u_max and v_max; undisplaced.
  void BuildGrid(const Rect& area, float u_max, float v_max);
  const std::vector<VertexXYZWDSUV>& Grid() const { return grid_; }
  int32_t GetTarget() const { return target_; }
  float Seconds() const { return clock_.Seconds(); }

  Vec2 ripple_axis_{1.0f, 0.0f};
  float frequency_ = 5.0f;  // radians per second
  float amplitude_ = 5.0f;  // displacement length and wave number
  float fade_ = 0.0f;
  float fade_bias_ = 1.0f;  // stored only
  bool offscreen_ = false;
  bool tint_children_ = false;  // with Offscreen, the grid in FgColor instead of white
  float cell_side_ = 64.0f;

 private:
  void DrawGrid();

  Stopwatch clock_;
  int32_t target_ = -1;
  int32_t sprite_shader_ = -1;  // with Offscreen, resolved at Init with the target
  int32_t filter_shader_ = -1;
  int32_t buffer_ = -1;         // the dynamic vertex buffer the grid goes into
  bool drawing_offscreen_ = false;  // between Draw and PostRender
  int32_t saved_target_ = -1;
  int32_t saved_depth_ = -1;
  Rect saved_viewport_;
  std::vector<VertexXYZWDSUV> grid_;
  bool grid_failure_logged_ = false;
};

class JSwayPicture : public JPicture, public VertexDisplacer {
  ENGINE_CLASS(JSwayPicture)

  static constexpr uint32_t kAxisColor = 0xff7777fc;

  ~JSwayPicture() override;
  void Describe(ClassInfo& info) override;
  void Init() override;  // the clock from 0
  void PreRender() override { Draw(); }
  void PostRender() override;  // the children's vertices turned; the picture around goes on
  void RenderBounds() override { DrawGizmo(); }

  void Draw();  // takes over the vertex hook, then draws the picture
  void SwayVertex(VertexXYZWDSUV* vertices, int32_t count);
  void Displace(VertexXYZWDSUV* vertices, int32_t count) override { SwayVertex(vertices, count); }
  void DrawGizmo();  // unswayed: a marker at the pivot and a line along Axis
  Vec2 PivotPoint() const;  // the pivot in window pixels
  float Seconds() const { return clock_.Seconds(); }

  Vec2 pivot_{0.5f, 0.5f};  // fractions of the picture's width and height
  Vec2 axis_{1.0f, 0.0f};   // for the gizmo only
  float frequency_ = 5.0f;  // radians per second
  float amplitude_ = 5.0f;  // angle scale
  float fade_ = 0.0f;
  float fade_bias_ = 1.0f;  // stored only

 private:
  Stopwatch clock_;
  int32_t gizmo_pack_ = -2;  // "quest_base", loaded at the first gizmo; -2: not yet
};
