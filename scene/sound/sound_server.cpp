/*
 * Implements the sound interface on top of one output device and a list of loaded sounds whose
 * index is the handle callers keep. LoadSound finds the file through the file interface, picks a
 * reader by extension and hands it to AddSound, which keeps it only if it opens. Names that were
 * missing or failed to open are remembered in failed_sounds_, so they are reported once. The
 * playback and volume calls look up a sound by index and forward to it; a bad index turns each of
 * them into a no-op or a default. Group volumes and mutes are kept in groups_ and applied to a
 * sound each time it is played.
 */
#include "scene/sound/sound_server.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/log.h"
#include "core/base/named_at.h"
#include "core/files/file_path.h"
#include "core/interfaces/file_interface.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "scene/sound/ogg_file.h"
#include "scene/sound/wav_file.h"

namespace {

// Example: -0.5 gives 0, 1.7 gives 1 and 0.3 stays 0.3.
float ClampVolume(float volume) { return volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f; }  // NaN: 0

// Only the first two letters are compared, so "ogg", "oga" and "OGV" all count as Ogg.
bool IsOggExtension(const char* extension) {
  return std::strlen(extension) >= 2 && (extension[0] == 'o' || extension[0] == 'O') &&
         (extension[1] == 'g' || extension[1] == 'G');
}

}  // namespace

SoundServer::SoundServer() {
  SetName("sound");
  // The destructor clears this only while it still points here, so a server created later stays
  // published.
  g_sound_interface = this;
}

SoundServer::~SoundServer() {
  // Detach comes first so the sound no longer refers to the server; Release then drops the count
  // that AddSound took.
  for (SoundFile* sound : sounds_) {
    sound->Detach();
    sound->Release();
  }
  sounds_.clear();
  device_.reset();
  if (g_sound_interface == this) g_sound_interface = nullptr;
}

void SoundServer::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindBool(info, "Verbose", &SoundServer::verbose_);
  // Reading goes to GetGroupVolume; writing goes through SetVolumeMember, which swaps the
  // arguments into SetGroupVolume's order.
  BindIndexedAccessor<ValueTraits<float>, SoundServer>(info, "Volume", &SoundServer::GetGroupVolume,
                                                      &SoundServer::SetVolumeMember);
}

void SoundServer::Init() {
  // A second Init stops every sound and releases its buffers before the old device is replaced.
  ReleaseDevice();
  device_ = platform::SoundDevice::OpenDefault();
  if (!device_) LogError("Could not create sound device.");
  else LogInfo("Sound device <%s>", device_->Name());
  // LogTime measures from here.
  stopwatch_.Reset();
}

void SoundServer::ReleaseDevice() {
  for (SoundFile* sound : sounds_) {
    // Every sound is stopped and loses its buffers while device_ is still set; only then is the
    // device reset.
    sound->Stop();
    sound->ReleaseBuffers();
  }
  device_.reset();
}

void SoundServer::AdoptDevice(std::unique_ptr<platform::SoundDevice> device) {
  ReleaseDevice();
  device_ = std::move(device);
}

SoundFile* SoundServer::GetSound(int32_t index) const {
  // A -1 from a failed LoadSound lands here as null, so every call made with it does nothing.
  return index >= 0 && index < NumSounds() ? sounds_[static_cast<size_t>(index)] : nullptr;
}

void SoundServer::LogTime() const { LogInfo("SND: Time is %f sec.", static_cast<double>(stopwatch_.Seconds(true))); }

// ---- loading ----

int32_t SoundServer::LoadSound(const char* file_name, int32_t group) {
  // A null or empty name fails without a log line.
  if (!file_name || !*file_name) return -1;
  // Names compare without case, so a second load of the same file returns the first handle and its
  // group argument is ignored.
  for (int32_t i = 0; i < NumSounds(); ++i) {
    if (sounds_[static_cast<size_t>(i)]->SoundName().EqualsNoCase(file_name)) return i;
  }
  if (failed_sounds_.Contains(file_name)) return -1;  // reported when it failed
  const FilePath name(file_name);
  InlineString path;
  // A missing file interface is treated like a file that is not found.
  if (!g_file_interface || !g_file_interface->FindFile(name.Name(), name.Extension(), &path)) {
    LogError("Could not load sound <%s>: there is no %s among the media%s", file_name, name.NameExt(),
             NamedAt::Suffix().c_str());
    failed_sounds_.Add(file_name);
    return -1;
  }
  // The extension alone picks the reader; a file that exists with any other extension is refused.
  const bool wav = TextEqualsNoCase(name.Extension(), "wav");
  if (!wav && !IsOggExtension(name.Extension())) {
    LogError("Could not load sound <%s>: only .wav and .og* files are sounds", path.c_str());
    failed_sounds_.Add(file_name);
    return -1;
  }
  SoundFile* sound = wav ? static_cast<SoundFile*>(new WavFile) : new OggFile;
  // The sound gets the server, its name, the found path and its group before AddSound opens it.
  sound->Attach(this, file_name, path.c_str(), group);
  std::vector<LogHold::Line> said;
  int32_t handle = -1;
  {
    LogHold hold;  // the reader's lines, said below with where the sound was named
    handle = AddSound(sound);
    said = hold.Take();
  }
  // The reader's line that names the file says why it did not open; where an object file named
  // the sound goes at its end. Without such a line, this one says which file and where.
  const std::string where = handle >= 0 ? std::string() : NamedAt::Suffix();
  bool named = false;
  for (LogHold::Line& line : said) {
    // Example: when a line contains the file's name and extension and ends in '.', the period is
    // dropped and the suffix is appended in its place.
    if (handle < 0 && line.message.find(name.NameExt()) != std::string::npos) {
      named = true;
      if (!where.empty() && line.message.ends_with('.')) line.message.pop_back();
      line.message += where;
    }
    LogHold::Say(line.severity, line.message.c_str(), line.place);
  }
  if (handle >= 0) return handle;
  // This generic line is logged only when no reader line named the file.
  if (!named) LogError("Could not load sound <%s>: it is damaged or cut short%s", path.c_str(), where.c_str());
  // Failed opens are recorded as well, so the next LoadSound of this name returns -1 without
  // logging again.
  failed_sounds_.Add(file_name);
  return -1;
}

