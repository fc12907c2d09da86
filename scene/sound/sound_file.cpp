/*
 * Carries a loaded sound's playback: its device buffers, their filling from the decoder's Read and
 * Rewind, the streaming ring and the volume. Play makes the first buffer on its first call, fills
 * it (half of it for a stream), picks a free buffer or makes a duplicate, and starts it. Update,
 * called while the sound plays, measures how far the ring's cursor moved, refills the ring and
 * stops a stream whose written data has all played. A sound that is not streamed is rewound before
 * every fill, so each buffer holds its data from the first byte.
 */
#include "scene/sound/sound_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/base/log.h"
#include "platform/system/random.h"
#include "scene/sound/sound_server.h"

using platform::SoundBuffer;
using platform::SoundStatus;

namespace {

float ClampVolume(float volume) { return volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f; }  // NaN: 0

// Maps 0..1 onto the buffers' scale: 1.0 gives 0, 0.5 gives -5000, 0.0 gives -10000; GetVolume
// maps the values back.
int32_t Hundredths(float volume) { return static_cast<int32_t>(volume * 10000.0 - 10000.0); }

bool IsBufferPlaying(SoundBuffer& buffer) { return (buffer.Status() & SoundStatus::Playing) != 0; }

}  // namespace

SoundFile::~SoundFile() { ReleaseBuffers(); }

void SoundFile::Describe(ClassInfo& info) { DescribeAsObject(info); }

void SoundFile::Attach(SoundServer* server, const char* name, const char* path, int32_t group) {
  server_ = server;
  sound_name_ = name ? name : "";
  path_ = path ? path : "";
  group_ = group;
}

void SoundFile::Detach() {
  ReleaseBuffers();
  playing_ = false;
  paused_ = false;
  server_ = nullptr;
}

SoundBuffer* SoundFile::Buffer(int32_t index) const {
  return index >= 0 && index < NumBuffers() ? buffers_[static_cast<size_t>(index)].get() : nullptr;
}

platform::SoundDevice* SoundFile::Device() const { return server_ ? server_->Device() : nullptr; }

bool SoundFile::OpenSource() {
  if (opener_) return source_.Open(opener_);
  if (path_.Empty()) return false;
  return source_.Open(SoundSource::FileOpener(path_.c_str()));
}

void SoundFile::SetData(const platform::WaveFormat& format, int32_t data_size, float length) {
  format_ = format;
  data_size_ = data_size;
  length_ = length;
}

void SoundFile::LogVerbose(const char* format, ...) const {
  if (!server_ || !server_->IsVerbose()) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  server_->LogTime();
  LogInfo("%s", text);
}

int32_t SoundFile::Read(uint8_t*, int32_t) { return 0; }

// ---- buffers ----

bool SoundFile::CreateBuffer() {
  platform::SoundDevice* device = Device();
  if (!device || data_size_ <= 0) return false;
  // A sound of more than 4 MiB of PCM streams; its ring is then exactly kMaxBufferBytes.
  streamed_ = data_size_ > kMaxBufferBytes;
  buffer_size_ = std::min(data_size_, kMaxBufferBytes);
  std::unique_ptr<SoundBuffer> buffer = device->CreateBuffer(format_, buffer_size_, streamed_);
  if (!buffer) {
    LogError("Could not create sound buffer for file: %s", sound_name_.c_str());
    return false;
  }
  buffers_.push_back(std::move(buffer));
  // A stream first gets only its first half, leaving the second to RefillStream. A read of nothing
  // leaves the write position at -1, so the first refill starts at byte 0.
  const int32_t read = FillBuffer(buffers_.front().get(), 0, streamed_ ? buffer_size_ / 2 : buffer_size_);
  write_position_ = read > 0 ? read : -1;
  if (read > 0) stream_written_ += read;
  buffers_created_ = true;
  return true;
}

bool SoundFile::ReleaseBuffers() {
  buffers_.clear();
  buffers_created_ = false;
  return true;
}

int32_t SoundFile::ReadData(uint8_t* destination, int32_t bytes) {
  // A negative result from Read counts as nothing read.
  int32_t got = std::max(Read(destination, bytes), 0);
  // Only a looping stream wraps here; a buffered sound loops by replaying its buffer. A Read that
  // gives nothing right after a rewind ends the loop, so empty data cannot spin forever.
  while (streamed_ && looping_ && got < bytes) {
    if (!Rewind()) {
      looping_ = false;  // it cannot start again: it ends like a sound that does not loop
      break;
    }
    const int32_t more = Read(destination + got, bytes - got);
    if (more <= 0) break;
    got += more;
  }
  // A short read marks the end of the data, which Update waits for before stopping a stream.
  if (got < bytes) data_ended_ = true;
  return got;
}

