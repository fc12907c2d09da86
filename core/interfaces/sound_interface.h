#pragma once
// What the rest of the engine needs of the sound server: sounds loaded once by file name and
// addressed by index, played, paused and stopped, their volumes, and groups of sounds (an int
// id; -1 means every sound, 0 is the effects, 1 the music) whose volume and mute state the
// server keeps. Volumes run from 0 (silent) to 1 (full). A bad index (negative or past the
// list) does nothing and answers the value written beside the operation. The frame loop calls
// Update once per frame, which refills the streamed sounds. The sound server publishes itself
// in g_sound_interface when constructed and clears it when destroyed; until then the global
// is null and callers skip their sound calls.
#include <cstdint>

class SoundInterface {
 public:
  virtual ~SoundInterface() = default;

  // The index of the sound (an earlier load of the same name, case ignored, keeps its group),
  // or -1 when the file is missing, not a ".wav" or ".og*" file, or cannot be read.
  virtual int32_t LoadSound(const char* file_name, int32_t group) = 0;
  virtual bool Reserved(int32_t value) = 0;               // false; does nothing
  virtual bool Play(int32_t index, bool loop) = 0;        // false when nothing plays; takes the group's volume and mute
  virtual bool IsPlaying(int32_t index) = 0;              // false
  virtual bool Stop(int32_t index) = 0;                   // false
  virtual bool PauseAll(bool on) = 0;                     // pauses or resumes every playing sound; true
  virtual bool Pause(int32_t index, bool on) = 0;         // false; also when already so
  virtual void SetGroupVolume(int32_t group, float volume) = 0;  // -1: every sound, no entry kept
  virtual float GetGroupVolume(int32_t group) = 0;        // 1 for a group without an entry
  virtual void SetGroupMute(int32_t group, bool muted) = 0;
  virtual bool GetGroupMute(int32_t group) = 0;           // false for a group without an entry
  virtual void SetVolume(int32_t index, float volume) = 0;
  virtual float GetVolume(int32_t index) = 0;             // 1
  virtual float GetLength(int32_t index) = 0;             // seconds; 1
  virtual void Update() = 0;  // refills every streamed sound; called once per frame
};

extern SoundInterface* g_sound_interface;  // null until the sound server exists
