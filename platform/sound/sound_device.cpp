/*
 * Plays PCM buffers through OpenAL. A device owns a Core (the AL device, its context, extension
 * flags and an injected loss count), and every buffer made from that device shares it. Each
 * SoundBuffer pairs a shared Data block of bytes with a voice of its own. A plain buffer uploads
 * its bytes whole into one AL buffer, which all its duplicates share; Unlock marks that upload
 * stale, and each voice takes the new one at its next fresh Play. A ring instead streams its bytes
 * through a queue of short segments that Feed refills, and Status, Position and Play are the calls
 * that run Feed.
 */
#include "platform/sound/sound_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

// Shared by the device and by each buffer's Data, so the AL device and context outlive the last
// buffer made from them.
struct SoundDevice::Core {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  bool knows_disconnect = false;  // ALC_EXT_disconnect: the device reports a lost output
  bool direct_channels = false;   // AL_SOFT_direct_channels
  LPALCRENDERSAMPLESSOFT render = nullptr;
  int32_t restores_needed = 0;  // an injected loss: Restore calls until it is over

  // The context stops being current before it is destroyed, and it is destroyed before its device
  // is closed; after a failed open some of these are still null.
  ~Core() {
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
  }

  // An injected loss overrides the real state; without the disconnect extension the device always
  // counts as connected.
  bool Connected() const {
    if (restores_needed > 0) return false;
    if (!knows_disconnect) return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    return connected == ALC_TRUE;
  }

  // Makes the context current and looks up the extensions; false when it cannot be made.
  bool Start(const ALCint* attributes) {
    context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) return false;
    // The AL extension is queried only after the context is current, because alIsExtensionPresent
    // asks the current context.
    knows_disconnect = alcIsExtensionPresent(device, "ALC_EXT_disconnect") == ALC_TRUE;
    direct_channels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    return true;
  }
};

// Owns one AL buffer name. It is shared between a plain buffer's Data and each voice that has it
// attached, so the name is deleted only once no holder is left.
struct SoundBuffer::AlBuffer {
  ALuint id = 0;
  ~AlBuffer() {
    if (id) alDeleteBuffers(1, &id);
  }
};

struct SoundBuffer::Data {
  std::shared_ptr<SoundDevice::Core> core;
  WaveFormat format;
  int32_t size = 0;
  bool ring = false;
  std::vector<uint8_t> bytes;
  std::shared_ptr<AlBuffer> uploaded;  // a plain buffer's bytes in the mixer; null when stale
};

namespace {

// With 16-bit stereo (block_align 4), one segment is 16384 bytes, and 16 segments hold 65536
// frames.
constexpr int32_t kSegmentFrames = 4096;  // a ring's voice plays segments this long
constexpr int32_t kLeadSegments = 16;     // and keeps this many queued ahead (1.5 s at 44.1 kHz)

// Any channel count other than 1 is treated as stereo; IsPlayableFormat limits it to 1 or 2.
ALenum AlFormat(const WaveFormat& format) {
  if (format.channels == 1) return format.bits_per_sample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return format.bits_per_sample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// Comparing bytes with size - offset, instead of testing offset + bytes <= size, keeps large
// values from overflowing.
bool WholeFrames(const WaveFormat& format, int32_t offset, int32_t bytes, int32_t size) {
  const int32_t align = format.block_align;
  return offset >= 0 && bytes >= 0 && offset % align == 0 && bytes % align == 0 && offset <= size &&
         bytes <= size - offset;
}

// A voice that plays at the listener, unattenuated, stereo sounds straight to the outputs.
ALuint NewSource(const SoundDevice::Core& core) {
  // Clears any stale error, so the check below sees only what alGenSources did.
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) return 0;
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  // A relative position at the origin with rolloff 0 gives no distance attenuation and no panning.
  alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  if (core.direct_channels) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &source);
    return 0;
  }
  return source;
}

}  // namespace

// 8-bit PCM is unsigned, so its midpoint 128 is silence; 16-bit PCM is signed, so silence is 0.
uint8_t SilenceByte(const WaveFormat& format) { return format.bits_per_sample == 8 ? 0x80 : 0x00; }

bool IsPlayableFormat(const WaveFormat& format) {
  // The block align must equal channels × bits / 8 (4 for 16-bit stereo), and the rate must fit
  // the ALsizei that alBufferData takes.
  return format.format_tag == 1 && (format.channels == 1 || format.channels == 2) &&
         (format.bits_per_sample == 8 || format.bits_per_sample == 16) &&
         format.block_align == format.channels * format.bits_per_sample / 8 && format.samples_per_sec > 0 &&
         format.samples_per_sec <= 0x7fffffff;
}

