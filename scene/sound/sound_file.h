#pragma once
// SoundFile: one loaded sound of the sound server, its decoded PCM and the device buffers it
// plays through. WavFile and OggFile supply the bytes (Open, Read, Rewind, Close); the base
// owns playback. Sounds of up to 4 MiB of PCM are decoded once into one buffer and replayed
// through duplicates of it (up to 8 play at once); larger ones stream through a 4 MiB ring
// that Update refills by half-buffer chunks while the frame loop runs.
//
// Promises beyond the plain mixer: a looping sound stays looping across pause and resume; a
// looping stream goes on at the start of its data without a gap; a stream that does not loop
// stops once its last byte has played, so IsPlaying turns false. Without a device, or for a
// sound with no data, nothing plays and Play answers false. Errors are logged with the
// sound's name; no operation throws. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/log.h"
#include "core/objects/object.h"
#include "platform/sound/sound_device.h"
#include "scene/sound/sound_source.h"

class SoundServer;

class SoundFile : public JObject {
  ENGINE_CLASS(SoundFile)

  static constexpr int32_t kMaxBufferBytes = 0x400000;  // larger sounds stream through a ring this big
  static constexpr int32_t kMaxBuffers = 8;             // the first buffer and seven duplicates
  static constexpr int32_t kMaxRestoreAttempts = 10;    // 10 ms apart, then the buffer counts as gone

  SoundFile() = default;
  ~SoundFile() override;

  void Describe(ClassInfo& info) override;  // no members of its own

  // The operations after JObject's, in their order.
  virtual bool Play(bool loop);    // false when nothing could be started
  virtual bool Stop();             // false without a device
  virtual bool Pause(bool on);     // false when already so or without a device
  virtual bool CreateBuffer();     // the first buffer, filled; false without device or data
  virtual bool ReleaseBuffers();
  virtual bool Open() { return false; }  // reads the header; the format, sizes and length follow
  // Fills bytes (0: all) of a buffer from offset with the sound's data; the count read, 0 when
  // the buffer cannot be locked, -1 when it cannot be unlocked.
  virtual int32_t FillBuffer(platform::SoundBuffer* buffer, int32_t offset, int32_t bytes);
  // Up to bytes of PCM from the read position on; the rest of the bytes is silence. The count.
  virtual int32_t Read(uint8_t* destination, int32_t bytes);
  virtual bool Rewind() { return false; }  // the read position back to the first byte of data
  virtual bool Close() { return false; }

  void Update();  // refills a stream; ends a sound whose buffers have all stopped
  void SetVolume(float volume);  // 0..1 (clamped); the buffers get it unless muted
  float GetVolume() const;       // read back from the buffers; the stored volume without any
  void SetMute(bool muted);

  // Set once by the server when the sound is loaded.
  void Attach(SoundServer* server, const char* name, const char* path, int32_t group);
  void Detach();  // the server is going: buffers released, no device any more
  // Reads the data through this opener instead of the file at the path (tests, fuzzing).
  void SetOpener(SoundSource::Opener opener) { opener_ = std::move(opener); }

  const InlineString& SoundName() const { return sound_name_; }
  const InlineString& Path() const { return path_; }
  const platform::WaveFormat& Format() const { return format_; }
  int32_t DataSize() const { return data_size_; }
  int32_t BufferSize() const { return buffer_size_; }
  int32_t NumBuffers() const { return static_cast<int32_t>(buffers_.size()); }
  platform::SoundBuffer* Buffer(int32_t index) const;  // null out of range
  bool IsStreamed() const { return streamed_; }
  bool IsPlaying() const { return playing_; }
  bool IsPaused() const { return paused_; }
  bool IsMuted() const { return muted_; }
  float Length() const { return length_; }
  int32_t Group() const { return group_; }

 protected:
  bool OpenSource();  // the opener, else the file at the path; false when it cannot be read
  void SetData(const platform::WaveFormat& format, int32_t data_size, float length);
  platform::SoundDevice* Device() const;
  void LogVerbose(const char* format, ...) const ENGINE_PRINTF(2, 3);

  SoundSource source_;

 private:
  int32_t ReadData(uint8_t* destination, int32_t bytes);  // a looping stream wraps to its start
  bool FillSilence(platform::SoundBuffer* buffer, int32_t offset, int32_t bytes);
  bool RestoreBuffer(platform::SoundBuffer* buffer, bool* restored);  // false: still lost
  platform::SoundBuffer* PickBuffer();
  void RefillStream();
  void CountPlayedStream();  // adds what the ring's cursor passed since the last look
  void ApplyVolume();
  void StopBuffers();

  SoundServer* server_ = nullptr;
  SoundSource::Opener opener_;
  InlineString sound_name_;  // as passed to LoadSound
  InlineString path_;        // the full path the file server found
  bool buffers_created_ = false;
  platform::WaveFormat format_;
  bool streamed_ = false;
  std::vector<std::unique_ptr<platform::SoundBuffer>> buffers_;
  int32_t data_size_ = 0;       // decoded PCM bytes
  int32_t buffer_size_ = 0;     // min(data size, kMaxBufferBytes)
  int32_t write_position_ = -1; // the ring's next byte to fill; -1 = not set
  bool playing_ = false;
  bool paused_ = false;
  bool looping_ = false;        // the loop flag of the last Play
  float length_ = 0.0f;         // seconds
  int32_t group_ = 0;
  float volume_ = 1.0f;
  bool muted_ = false;
  // A stream's progress since Play: bytes of data put into the ring, bytes the cursor passed,
  // and whether the data has ended (a stream that does not loop stops when both meet).
  int64_t stream_written_ = 0;
  int64_t stream_played_ = 0;
  int32_t last_cursor_ = 0;
  bool data_ended_ = false;
  bool silenced_ = false;  // the ring after the end of the data has been silenced
};
