#pragma once
// JAnimServer, the animation clock ("animserver", named "anim"): the first server of the
// frame walk. It measures real time on the performance counter and, in its pre-render hook,
// writes the frame's step, clamped to [0, kMaxStep], and the identity world matrix into the
// base entry of the traversal stack. It pushes nothing. The reflected "paused" freezes the
// clock: while frozen every step is 0, and thawing does not make up the frozen time.
#include <cstdint>

#include "core/objects/object.h"

class JAnimServer : public JObject {
  ENGINE_CLASS(JAnimServer)

  static constexpr double kMaxStep = 0.5;  // seconds; a slower frame advances by this much

  JAnimServer();  // reads the counter frequency and starts the clock at 0

  void Describe(ClassInfo& info) override;
  void PreRender() override { AnimationClock(); }

  // Writes the step since the previous call, clamped, and identity into the base entry.
  void AnimationClock();
  double Reading() const;  // clock time in seconds: frozen time plus the running part

  bool IsPaused() const { return paused_; }
  void SetPaused(bool paused);  // freezes or thaws; setting the current state changes nothing

 private:
  double accumulated_ = 0.0;   // clock time gathered before counter_base_
  int64_t counter_base_ = 0;   // counter value when created or last thawed
  int64_t counter_frequency_ = 1;
  bool frozen_ = false;
  double last_reading_ = 0.0;  // the reading taken at the previous frame
  bool paused_ = false;        // the reflected value; mirrors frozen_
};