int32_t SoundServer::AddSound(SoundFile* sound) {
  // Before it is added the server owns the raw pointer, so a sound that fails to open is deleted
  // here.
  if (!sound->Open()) {  // the reader logged why; a sound that can never play is not kept
    delete sound;
    return -1;
  }
  sounds_.push_back(sound);
  // The sound becomes a child and also gets its own count, which the destructor's Release drops.
  AddChild(sound);
  sound->AddRef();
  // sounds_ only grows, so this index stays valid as the handle.
  return NumSounds() - 1;
}

// ---- playback ----

bool SoundServer::Play(int32_t index, bool loop) {
  SoundFile* sound = GetSound(index);
  if (!sound) return false;
  const bool started = sound->Play(loop);
  // The group settings are applied after Play has started; a sound whose group has no entry keeps
  // its own volume, and mute is only ever set here, never cleared.
  if (const Group* entry = FindGroup(sound->Group())) {
    sound->SetVolume(entry->volume);
    if (entry->muted) sound->SetMute(true);
  }
  return started;
}

bool SoundServer::IsPlaying(int32_t index) {
  const SoundFile* sound = GetSound(index);
  return sound && sound->IsPlaying();
}

bool SoundServer::Stop(int32_t index) {
  SoundFile* sound = GetSound(index);
  if (!sound) return false;
  sound->Stop();
  return true;
}

bool SoundServer::PauseAll(bool on) {
  for (SoundFile* sound : sounds_) {
    // Only sounds that are playing and whose paused state differs are changed; the result is
    // always true.
    if (sound->IsPaused() != on && sound->IsPlaying()) sound->Pause(on);
  }
  return true;
}

bool SoundServer::Pause(int32_t index, bool on) {
  SoundFile* sound = GetSound(index);
  return sound && sound->Pause(on);
}

void SoundServer::Update() {
  // Releasing the device sets device_ to null, so this is logged once and nothing reopens it until
  // Init.
  if (device_ && !device_->IsConnected()) {  // an output that went away does not come back
    LogError("The sound device stopped working; sound is off.");
    ReleaseDevice();
  }
  // Sounds are updated even when there is no device.
  for (SoundFile* sound : sounds_) sound->Update();
}

// ---- volumes and groups ----

SoundServer::Group* SoundServer::FindGroup(int32_t id) {
  // Linear search over groups_, which is kept in order of first use.
  auto found = std::find_if(groups_.begin(), groups_.end(), [id](const Group& group) { return group.id == id; });
  // The pointer is into groups_ and is invalidated when GroupEntry appends a new entry.
  return found == groups_.end() ? nullptr : &*found;
}

SoundServer::Group& SoundServer::GroupEntry(int32_t id) {
  if (Group* entry = FindGroup(id)) return *entry;
  groups_.push_back({id, 1.0f, false});
  return groups_.back();
}

void SoundServer::SetGroupVolume(int32_t group, float volume) {
  // Group -1 sets every sound but records no entry, so a later Play of a sound whose group has an
  // entry, say 0.8, sets it back to 0.8.
  volume = ClampVolume(volume);
  for (SoundFile* sound : sounds_) {
    if (group == -1 || sound->Group() == group) sound->SetVolume(volume);
  }
  if (group != -1) GroupEntry(group).volume = volume;
}

float SoundServer::GetGroupVolume(int32_t group) {
  const Group* entry = FindGroup(group);
  // An unknown group reads as full volume.
  return entry ? entry->volume : 1.0f;
}

// There is no all-groups case here; -1 is treated as an ordinary group id and gets an entry.
void SoundServer::SetGroupMute(int32_t group, bool muted) {
  for (SoundFile* sound : sounds_) {
    if (sound->Group() == group) sound->SetMute(muted);
  }
  GroupEntry(group).muted = muted;
}

bool SoundServer::GetGroupMute(int32_t group) {
  const Group* entry = FindGroup(group);
  return entry && entry->muted;
}

void SoundServer::SetVolume(int32_t index, float volume) {
  // This is not clamped and not recorded, so the next Play resets the sound to its group's volume
  // if that group has an entry.
  if (SoundFile* sound = GetSound(index)) sound->SetVolume(volume);
}

float SoundServer::GetVolume(int32_t index) {
  const SoundFile* sound = GetSound(index);
  // A bad index reads as 1, as does the length below.
  return sound ? sound->GetVolume() : 1.0f;
}

float SoundServer::GetLength(int32_t index) {
  const SoundFile* sound = GetSound(index);
  return sound ? sound->Length() : 1.0f;
}
