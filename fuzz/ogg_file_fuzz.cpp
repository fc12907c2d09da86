// Arbitrary bytes as an Ogg Vorbis file, decoded by vorbisfile through the engine's stream
// callbacks (read, seek, tell over a stream that reopens to move back).
#include "scene/sound/ogg_file.h"
#include "sound_fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OggFile sound;
  ReadSoundThrough(sound, data, size);
  return 0;
}