int32_t SoundFile::FillBuffer(SoundBuffer* buffer, int32_t offset, int32_t bytes) {
  if (!buffer) return 0;
  if (bytes == 0) {
    offset = 0;
    bytes = buffer->Size();
  }
  bool restored = false;
  // The result is not checked: a buffer still lost fails to lock below, and the fill returns 0.
  RestoreBuffer(buffer, &restored);
  uint8_t* memory = buffer->Lock(offset, bytes);
  if (!memory) {
    LogError("Could not lock sound buffer for sound %s", sound_name_.c_str());
    return 0;
  }
  if (!streamed_) Rewind();
  const int32_t read = ReadData(memory, bytes);
  // The bytes read are lost to the caller here; RefillStream then keeps its write position.
  if (!buffer->Unlock()) {
    LogError("Could not unlock sound buffer for sound %s", sound_name_.c_str());
    return -1;
  }
  return read;
}

bool SoundFile::FillSilence(SoundBuffer* buffer, int32_t offset, int32_t bytes) {
  uint8_t* memory = buffer->Lock(offset, bytes);
  if (!memory) {
    LogError("Could not lock sound buffer for sound %s", sound_name_.c_str());
    return false;
  }
  std::memset(memory, platform::SilenceByte(format_), static_cast<size_t>(bytes));
  if (!buffer->Unlock()) {
    LogError("Could not unlock sound buffer for sound %s", sound_name_.c_str());
    return false;
  }
  return true;
}

