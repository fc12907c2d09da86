#include "tools/charts/charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/base/utilities.h"
#include "core/interfaces/draw_interface.h"
#include "core/members/value_types.h"
#include "render/sprites/sprite_probe.h"

namespace {

// The channel-wise blend of two ARGB colours at t (0 gives a, 1 gives b).
uint32_t BlendColor(uint32_t a, uint32_t b, float t) {
  const FloatColor ca = UnpackARGB(a), cb = UnpackARGB(b);
  auto mix = [t](float x, float y) { return x + (y - x) * t; };
  return PackColor({mix(ca.a, cb.a), mix(ca.r, cb.r), mix(ca.g, cb.g), mix(ca.b, cb.b)});
}

// The unit normal (dy, -dx) of the step from a to b; zero for no step.
Vec2 StepNormal(const Vec2& a, const Vec2& b) {
  const Vec2 d = b - a;
  Vec2 normal{d.y, -d.x};
  if (normal.Normalize() == 0.0f) return {};
  return normal;
}

// One edge across the band: the point plus and minus the normal times the half width.
struct BandEdge {
  Vec2 left, right;
};
BandEdge EdgeAt(const Vec2& point, const Vec2& normal, float half_width) {
  return {point + normal * half_width, point - normal * half_width};
}

}  // namespace

void JChart::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindFloat(info, "MinVal", &JChart::min_val_);
  BindFloat(info, "MaxVal", &JChart::max_val_);
  BindBool(info, "Adaptive", &JChart::adaptive_);
  BindBool(info, "DrawAxis", &JChart::draw_axis_);
  BindDword(info, "AxisColor", &JChart::axis_color_);
  BindBool(info, "DrawXLabels", &JChart::draw_x_labels_);
  BindBool(info, "DrawYLabels", &JChart::draw_y_labels_);
  BindDword(info, "LabelsColor", &JChart::labels_color_);
  BindInt(info, "LabelTextHeigh", &JChart::label_text_height_);  // spelt as object files spell it
  BindBool(info, "bShowGrid", &JChart::show_grid_);
  BindDword(info, "GridColor", &JChart::grid_color_);
  BindFloat(info, "GridXStep", &JChart::grid_x_step_);
  BindFloat(info, "GridYStep", &JChart::grid_y_step_);
}

void JChartSeries::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindDword(info, "Color", &JChartSeries::color_);
  BindFloat(info, "StepWidth", &JChartSeries::step_width_);
  BindFloat(info, "Value", &JChartSeries::value_);
}

void JRatchet::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindString(info, "GizmoSprite", &JRatchet::gizmo_sprite_);
  BindFloat(info, "GizmoFrameRate", &JRatchet::gizmo_frame_rate_);
  BindFloat(info, "DefaultValue", &JRatchet::default_value_);
  BindFloat(info, "ValueStep", &JRatchet::value_step_);
  BindFloat(info, "Value", &JRatchet::value_);
  BindBool(info, "Vertical", &JRatchet::vertical_);
}

// JTimeLabel.

void JTimeLabel::Describe(ClassInfo& info) {
  info.SetBaseClassName("label");
  BindBool(info, "Backward", &JTimeLabel::backward_);
  BindFloat(info, "TimeLimit", &JTimeLabel::time_limit_);
  BindBool(info, "ShowHours", &JTimeLabel::show_hours_);
  BindBool(info, "ShowMinutes", &JTimeLabel::show_minutes_);
  BindBool(info, "ShowSeconds", &JTimeLabel::show_seconds_);
  BindFloatAccessor(info, "Seconds", &JTimeLabel::GetSeconds, &JTimeLabel::SetSeconds);
}

void JTimeLabel::SetSeconds(float seconds) {
  const double t = backward_ ? static_cast<double>(time_limit_) - seconds : static_cast<double>(seconds);
  // Not a number and below zero show zero; beyond the int range the largest int.
  const int64_t s = t > 0.0 ? static_cast<int64_t>(std::fmin(t, 2147483647.0)) : 0;
  char part[24];
  std::string text;
  auto append = [&](int64_t value) {
    std::snprintf(part, sizeof(part), "%02lld", static_cast<long long>(value));
    text += part;
  };
  if (show_hours_) append(s / 3600);
  if (show_minutes_ || show_seconds_) {
    if (show_hours_) text += ':';
    append(s / 60 % 60);
  }
  if (show_seconds_) {
    if (show_minutes_) text += ':';
    append(s % 60);
  }
  SetText(text.c_str());
  seconds_ = seconds;
}

// JArrow.

void JArrow::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindVec2(info, "Start", &JArrow::start_);
  BindFloat(info, "StartWidth", &JArrow::start_width_);
  BindDword(info, "StartColor", &JArrow::start_color_);
  BindVec2(info, "End", &JArrow::end_);
  BindFloat(info, "EndWidth", &JArrow::end_width_);
  BindDword(info, "EndColor", &JArrow::end_color_);
  BindFloat(info, "HeadWidth", &JArrow::head_width_);
  BindFloat(info, "HeadLength", &JArrow::head_length_);
  BindInt(info, "NumSteps", &JArrow::num_steps_);
  BindFloat(info, "StartPitch", &JArrow::start_pitch_);
  BindFloat(info, "EndPitch", &JArrow::end_pitch_);
}

void JArrow::PreRender() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  // The file's step count sizes every frame's triangles: at most kMaxSteps.
  const int32_t steps = num_steps_ > 1 ? std::min(num_steps_, kMaxSteps) : 1;
  const float step = (1.0f - head_length_) / static_cast<float>(steps);
  Vec2 start_tangent = end_ - start_;
  start_tangent.Rotate(start_pitch_);
  // The end's tangent is Start - End turned by EndPitch, taken so that the curve arrives
  // heading for End: as it stands it would carry the band past End and turn the head back.
  Vec2 end_tangent = start_ - end_;
  end_tangent.Rotate(end_pitch_);
  end_tangent = -end_tangent;
  Vec2 previous = start_;
  uint32_t previous_color = start_color_;
  // Without steps the head's base stands on Start, across the line to End.
  BandEdge edge = EdgeAt(start_, StepNormal(start_, end_), start_width_ * 0.5f);
  float t = step;
  for (int32_t i = 1; i < steps; ++i, t += step) {
    const Vec2 point = Vec2Hermite(start_, start_tangent, end_, end_tangent, t);
    const uint32_t color = BlendColor(start_color_, end_color_, t);
    const Vec2 normal = StepNormal(previous, point);
    const float half_width = (start_width_ + (end_width_ - start_width_) * t) * 0.5f;
    if (i == 1) edge = EdgeAt(previous, normal, half_width);
    const BandEdge next = EdgeAt(point, normal, half_width);
    draw->FillTriangle2D(edge.left, edge.right, next.left, previous_color, previous_color, color);
    draw->FillTriangle2D(edge.right, next.left, next.right, previous_color, color, color);
    previous = point;
    previous_color = color;
    edge = next;
  }
  const BandEdge head = EdgeAt(previous, StepNormal(previous, end_), head_width_ * end_width_);
  draw->FillTriangle2D(edge.left, head.left, end_, previous_color, previous_color, end_color_);
  draw->FillTriangle2D(edge.right, edge.left, end_, previous_color, previous_color, end_color_);
  draw->FillTriangle2D(head.right, edge.right, end_, previous_color, previous_color, end_color_);
  draw->Flush();
}
