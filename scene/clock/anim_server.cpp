/*
 * Runs the animation clock. The constructor takes the counter frequency and a starting count.
 * Reading adds the counter time since that count to the time gathered before a freeze.
 * AnimationClock turns successive readings into the clamped step. SetPaused freezes the running
 * part or restarts it.
 */
#include "scene/clock/anim_server.h"

#include <algorithm>

#include "core/members/member_binders.h"
#include "platform/system/clock.h"
#include "scene/clock/traversal_context.h"

JAnimServer::JAnimServer() {
  // Held to at least 1 so Reading never divides by zero.
  counter_frequency_ = std::max<int64_t>(platform::CounterFrequency(), 1);
  counter_base_ = platform::Counter();
  SetName("anim");
}

void JAnimServer::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindBoolAccessor(info, "paused", &JAnimServer::IsPaused, &JAnimServer::SetPaused);
}

double JAnimServer::Reading() const {
  if (frozen_) return accumulated_;
  const double running = static_cast<double>(platform::Counter() - counter_base_);
  return accumulated_ + running / static_cast<double>(counter_frequency_);
}

void JAnimServer::AnimationClock() {
  const double now = Reading();
  // A 2-second hitch advances the frame by kMaxStep, 0.5 seconds.
  const double step = std::clamp(now - last_reading_, 0.0, kMaxStep);
  last_reading_ = now;
  TraversalContext& base = CurrentContext();
  base.DeltaTime = step;
  base.World = Mat4::Identity();
}

void JAnimServer::SetPaused(bool paused) {
  if (paused && !frozen_) {
    // The reading is taken while frozen_ is still false, so it includes the running part.
    accumulated_ = Reading();
    frozen_ = true;
  } else if (!paused && frozen_) {
    // The counter restarts from now, since accumulated_ already holds everything before the
    // freeze.
    counter_base_ = platform::Counter();
    frozen_ = false;
  }
  paused_ = paused;
}
