#pragma once
// The chart widgets and the small display widgets beside them. JChart, JChartSeries and
// JRatchet hold settings that object files set and read; they draw like a plain JWidget.
// JTimeLabel is a label that shows a number of seconds as a clock text ("02:05",
// "01:02:05"). JArrow draws, every frame in its pre-render hook, a band from Start to End
// along a Hermite curve, tapering from StartWidth to EndWidth and blending from StartColor to
// EndColor, with an arrow head at End; it is queued as triangles and flushed.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/geometry2d.h"
#include "window/base/widget.h"
#include "window/widgets/text.h"

class JChart : public JWidget {
  ENGINE_CLASS(JChart)

  void Describe(ClassInfo& info) override;

  float min_val_ = 0.0f;
  float max_val_ = 100.0f;
  bool adaptive_ = true;
  bool draw_axis_ = true;
  uint32_t axis_color_ = 0xff333344;
  bool draw_x_labels_ = true;
  bool draw_y_labels_ = true;
  uint32_t labels_color_ = 0xff333344;
  int32_t label_text_height_ = 10;
  bool show_grid_ = true;
  uint32_t grid_color_ = 0x55333333;
  float grid_x_step_ = 10.0f;
  float grid_y_step_ = 0.1f;
};

class JChartSeries : public JWidget {
  ENGINE_CLASS(JChartSeries)

  void Describe(ClassInfo& info) override;

  uint32_t color_ = 0;
  float step_width_ = 0.0f;
  float value_ = 0.0f;
};

class JRatchet : public JWidget {
  ENGINE_CLASS(JRatchet)

  void Describe(ClassInfo& info) override;

  InlineString gizmo_sprite_{"JRatchet"};
  float gizmo_frame_rate_ = 1.0f;
  float default_value_ = 0.0f;
  float value_step_ = 1.0f;
  float value_ = 0.0f;
  bool vertical_ = false;
};

class JTimeLabel : public JLabel {
  ENGINE_CLASS(JTimeLabel)

  void Describe(ClassInfo& info) override;

  float GetSeconds() const { return seconds_; }
  // Shows the seconds (counted down from TimeLimit when Backward) as hours, minutes and
  // seconds; a count below zero or not a number shows zero, one beyond the int range the
  // largest int.
  void SetSeconds(float seconds);

  bool backward_ = false;
  float time_limit_ = 0.0f;
  bool show_hours_ = false;
  bool show_minutes_ = true;
  bool show_seconds_ = true;

 private:
  float seconds_ = 0.0f;
};

class JArrow : public JWidget {
  ENGINE_CLASS(JArrow)

  static constexpr int32_t kMaxSteps = 1024;  // more NumSteps draw as this many

  void Describe(ClassInfo& info) override;
  // The band and the head. With NumSteps 1 or less the band has no steps and the head's base
  // stands on Start, StartWidth wide.
  void PreRender() override;

  Vec2 start_{100.0f, 100.0f};
  float start_width_ = 100.0f;
  uint32_t start_color_ = 0xff0000ff;
  Vec2 end_{400.0f, 400.0f};
  float end_width_ = 30.0f;
  uint32_t end_color_ = 0xffff0000;
  float head_width_ = 1.1f;
  float head_length_ = 0.1f;
  int32_t num_steps_ = 64;
  float start_pitch_ = 0.0f;  // radians
  float end_pitch_ = 0.0f;
};
