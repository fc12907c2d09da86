/*
 * Registers the sound server, the sound file base and the Ogg and WAV readers by name, server
 * first.
 */
#include "scene/sound/sound_module.h"

#include "scene/sound/ogg_file.h"
#include "scene/sound/sound_server.h"
#include "scene/sound/wav_file.h"

void RegisterSoundModule() {
  RegisterClassOf<SoundServer>("SoundServer");
  RegisterClassOf<SoundFile>("SoundFile");
  RegisterClassOf<OggFile>("OggFile");
  RegisterClassOf<WavFile>("WavFile");
}
