/*
 * Records sound calls into the shared call list, with numbers formatted by Number and flags
 * written as 1 or 0, and answers from the public maps sounds, lengths and playing. Constructing
 * installs the object as g_sound_interface, and destruction restores the previous one.
 */
#include "support/fake_sound.h"

#include <cstdio>

namespace {

std::string Number(float value) {
  char text[32];
  // %g keeps notes short: 0.5f is written as 0.5 and 1.0f as 1.
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::string Flag(bool value) { return value ? "1" : "0"; }

}  // namespace

FakeSound::FakeSound(CallList* shared) : CallRecorder(shared), previous_(g_sound_interface) {
  g_sound_interface = this;
}
FakeSound::~FakeSound() { g_sound_interface = previous_; }

int32_t FakeSound::LoadSound(const char* file_name, int32_t group) {
  // A null file name is noted and looked up as an empty string rather than dereferenced.
  const std::string name = file_name ? file_name : "";
  Note("LoadSound " + name + " " + std::to_string(group));
  auto found = sounds.find(name);
  return found == sounds.end() ? -1 : found->second;
}
bool FakeSound::Reserved(int32_t value) {
  Note("Reserved " + std::to_string(value));
  return false;
}
bool FakeSound::Play(int32_t index, bool loop) {
  Note("Play " + std::to_string(index) + " " + Flag(loop));
  // Play, Stop and Pause answer false whatever the tables hold, and none of them changes playing.
  return false;
}
bool FakeSound::IsPlaying(int32_t index) {
  Note("IsPlaying " + std::to_string(index));
  // count on a set returns 0 or 1, so membership alone decides the answer.
  return playing.count(index) > 0;
}
bool FakeSound::Stop(int32_t index) {
  Note("Stop " + std::to_string(index));
  return false;
}
bool FakeSound::PauseAll(bool on) {
  Note("PauseAll " + Flag(on));
  return true;
}
bool FakeSound::Pause(int32_t index, bool on) {
  Note("Pause " + std::to_string(index) + " " + Flag(on));
  return false;
}
void FakeSound::SetGroupVolume(int32_t group, float volume) {
  Note("SetGroupVolume " + std::to_string(group) + " " + Number(volume));
}
float FakeSound::GetGroupVolume(int32_t group) {
  Note("GetGroupVolume " + std::to_string(group));
  return 1.0f;
}
void FakeSound::SetGroupMute(int32_t group, bool muted) {
  Note("SetGroupMute " + std::to_string(group) + " " + Flag(muted));
}
bool FakeSound::GetGroupMute(int32_t group) {
  Note("GetGroupMute " + std::to_string(group));
  return false;
}
void FakeSound::SetVolume(int32_t index, float volume) {
  Note("SetVolume " + std::to_string(index) + " " + Number(volume));
}
float FakeSound::GetVolume(int32_t index) {
  Note("GetVolume " + std::to_string(index));
  return 1.0f;
}
float FakeSound::GetLength(int32_t index) {
  Note("GetLength " + std::to_string(index));
  auto found = lengths.find(index);
  return found == lengths.end() ? 1.0f : found->second;
}
void FakeSound::Update() { Note("SoundUpdate"); }