// Values above 0 give 1.0, and -2000 gives 10^-1 = 0.1. At -10000 the formula would give 1e-5, so
// silence returns exactly 0.
float VolumeToGain(int32_t hundredths) {
  if (hundredths <= kSilentVolume) return 0.0f;
  return static_cast<float>(std::pow(10.0, std::min(hundredths, 0) / 2000.0));
}

// ---- SoundBuffer ----

SoundBuffer::SoundBuffer(std::shared_ptr<Data> data, uint32_t source) : data_(std::move(data)), source_(source) {}

// The voice is stopped and its buffer detached first, because OpenAL deletes no buffer that is
// still queued. Queued segments join the free list, so every segment name is deleted in one call.
// attached_ lets go of a plain buffer's AL buffer after the source is gone.
SoundBuffer::~SoundBuffer() {
  alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, 0);
  alDeleteSources(1, &source_);
  for (const auto& [segment, bytes] : queue_) free_segments_.push_back(segment);
  if (!free_segments_.empty()) alDeleteBuffers(static_cast<ALsizei>(free_segments_.size()), free_segments_.data());
}

int32_t SoundBuffer::Size() const { return data_->size; }
const WaveFormat& SoundBuffer::Format() const { return data_->format; }
bool SoundBuffer::IsRing() const { return data_->ring; }

// A ring reports its own state, and this call also feeds it. A plain buffer asks its voice, where
// AL_PAUSED is the state that Stop leaves behind.
uint32_t SoundBuffer::Status() {
  uint32_t status = 0;
  if (data_->ring) {
    Feed();
    if (state_ == State::Playing) status |= SoundStatus::Playing;
    if (state_ == State::Held) status |= SoundStatus::Held;
  } else {
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) status |= SoundStatus::Playing;
    if (state == AL_PAUSED) status |= SoundStatus::Held;
  }
  if (!data_->core->Connected()) status |= SoundStatus::Lost;
  return status;
}

// Each call uses up one injected restore. After InjectLoss(2), the first Restore returns false and
// the second returns the real connection state.
bool SoundBuffer::Restore() {
  SoundDevice::Core& core = *data_->core;
  if (core.restores_needed > 0) --core.restores_needed;
  return core.Connected();
}

uint8_t* SoundBuffer::Lock(int32_t offset, int32_t bytes) {
  // Only one lock may be open at a time, and a buffer whose device is lost hands out nothing.
  if (lock_offset_ >= 0 || bytes <= 0 || !WholeFrames(data_->format, offset, bytes, data_->size)) return nullptr;
  if (!data_->core->Connected()) return nullptr;
  lock_offset_ = offset;
  return data_->bytes.data() + offset;
}

bool SoundBuffer::Unlock() {
  if (lock_offset_ < 0) return false;
  lock_offset_ = -1;
  data_->uploaded.reset();  // a plain buffer's voices take the new bytes at their next fresh Play
  return true;
}

// Uploads the bytes once after each Unlock into an AL buffer that every duplicate shares through
// Data. It binds that buffer to this voice only when the voice still holds an older one. If the
// upload fails, the new AlBuffer is released and uploaded stays null, so the next Play tries
// again.
bool SoundBuffer::Attach() {
  Data& data = *data_;
  if (!data.uploaded) {
    auto uploaded = std::make_shared<AlBuffer>();
    alGenBuffers(1, &uploaded->id);
    // Relies on Play having cleared the AL error before this call.
    if (alGetError() != AL_NO_ERROR) return false;
    alBufferData(uploaded->id, AlFormat(data.format), data.bytes.data(), data.size,
                 static_cast<ALsizei>(data.format.samples_per_sec));
    if (alGetError() != AL_NO_ERROR) return false;
    data.uploaded = std::move(uploaded);
  }
  if (attached_ != data.uploaded) {
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(data.uploaded->id));
    if (alGetError() != AL_NO_ERROR) return false;
    attached_ = data.uploaded;
  }
  return true;
}

int32_t SoundBuffer::QueuedBytes() const {
  int32_t total = 0;
  for (const auto& entry : queue_) total += entry.second;
  return total;
}

void SoundBuffer::ClearQueue() {
  alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, 0);  // unqueues everything
  for (const auto& entry : queue_) free_segments_.push_back(entry.first);
  queue_.clear();
}

