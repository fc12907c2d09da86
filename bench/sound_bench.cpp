// One minute of Ogg Vorbis (the title music's generator, run for 60 seconds) decoded through
// the sound server's streaming path (a looping 4 MiB ring on a loopback device, refilled by
// Update between mixes of half a second) beside bare ov_read of the same file in 4096-byte
// requests, in one run. Counters: seconds of audio per second of CPU for both, and their ratio
// (server / bare; 1 means streaming costs nothing beyond the decoding), best of five plays
// each. The sound is loaded and its ring made before the timing starts, and the mixing is
// not counted: that is the device's work, not decoding. The open of the same file is timed
// beside vorbisfile's too.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "core/files/file_server.h"
#include "core/objects/class_registry.h"
#include "mediasrc/sound/sound_synth.h"
#include "platform/sound/sound_device.h"
#include "scene/sound/ogg_file.h"
#include "scene/sound/sound_module.h"
#include "scene/sound/sound_server.h"

namespace {

constexpr double kAudioSeconds = 60.0;
constexpr int32_t kRate = 44100;

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// The minute of music in a folder of its own, written once per run.
const std::filesystem::path& MusicFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "sound_bench_media";
    std::filesystem::create_directories(path);
    mediasrc::WriteOggVorbis((path / "minute.ogg").string(), mediasrc::TitleMusic(kAudioSeconds, kRate), 0.1f);
    return path;
  }();
  return folder;
}

double BareDecode(const std::string& path) {
  const double start = CpuSeconds();
  OggVorbis_File vorbis;
  if (ov_fopen(path.c_str(), &vorbis) != 0) return 0.0;
  std::vector<char> block(4096);
  int link = 0;
  int64_t bytes = 0;
  for (long got = 1; got != 0;) {
    got = ov_read(&vorbis, block.data(), static_cast<int>(block.size()), 0, 2, 1, &link);
    if (got > 0) bytes += got;
    benchmark::DoNotOptimize(block.data());
  }
  ov_clear(&vorbis);
  benchmark::DoNotOptimize(bytes);
  return CpuSeconds() - start;
}

// One play of the loaded sound from its start to its end, the way the frame loop drives it.
double ServerDecode(SoundServer& server, int32_t music, std::vector<float>& mix) {
  double spent = 0.0;
  double start = CpuSeconds();
  if (!server.Play(music, false)) return 0.0;
  spent += CpuSeconds() - start;
  const int32_t frames = static_cast<int32_t>(mix.size() / 2);
  while (server.IsPlaying(music)) {
    server.Device()->RenderFloat(mix.data(), frames);
    start = CpuSeconds();
    server.Update();
    spent += CpuSeconds() - start;
  }
  return spent;
}

// Best of the iterations for each path, so that a busy moment of the machine counts less.
void BM_StreamedOggAgainstBareOvRead(benchmark::State& state) {
  const std::string path = (MusicFolder() / "minute.ogg").string();
  ClassRegistry::Instance().Reset();
  RegisterSoundModule();
  auto files = std::make_unique<JFileServer>();
  files->AddSearchPath(MusicFolder().string().c_str());
  auto* server = static_cast<SoundServer*>(ClassRegistry::Instance().CreateObject("soundserver"));
  server->AddRef();
  server->AdoptDevice(platform::SoundDevice::OpenLoopback(kRate));
  const int32_t music = server->LoadSound("minute.ogg", 1);
  std::vector<float> mix(2 * kRate / 2);  // half a second of stereo frames
  ServerDecode(*server, music, mix);      // the ring is made once, at the first play
  double bare = 1e9, served = 1e9;
  for (auto _ : state) {
    bare = std::min(bare, BareDecode(path));
    served = std::min(served, ServerDecode(*server, music, mix));
  }
  state.counters["bare_audio_s_per_cpu_s"] = kAudioSeconds / bare;
  state.counters["server_audio_s_per_cpu_s"] = kAudioSeconds / served;
  state.counters["server_to_bare_ratio"] = bare / served;
  server->Release();
  files.reset();
  ClassRegistry::Instance().Reset();
}
BENCHMARK(BM_StreamedOggAgainstBareOvRead)->Iterations(5)->Unit(benchmark::kMillisecond);

// The open of the same minute, a file of one link, through the engine's Ogg reader (its first
// pages, its end and the headers of the pages between, then the decoder's own open of the
// link) beside vorbisfile's open of the whole file: opens per second of CPU for both and their
// ratio (engine / bare), the sides taking turns, best of the iterations each.
void BM_OggOpenAgainstBareOvOpen(benchmark::State& state) {
  const std::string path = (MusicFolder() / "minute.ogg").string();
  ClassRegistry::Instance().Reset();
  RegisterSoundModule();
  constexpr int kOpens = 20;
  double bare = 1e9, engine = 1e9;
  for (auto _ : state) {
    double start = CpuSeconds();
    for (int i = 0; i < kOpens; ++i) {
      OggVorbis_File vorbis;
      if (ov_fopen(path.c_str(), &vorbis) != 0) return state.SkipWithError("the minute does not open");
      benchmark::DoNotOptimize(ov_pcm_total(&vorbis, -1));
      ov_clear(&vorbis);
    }
    bare = std::min(bare, CpuSeconds() - start);
    start = CpuSeconds();
    for (int i = 0; i < kOpens; ++i) {
      OggFile sound;
      sound.SetOpener(SoundSource::FileOpener(path));
      if (!sound.Open()) return state.SkipWithError("the minute does not open");
      benchmark::DoNotOptimize(sound.DataSize());
    }
    engine = std::min(engine, CpuSeconds() - start);
  }
  state.counters["bare_opens_per_cpu_s"] = kOpens / bare;
  state.counters["engine_opens_per_cpu_s"] = kOpens / engine;
  state.counters["engine_to_bare_ratio"] = bare / engine;
  ClassRegistry::Instance().Reset();
}
BENCHMARK(BM_OggOpenAgainstBareOvOpen)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
