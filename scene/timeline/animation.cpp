/*
 * Drives a tree of tracks. Play resets the loop count and goes through StartRun, which picks the
 * first child, stops the old run's children, calls OnPlay and starts children. Stop hides the
 * track, stops its children, calls OnStop and reports to the parent's OnChildStopped, which starts
 * the next sequential child or ends or loops the parent's run. PreRender pushes the context,
 * applies the State filter and any pending replay or restart, then advances the clock; PostRender
 * ends a run once Duration is reached and pops the context. play_depth_ counts Play calls under
 * way, so replays and restarts asked for during one are deferred to the next visit instead of
 * recursing.
 */
#include "scene/timeline/animation.h"

#include <cmath>

#include "core/members/enum_table.h"
#include "core/members/value_types.h"
#include "platform/system/clock.h"
#include "platform/system/random.h"
#include "scene/clock/traversal_context.h"

namespace {

struct AnimModeEnum {
  static constexpr const char* kName = "enum_JAnimMode";
  static constexpr EnumEntry kTable[] = {{"PlayAll", kPlayAll}, {"PlayRandom", kPlayRandom}, {"PlayOne", kPlayOne}, {"", -1}};
};

struct AnimWrapEnum {
  static constexpr const char* kName = "enum_JAnimWrap";
  static constexpr EnumEntry kTable[] = {{"None", 0}, {"Loop", 1}, {"Pong", 2}, {"Freeze", 3}, {"Reset", 4}, {"", -1}};
};

}  // namespace

JAnimation::JAnimation() { SetVisible(false); }

void JAnimation::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindBool(info, "Reentrant", &JAnimation::reentrant_);
  BindBool(info, "Looped", &JAnimation::looped_);
  BindBool(info, "Parallel", &JAnimation::parallel_);
  BindBool(info, "AutoPlay", &JAnimation::auto_play_);
  BindFloat(info, "Duration", &JAnimation::duration_);
  BindFloat(info, "MinDuration", &JAnimation::min_duration_);
  BindFloat(info, "MaxDuration", &JAnimation::max_duration_);
  BindFloat(info, "StartTime", &JAnimation::start_time_);
  BindInt(info, "NLoops", &JAnimation::n_loops_);
  BindEnum<AnimModeEnum>(info, "PlayMode", &JAnimation::play_mode_);
  BindBool(info, "Playing", &JAnimation::playing_);
  BindFloatAccessor(info, "CurTime", &JAnimation::GetCurTime, &JAnimation::SetCurTime);
  BindInt(info, "CurChild:d", &JAnimation::cur_child_);
  BindInt(info, "CurLoop:d", &JAnimation::cur_loop_);
  BindMethod(info, "Play", &JAnimation::Play);
  BindMethod(info, "Stop", &JAnimation::Stop);
  BindMethod(info, "SkipChild", &JAnimation::SkipChild);
  BindEnum<AnimWrapEnum>(info, "Wrap", &JAnimation::wrap_);
  BindBoolAccessor(info, "Paused", &JAnimation::IsPaused, &JAnimation::SetPaused);
  BindFloat(info, "Tempo", &JAnimation::tempo_);
  BindString(info, "State", &JAnimation::state_);
}

void JAnimation::Play() {
  // A Reentrant track replays at its next PreRender; any other track drops the request.
  if (play_depth_ > 0) {
    // Asked from inside its own Play: starting over here would recurse without end.
    if (reentrant_) replay_pending_ = true;
    return;
  }
  loops_done_ = 0;
  StartRun();
}

void JAnimation::StartRun() {
  // A playing track that is not Reentrant ignores the call.
  if (playing_ && !reentrant_) return;
  KeepAlive hold(this);  // OnPlay or a child may take this track out of the tree
  if (min_duration_ != 0.0f || max_duration_ != 0.0f) {
    // Example: with a minimum of 2 and a maximum of 4, a random draw of 0.25 gives a Duration of
    // 2.5.
    duration_ = min_duration_ + static_cast<float>(platform::RandomUnit()) * (max_duration_ - min_duration_);
  }
  ++play_depth_;
  restart_pending_ = false;
  SetVisible(true);
  cur_time_ = cur_loop_ == 0 ? start_time_ : 0.0f;
  const int32_t count = NumChildren();
  if (play_mode_ == kPlayAll) {
    cur_child_ = 0;
  } else if (play_mode_ == kPlayRandom) {
    // The generator is seeded from the tick count on each run; with no children the start stays at
    // 0.
    platform::SeedRandom(platform::TickMs());
    cur_child_ = count > 0 ? platform::Random() % count : 0;
  } else if (play_mode_ == kPlayOne && cur_child_ >= count) {
    cur_child_ = 0;
  }
  cur_loop_ = 0;
  // Not playing while the old run's children stop, so their stops start nothing new here.
  playing_ = false;
  for (int32_t i = 0; i < NumChildren(); ++i) {
    if (auto* child = ObjectCast<JAnimation>(GetChild(i)); child && child->playing_) child->Stop();
  }
  playing_ = true;
  OnPlay();
  StartNextChildren();
  // With no children and no positive Duration nothing will ever end the run, so it ends here.
  if (NumChildren() == 0 && duration_ <= 0.0f) Stop();
  --play_depth_;
}

