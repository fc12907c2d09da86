#pragma once
// A sound server on a loopback device (stereo float frames at 44.1 kHz, mixed only when a
// test renders) with a temporary media folder, and the measures the sound tests read from
// what was rendered.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_server.h"
#include "mediasrc/sound/sound_synth.h"
#include "platform/sound/sound_device.h"
#include "scene/sound/sound_file.h"
#include "scene/sound/sound_module.h"
#include "scene/sound/sound_server.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"

class SoundTest : public RegistryTest {
 public:
  static constexpr int32_t kRate = 44100;
  static constexpr int32_t kFramesPerUpdate = 4410;  // a tenth of a second between updates

 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterSoundModule();
    files_ = std::make_unique<JFileServer>();
    server_ = static_cast<SoundServer*>(Registry().CreateObject("soundserver"));
    ASSERT_NE(server_, nullptr);
    server_->AddRef();
    server_->AdoptDevice(platform::SoundDevice::OpenLoopback(kRate));
    ASSERT_NE(server_->Device(), nullptr);
  }
  void TearDown() override {
    server_->Release();
    files_.reset();
    RegistryTest::TearDown();
  }

  // Writes a file into the media folder and indexes it; the name to load it by.
  const char* AddFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    folder_.WriteFile(name, std::string(bytes.begin(), bytes.end()));
    return Indexed(name);
  }
  const char* AddWave(const std::string& name, const mediasrc::Audio& audio, int32_t bits = 16) {
    return AddFile(name, mediasrc::WaveBytes(audio, bits));
  }
  const char* AddOgg(const std::string& name, const mediasrc::Audio& audio) {
    EXPECT_TRUE(mediasrc::WriteOggVorbis(folder_.Native(name), audio, 0.0f));
    return Indexed(name);
  }

  // Mixes the frames, updating the server every tenth of a second; the left channel.
  std::vector<float> Render(double seconds) {
    std::vector<float> left;
    std::vector<float> block(2 * kFramesPerUpdate);
    for (int64_t done = 0; done < static_cast<int64_t>(seconds * kRate); done += kFramesPerUpdate) {
      server_->Device()->RenderFloat(block.data(), kFramesPerUpdate);
      for (int32_t i = 0; i < kFramesPerUpdate; ++i) left.push_back(block[2 * i]);
      server_->Update();
    }
    return left;
  }

  static double Rms(const std::vector<float>& samples, size_t from, size_t to) {
    double sum = 0.0;
    to = std::min(to, samples.size());
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
  }
  // The longest run of samples quieter than the level.
  static size_t LongestQuietRun(const std::vector<float>& samples, size_t from, size_t to, float level = 1e-3f) {
    size_t longest = 0, run = 0;
    for (size_t i = from; i < std::min(to, samples.size()); ++i) {
      run = std::fabs(samples[i]) < level ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    return longest;
  }

  // The file server indexes a folder once; adding a new, empty one rescans every root.
  const char* Indexed(const std::string& name) {
    files_->AddSearchPath(folder_.Native().c_str());
    const std::string rescan = "rescan" + std::to_string(names_.size());
    folder_.WriteFile(rescan + "/.keep");
    files_->AddSearchPath(folder_.Native(rescan).c_str());
    names_.push_back(name);
    return names_.back().c_str();
  }

  TempFolder folder_;
  std::deque<std::string> names_;  // the names handed out, alive for the test
  std::unique_ptr<JFileServer> files_;
  SoundServer* server_ = nullptr;
};
