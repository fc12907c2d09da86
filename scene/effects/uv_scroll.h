#pragma once
// JUVScroll: a track that scrolls the texture coordinates of everything drawn below it by
// USpeed and VSpeed texture units per second of its local time (wrapped to one unit), through
// the render server's texture transform, which it sets back to the identity afterwards.
#include "scene/timeline/animation.h"

class JUVScroll : public JAnimation {
  ENGINE_CLASS(JUVScroll)

  void Describe(ClassInfo& info) override;
  void PreRender() override;   // the timeline's hook, then the shifted texture transform
  void PostRender() override;  // the timeline's hook, then the identity again

  float u_speed_ = 0.1f;
  float v_speed_ = 0.1f;
};
