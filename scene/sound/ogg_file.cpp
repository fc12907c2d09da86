#include "scene/sound/ogg_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/base/log.h"
#include "platform/system/trial_run.h"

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

// A failure of ov_open as a small positive number and back: the decoder's codes run down from
// OV_EREAD (-128), which becomes 1.
int OpenCode(int ov_result) { return std::clamp(-ov_result - 127, 1, 99); }
int OpenResult(int code) { return -(code + 127); }

// Everything the engine asks of the decoder for a sound: open, decode to the end, back to the
// start and decode the first blocks again (the same packets as the first time). 0, or the
// OpenCode of what opening the file gave.
int DecodeThrough(const SoundSource::Opener& opener) {
  SoundSource source;
  if (!source.Open(opener)) return OpenCode(OV_EREAD);
  OggVorbis_File vorbis{};
  const int opened = ov_open_callbacks(&source, &vorbis, nullptr, 0, kSourceCallbacks);
  if (opened < 0) return OpenCode(opened);
  char block[OggFile::kReadRequest];
  auto decode = [&vorbis, &block](int blocks) {
    int link = 0;
    for (long got; blocks-- > 0 && (got = ov_read(&vorbis, block, sizeof block, 0, 2, 1, &link)) != 0;) {
      if (got < 0 && got != OV_HOLE) break;  // where a read stops playing, as Read does
    }
  };
  decode(std::numeric_limits<int>::max());
  if (ov_time_seek(&vorbis, 0.0) == 0) decode(16);
  ov_clear(&vorbis);
  return 0;
}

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
  source_.Close();
  return true;
}

bool OggFile::Open() {
  Close();
  if (!OpenSource()) return false;
  const char* path = Path().c_str();
  // The installed decoder can be brought down by a damaged file that its checks let through
  // (a setup header that makes it divide by zero, pages that make it copy a negative size),
  // and no check of ours can know all of them: the file is decoded once in a child process
  // first, the way it is played, and only a file that decodes there to its end is opened here.
  // One that the decoder refuses is refused on the trial's word, without opening it here: the
  // decoder keeps a little memory of its own after some refusals (a chained file whose later
  // link has no headers).
  const SoundSource::Opener opener = SourceOpener();
  const platform::TrialOutcome trial = platform::RunTrial([&opener] { return DecodeThrough(opener); }, kTrialSeconds);
  if (!trial.returned || trial.result != 0) {
    source_.Close();
    if (trial.returned) LogOpenFailure(OpenResult(trial.result), path);
    else LogError("File %s is refused: decoding it ends the Vorbis decoder (%s).", path, trial.why.c_str());
    return false;
  }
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

bool OggFile::Rewind() {
  if (!vorbis_open_) return false;
  const int result = ov_time_seek(&vorbis_, 0.0);
  if (result == 0) return true;
  if (result == OV_ENOSEEK) LogError("File %s does not have seekable beatstream.", SoundName().c_str());
  else LogError("Could not seek playing position in the file %s.", SoundName().c_str());
  return false;
}

int32_t OggFile::Read(uint8_t* destination, int32_t bytes) {
  if (!vorbis_open_ || !destination || bytes <= 0) return 0;
  int32_t got = 0;
  while (got < bytes) {
    const int request = std::min(kReadRequest, bytes - got);
    int link = 0;
    const long count = ov_read(&vorbis_, reinterpret_cast<char*>(destination + got), request, 0, 2, 1, &link);
    if (count == 0) break;
    if (count == OV_HOLE) continue;  // a gap in the pages: decoding goes on after it
    const vorbis_info* info = count > 0 ? ov_info(&vorbis_, link) : nullptr;
    if (!info || info->channels != Format().channels) {  // a bad link, or one the buffer cannot hold
      LogError("Error while playing sound file %s.", SoundName().c_str());
      break;
    }
    got += static_cast<int32_t>(count);
  }
  std::memset(destination + got, 0, static_cast<size_t>(bytes - got));
  return got;
}
