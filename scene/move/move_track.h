#pragma once
// JMove, the path movement track: while it plays, its subtree is drawn with the context
// Offset moved to the current point of a 2-D path, the context Angle set to the path's
// heading there (degrees in [0, 360)) and the context StateName set to "move", so tracks
// below it that pick frames by heading or run only in the "move" state follow it. A run
// takes Duration seconds of local time, or, with Duration 0, goes at Speed units per second
// along the path; past the end the track stops (and hides, as a stopped track does). A path
// of no length with Duration 0 ends the run at its first visit. Every visit pushes two
// contexts and pops both, whatever happens in between.
#include <cstdint>

#include "core/math/geometry2d.h"
#include "scene/timeline/animation.h"

class JMove : public JAnimation {
  ENGINE_CLASS(JMove)

  void Describe(ClassInfo& info) override;
  void PreRender() override;     // the timeline's hook, then the moved context for the children
  void PostRender() override;    // the timeline's hook, then the second pop
  void RenderBounds() override;  // the path's points and, unless Smooth, its edges

  PolyLine2 path_;        // in the units of the context Offset
  float speed_ = 0.0f;    // units per second of local time, used when Duration is 0
  bool closed_ = false;   // the last point joins the first
  bool smooth_ = false;   // the bounds drawing leaves out the edges

 private:
  static constexpr int32_t kPackNotLoaded = -2;  // the draw server's handles are -1 or more
  int32_t bounds_pack_ = kPackNotLoaded;          // "quest_base", loaded at the first bounds drawing
};
