#pragma once
// WavFile: a sound read from a RIFF WAVE file. Only uncompressed PCM with 8 or 16 bits and one
// or two channels is taken; any other format, a format that gives 0 bytes per second, or a
// chunk that runs past the end of the file is refused with one error line at Open.
#include <cstdint>

#include "scene/sound/sound_file.h"

class WavFile : public SoundFile {
  ENGINE_CLASS(WavFile)

  ~WavFile() override { Close(); }

  void Describe(ClassInfo& info) override;

  bool Open() override;   // reads the format and finds the data; false (logged) when refused
  int32_t Read(uint8_t* destination, int32_t bytes) override;
  bool Rewind() override; // back to the first byte of the "data" chunk
  bool Close() override;

 private:
  enum class ChunkSearch { Found, Missing, PastEnd };

  // The chunk of that id among the chunks from the current position up to end, positioned at
  // its data, its data size in size. A chunk that runs past the end of the file logs.
  ChunkSearch FindChunk(const char id[4], int64_t end, uint32_t* size);
  bool ReadFormat(uint32_t chunk_size);

  int64_t riff_data_offset_ = 0;  // the byte after "RIFF" and its size: the form type "WAVE"
  int64_t riff_end_ = 0;          // the RIFF chunk's end, bounded by the file's
  uint32_t data_left_ = 0;        // bytes of the "data" chunk still to read
};
