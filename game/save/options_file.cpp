#include "game/save/options_file.h"

#include "core/files/stream.h"

bool ReadOptions(InStream& in, OptionsRecord& out) {
  OptionsRecord read;
  uint8_t sounds = 0;
  uint8_t music = 0;
  if (!ReadFloat(in, read.sound_volume) || !ReadFloat(in, read.music_volume) || !ReadByte(in, sounds) ||
      !ReadByte(in, music) || !ReadI32(in, read.tier) || !ReadStdString(in, read.text)) {
    return false;
  }
  read.play_sounds = sounds != 0;
  read.play_music = music != 0;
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