// Runs only while the ring plays. Processed segments are always the oldest, so they leave the
// front of queue_ in the order OpenAL returns them.
void SoundBuffer::Feed() {
  if (state_ != State::Playing) return;
  ALint processed = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
  if (processed > 0) {
    std::vector<ALuint> done(static_cast<size_t>(processed));
    alSourceUnqueueBuffers(source_, processed, done.data());
    queue_.erase(queue_.begin(), queue_.begin() + processed);
    free_segments_.insert(free_segments_.end(), done.begin(), done.end());
  }
  const Data& data = *data_;
  const int32_t segment_bytes = kSegmentFrames * data.format.block_align;
  // A segment never crosses the end of the bytes. With size 50000 and 16384-byte segments, a
  // looping ring queues 16384, 16384, 16384 and 848 bytes, then starts again at 0.
  while (static_cast<int32_t>(queue_.size()) < kLeadSegments) {
    if (feed_ >= data.size) {
      if (!looping_) break;
      feed_ = 0;
    }
    ALuint segment = 0;
    if (free_segments_.empty()) {
      alGenBuffers(1, &segment);
      if (alGetError() != AL_NO_ERROR) break;
    } else {
      segment = free_segments_.back();
      free_segments_.pop_back();
    }
    const int32_t bytes = std::min(segment_bytes, data.size - feed_);
    alBufferData(segment, AlFormat(data.format), data.bytes.data() + feed_, bytes,
                 static_cast<ALsizei>(data.format.samples_per_sec));
    alSourceQueueBuffers(source_, 1, &segment);
    // One check covers both the copy and the queueing; a segment that failed goes back to the free
    // list unqueued.
    if (alGetError() != AL_NO_ERROR) {
      free_segments_.push_back(segment);
      break;
    }
    queue_.emplace_back(segment, bytes);
    feed_ += bytes;
  }
  // The voice is restarted only while segments remain, so a ring that ran dry between feeds
  // resumes from its queue.
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (queue_.empty()) {
    state_ = State::Initial;  // a ring that does not loop has played to its end
    start_ = 0;
  } else if (state != AL_PLAYING) {
    alSourcePlay(source_);  // it ran dry between feeds: go on
  }
}

// Clears the AL error first, so each return value reflects only this call.
bool SoundBuffer::Play(bool looping) {
  alGetError();
  if (!data_->ring) {
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // A paused plain voice resumes where it stopped. Otherwise the voice takes the latest bytes
    // and starts at start_, which then resets to 0 for the following fresh Play.
    if (state != AL_PAUSED) {
      if (!Attach()) return false;
      alSourcei(source_, AL_BYTE_OFFSET, start_);
      start_ = 0;
    }
    alSourcei(source_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    alSourcePlay(source_);
    return alGetError() == AL_NO_ERROR;
  }
  looping_ = looping;
  // A held ring resumes its existing queue; any other ring drops its queue and refills from
  // start_. Play fails if Feed could queue nothing, which leaves state_ Initial.
  if (state_ == State::Held) {
    state_ = State::Playing;
    alSourcePlay(source_);
    Feed();
    return alGetError() == AL_NO_ERROR;
  }
  ClearQueue();
  feed_ = start_;
  state_ = State::Playing;
  Feed();
  return alGetError() == AL_NO_ERROR && state_ == State::Playing;
}

bool SoundBuffer::Stop() {
  alGetError();
  if (data_->ring) {
    // A ring pauses only while it plays, so stopping an Initial ring leaves it Initial.
    if (state_ == State::Playing) {
      alSourcePause(source_);
      state_ = State::Held;
    }
    return alGetError() == AL_NO_ERROR;
  }
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  // Pausing instead of stopping keeps the byte offset, and Status reports that state as Held.
  if (state == AL_PLAYING) alSourcePause(source_);
  return alGetError() == AL_NO_ERROR;
}

bool SoundBuffer::SetPosition(int32_t byte) {
  // Refuses positions at or past the end, and positions that fall inside a frame.
  if (byte < 0 || byte >= data_->size || byte % data_->format.block_align != 0) return false;
  alGetError();
  if (data_->ring) {
    // A ring that was playing restarts from byte; a held ring loses its hold and its queue.
    const bool playing = state_ == State::Playing;
    ClearQueue();
    state_ = State::Initial;
    start_ = byte;
    if (playing) return Play(looping_);
    return alGetError() == AL_NO_ERROR;
  }
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) {
    alSourcei(source_, AL_BYTE_OFFSET, byte);
  } else {
    alSourceRewind(source_);  // not held any more: the next Play starts at byte
    start_ = byte;
  }
  return alGetError() == AL_NO_ERROR;
}

