#pragma once
// Skipping a sequence. JAnmSkip is a widget that fast-forwards the animation it names: Skip
// (or the space bar let go while the animation plays) walks the animation again and again
// with a fixed step, outside the frame walk, in a context marked Skipping, until the
// animation ends or a JAnmCheckPoint track in it is played; SkipAll skips over check points
// too. Tracks that see Skipping take their fast path (sprites draw nothing, sounds stop). A
// skip that does not end by itself (a looped animation without a check point) gives up
// after kMaxSkipSteps walks with a warning, for one Skip and for one SkipAll alike.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/objects/weak_handle.h"
#include "scene/timeline/animation.h"
#include "window/base/widget.h"

class JAnmSkip;

// The animation that the path names relative to the object (its class chain holds
// JAnimation), or null.
JAnimation* FindAnimation(const char* path, JObject* reference);

class JAnmCheckPoint : public JAnimation {
  ENGINE_CLASS(JAnmCheckPoint)

  JAnmCheckPoint();  // Duration 0.01
  void Describe(ClassInfo& info) override;
  void Init() override;    // finds the nearest skip, walking outward
  void OnPlay() override;  // ends a skip under way; outside one it stops at once

  JAnmSkip* Skip() const;

 private:
  WeakHandle skip_;
};

class JAnmSkip : public JWidget {
  ENGINE_CLASS(JAnmSkip)

  static constexpr int32_t kMaxSkipSteps = 200000;  // walks of one Skip or SkipAll

  void Describe(ClassInfo& info) override;
  void Init() override;                   // resolves Animation
  void OnKey(KeyEvent* event) override;   // space bar up while the animation plays: Skip

  void Skip();
  void SkipAll();
  void EndSkip() { skipping_ = false; }   // a check point was reached
  bool IsSkipping() const { return skipping_; }
  JAnimation* Animation() const;

  InlineString animation_path_;
  float time_delta_ = 0.005f;  // seconds of one skipped walk

 private:
  // Walks the playing animation until the skip ends or the budget of walks runs out; false
  // when it ran out.
  bool RunSkip(JAnimation* animation, int32_t& budget);
  void WarnGaveUp();

  WeakHandle animation_;
  bool skipping_ = false;
};
