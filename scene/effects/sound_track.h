#pragma once
// JAnmSound: a track that plays a sound file through the sound server, in the sound group
// its Tag names (0, the effects, unless set). Played with Duration 0 it lasts as long as the
// sound; a sound still playing when the track's time is up (a slower Tempo) carries the track
// on until it ends, unless the track loops. The sound pauses while its subtree's time stands
// still or the track is paused, and stops with the track and when a skip passes over it. Every
// call is skipped while there is no sound server; a sound that does not load is index -1,
// which the server ignores (its line says where the track's file named it).
#include <cstdint>

#include "core/base/inline_string.h"
#include "scene/timeline/animation.h"

class JAnmSound : public JAnimation {
  ENGINE_CLASS(JAnmSound)

  JAnmSound();  // Tag 0
  void Describe(ClassInfo& info) override;
  void LoadResources() override;  // loads the sound; Duration 0 becomes its length
  void PreRender() override;      // skips and pauses, then the timeline's hook
  void OnPlay() override;         // plays the sound, loading it first if need be
  void OnStop() override;         // stops the sound

  int32_t SoundIndex() const { return index_; }
  const char* GetFile() const { return file_.c_str(); }
  void SetFile(const char* name);  // also keeps where an object file named it

  InlineString file_;

 private:
  int32_t index_ = -1;
  InlineString file_named_at_;  // where an object file named the sound; empty otherwise
};
