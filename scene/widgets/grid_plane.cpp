#include "scene/widgets/grid_plane.h"

#include <algorithm>
#include <cmath>

#include "core/interfaces/draw_interface.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"

namespace {

constexpr float kDegenerate = 1e-10f;

// Lines across the grid at every cell edge from -half to half (a sum of 32-bit steps), skipping
// the one through the centre; line(t) draws the line at t. Stops where a step no longer moves.
template <class Line>
void EachCellLine(float half, float step, Line line) {
  for (float t = -half; t <= half;) {
    if (std::fabs(t) >= kDegenerate) line(t);
    const float next = t + step;
    if (next == t) break;
    t = next;
  }
}

}  // namespace

void JGridPlane::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindDword(info, "LinesColor", &JGridPlane::lines_color_);
  BindDword(info, "XColor", &JGridPlane::x_color_);
  BindDword(info, "YColor", &JGridPlane::y_color_);
  BindDword(info, "RulersColor", &JGridPlane::rulers_color_);
  BindInt(info, "AxisLineWidth", &JGridPlane::axis_line_width_);
  BindFloat(info, "CellSide", &JGridPlane::cell_side_);
  BindInt(info, "CellsW", &JGridPlane::cells_w_);
  BindInt(info, "CellsH", &JGridPlane::cells_h_);
  BindVec3(info, "Center", &JGridPlane::center_);
  BindVec3(info, "Normal", &JGridPlane::normal_);
}

Mat4 JGridPlane::PlaneMatrix() const {
  Vec3 axis{1.0f, 0.0f, 0.0f};
  if (normal_.Cross(axis).Length() < kDegenerate) axis = {0.0f, 1.0f, 0.0f};
  if (normal_.Cross(axis).Length() < kDegenerate) axis = {0.0f, 0.0f, 1.0f};
  return Mat4::FromAxes(axis, normal_.Cross(axis), normal_, center_);
}

void JGridPlane::PreRender() {
  if (!g_draw_interface || !(cell_side_ > 0.0f) || !std::isfinite(cell_side_)) return;
  DrawInterface& draw = *g_draw_interface;
  draw.Flush();
  draw.SetZTest(true);
  draw.SetTransform(PlaneMatrix());
  // A file's cell counts size every frame's lines: at most kMaxCells on a side.
  const float hw = static_cast<float>(std::min(cells_w_, kMaxCells)) * cell_side_ * 0.5f;
  const float hh = static_cast<float>(std::min(cells_h_, kMaxCells)) * cell_side_ * 0.5f;
  EachCellLine(hw, cell_side_, [&](float x) { draw.DrawLine3D({x, -hh, 0.0f}, {x, hh, 0.0f}, lines_color_, lines_color_); });
  EachCellLine(hh, cell_side_, [&](float y) { draw.DrawLine3D({-hw, y, 0.0f}, {hw, y, 0.0f}, lines_color_, lines_color_); });
  draw.DrawLine3D({-hw, 0.0f, 0.0f}, {hw, 0.0f, 0.0f}, x_color_, x_color_);
  draw.DrawLine3D({0.0f, -hh, 0.0f}, {0.0f, hh, 0.0f}, y_color_, y_color_);
  draw.Flush();
  draw.SetTransform(Mat4::Identity());
}
