#pragma once
// A recording stand-in for the sound server: while it lives it is the published
// SoundInterface (the one before it comes back when it dies) and notes "SoundUpdate".
#include "core/interfaces/sound_interface.h"
#include "support/call_recorder.h"

class FakeSound : public SoundInterface, public CallRecorder {
 public:
  explicit FakeSound(CallList* shared = nullptr);
  ~FakeSound() override;

  void Update() override;

 private:
  SoundInterface* previous_;
};
