/*
 * Drives the sound server from the track's hooks. SetFile records where the file was named,
 * LoadResources loads the sound in the Tag's group, and OnPlay and OnStop start and stop it.
 * PreRender, before the timeline's own hook, stops the sound in skips, extends the track while the
 * sound plays and pauses it when time stands still.
 */
#include "scene/effects/sound_track.h"

#include "core/base/named_at.h"
#include "core/interfaces/sound_interface.h"
#include "core/members/value_types.h"
#include "scene/clock/traversal_context.h"

JAnmSound::JAnmSound() { SetTag(0); }

void JAnmSound::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindStringAccessor(info, "File", &JAnmSound::GetFile, &JAnmSound::SetFile);
}

void JAnmSound::SetFile(const char* name) {
  file_ = name;
  file_named_at_ = NamedHere();
}

void JAnmSound::LoadResources() {
  if (!g_sound_interface) return;
  const NamedAt named(file_named_at_);
  index_ = g_sound_interface->LoadSound(file_.c_str(), GetTag());
  // Only a Duration of 0 is replaced; a Duration that was set is kept.
  if (duration_ == 0.0f) duration_ = g_sound_interface->GetLength(index_);
}

void JAnmSound::OnPlay() {
  if (!g_sound_interface) return;
  if (index_ == -1) LoadResources();
  g_sound_interface->Play(index_, looped_);
}

void JAnmSound::OnStop() {
  if (g_sound_interface) g_sound_interface->Stop(index_);
}

void JAnmSound::PreRender() {
  const TraversalContext& outer = CurrentContext();  // the enclosing one, before this track's push
  if (IsPlaying()) {
    if (outer.Skipping) {
      Stop();
    } else if (g_sound_interface) {
      const float time = GetCurTime();
      if (time >= duration_ && !looped_ && g_sound_interface->IsPlaying(index_)) {
        // At time 2.0 with Duration 1.5, the Duration becomes just past 2.0, so the time is short
        // of it again.
        duration_ = time + 1e-10f;  // the sound outlasts the track's time: carry the track on
      }
      // The pause is decided again on every visit, so the sound resumes as soon as the step is
      // non-zero and the track is unpaused.
      g_sound_interface->Pause(index_, outer.DeltaTime == 0.0 || IsPaused());
    }
  }
  JAnimation::PreRender();
}
