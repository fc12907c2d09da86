/*
 * Counts exact matches of a line in the recorder's list, and formats rectangles with %g and
 * colours as eight lowercase hex digits for the noted lines.
 */
#include "support/call_recorder.h"

#include <algorithm>
#include <cstdio>

int CallRecorder::Count(const std::string& call) const {
  return static_cast<int>(std::count(list_->begin(), list_->end(), call));
}

std::string RectText(float left, float top, float width, float height) {
  char text[96];
  std::snprintf(text, sizeof text, "%g %g %g %g", left, top, width, height);
  return text;
}

std::string HexText(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}
