#pragma once
// A recording stand-in for the sound server: while it lives it is the published
// SoundInterface (the one before it comes back when it dies) and notes every call:
// "LoadSound name 1" (the group), "Play 0 1" (the loop flag), "Pause 0 1", "PauseAll 0",
// "SetGroupVolume 1 0.5", "SoundUpdate", ... Loads, lengths and whether a sound plays answer
// from settable tables; every other call answers the operation's bad-index value (false, 1.0).
#include <map>
#include <set>
#include <string>

#include "core/interfaces/sound_interface.h"
#include "support/call_recorder.h"

class FakeSound : public SoundInterface, public CallRecorder {
 public:
  explicit FakeSound(CallList* shared = nullptr);
  ~FakeSound() override;

  int32_t LoadSound(const char* file_name, int32_t group) override;
  bool Reserved(int32_t value) override;
  bool Play(int32_t index, bool loop) override;
  bool IsPlaying(int32_t index) override;
  bool Stop(int32_t index) override;
  bool PauseAll(bool on) override;
  bool Pause(int32_t index, bool on) override;
  void SetGroupVolume(int32_t group, float volume) override;
  float GetGroupVolume(int32_t group) override;
  void SetGroupMute(int32_t group, bool muted) override;
  bool GetGroupMute(int32_t group) override;
  void SetVolume(int32_t index, float volume) override;
  float GetVolume(int32_t index) override;
  float GetLength(int32_t index) override;
  void Update() override;

  std::map<std::string, int32_t> sounds;  // file name -> index; others give -1
  std::map<int32_t, float> lengths;       // index -> seconds; others give 1
  std::set<int32_t> playing;              // the indices IsPlaying answers true for

 private:
  SoundInterface* previous_;
};
