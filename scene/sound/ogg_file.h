#pragma once
// OggFile: a sound decoded from an Ogg Vorbis file with vorbisfile, which reads the file
// through the engine's streams. Decoding gives 16-bit signed little-endian samples; a hole
// in the stream is passed over without losing what was decoded around it. A file the decoder
// fails on while playing is said once and plays no further (no read or rewind asks the decoder
// anything again until it is opened anew), and a rewind goes back by byte offset: the installed
// decoder is brought down by damaged files on both of those other paths. A chain whose later
// link has no headers is refused before the decoder sees it (it would keep memory it cannot
// free).
#include <cstdint>

#include <vorbis/vorbisfile.h>

#include "scene/sound/sound_file.h"

class OggFile : public SoundFile {
  ENGINE_CLASS(OggFile)

  static constexpr int32_t kReadRequest = 4096;  // bytes asked of the decoder at a time

  ~OggFile() override { Close(); }

  void Describe(ClassInfo& info) override;

  bool Open() override;  // false (logged) when the file is not Vorbis or cannot be played
  int32_t Read(uint8_t* destination, int32_t bytes) override;
  bool Rewind() override;
  bool Close() override;

 private:
  OggVorbis_File vorbis_{};
  bool vorbis_open_ = false;
  bool broken_ = false;  // decoding failed: the decoder is not asked again until the next Open
};
