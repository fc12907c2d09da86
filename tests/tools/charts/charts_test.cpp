// The time label's clock text, the arrow's triangles and the settings-only chart widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tools/charts/charts.h"
#include "tools/tools_fixture.h"

using ChartTest = ToolsTest;

// Each case sets the three show flags, Backward and TimeLimit, then checks the clock text that
// SetSeconds produces.
TEST_F(ChartTest, TimeLabelShowsSecondsAsAClock) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float seconds;
    bool hours, minutes, seconds_shown, backward;
    float limit;
    const char* text;
  } cases[] = {
      {125.7f, false, true, true, false, 0, "02:05"},
      {3725, true, true, true, false, 0, "01:02:05"},
      {125, false, false, true, false, 0, "0205"},  // minutes come with the seconds
      {125, true, false, false, false, 0, "00"},
      {125, true, true, false, false, 0, "00:02"},
      {75, false, true, true, true, 60, "00:00"},  // counted down past zero
      {15, false, true, true, true, 60, "00:45"},
      {-3, false, true, true, false, 0, "00:00"},
      {360000, true, true, true, false, 0, "100:00:00"},  // hours beyond a day
      {std::nanf(""), true, true, true, false, 0, "00:00:00"},
      {inf, true, true, true, false, 0, "596523:14:07"},  // the largest int of seconds
      {-inf, true, true, true, false, 0, "00:00:00"},
      {1e30f, true, true, true, true, 60, "00:00:00"},
  };
  auto* label = Make<JTimeLabel>("clock");
  // For example, 125.7 s drops its fraction and becomes 2 min 5 s, so "02:05". 3725 s is 3600 +
  // 120 + 5, so "01:02:05". Counting down, 60 − 15 = 45 gives "00:45". Infinity shows 2147483647
  // s: 596523 h, 847 s left over, so 14 min 7 s.
  for (const auto& c : cases) {
    label->show_hours_ = c.hours, label->show_minutes_ = c.minutes, label->show_seconds_ = c.seconds_shown;
    label->backward_ = c.backward, label->time_limit_ = c.limit;
    // The flags are assigned before SetSeconds, so each case's text is built with its own settings
    // and not with the previous case's.
    label->SetSeconds(c.seconds);
    EXPECT_STREQ(label->GetText(), c.text) << c.seconds;
  }
  // Setting "Seconds" as text keeps the value as given. Reading it back returns "42.5", not clock
  // text.
  label->SetMemberText("Seconds", "42.5");
  InlineString text;
  ASSERT_TRUE(label->GetMemberText("Seconds", text));
  EXPECT_STREQ(text.c_str(), "42.5") << "the value as set";
}

TEST_F(ChartTest, ArrowQueuesItsBandAndHeadThenFlushes) {
  auto* arrow = Make<JArrow>("arrow");
  arrow->PreRender();
  // 126 = 2 × 63 band triangles, two for each gap between consecutive steps (as the bound checked
  // below counts them), plus the head's 3, then one Flush.
  EXPECT_EQ(DrawCalls("FillTriangle2D"), 126 + 3);
  EXPECT_EQ(draw.Calls().back(), "Flush");
  // The head's three triangles end at End in EndColor.
  for (size_t i = draw.Calls().size() - 4; i + 1 < draw.Calls().size(); ++i) {
    // The last four calls are the head's three triangles and the Flush; each triangle has a vertex
    // at End (400, 400) and ends with EndColor.
    EXPECT_NE(draw.Calls()[i].find(" 400 400 "), std::string::npos) << draw.Calls()[i];
    EXPECT_EQ(draw.Calls()[i].substr(draw.Calls()[i].size() - 8), "ffff0000");
  }
  // The band starts at Start in StartColor, StartWidth across a straight line (no pitch).
  const std::string& first = draw.Calls()[0];
  EXPECT_EQ(first.rfind("FillTriangle2D 135.", 0), 0u) << first;  // 100 + 50 / sqrt(2)
  EXPECT_NE(first.find("ff0000ff ff0000ff"), std::string::npos) << first;
  // Without pitch the band runs straight and stops short of End, so the head points on.
  for (size_t i = 0; i < 126; ++i) {
    float x[3], y[3];
    ASSERT_EQ(std::sscanf(draw.Calls()[i].c_str(), "FillTriangle2D %f %f %f %f %f %f", &x[0], &y[0], &x[1], &y[1],
                          &x[2], &y[2]), 6);
    // Keeping x + y below 799 puts every band vertex on Start's side of the line x + y = 800
    // through End, so the band never reaches End.
    for (int k = 0; k < 3; ++k) EXPECT_LT(x[k] + y[k], 2 * 400 - 1) << draw.Calls()[i];
  }
  // A file's step count is bounded: two billion steps queue no more than kMaxSteps do.
  draw.calls.clear();
  arrow->num_steps_ = 2000000000;
  arrow->PreRender();
  // The step count is clamped to kMaxSteps, so the band gives 2 × (kMaxSteps − 1) triangles and
  // the head adds 3.
  EXPECT_EQ(DrawCalls("FillTriangle2D"), 2 * (JArrow::kMaxSteps - 1) + 3);
  // Without steps the head stands on Start.
  for (const int32_t steps : {1, 0, -5}) {
    draw.calls.clear();
    arrow->num_steps_ = steps;
    arrow->PreRender();
    // With one step or fewer there is no band. Only the head's three triangles are queued, and
    // their numbers contain no nan.
    EXPECT_EQ(DrawCalls("FillTriangle2D"), 3) << steps;
    EXPECT_EQ(draw.Calls().back(), "Flush");
    EXPECT_EQ(draw.Calls()[0].find("nan"), std::string::npos) << draw.Calls()[0];
  }
}

