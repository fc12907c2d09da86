// Arbitrary bytes as a RIFF WAVE file: the reader refuses what it cannot play and reads the
// rest without passing the end of its data chunk.
#include "scene/sound/wav_file.h"
#include "sound_fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WavFile sound;
  ReadSoundThrough(sound, data, size);
  if (sound.DataSize() % (sound.Format().block_align ? sound.Format().block_align : 1) != 0) __builtin_trap();
  return 0;
}