void JAnimation::Stop() {
  if (play_depth_ == 0 && replay_pending_) {  // a Stop from outside cancels a pending replay
    replay_pending_ = false;
    if (!playing_ && !auto_play_) SetVisible(false);
  }
  if (!playing_) return;
  KeepAlive hold(this);  // a hook below may take this track out of the tree
  if (!auto_play_ && !replay_pending_) SetVisible(false);  // a pending replay needs the visit
  playing_ = false;
  restart_pending_ = false;
  for (int32_t i = 0; i < NumChildren(); ++i) {
    if (auto* child = ObjectCast<JAnimation>(GetChild(i))) child->Stop();
  }
  OnStop();
  // The parent is told only if a hook did not restart this track.
  if (auto* parent = ObjectCast<JAnimation>(GetParent()); parent && !playing_) parent->OnChildStopped(this);
  ++cur_loop_;
}

void JAnimation::SkipChild() {
  ++cur_child_;
  if (cur_child_ < NumChildren()) return;
  if (looped_) {
    cur_child_ = 0;
  } else {
    Stop();
  }
}

void JAnimation::StartNextChildren() {
  // Parallel children start in a row and the loop ends after the first sequential one; example:
  // for children [parallel, parallel, sequential, sequential], children 0 to 2 start and CurChild
  // becomes 3. Children that are not tracks are skipped.
  while (playing_ && cur_child_ >= 0 && cur_child_ < NumChildren()) {
    JObject* next = GetChild(cur_child_++);
    auto* child = ObjectCast<JAnimation>(next);
    if (!child) continue;
    child->Play();
    if (!child->parallel_) return;
  }
}

bool JAnimation::HasPlayingSequentialChild(const JAnimation* except) const {
  for (int32_t i = 0; i < NumChildren(); ++i) {
    auto* child = ObjectCast<JAnimation>(GetChild(i));
    if (child && child != except && child->playing_ && !child->parallel_) return true;
  }
  return false;
}

void JAnimation::OnChildStopped(JAnimation* child) {
  // A parallel child's stop does not move the sequence on.
  if (!child->parallel_) StartNextChildren();
  const bool more_to_start = play_mode_ == kPlayAll && cur_child_ < NumChildren();
  const bool done = !HasPlayingSequentialChild(child) && !more_to_start;
  // A track with a non-zero Duration does not end here; it ends by time in PostRender.
  if (NumChildren() == 0 || duration_ != 0.0f || !done || !playing_) return;
  if (!looped_ || LoopEnded()) {
    Stop();
  } else if (play_depth_ > 0) {
    restart_pending_ = true;  // the whole run ended inside Play: run again at the next visit
  } else {
    // Clearing Playing first keeps StartRun's guard for non-Reentrant tracks from skipping the
    // restart.
    playing_ = false;
    StartRun();
  }
}

bool JAnimation::LoopEnded() {
  ++loops_done_;
  // Example: with NLoops 3 the third call returns true; with NLoops 0 it never does.
  return n_loops_ > 0 && loops_done_ >= n_loops_;
}

void JAnimation::PreRender() {
  // The push comes before the early return, so PostRender always has one context to pop.
  TraversalContext& top = PushContext();
  if (!state_.Empty() && !state_.EqualsNoCase(top.StateName.c_str())) {
    Stop();
    return;
  }
  if (replay_pending_) {
    replay_pending_ = false;
    playing_ = false;
    loops_done_ = 0;
    StartRun();
  } else if (restart_pending_ && playing_) {
    playing_ = false;
    StartRun();
  }
  if (auto_play_ && !playing_) Play();
  // A paused track keeps its clock and gives its subtree a step of 0.
  if (paused_) top.DeltaTime = 0.0;
  // Example: Tempo 2, a step of 0.016 and CurTime 1.0 give CurTime 1.032, Time 2.064 and a child
  // step of 0.032.
  cur_time_ = static_cast<float>(cur_time_ + tempo_ * top.DeltaTime);
  top.Time = tempo_ * cur_time_;
  top.DeltaTime = tempo_ * top.DeltaTime;
}

void JAnimation::PostRender() {
  const TraversalContext& top = CurrentContext();
  // Duration is compared with the tempo-scaled Time, so at Tempo 2 a Duration of 4 ends once
  // CurTime reaches 2.
  if (playing_ && duration_ > 0.0f && duration_ <= top.Time) {
    if (!looped_) {
      Stop();
    } else {
      cur_time_ = std::fmod(static_cast<float>(top.Time), duration_);
      if (LoopEnded()) {
        Stop();
      } else {
        StartRun();
      }
    }
  }
  PopContext();
}
