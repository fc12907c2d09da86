/*
 * Reads sound bytes through a stream that an opener can recreate at byte 0, which is how backward
 * seeks work. Position and size are tracked here rather than asked of the stream, and forward
 * seeks read their way to the target.
 */
#include "scene/sound/sound_source.h"

#include <algorithm>

SoundSource::Opener SoundSource::FileOpener(const std::string& path) {
  // The path is captured by value, so the opener does not depend on the caller's string.
  return [path]() -> std::unique_ptr<InStream> { return std::make_unique<FileInStream>(path.c_str()); };
}

SoundSource::Opener SoundSource::MemoryOpener(const void* block, int32_t size) {
  return [block, size]() -> std::unique_ptr<InStream> { return std::make_unique<MemInStream>(block, size); };
}

bool SoundSource::Open(Opener opener) {
  Close();
  opener_ = std::move(opener);
  return Reopen();
}

void SoundSource::Close() {
  if (stream_) stream_->Close();
  stream_.reset();
  position_ = 0;
  size_ = -1;
}

bool SoundSource::Reopen() {
  if (stream_) stream_->Close();
  stream_ = opener_ ? opener_() : nullptr;
  position_ = 0;
  // A stream that is not OK is dropped, so IsOpen reports false.
  if (stream_ && !stream_->IsOk()) stream_.reset();
  size_ = stream_ ? stream_->Size() : -1;
  return stream_ != nullptr;
}

int32_t SoundSource::Read(void* destination, int32_t bytes) {
  if (!stream_ || bytes <= 0) return 0;
  // A negative read result counts as 0 bytes.
  const int32_t got = std::max(stream_->Read(destination, bytes), 0);
  stream_->Advance(got);
  position_ += got;
  return got;
}

bool SoundSource::Seek(int64_t offset) {
  if (!stream_ || offset < 0 || (size_ >= 0 && offset > size_)) return false;
  if (offset < position_ && !Reopen()) return false;
  while (position_ < offset) {
    // Steps are capped at 1 << 30 so each one fits the int32 Read count.
    const int32_t step = static_cast<int32_t>(std::min<int64_t>(offset - position_, 1 << 30));
    // A short read fails the Seek and leaves the position where reading stopped.
    if (Read(nullptr, step) != step) return false;
  }
  return true;
}
