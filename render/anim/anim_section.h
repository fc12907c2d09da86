#pragma once
// JAnmSection: a named time range of a model animation, one of its children.
#include "core/base/inline_string.h"
#include "core/objects/object.h"

class JAnmSection : public JObject {
  ENGINE_CLASS(JAnmSection)

  void Describe(ClassInfo& info) override;  // "Start", "End", "Description"

  float start = 0.0f;  // seconds
  float end = 0.0f;
  InlineString description;
};
