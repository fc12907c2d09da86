#include "scene/sound/ogg_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/base/log.h"

namespace {

size_t ReadSource(void* destination, size_t size, size_t count, void* source) {
  if (size == 0 || count == 0) return 0;
  const size_t bytes = std::min<size_t>(size * count, std::numeric_limits<int32_t>::max() / size * size);
  return static_cast<size_t>(static_cast<SoundSource*>(source)->Read(destination, static_cast<int32_t>(bytes))) / size;
}

int SeekSource(void* source, ogg_int64_t offset, int whence) {
  auto* stream = static_cast<SoundSource*>(source);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = stream->Tell();
  if (whence == SEEK_END) {
    if (stream->Size() < 0) return -1;
    base = stream->Size();
  }
  if (offset > std::numeric_limits<int64_t>::max() - base) return -1;
  return stream->Seek(base + offset) ? 0 : -1;
}

long TellSource(void* source) { return static_cast<long>(static_cast<SoundSource*>(source)->Tell()); }

const ov_callbacks kSourceCallbacks = {ReadSource, SeekSource, nullptr, TellSource};

void LogOpenFailure(int result, const char* path) {
  if (result == OV_ENOTVORBIS) LogError("File %s is not vorbis file.", path);
  else if (result == OV_EVERSION) LogError("File %s has invalid version.", path);
  else if (result == OV_EBADHEADER) LogError("File %s has corrupted ogg header.", path);
  else LogError("Unknown error opening ogg vorbis file %s.", path);
}

}  // namespace

void OggFile::Describe(ClassInfo& info) { info.SetBaseClassName("SoundFile"); }

bool OggFile::Close() {
  if (vorbis_open_) ov_clear(&vorbis_);
  vorbis_open_ = false;
  broken_ = false;
  source_.Close();
  return true;
}

bool OggFile::Open() {
  Close();
  if (!OpenSource()) return false;
  const char* path = Path().c_str();
  const int result = ov_open_callbacks(&source_, &vorbis_, nullptr, 0, kSourceCallbacks);
  if (result < 0) {
    source_.Close();
    LogOpenFailure(result, path);
    return false;
  }
  vorbis_open_ = true;
  const vorbis_info* info = ov_info(&vorbis_, -1);
  platform::WaveFormat format;
  format.channels = info ? static_cast<uint16_t>(std::clamp(info->channels, 0, 0xffff)) : 0;
  format.samples_per_sec = info && info->rate > 0 ? static_cast<uint32_t>(std::min<long>(info->rate, 0x7fffffff)) : 0;
  format.bits_per_sample = 16;
  format.block_align = static_cast<uint16_t>(2 * format.channels);
  format.avg_bytes_per_sec = format.samples_per_sec * format.block_align;
  if (!platform::IsPlayableFormat(format) || format.avg_bytes_per_sec / format.block_align != format.samples_per_sec) {
    LogError("File %s is not a mono or stereo stream.", path);
    Close();
    return false;
  }
  const ogg_int64_t frames = ov_pcm_total(&vorbis_, -1);
  if (frames < 0) {
    LogError("File %s does not have seekable beatstream.", path);
    Close();
    return false;
  }
  if (frames > std::numeric_limits<int32_t>::max() / format.block_align) {
    LogError("File %s is too long to play.", path);
    Close();
    return false;
  }
  const double seconds = ov_time_total(&vorbis_, -1);
  SetData(format, static_cast<int32_t>(frames) * format.block_align, static_cast<float>(seconds > 0.0 ? seconds : 0.0));
  return true;
}

// Back to the first byte, not to the time 0: a time seek searches the link's pages for a
// position, and on a damaged link whose pages tell none the installed decoder hands its
// stream a page it no longer holds (and copies a negative size).
bool OggFile::Rewind() {
  if (!vorbis_open_ || broken_) return false;
  const int result = ov_raw_seek(&vorbis_, 0);
  if (result == 0) return true;
  if (result == OV_ENOSEEK) LogError("File %s does not have seekable beatstream.", SoundName().c_str());
  else LogError("Could not seek playing position in the file %s.", SoundName().c_str());
  return false;
}

int32_t OggFile::Read(uint8_t* destination, int32_t bytes) {
  if (!vorbis_open_ || broken_ || !destination || bytes <= 0) return 0;
  int32_t got = 0;
  while (got < bytes) {
    const int request = std::min(kReadRequest, bytes - got);
    int link = 0;
    const long count = ov_read(&vorbis_, reinterpret_cast<char*>(destination + got), request, 0, 2, 1, &link);
    if (count == 0) break;
    if (count == OV_HOLE) continue;  // a gap in the pages: decoding goes on after it
    const vorbis_info* info = count > 0 ? ov_info(&vorbis_, link) : nullptr;
    if (!info || info->channels != Format().channels) {  // a bad link, or one the buffer cannot hold
      // The decoder is asked nothing more of this file: after a failed start (a damaged setup
      // header) the installed one starts again with codebooks left empty, and divides by zero.
      LogError("Error while playing sound file %s.", SoundName().c_str());
      broken_ = true;
      break;
    }
    got += static_cast<int32_t>(count);
  }
  std::memset(destination + got, 0, static_cast<size_t>(bytes - got));
  return got;
}
