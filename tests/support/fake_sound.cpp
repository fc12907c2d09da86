#include "support/fake_sound.h"

FakeSound::FakeSound(CallList* shared) : CallRecorder(shared), previous_(g_sound_interface) {
  g_sound_interface = this;
}
FakeSound::~FakeSound() { g_sound_interface = previous_; }

void FakeSound::Update() { Note("SoundUpdate"); }
