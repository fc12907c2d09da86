#pragma once
// The sound device: one OpenAL Soft output (the default device, or a loopback device that
// renders on demand) and sound buffers driven the way a secondary-buffer mixer drives them.
//
// A SoundBuffer is a block of PCM bytes with its own voice: it plays from a byte position,
// once or looping, at a volume in hundredths of a decibel (0 is full, -10000 silent; the gain
// is 10^(v / 2000)). Lock hands out a writable range and Unlock puts it into the playing data,
// also while the buffer plays, so a looping buffer can serve as a streaming ring. Duplicates
// share the first buffer's bytes and have voices of their own.
//
// Conventions it promises callers:
// - Stop keeps the position and holds the voice (a later Play resumes there); SetPosition
//   moves the position and, on a voice that is not playing, ends the hold.
// - A buffer is lost while the device is disconnected; Restore succeeds once it is back.
// - Mono sounds play centred, stereo sounds go to the output channels as they are.
// One device at a time (its context is the current one); main thread only. Nothing logs.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// The PCM layout of a buffer, as a wave file's format chunk gives it (format tag 1).
struct WaveFormat {
  uint16_t format_tag = 1;
  uint16_t channels = 0;
  uint32_t samples_per_sec = 0;
  uint32_t avg_bytes_per_sec = 0;
  uint16_t block_align = 0;      // bytes per frame: channels × bits / 8
  uint16_t bits_per_sample = 0;  // 8 (unsigned) or 16 (signed, little-endian)
  uint16_t extra_size = 0;
};

// True for what the device plays: PCM, 1 or 2 channels, 8 or 16 bits, a matching block
// align and a sample rate above 0.
bool IsPlayableFormat(const WaveFormat& format);

uint8_t SilenceByte(const WaveFormat& format);  // 0x80 for 8-bit samples, else 0

constexpr int32_t kSilentVolume = -10000;  // hundredths of a decibel
float VolumeToGain(int32_t hundredths);      // 10^(v / 2000); 0 at -10000 and below

struct SoundStatus {
  static constexpr uint32_t Playing = 1;
  static constexpr uint32_t Lost = 2;
  static constexpr uint32_t Held = 4;  // stopped before its end: Play goes on from there
};

class SoundDevice;

class SoundBuffer {
 public:
  struct Data;
  struct AlBuffer;

  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  int32_t Size() const;                  // bytes
  const WaveFormat& Format() const;
  bool IsRing() const;
  uint32_t Status();                     // SoundStatus bits
  bool Restore();                        // false while the device is still lost

  // The bytes of a range to write, offset and size whole frames inside the buffer, as they
  // are; null when the range does not fit, the buffer is lost or another lock is open.
  uint8_t* Lock(int32_t offset, int32_t bytes);
  bool Unlock();  // the written range counts from now on; false without an open lock

  bool Play(bool looping);         // from the current position
  bool Stop();                     // keeps the position
  bool SetPosition(int32_t byte);  // whole frames inside the buffer
  int32_t Position();              // the byte the voice plays next
  bool SetVolume(int32_t hundredths);  // clamped to [-10000, 0]
  bool GetVolume(int32_t* hundredths) const;

 private:
  friend class SoundDevice;
  enum class State : uint8_t { Initial, Playing, Held };  // a ring's own state

  SoundBuffer(std::shared_ptr<Data> data, uint32_t source);
  bool Attach();           // a plain buffer's voice takes the latest bytes
  void Feed();             // a ring's voice gets queued segments up to its lead
  void ClearQueue();       // a ring's voice stops and drops its queue
  int32_t QueuedBytes() const;

  std::shared_ptr<Data> data_;
  uint32_t source_;  // the voice
  int32_t volume_ = 0;
  int32_t start_ = 0;            // where the next fresh Play begins
  int32_t lock_offset_ = -1;     // -1: no lock open
  std::shared_ptr<AlBuffer> attached_;  // a plain buffer's bytes as the voice plays them
  // A ring plays through a queue of short segments copied from its bytes as it goes.
  State state_ = State::Initial;
  bool looping_ = false;
  int32_t feed_ = 0;  // the ring byte the next segment starts at
  std::vector<uint32_t> free_segments_;
  std::vector<std::pair<uint32_t, int32_t>> queue_;  // segment and its bytes, oldest first
};

class SoundDevice {
 public:
  struct Core;

  // The default output device; null when there is none or it cannot be opened.
  static std::unique_ptr<SoundDevice> OpenDefault();
  // A device that mixes only when asked (RenderFloat): stereo float frames at the rate.
  static std::unique_ptr<SoundDevice> OpenLoopback(int32_t rate);
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  const char* Name() const;
  // A buffer of that many bytes (whole frames, at least one) in a playable format, filled with
  // silence; null when it cannot be made. A ring takes writes while it plays: its bytes reach
  // the mixer about 1.5 s ahead of the voice, as its Status, Position and Play calls feed it
  // (a ring fed less often pauses until its next feed). A plain buffer's voices take written
  // bytes at their next Play from the start.
  std::unique_ptr<SoundBuffer> CreateBuffer(const WaveFormat& format, int32_t bytes, bool ring = false);
  // Same bytes, own voice; null for a ring.
  std::unique_ptr<SoundBuffer> Duplicate(const SoundBuffer& buffer);

  // Loopback only: mixes the next frames (two floats each) into out; false otherwise.
  bool RenderFloat(float* out, int32_t frames);

  bool IsConnected() const;
  // For tests: the device counts as disconnected until Restore has been called that often
  // (the last of those calls succeeds).
  void InjectLoss(int32_t restores_needed);

 private:
  explicit SoundDevice(std::shared_ptr<Core> core);
  std::shared_ptr<Core> core_;
};

}  // namespace platform