bool SoundFile::RestoreBuffer(SoundBuffer* buffer, bool* restored) {
  *restored = false;
  if (!(buffer->Status() & SoundStatus::Lost)) return true;
  // Blocks the thread up to about 100 ms before giving up.
  for (int32_t attempt = 0; attempt < kMaxRestoreAttempts; ++attempt) {
    if (buffer->Restore()) {
      *restored = true;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

SoundBuffer* SoundFile::PickBuffer() {
  platform::SoundDevice* device = Device();
  if (!device || buffers_.empty()) return nullptr;
  for (const auto& buffer : buffers_) {
    if (!IsBufferPlaying(*buffer)) return buffer.get();
  }
  // With all eight buffers busy, a random one is taken and restarts from its beginning.
  if (NumBuffers() >= kMaxBuffers) return buffers_[static_cast<size_t>(platform::Random() % kMaxBuffers)].get();
  // A stream has only its ring, which is restarted.
  if (streamed_) return buffers_.front().get();
  std::unique_ptr<SoundBuffer> duplicate = device->Duplicate(*buffers_.front());
  if (!duplicate) {
    LogError("Could not create sound buffer for file: %s", sound_name_.c_str());
    return nullptr;
  }
  buffers_.push_back(std::move(duplicate));
  return buffers_.back().get();
}

// ---- playback ----

bool SoundFile::Play(bool loop) {
  // A looping Play of a playing sound changes nothing; any other Play starts it again.
  if (loop && playing_) return true;
  write_position_ = -1;
  stream_written_ = 0;
  stream_played_ = 0;
  last_cursor_ = 0;
  data_ended_ = false;
  silenced_ = false;
  looping_ = loop;
  if (buffers_created_) {
    // With the stream's write position still -1, the RefillStream below fills the ring's first
    // half from the rewound data.
    Rewind();
  } else if (!CreateBuffer()) {
    return false;
  }
  if (streamed_) RefillStream();
  SoundBuffer* buffer = PickBuffer();
  if (!buffer) return false;
  bool restored = false;
  if (!RestoreBuffer(buffer, &restored)) return false;
  // A restored buffer has lost its contents and is filled again in full.
  if (restored) FillBuffer(buffer, 0, 0);
  buffer->SetPosition(0);
  // A stream always plays looped so the ring goes round; its end is found by Update.
  if (!buffer->Play(streamed_ || loop)) return false;
  ApplyVolume();
  playing_ = true;
  paused_ = false;
  LogVerbose("SND: Started Playing %s, length is %f", sound_name_.c_str(), static_cast<double>(length_));
  return true;
}

void SoundFile::StopBuffers() {
  for (const auto& buffer : buffers_) {
    if (IsBufferPlaying(*buffer)) buffer->Stop();
  }
}

bool SoundFile::Stop() {
  if (!Device()) return false;
  StopBuffers();
  for (const auto& buffer : buffers_) buffer->SetPosition(0);  // nothing is held for a resume
  playing_ = false;
  paused_ = false;
  write_position_ = -1;
  return true;
}

bool SoundFile::Pause(bool on) {
  if (on == paused_ || !Device()) return false;
  if (on) {
    StopBuffers();
  } else {
    for (const auto& buffer : buffers_) {
      // Only buffers held by Pause start again, with the loop flag of the last Play.
      if (buffer->Status() & SoundStatus::Held) buffer->Play(streamed_ || looping_);
    }
    ApplyVolume();
  }
  paused_ = on;
  return true;
}

void SoundFile::Update() {
  if (!playing_) return;
  if (buffers_.empty()) {
    Stop();
    return;
  }
  if (streamed_) {
    CountPlayedStream();
    // With a size of 4194304, written 1000000 and played 1000000 after the data ended, the stream
    // stops.
    if (!looping_ && data_ended_ && stream_played_ >= stream_written_) {
      LogVerbose("SND: Finished playing %s", sound_name_.c_str());
      Stop();
      return;
    }
    RefillStream();
    return;
  }
  const bool any_playing =
      std::any_of(buffers_.begin(), buffers_.end(), [](const auto& buffer) { return IsBufferPlaying(*buffer); });
  // Paused buffers are stopped, so the paused flag keeps the sound from ending here.
  if (!any_playing && !paused_) Stop();
}

void SoundFile::CountPlayedStream() {
  const int32_t cursor = buffers_.front()->Position();
  // The modulo counts a wrap of the cursor: with a 4194304-byte ring, last 4000000 and cursor
  // 100000, it adds 294304. A move of a whole ring or more between two calls is not seen.
  stream_played_ += (cursor - last_cursor_ + buffer_size_) % buffer_size_;
  last_cursor_ = cursor;
}

void SoundFile::RefillStream() {
  if (buffers_.empty() || buffer_size_ <= 0) return;
  SoundBuffer* ring = buffers_.front().get();
  const int32_t size = buffer_size_;
  int32_t queued = 0;
  if (write_position_ < 0) {
    write_position_ = 0;
  } else {
    // The bytes still ahead of the cursor; 0 means the writer has caught up with it, so it counts
    // as a full ring.
    queued = (write_position_ - ring->Position() + size) % size;
    if (queued == 0) queued = size;
  }
  // Refills only once less than a quarter of the ring is queued, 1048576 bytes for a 4 MiB ring.
  if (queued >= size / 4) return;
  // At most half the ring, never past its end; at the end, writing goes back to byte 0.
  int32_t chunk = std::min(size / 2, size - write_position_);
  if (chunk == 0) {
    write_position_ = 0;
    chunk = size / 2;
  }
  const int32_t read = FillBuffer(ring, write_position_, chunk);
  if (read > 0) {  // a failed fill leaves the write position where it was
    write_position_ += read;
    stream_written_ += read;
  } else if (read == 0 && !silenced_) {  // once: the stream stops when its data has played
    silenced_ = true;
    const int32_t cursor = ring->Position();
    // The gap up to the cursor, or up to the ring's end when the cursor lies behind the write
    // position, is silenced, so stale bytes do not play before Update stops the stream.
    const int32_t end = cursor < write_position_ ? size : cursor;
    if (end > write_position_) FillSilence(ring, write_position_, end - write_position_);
  }
  LogVerbose("SND: Updated stream with chunk of %d bytes (from %d)", read, chunk);
}

// ---- volume ----

void SoundFile::SetVolume(float volume) {
  volume_ = ClampVolume(volume);
  if (muted_) return;
  for (const auto& buffer : buffers_) {
    if (!buffer->SetVolume(Hundredths(volume_))) LogError("Could not adjust volume of the sound: %s", sound_name_.c_str());
  }
}

void SoundFile::SetMute(bool muted) {
  muted_ = muted;
  ApplyVolume();
}

void SoundFile::ApplyVolume() {
  if (!muted_) {
    SetVolume(volume_);
    return;
  }
  for (const auto& buffer : buffers_) {
    if (!buffer->SetVolume(platform::kSilentVolume)) {
      LogError("Could not adjust volume of the sound: %s", sound_name_.c_str());
    }
  }
}

float SoundFile::GetVolume() const {
  int64_t sum = 0;
  int32_t count = 0;
  for (const auto& buffer : buffers_) {
    int32_t hundredths = 0;
    if (buffer->GetVolume(&hundredths)) {
      sum += hundredths;
      ++count;
    }
  }
  if (count == 0) return volume_;
  // The mean of the buffers that answered, mapped back: an average of -5000 gives 0.5.
  return 1.0f + static_cast<float>(static_cast<double>(sum) / count / 10000.0);
}
