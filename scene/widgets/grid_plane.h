#pragma once
// JGridPlane: an editor grid of CellsW x CellsH square cells of CellSide, centred on Center in
// the plane through it with the given Normal, drawn every visit with depth testing: the cell
// lines in LinesColor and the two axes through the centre in XColor and YColor. The draw
// transform it sets is put back to the identity afterwards. A CellSide that is not a positive
// number draws nothing; more than kMaxCells cells on a side draw as kMaxCells.
#include <cstdint>

#include "core/math/math3d.h"
#include "window/base/widget.h"

class JGridPlane : public JWidget {
  ENGINE_CLASS(JGridPlane)

  static constexpr int32_t kMaxCells = 1024;  // on either side of the grid, drawn each frame

  void Describe(ClassInfo& info) override;
  void PreRender() override;

  Mat4 PlaneMatrix() const;  // grid space (x, y in the plane, z along Normal) to the world

  uint32_t lines_color_ = 0xff666666;
  uint32_t x_color_ = 0xffff0000;
  uint32_t y_color_ = 0xff00ff00;
  uint32_t rulers_color_ = 0xff444444;  // kept; no rulers are drawn
  int32_t axis_line_width_ = 2;         // kept; lines are drawn one pixel wide
  float cell_side_ = 100.0f;
  int32_t cells_w_ = 24;
  int32_t cells_h_ = 24;
  Vec3 center_;
  Vec3 normal_{0.0f, 0.0f, 1.0f};
};
