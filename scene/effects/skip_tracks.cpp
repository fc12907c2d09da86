/*
 * Implements skipping. A check point finds its JAnmSkip at initialisation and calls EndSkip when
 * it is played. Skip and SkipAll share one walk budget through RunSkip. RunSkip pushes a Skipping
 * context with the fixed step and renders the animation's tree until skipping_ drops, the budget
 * is spent, the animation disappears or it stops playing.
 */
#include "scene/effects/skip_tracks.h"

#include "core/base/log.h"
#include "core/members/value_types.h"
#include "core/objects/core_object.h"
#include "core/objects/object_lookup.h"
#include "scene/clock/traversal_context.h"

namespace {

constexpr int32_t kVkSpace = 32;

}  // namespace

JAnimation* FindAnimation(const char* path, JObject* reference) {
  return ObjectCast<JAnimation>(FindObjectOfClass("animation", path, reference));
}

// ---- JAnmCheckPoint ----------------------------------------------------------------------

JAnmCheckPoint::JAnmCheckPoint() { duration_ = 0.01f; }

void JAnmCheckPoint::Describe(ClassInfo& info) { info.SetBaseClassName("animation"); }

void JAnmCheckPoint::Init() {
  // The first JAnmSkip met wins; with none, the handle is cleared so no earlier skip is kept.
  ObjectTreeIterator walk(this);
  for (JObject* object = walk.NextOutward(); object; object = walk.NextOutward()) {
    if (auto* skip = ObjectCast<JAnmSkip>(object)) {
      skip_.Set(skip);
      return;
    }
  }
  skip_.Set(nullptr);
}

JAnmSkip* JAnmCheckPoint::Skip() const { return ObjectCast<JAnmSkip>(skip_.Get()); }

void JAnmCheckPoint::OnPlay() {
  if (JAnmSkip* skip = Skip()) skip->EndSkip();
  // During a skip the check point keeps playing, and RunSkip's loop ends after the current walk
  // because skipping_ is now false.
  if (!CurrentContext().Skipping) Stop();
}

// ---- JAnmSkip ----------------------------------------------------------------------------

void JAnmSkip::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindString(info, "Animation", &JAnmSkip::animation_path_);
  BindFloat(info, "TimeDelta", &JAnmSkip::time_delta_);
  BindMethod(info, "Skip", &JAnmSkip::Skip);
  BindMethod(info, "SkipAll", &JAnmSkip::SkipAll);
}

void JAnmSkip::Init() { animation_.Set(FindAnimation(animation_path_.c_str(), this)); }

JAnimation* JAnmSkip::Animation() const { return ObjectCast<JAnimation>(animation_.Get()); }

bool JAnmSkip::RunSkip(JAnimation* animation, int32_t& budget) {
  const KeepAlive self(this);       // a track inside may take this widget
  const KeepAlive hold(animation);  // or the animation out of the tree
  // Checked before each walk, so an animation destroyed by a walk is not touched again.
  const WeakHandle alive(animation);
  skipping_ = true;
  // The pushed entry gives the walks their own step and Skipping flag; the pop after the loop
  // leaves the enclosing top entry as it was.
  TraversalContext& top = PushContext();
  top.Skipping = true;
  top.DeltaTime = time_delta_;
  animation->SetVisible(true);
  while (skipping_ && budget > 0 && !alive.IsEmpty() && animation->IsPlaying()) {
    animation->RenderTree();
    --budget;
  }
  PopContext();
  // This counts as giving up only when the whole budget was used while the skip was still due; an
  // animation that ended on the last walk returns true.
  const bool ran_out = skipping_ && budget <= 0 && !alive.IsEmpty() && animation->IsPlaying();
  skipping_ = false;
  return !ran_out;
}

void JAnmSkip::WarnGaveUp() {
  InlineString path;
  GetFullPath(path);
  LogWarning("JAnmSkip at path <%s>: Gave up skipping <%s> after %d steps", path.c_str(), animation_path_.c_str(),
             kMaxSkipSteps);
}

void JAnmSkip::Skip() {
  JAnimation* animation = Animation();
  if (!animation || !animation->IsPlaying()) return;
  int32_t budget = kMaxSkipSteps;
  if (!RunSkip(animation, budget)) WarnGaveUp();
}

void JAnmSkip::SkipAll() {
  // One budget covers every check point passed, so three sections needing 70000 walks each run out
  // during the third.
  int32_t budget = kMaxSkipSteps;
  // Animation() is read again each time, since a walk may have removed the animation.
  for (JAnimation* animation = Animation(); animation && animation->IsPlaying(); animation = Animation()) {
    if (!RunSkip(animation, budget)) {
      WarnGaveUp();
      return;
    }
  }
}

void JAnmSkip::OnKey(KeyEvent* event) {
  JAnimation* animation = Animation();
  // Only the release of the space bar counts, and the event is marked handled only when a skip is
  // about to start.
  if (!event || event->type != kKeyUp || event->virtual_key != kVkSpace) return;
  if (!animation || !animation->IsPlaying()) return;
  event->handled = true;
  Skip();
}
