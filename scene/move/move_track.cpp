/*
 * Implements the path movement track and its editor drawing. Describe binds the fields object
 * files set. PreRender and PostRender run as a pair around each visit of the subtree. PreRender
 * always pushes a context, even when not playing, so the unconditional pop in PostRender always
 * has a push to match. While the track plays, PreRender turns local time into a fraction of the
 * path and writes the point and heading into that pushed context.
 */
#include "scene/move/move_track.h"

#include <algorithm>
#include <cmath>

#include "core/interfaces/draw_interface.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "scene/clock/traversal_context.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr uint32_t kPointColour = 0xff000044;
constexpr uint32_t kEdgeColour = 0xff0000ff;

// The heading of a direction in degrees, in [0, 360).
float Heading(const Vec2& direction) {
  // atan2 gives (-pi, pi], so a direction of (0, -1) gives -90 degrees, and the next line raises
  // that to 270.
  float degrees = std::atan2(direction.y, direction.x) * 180.0f / kPi;
  if (degrees < 0.0f) degrees += 360.0f;
  return degrees < 360.0f ? degrees : 0.0f;  // a tiny negative angle rounds up to 360
}

// A coordinate truncated to a whole pixel; ones beyond the int range are held at its ends.
int32_t Pixel(float value) {
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  // The clamp comes before the cast because converting a float outside the int32_t range is
  // undefined behaviour.
  return static_cast<int32_t>(std::clamp(value, -kLimit, kLimit));
}

}  // namespace

void JMove::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindPolyLine2(info, "Path", &JMove::path_);
  BindFloat(info, "Speed", &JMove::speed_);
  BindBool(info, "Closed", &JMove::closed_);
  BindBool(info, "Smooth", &JMove::smooth_);
}

void JMove::PreRender() {
  JAnimation::PreRender();
  // The push happens before the IsPlaying check so that PostRender's pop is matched on every
  // visit, playing or not.
  TraversalContext& top = PushContext();
  if (!IsPlaying()) return;
  const float time = static_cast<float>(top.Time);
  float fraction = 0.0f;
  if (duration_ != 0.0f) {
    // The fraction is measured against Duration: 2 s of local time with Duration 4 gives 0.5.
    fraction = time / duration_;
  } else {
    const float length = path_.Length(closed_);
    // The negated comparison also sends a NaN length here.
    if (!(length > 0.0f)) {  // nothing to travel: the run is over
      Stop();
      return;
    }
    // The fraction is distance over length: Speed 10, 3 s and a path 60 long give 10 * 3 / 60 =
    // 0.5.
    fraction = speed_ * time / length;
  }
  // Only a fraction past 1 stops the run, so exactly 1 still places the subtree at the path's end.
  if (fraction > 1.0f) {
    Stop();
    return;
  }
  Vec2 direction;
  const Vec2 point = path_.PointAt(fraction, closed_, &direction);
  // The point is added to the offset rather than replacing it, so the path is relative to where
  // the parent placed the subtree.
  top.Offset.x += point.x;
  top.Offset.y += point.y;
  top.StateName = "move";
  top.Angle = Heading(direction);
}

void JMove::PostRender() {
  JAnimation::PostRender();
  PopContext();
}

void JMove::RenderBounds() {
  if (!g_draw_interface) return;
  // The -2 sentinel marks "not tried". A failed load stores -1, which is not retried on later
  // drawings.
  if (bounds_pack_ == kPackNotLoaded) bounds_pack_ = g_draw_interface->LoadSpritePack("quest_base", nullptr, false);
  const int32_t count = path_.Count();
  for (int32_t i = 0; i + 1 < count; ++i) {
    g_draw_interface->DrawSpriteAt(path_[i].x - 3.0f, path_[i].y - 3.0f, bounds_pack_, 0, kPointColour, 0.0f, false);
  }
  if (!smooth_) {
    // A closed path of 4 points draws 4 edges; the modulo wraps the last one from point 3 back to
    // point 0. The count > 1 guard draws nothing for a single point.
    const int32_t edges = closed_ ? count : count - 1;
    for (int32_t i = 0; i < edges && count > 1; ++i) {
      const Vec2& a = path_[i];
      const Vec2& b = path_[(i + 1) % count];
      g_draw_interface->DrawLine2D(Pixel(a.x), Pixel(a.y), Pixel(b.x), Pixel(b.y), kEdgeColour, kEdgeColour);
    }
  }
  g_draw_interface->Flush();
}
