#pragma once
// The options file of an adventure game ("options.ini" in its save folder, binary despite its
// name), little-endian: SoundVolume and MusicVolume (float32 each), PlaySounds and PlayMusic
// (a byte each, 0 or 1), Tier (int32) and Text (int32 length, its bytes). It is written the
// way a save slot is (ReplaceFile), so a failed write keeps the old file.
#include <cstdint>
#include <string>

class InStream;
class MemOutStream;

struct OptionsRecord {
  float sound_volume = 1.0f;
  float music_volume = 1.0f;
  bool play_sounds = true;
  bool play_music = true;
  int32_t tier = 1;  // the detail tier, any value: nothing in the engine reads it
  std::string text;

  bool operator==(const OptionsRecord&) const = default;
};

// Reads every field; false, the record untouched and why in the text when asked, when the
// stream ends before a field, the Text's stated length is negative or longer than the bytes
// left, or a volume is not a number from 0 to 1. A byte other than 0 is on. A record read
// whole with bytes after it is taken, and the note (when asked) says so: they are left
// unread; the note stays empty for a record taken as it stands. A Tier is taken as it stands.
bool ReadOptions(InStream& in, OptionsRecord& out, std::string* why = nullptr, std::string* note = nullptr);
void ComposeOptions(MemOutStream& out, const OptionsRecord& options);
