#pragma once
// OggFile: a sound decoded from an Ogg Vorbis file with vorbisfile, which reads the file
// through the engine's streams. Decoding gives 16-bit signed little-endian samples; a hole
// in the stream is passed over without losing what was decoded around it. A file is decoded
// once in a child process before it is opened, so that one which brings the decoder down is
// refused with a line instead of ending the program.
#include <cstdint>

#include <vorbis/vorbisfile.h>

#include "scene/sound/sound_file.h"

class OggFile : public SoundFile {
  ENGINE_CLASS(OggFile)

  static constexpr int32_t kReadRequest = 4096;  // bytes asked of the decoder at a time
  static constexpr double kTrialSeconds = 30.0;   // a file whose trial decoding runs longer is refused

  ~OggFile() override { Close(); }

  void Describe(ClassInfo& info) override;

  bool Open() override;  // false (logged) when the file is not Vorbis or cannot be played
  int32_t Read(uint8_t* destination, int32_t bytes) override;
  bool Rewind() override;
  bool Close() override;

 private:
  OggVorbis_File vorbis_{};
  bool vorbis_open_ = false;
};
