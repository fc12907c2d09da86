#pragma once
// The bytes of a sound file, read through the engine's streams with a position that can be
// moved: reads go forward through an InStream; moving back opens the stream again and skips
// forward to the place. The wave reader and the Vorbis decoder's callbacks both read here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/files/stream.h"

class SoundSource {
 public:
  using Opener = std::function<std::unique_ptr<InStream>()>;  // a new stream at byte 0

  static Opener FileOpener(const std::string& path);          // a FileInStream of the path
  static Opener MemoryOpener(const void* block, int32_t size); // over a block the caller keeps

  bool Open(Opener opener);  // closes first; false when the stream is not usable
  void Close();
  bool IsOpen() const { return stream_ != nullptr; }

  int32_t Read(void* destination, int32_t bytes);  // up to bytes from the position on; moves it
  bool Seek(int64_t offset);                       // to a byte in [0, Size]; false outside
  bool Skip(int64_t bytes) { return Seek(position_ + bytes); }
  int64_t Tell() const { return position_; }
  int64_t Size() const { return size_; }           // -1 when the stream cannot tell
  int64_t Remaining() const { return size_ < 0 ? -1 : size_ - position_; }

 private:
  bool Reopen();

  Opener opener_;
  std::unique_ptr<InStream> stream_;
  int64_t position_ = 0;
  int64_t size_ = -1;
};
