/*
 * Parses a RIFF WAVE file through SoundSource and streams the PCM bytes of its data chunk. Open
 * checks the RIFF and WAVE tags, bounds riff_end_ by the file size, finds "fmt " and has
 * ReadFormat decode and check it. Rewind then seeks just past the form type and searches for
 * "data"; Open relies on the format already being stored, because Rewind aligns the data size to
 * its block_align. Open reports the byte count and the length in seconds through SetData, and Read
 * hands out data bytes until data_left_ reaches 0.
 */
#include "scene/sound/wav_file.h"

#include <algorithm>
#include <cstring>

#include "core/base/log.h"

namespace {

// Little-endian decoding, the same on any host byte order.
uint16_t U16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
uint32_t U32(const uint8_t* bytes) { return U16(bytes) | static_cast<uint32_t>(U16(bytes + 2)) << 16; }

}  // namespace

void WavFile::Describe(ClassInfo& info) { info.SetBaseClassName("SoundFile"); }

bool WavFile::Close() {
  source_.Close();
  data_left_ = 0;
  return true;
}

WavFile::ChunkSearch WavFile::FindChunk(const char id[4], int64_t end, uint32_t* size) {
  // When the stream cannot tell its size, the caller's end bound serves as the file end.
  const int64_t file_end = source_.Size() >= 0 ? source_.Size() : end;
  while (source_.Tell() + 8 <= end) {
    uint8_t header[8];
    if (source_.Read(header, 8) != 8) return ChunkSearch::Missing;
    const uint32_t chunk_size = U32(header + 4);
    // Example: with 100 bytes left after the header, a chunk that claims 200 gives PastEnd and is
    // logged here; callers log only Missing.
    if (chunk_size > file_end - source_.Tell()) {
      LogError("A chunk runs past the end of sound file %s", SoundName().c_str());
      return ChunkSearch::PastEnd;
    }
    if (std::memcmp(header, id, 4) == 0) {
      *size = chunk_size;
      return ChunkSearch::Found;
    }
    // RIFF chunks are padded to an even length, so a 7-byte chunk skips 8 bytes.
    const int64_t next = source_.Tell() + chunk_size + (chunk_size & 1);
    if (next > file_end || !source_.Seek(next)) return ChunkSearch::Missing;
  }
  return ChunkSearch::Missing;
}

bool WavFile::ReadFormat(uint32_t chunk_size) {
  const char* name = SoundName().c_str();
  if (chunk_size < 16) {
    LogError("<fmt > chunk has to be at least as large as <PCMWAVEFORMAT> in sound file %s", name);
    return false;
  }
  uint8_t bytes[16];
  if (source_.Read(bytes, 16) != 16) {
    LogError("Error reading wave data in sound file %s", name);
    return false;
  }
  platform::WaveFormat format;
  format.format_tag = U16(bytes);
  format.channels = U16(bytes + 2);
  format.samples_per_sec = U32(bytes + 4);
  format.avg_bytes_per_sec = U32(bytes + 8);
  format.block_align = U16(bytes + 12);
  format.bits_per_sample = U16(bytes + 14);
  format.extra_size = 0;
  if (!platform::IsPlayableFormat(format)) {
    LogError("Sound file %s is not 8- or 16-bit PCM with one or two channels", name);
    return false;
  }
  if (format.avg_bytes_per_sec == 0) {
    LogError("Sound file %s gives 0 bytes per second", name);
    return false;
  }
  // Example: an 18-byte chunk skips 2 bytes, and a 17-byte chunk skips 1 extra byte plus the pad
  // byte; the skip is clamped to what remains, so a pad byte missing at the end of the file does
  // not fail.
  const int64_t rest = chunk_size - 16 + (chunk_size & 1);
  if (!source_.Skip(std::min<int64_t>(rest, source_.Remaining() >= 0 ? source_.Remaining() : rest))) {
    LogError("mmioAscend failed in sound file %s", name);
    return false;
  }
  // Stores the format with no data yet, so Rewind can read block_align from Format().
  SetData(format, 0, 0.0f);
  return true;
}

bool WavFile::Open() {
  Close();
  if (!OpenSource()) return false;
  const char* name = SoundName().c_str();
  uint8_t header[12];
  if (source_.Read(header, 12) != 12 || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
    LogError("File %s is not a WAV file.", name);
    Close();
    return false;
  }
  // Rewind seeks to 8 + 4, just past "WAVE", where the first subchunk starts.
  riff_data_offset_ = 8;
  riff_end_ = 8 + static_cast<int64_t>(U32(header + 4));
  if (source_.Size() >= 0) riff_end_ = std::min(riff_end_, source_.Size());
  uint32_t format_size = 0;
  const ChunkSearch format_chunk = FindChunk("fmt ", riff_end_, &format_size);
  if (format_chunk != ChunkSearch::Found) {
    // PastEnd was already logged by FindChunk.
    if (format_chunk == ChunkSearch::Missing) LogError("mmioDescend failed in sound file %s", name);
    Close();
    return false;
  }
  if (!ReadFormat(format_size) || !Rewind()) {
    Close();
    return false;
  }
  const platform::WaveFormat format = Format();
  SetData(format, static_cast<int32_t>(data_left_),
          static_cast<float>(static_cast<double>(data_left_) / format.avg_bytes_per_sec));
  return true;
}

bool WavFile::Rewind() {
  const char* name = SoundName().c_str();
  if (!source_.Seek(riff_data_offset_ + 4)) {
    LogError("Error reading sound file %s", name);
    return false;
  }
  uint32_t size = 0;
  const ChunkSearch data_chunk = FindChunk("data", riff_end_, &size);
  if (data_chunk != ChunkSearch::Found) {
    if (data_chunk == ChunkSearch::Missing) LogError("No data chink in sound file %s", name);
    return false;
  }
  const uint32_t align = std::max<uint16_t>(Format().block_align, 1);
  // The size is rounded down to whole blocks and capped so it fits the int32 passed to SetData;
  // example: 1001 bytes with an alignment of 4 give 1000.
  data_left_ = std::min<uint32_t>(size - size % align, 0x7fffffffu - 0x7fffffffu % align);
  return true;
}

int32_t WavFile::Read(uint8_t* destination, int32_t bytes) {
  if (!source_.IsOpen() || !destination || bytes <= 0) return 0;
  // Reading never goes past the data chunk.
  const int32_t wanted = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(bytes), data_left_));
  const int32_t got = source_.Read(destination, wanted);
  data_left_ -= static_cast<uint32_t>(got);
  // The rest of the buffer is filled with silence: the midpoint 0x80 for unsigned 8-bit samples, 0
  // for signed 16-bit. Only the real bytes are counted in the result.
  const uint8_t silence = Format().bits_per_sample == 8 ? 0x80 : 0x00;
  std::memset(destination + got, silence, static_cast<size_t>(bytes - got));
  return got;
}
