#pragma once
// SoundServer ("soundserver", named "sound"): plays RIFF WAVE and Ogg Vorbis files. Sounds are
// loaded once by file name, kept as the server's children for the rest of its life and
// addressed by their index in the load order. Every sound belongs to an int group whose
// volume and mute state the server records in a table, in order of first use.
//
// Init opens the default output device; without one the program runs silent: the failure is
// logged once and every sound operation then quietly does nothing. A device that stops working
// (its output disconnected) is found by Update, logged once and released the same way. There is no sound thread:
// Update, called by the frame loop once per frame, refills the streamed sounds. Main thread
// only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/known_failures.h"
#include "core/base/log.h"
#include "core/base/utilities.h"
#include "core/interfaces/sound_interface.h"
#include "core/objects/object.h"
#include "platform/sound/sound_device.h"

class SoundFile;

class SoundServer : public JObject, public SoundInterface {
  ENGINE_CLASS(SoundServer)

  SoundServer();            // names itself "sound" and becomes the published sound server
  ~SoundServer() override;  // releases every sound's buffers, then the device; unpublishes itself

  void Describe(ClassInfo& info) override;  // "Verbose", "Volume" (indexed by group)
  void Init() override;                     // opens the default device (logged when there is none)

  void ReleaseDevice();  // every sound stopped and its buffers released, then the device
  // Plays through this device from now on (a loopback device in tests and benchmarks).
  void AdoptDevice(std::unique_ptr<platform::SoundDevice> device);
  platform::SoundDevice* Device() const { return device_.get(); }

  int32_t NumSounds() const { return static_cast<int32_t>(sounds_.size()); }
  SoundFile* GetSound(int32_t index) const;  // null for a bad index
  bool IsVerbose() const { return verbose_; }
  void LogTime() const;  // the time line that comes before each verbose line

  // SoundInterface.
  int32_t LoadSound(const char* file_name, int32_t group) override;
  bool Reserved(int32_t) override { return false; }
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

 private:
  struct Group {
    int32_t id;
    float volume;
    bool muted;
  };

  Group* FindGroup(int32_t id);
  Group& GroupEntry(int32_t id);  // created when missing (volume 1, not muted)
  void SetVolumeMember(float volume, int32_t group) { SetGroupVolume(group, volume); }
  // Takes the sound as a new one (a child with a second count) when it opens; deletes it else.
  int32_t AddSound(SoundFile* sound);

  std::unique_ptr<platform::SoundDevice> device_;
  std::vector<SoundFile*> sounds_;  // the index is the handle; never shrinks
  KnownFailures failed_sounds_;     // names that are missing or did not open: not read again
  std::vector<Group> groups_;
  Stopwatch stopwatch_;
  bool verbose_ = false;
};
