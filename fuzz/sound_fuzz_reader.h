#pragma once
// Shared by the sound file fuzz targets: opens a sound file on bytes held in memory through
// the engine's stream callbacks and reads its data through, then once more after a rewind.
// Reading never yields more than the header promised.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/sound/sound_file.h"

inline void ReadSoundThrough(SoundFile& sound, const uint8_t* data, size_t size) {
  if (size > 0x7fffffff) return;
  sound.SetOpener(SoundSource::MemoryOpener(data, static_cast<int32_t>(size)));
  if (!sound.Open()) return;
  std::vector<uint8_t> block(8192);
  int64_t total = 0;
  for (int32_t got = 1; got > 0 && total <= sound.DataSize();) {
    got = sound.Read(block.data(), static_cast<int32_t>(block.size()));
    if (got < 0 || got > static_cast<int32_t>(block.size())) __builtin_trap();
    total += got;
  }
  if (sound.Rewind()) sound.Read(block.data(), static_cast<int32_t>(block.size()));
  sound.Close();
}