TEST_F(ChartTest, SettingsWidgetsHoldTheirMembersAndDrawLikeAWidget) {
  // Each list holds a class's own members as bound, in binding order, so renaming, adding or
  // reordering a binding fails here.
  EXPECT_EQ(OwnMemberNames("JChart"),
            (std::vector<std::string>{"MinVal", "MaxVal", "Adaptive", "DrawAxis", "AxisColor", "DrawXLabels",
                                      "DrawYLabels", "LabelsColor", "LabelTextHeigh", "bShowGrid", "GridColor",
                                      "GridXStep", "GridYStep"}));
  EXPECT_EQ(OwnMemberNames("JChartSeries"), (std::vector<std::string>{"Color", "StepWidth", "Value"}));
  EXPECT_EQ(OwnMemberNames("JRatchet"), (std::vector<std::string>{"GizmoSprite", "GizmoFrameRate", "DefaultValue",
                                                                  "ValueStep", "Value", "Vertical"}));
  EXPECT_EQ(OwnMemberNames("JTimeLabel"), (std::vector<std::string>{"Backward", "TimeLimit", "ShowHours",
                                                                    "ShowMinutes", "ShowSeconds", "Seconds"}));
  EXPECT_EQ(OwnMemberNames("JArrow"),
            (std::vector<std::string>{"Start", "StartWidth", "StartColor", "End", "EndWidth", "EndColor", "HeadWidth",
                                      "HeadLength", "NumSteps", "StartPitch", "EndPitch"}));
  // The rectangle given here is the one RenderBounds draws below.
  auto* chart = Make<JChart>("chart", {1, 2, 30, 40});
  InlineString text;
  ASSERT_TRUE(chart->GetMemberText("GridColor", text));
  // The default GridColor reads back as hex text with its alpha byte.
  EXPECT_STREQ(text.c_str(), "0x55333333");
  ASSERT_TRUE(Make<JRatchet>("ratchet")->GetMemberText("GizmoSprite", text));
  EXPECT_STREQ(text.c_str(), "JRatchet");
  chart->Render();
  // JChart's Render queues nothing of its own.
  EXPECT_TRUE(draw.Calls().empty()) << "nothing of its own";
  chart->SetDrawBounds(true);
  chart->RenderBounds();
  // Once draw bounds are on, RenderBounds draws one rectangle over the widget's bounds in colour
  // ffffff00.
  EXPECT_EQ(draw.Calls(), CallList{"DrawRect 1 2 30 40 ffffff00"});
}

TEST_F(ChartTest, TheEditorClassesAreRegisteredInTheirOrder) {
  static const std::vector<std::string> kOrder = {
      "arrow",      "timelabel",  "ratchet",      "objectinspector", "propertyeditor", "objecttree",    "objectfrontend",
      "chartseries", "chart",     "boundseditor", "vec3editor",      "polylineeditor", "frameeditor",   "pivoteditor",
      "colorbox",   "tooltip",    "bevel",        "heartbit",        "textureview",    "angleeditor"};
  std::vector<std::string> names;
  // The registry is walked in registration order and only names in kOrder are kept. Other classes
  // in between do not matter, but the relative order of these twenty does, and a duplicate would
  // also fail.
  for (int32_t i = 0; i < Registry().NumClasses(); ++i) {
    const std::string name = Registry().ClassAt(i)->ClassName().c_str();
    if (std::find(kOrder.begin(), kOrder.end(), name) != kOrder.end()) names.push_back(name);
  }
  EXPECT_EQ(names, kOrder);
}