int32_t SoundBuffer::Position() {
  if (data_->ring) {
    Feed();
    if (state_ == State::Initial) return start_;
    ALint offset = 0;
    alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
    // The voice's offset counts into the queued segments, so the bytes still ahead of the voice
    // are subtracted from feed_, wrapping into the buffer. With size 100000, feed_ 8000 and 20000
    // bytes ahead, the result is 88000.
    const int32_t ahead = QueuedBytes() - std::clamp<int32_t>(offset, 0, QueuedBytes());
    return ((feed_ - ahead) % data_->size + data_->size) % data_->size;
  }
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  // After a plain voice has played to its end, start_ is 0, so this returns 0.
  if (state == AL_INITIAL || state == AL_STOPPED) return start_;
  ALint offset = 0;
  alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
  return std::clamp<int32_t>(offset, 0, data_->size);
}

bool SoundBuffer::SetVolume(int32_t hundredths) {
  // The clamped volume is stored even if the AL call below fails.
  volume_ = std::clamp(hundredths, kSilentVolume, 0);
  alGetError();
  alSourcef(source_, AL_GAIN, VolumeToGain(volume_));
  return alGetError() == AL_NO_ERROR;
}

bool SoundBuffer::GetVolume(int32_t* hundredths) const {
  if (!hundredths) return false;
  *hundredths = volume_;
  return true;
}

// ---- SoundDevice ----

SoundDevice::SoundDevice(std::shared_ptr<Core> core) : core_(std::move(core)) {}
SoundDevice::~SoundDevice() = default;

// A failed Start leaves the partly made Core to its destructor, which tears down whatever was
// created.
std::unique_ptr<SoundDevice> SoundDevice::OpenDefault() {
  auto core = std::make_shared<Core>();
  core->device = alcOpenDevice(nullptr);
  if (!core->device || !core->Start(nullptr)) return nullptr;
  return std::unique_ptr<SoundDevice>(new SoundDevice(core));
}

std::unique_ptr<SoundDevice> SoundDevice::OpenLoopback(int32_t rate) {
  // The loopback functions are extension entry points, so they are looked up by name.
  if (rate <= 0 || alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) return nullptr;
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !render) return nullptr;
  auto core = std::make_shared<Core>();
  core->device = open(nullptr);
  if (!core->device) return nullptr;
  core->loopback = true;
  core->render = render;
  // A zero-terminated attribute list: stereo float output at the given rate, with the output
  // limiter and HRTF off.
  const ALCint attributes[] = {ALC_FREQUENCY,           rate,           ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,    ALC_FLOAT_SOFT, ALC_OUTPUT_LIMITER_SOFT,  ALC_FALSE,
                               ALC_HRTF_SOFT,           ALC_FALSE,      0};
  if (!core->Start(attributes)) return nullptr;
  return std::unique_ptr<SoundDevice>(new SoundDevice(core));
}

const char* SoundDevice::Name() const {
  const ALCchar* name = alcGetString(core_->device, ALC_DEVICE_SPECIFIER);
  return name ? name : "";
}

// Requires at least one whole frame. The bytes start as silence, and the Data is released if no
// voice can be made.
std::unique_ptr<SoundBuffer> SoundDevice::CreateBuffer(const WaveFormat& format, int32_t bytes, bool ring) {
  if (!IsPlayableFormat(format) || bytes < format.block_align || bytes % format.block_align != 0) return nullptr;
  auto data = std::make_shared<SoundBuffer::Data>();
  data->core = core_;
  data->format = format;
  data->size = bytes;
  data->ring = ring;
  data->bytes.assign(static_cast<size_t>(bytes), SilenceByte(format));
  const ALuint source = NewSource(*core_);
  if (!source) return nullptr;
  return std::unique_ptr<SoundBuffer>(new SoundBuffer(std::move(data), source));
}

// Duplicates only buffers of this device, and no rings. The copy shares data_, so bytes written
// through either reach both; its volume and start position begin fresh.
std::unique_ptr<SoundBuffer> SoundDevice::Duplicate(const SoundBuffer& buffer) {
  if (buffer.data_->core != core_ || buffer.data_->ring) return nullptr;
  const ALuint source = NewSource(*core_);
  if (!source) return nullptr;
  return std::unique_ptr<SoundBuffer>(new SoundBuffer(buffer.data_, source));
}

// out must hold frames × 2 floats; zero frames is accepted.
bool SoundDevice::RenderFloat(float* out, int32_t frames) {
  if (!core_->loopback || !out || frames < 0) return false;
  core_->render(core_->device, out, frames);
  return true;
}

bool SoundDevice::IsConnected() const { return core_->Connected(); }

// A negative count clears the injected loss.
void SoundDevice::InjectLoss(int32_t restores_needed) { core_->restores_needed = std::max(restores_needed, 0); }

}  // namespace platform
