/*
 * Parses the options record into a local copy and assigns it to out only after every field reads
 * and both volumes pass IsVolume, so a failure leaves out as it was. ComposeOptions writes the
 * same fields in the same order.
 */
#include "game/save/options_file.h"

#include <cstdio>
#include <string>
#include <utility>

#include "core/files/stream.h"

namespace {

// A volume the sound groups can take: 0 to 1 (NaN is none).
bool IsVolume(float volume) { return volume >= 0.0f && volume <= 1.0f; }

std::string NotAVolume(const char* which, float volume) {
  char text[96];
  // snprintf cuts the text to fit the 96-byte buffer.
  std::snprintf(text, sizeof(text), "its %s volume %g is not between 0 and 1", which, static_cast<double>(volume));
  return text;
}

}  // namespace

bool ReadOptions(InStream& in, OptionsRecord& out, std::string* why, std::string* note) {
  OptionsRecord read;
  uint8_t sounds = 0;
  uint8_t music = 0;
  if (!ReadFloat(in, read.sound_volume) || !ReadFloat(in, read.music_volume) || !ReadByte(in, sounds) ||
      !ReadByte(in, music) || !ReadI32(in, read.tier) || !ReadStdString(in, read.text)) {
    if (why) *why = "its bytes do not hold the options";
    return false;
  }
  // Sound is checked first, so when both volumes are bad the reason names sound.
  for (const auto& [which, volume] : {std::pair{"sound", read.sound_volume}, {"music", read.music_volume}}) {
    if (IsVolume(volume)) continue;
    if (why) *why = NotAVolume(which, volume);
    return false;
  }
  read.play_sounds = sounds != 0;
  read.play_music = music != 0;
  std::string noted;
  if (in.Remaining() > 0) {
    noted = "it holds " + std::to_string(in.Remaining()) + " bytes after its record, which are left unread";
  }
  // The note is set even when empty, which clears any earlier content.
  if (note) *note = std::move(noted);
  out = std::move(read);
  return true;
}

void ComposeOptions(MemOutStream& out, const OptionsRecord& options) {
  out.WriteFloat(options.sound_volume);
  out.WriteFloat(options.music_volume);
  out.WriteByte(options.play_sounds ? 1 : 0);
  out.WriteByte(options.play_music ? 1 : 0);
  out.WriteI32(options.tier);
  WriteStdString(out, options.text);
  out.Flush();
}
