// Remakes the game's sounds into a media folder: the looping title music (Ogg Vorbis, long
// enough to stream) and the button click (WAVE).
//   make_sounds <media folder>
#include <cstdio>
#include <string>

#include "mediasrc/sound/sound_synth.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sounds <media folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string music = folder + "/title_music.ogg";
  const std::string click = folder + "/click.wav";
  // One turn of the chords, 32 beats, makes about 25.3 seconds: more than the 4 MiB of PCM
  // (about 23.8 s of 44.1 kHz stereo) above which a sound streams.
  if (!mediasrc::WriteOggVorbis(music, mediasrc::TitleMusic(32 * 60.0 / mediasrc::kTitleTempo), 0.1f)) {
    std::fprintf(stderr, "make_sounds: could not write %s\n", music.c_str());
    return 1;
  }
  if (!mediasrc::WriteWave(click, mediasrc::Click())) {
    std::fprintf(stderr, "make_sounds: could not write %s\n", click.c_str());
    return 1;
  }
  std::printf("make_sounds: wrote %s and %s\n", music.c_str(), click.c_str());
  return 0;
}
