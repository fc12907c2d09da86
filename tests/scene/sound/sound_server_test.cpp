/*
 * Checks the sound server through the test fixture. AddWave, AddOgg and AddFile write files into a
 * folder, and LoadSound turns a file name into an index that every later call uses, with -1 for a
 * refused load. Render mixes the output, so a test can measure its level with Rms, the longest
 * quiet run, or zero crossings. LogCapture gathers what the server logs while it is in scope, and
 * tests compare those lines exactly. StreamTest covers tones long enough to stream from the file
 * rather than load in one buffer.
 */
#include "scene/sound/sound_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/base/named_at.h"
#include "mediasrc/sound/ogg_pages.h"
#include "scene/sound/ogg_file.h"
#include "scene/sound/wav_file.h"
#include "sound_fixture.h"
#include "support/log_capture.h"

namespace {

using mediasrc::Tone;

// A 441 Hz mono tone at level 0.5 and the fixture's rate, half a second long unless given
// otherwise.
mediasrc::Audio ShortTone(double seconds = 0.5) { return Tone(441.0, 0.5, seconds, 1, SoundTest::kRate); }

// The ratio of two gains in hundredths of a decibel apart.
double GainRatio(int32_t hundredths) { return std::pow(10.0, hundredths / 2000.0); }

}  // namespace

TEST_F(SoundTest, LoadingFindsByNameIgnoringCaseAndPicksTheReaderByExtension) {
  AddWave("door.wav", ShortTone());
  for (const char* name : {"music.ogg", "music.oga", "theme.OGG"}) AddOgg(name, ShortTone());
  AddFile("music.mp3", {1, 2, 3});

  // The first sound loaded into an empty server gets index 0.
  const int32_t door = server_->LoadSound("door.wav", 0);
  EXPECT_EQ(door, 0);
  // A name that differs only in case finds the sound already loaded, and the group given here is
  // ignored.
  EXPECT_EQ(server_->LoadSound("Door.WAV", 1), door);
  EXPECT_EQ(server_->GetSound(door)->Group(), 0);  // the first load's group stays
  EXPECT_STREQ(server_->GetSound(door)->GetClassName(), "wavfile");
  for (const char* name : {"music.ogg", "music.oga", "theme.OGG"}) {
    const int32_t index = server_->LoadSound(name, 1);
    ASSERT_GE(index, 0) << name;
    EXPECT_STREQ(server_->GetSound(index)->GetClassName(), "oggfile") << name;
  }
  // No reader handles ".mp3", and a file that does not exist is refused in the same way.
  EXPECT_EQ(server_->LoadSound("music.mp3", 0), -1);
  EXPECT_EQ(server_->LoadSound("missing.wav", 0), -1);
  // Four sounds are loaded: door.wav and the three Ogg names. Neither refusal adds an entry.
  EXPECT_EQ(server_->NumSounds(), 4);
  EXPECT_EQ(server_->NumChildren(), 4);
  EXPECT_EQ(server_->GetSound(door)->RefCount(), 2);  // the child list and the sound list
  EXPECT_NEAR(server_->GetLength(door), 0.5f, 1e-4);
}

TEST_F(SoundTest, BadIndicesAnswerTheirDefaults) {
  // With nothing loaded, -1, 0 and 5 are all out of range. Each call falls back to its default:
  // false, a volume of 1 and a length of 1. SetVolume must simply do nothing.
  for (int32_t index : {-1, 0, 5}) {
    EXPECT_FALSE(server_->Play(index, false));
    EXPECT_FALSE(server_->IsPlaying(index));
    EXPECT_FALSE(server_->Stop(index));
    EXPECT_FALSE(server_->Pause(index, true));
    EXPECT_EQ(server_->GetVolume(index), 1.0f);
    EXPECT_EQ(server_->GetLength(index), 1.0f);
    server_->SetVolume(index, 0.5f);
  }
  EXPECT_FALSE(server_->Reserved(3));
  // PauseAll reports success even when there is no sound to pause.
  EXPECT_TRUE(server_->PauseAll(true));
}

TEST_F(SoundTest, RefusedFilesLogOneLineAndLeaveNoSound) {
  std::vector<uint8_t> float_wave = mediasrc::WaveBytes(ShortTone());
  float_wave[20] = 3;  // format tag: IEEE float
  std::vector<uint8_t> truncated = mediasrc::WaveBytes(ShortTone());
  // Keeping half the bytes leaves the data chunk's declared size running past the end of the file.
  truncated.resize(truncated.size() / 2);
  std::vector<uint8_t> no_rate = mediasrc::WaveBytes(ShortTone());
  for (int i = 28; i < 32; ++i) no_rate[i] = 0;  // average bytes per second
  // A RIFF header whose size of 4 covers only "WAVE", so there is no chunk to descend into.
  std::vector<uint8_t> riff_only = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  const std::string text = "this is not a sound at all, just some text that is long enough to look at";
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"float.wav", float_wave, "Sound file float.wav is not 8- or 16-bit PCM with one or two channels"},
      {"truncated.wav", truncated, "A chunk runs past the end of sound file truncated.wav"},
      {"norate.wav", no_rate, "Sound file norate.wav gives 0 bytes per second"},
      {"riff.wav", riff_only, "mmioDescend failed in sound file riff.wav"},
      {"text.wav", std::vector<uint8_t>(text.begin(), text.end()), "File text.wav is not a WAV file."},
      {"text.ogg", std::vector<uint8_t>(text.begin(), text.end()), "File " + folder_.Native("text.ogg") + " is not vorbis file."},
      {"crowded.ogg", mediasrc::ManyStreamsOgg(300),
       "File " + folder_.Native("crowded.ogg") + " has a link that begins more than 255 streams."},
  };
  for (const Case& c : cases) {
    AddFile(c.name, c.bytes);
    // A new capture for each case keeps each case's count of log lines separate.
    LogCapture capture;
    EXPECT_EQ(server_->LoadSound(c.name, 0), -1) << c.name;
    std::vector<std::string> messages = capture.Messages();
    // The WAV messages name the file as it was given. The Ogg messages carry the folder's native
    // path, which is built the same way on the expected side.
    ASSERT_EQ(messages.size(), 1u) << c.name << ::testing::PrintToString(messages);
    // The file server hands out engine paths ('\'); compare with '/' in both.
    std::replace(messages[0].begin(), messages[0].end(), '\\', '/');
    EXPECT_EQ(messages[0], c.message) << c.name;
  }
  // No refused file leaves a sound or a child behind.
  EXPECT_EQ(server_->NumSounds(), 0);
  EXPECT_EQ(server_->NumChildren(), 0);
}

// Named by an object file, a file that is refused is still said in one line: the reader's, with
// where the file was named at its end (a WAV file renamed ".ogg" among them).
TEST_F(SoundTest, ARefusedFileNamedByAnObjectFileIsSaidWithWhereInOneLine) {
  std::vector<uint8_t> float_wave = mediasrc::WaveBytes(ShortTone());
  float_wave[20] = 3;  // format tag: IEEE float
  const struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"renamed.ogg", mediasrc::WaveBytes(ShortTone()), "File " + folder_.Native("renamed.ogg") + " is not vorbis file"},
      {"float.wav", float_wave, "Sound file float.wav is not 8- or 16-bit PCM with one or two channels"},
  };
  // While a NamedAt holds this text, a refusal message ends with it in parentheses.
  const InlineString where("named in page.tjml on line 4");
  for (const Case& c : cases) {
    AddFile(c.name, c.bytes);
    LogCapture capture;
    {
      const NamedAt named(where);
      EXPECT_EQ(server_->LoadSound(c.name, 0), -1) << c.name;
    }
    // Outside the NamedAt scope the same file is refused again, but nothing more is logged, so the
    // count stays at one.
    EXPECT_EQ(server_->LoadSound(c.name, 0), -1) << "refused again, without a word";
    std::vector<std::string> messages = capture.Messages();
    ASSERT_EQ(messages.size(), 1u) << c.name << ::testing::PrintToString(messages);
    std::replace(messages[0].begin(), messages[0].end(), '\\', '/');
    EXPECT_EQ(messages[0], c.message + " (named in page.tjml on line 4)") << c.name;
  }
  // A file that opens says nothing, with or without where it was named.
  LogCapture capture;
  const NamedAt named(where);
  // AddWave returns the name it wrote, which is passed straight to LoadSound.
  EXPECT_GE(server_->LoadSound(AddWave("fine.wav", ShortTone()), 0), 0);
  EXPECT_TRUE(capture.Messages().empty()) << ::testing::PrintToString(capture.Messages());
}

// Two links, a page of the first after the second, then zero bytes: the server plays the one
// link and then the other, and nothing is said.
TEST_F(SoundTest, AChainWithPagesAndBytesAfterItsLinksPlaysEachLinkInTurn) {
  std::vector<uint8_t> bytes = mediasrc::ReturningLinkOgg();
  // Appends 256 KiB of zero bytes after the chain's pages.
  bytes.resize(bytes.size() + 256 * 1024);
  LogCapture capture;
  const int32_t chain = server_->LoadSound(AddFile("chain.ogg", bytes), 0);
  ASSERT_GE(chain, 0) << ::testing::PrintToString(capture.Messages());
  // Each link is about half a second, so the two together last one second.
  EXPECT_NEAR(server_->GetLength(chain), 1.0f, 1e-3);
  ASSERT_TRUE(server_->Play(chain, false));
  const std::vector<float> left = Render(1.5);
  // The windows are 0.1–0.4 s for the first link, 0.6–0.9 s for the second, and 1.2–1.4 s, which
  // must be silent.
  EXPECT_GT(Rms(left, kRate / 10, kRate * 4 / 10), 0.1) << "the first link";
  EXPECT_GT(Rms(left, kRate * 6 / 10, kRate * 9 / 10), 0.1) << "the second link";
  EXPECT_LT(Rms(left, kRate * 12 / 10, kRate * 14 / 10), 1e-3) << "nothing after them";
  EXPECT_FALSE(capture.Contains("ERROR")) << ::testing::PrintToString(capture.Lines());
}

// A chain whose links differ in rate or channel count plays the links of its first link's
// format, each at its own speed, and leaves the others out in one line; its length is what
// plays.
TEST_F(SoundTest, AChainOfLinksOfOtherFormatsPlaysThoseOfItsFirstLinksFormat) {
  // One-second 440 Hz links, mono and stereo. In ChainedOgg({mono, stereo, mono}) the stereo link
  // is the one left out.
  const std::vector<uint8_t> mono = mediasrc::OggVorbisBytes(mediasrc::Tone(440.0, 0.5, 1.0, 1, kRate), 0.0f);
  const std::vector<uint8_t> stereo = mediasrc::OggVorbisBytes(mediasrc::Tone(440.0, 0.5, 1.0, 2, kRate), 0.0f);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"rates.ogg", mediasrc::ThreeRateChainOgg()},
      {"channels.ogg", mediasrc::ChainedOgg({mono, stereo, mono})},
  };
  for (const auto& c : cases) {
    LogCapture capture;
    const int32_t chain = server_->LoadSound(AddFile(c.name, c.bytes), 0);
    ASSERT_GE(chain, 0) << c.name;
    // Two of the three links play, so the reported length is 2 s rather than 3 s.
    EXPECT_NEAR(server_->GetLength(chain), 2.0f, 1e-3) << c.name;
    ASSERT_EQ(capture.Messages().size(), 1u) << c.name << ::testing::PrintToString(capture.Messages());
    EXPECT_NE(capture.Messages()[0].find(
                  "has links of another rate or channel count than its first (44100 Hz, 1 channels): 1 left out."),
              std::string::npos)
        << capture.Messages()[0];
    ASSERT_TRUE(server_->Play(chain, false));
    const std::vector<float> left = Render(2.5);
    // 440 Hz: 880 zero crossings a second, in each second that plays.
    for (const int32_t second : {0, 1}) {
      int32_t crossings = 0;
      // Each count starts one sample into the second, so every sample is compared with the one
      // before it. A link played at another rate's speed would shift the count far beyond the
      // tolerance of 20.
      for (size_t i = static_cast<size_t>(second * kRate) + 1; i < static_cast<size_t>((second + 1) * kRate); ++i) {
        crossings += (left[i - 1] < 0.0f) != (left[i] < 0.0f);
      }
      EXPECT_NEAR(crossings, 880, 20) << c.name << ", second " << second;
    }
    // The window from 2.1 s to 2.5 s lies past both kept links, so it must be silent.
    EXPECT_LT(Rms(left, kRate * 21 / 10, kRate * 25 / 10), 1e-3) << c.name << ": nothing after the two links";
    EXPECT_FALSE(server_->IsPlaying(chain)) << c.name;
  }
}

TEST_F(SoundTest, VolumeIsHundredthsOfADecibelOnEveryBuffer) {
  const int32_t tone = server_->LoadSound(AddWave("tone.wav", ShortTone()), 0);
  ASSERT_TRUE(server_->Play(tone, true));
  const std::vector<float> full = Render(0.3);
  // The ratio of the two levels should be GainRatio(-600), about 0.501, measured over the same
  // sample window in both renders.
  server_->SetVolume(tone, 0.94f);  // -600
  const std::vector<float> lower = Render(0.3);
  const double ratio = Rms(lower, 4410, 13230) / Rms(full, 4410, 13230);
  EXPECT_NEAR(ratio, GainRatio(-600), 0.01);
  int32_t hundredths = 0;
  server_->SetVolume(tone, 0.5f);
  // Buffer 0 reports its volume in hundredths of a decibel: a volume of 0.5 reads back as -5000.
  ASSERT_TRUE(server_->GetSound(tone)->Buffer(0)->GetVolume(&hundredths));
  EXPECT_EQ(hundredths, -5000);
  EXPECT_FLOAT_EQ(server_->GetVolume(tone), 0.5f);
  // A volume below 0, above 1, or NaN is accepted if it reads back as exactly 0 or 1.
  for (float out_of_range : {-2.0f, 7.0f, std::nanf("")}) {
    server_->SetVolume(tone, out_of_range);
    const float volume = server_->GetVolume(tone);
    EXPECT_TRUE(volume == 0.0f || volume == 1.0f) << out_of_range;
  }
}

TEST_F(SoundTest, GroupsKeepVolumeAndMuteAndPauseAllHoldsEverySound) {
  const int32_t effect = server_->LoadSound(AddWave("effect.wav", ShortTone()), 0);
  const int32_t music = server_->LoadSound(AddWave("music.wav", ShortTone()), 1);
  EXPECT_EQ(server_->GetGroupVolume(1), 1.0f);  // no entry yet
  // Group -1 applies the volume to every sound but stores no group entry, so reading group -1
  // still gives 1.
  server_->SetGroupVolume(-1, 0.8f);            // every sound, no entry
  EXPECT_EQ(server_->GetGroupVolume(-1), 1.0f);
  EXPECT_FLOAT_EQ(server_->GetVolume(effect), 0.8f);
  server_->SetGroupVolume(1, 0.94f);
  EXPECT_FLOAT_EQ(server_->GetGroupVolume(1), 0.94f);

  ASSERT_TRUE(server_->Play(music, true));
  const double music_level = Rms(Render(0.3), 4410, 13230);
  server_->Stop(music);
  ASSERT_TRUE(server_->Play(effect, true));
  const double effect_level = Rms(Render(0.3), 4410, 13230);
  // The expected ratio is GainRatio(-600) over GainRatio(-2000), about 0.501 / 0.1 = 5.0. So music
  // plays at its group's 0.94, not at the 0.8 it was given before.
  EXPECT_NEAR(music_level / effect_level, GainRatio(-600) / GainRatio(-2000), 0.02);

  server_->SetGroupMute(1, true);
  EXPECT_TRUE(server_->GetGroupMute(1));
  EXPECT_FALSE(server_->GetGroupMute(0));
  server_->Stop(effect);
  // The first window starts at sample 0, so even the opening samples must be silent.
  ASSERT_TRUE(server_->Play(music, true));  // a muted group starts silent
  EXPECT_LT(Rms(Render(0.2), 0, 8820), 1e-6);
  server_->SetGroupMute(1, false);
  // Unmuting a sound that is already playing brings it back within the next render; the window
  // skips the first 2205 samples.
  EXPECT_GT(Rms(Render(0.2), 2205, 8820), 0.1);

  ASSERT_TRUE(server_->Play(effect, true));
  EXPECT_TRUE(server_->PauseAll(true));
  EXPECT_TRUE(server_->GetSound(effect)->IsPaused());
  EXPECT_TRUE(server_->GetSound(music)->IsPaused());
  EXPECT_LT(Rms(Render(0.2), 2205, 8820), 1e-6);
  // A paused sound still counts as playing.
  EXPECT_TRUE(server_->IsPlaying(music));  // paused, not stopped
  server_->PauseAll(false);
  EXPECT_GT(Rms(Render(0.2), 2205, 8820), 0.1);
}

TEST_F(SoundTest, APausedLoopingSoundLoopsAfterItResumes) {
  const int32_t tone = server_->LoadSound(AddWave("loop.wav", ShortTone(0.1)), 0);
  ASSERT_TRUE(server_->Play(tone, true));
  Render(0.05);
  EXPECT_TRUE(server_->Pause(tone, true));
  EXPECT_FALSE(server_->Pause(tone, true));  // already paused
  // Render while paused, for twice the tone's length.
  Render(0.2);
  EXPECT_TRUE(server_->Pause(tone, false));
  const std::vector<float> after = Render(1.0);  // ten times the sound's length
  // The last 4410 samples are still loud after ten lengths, so the loop survived the pause.
  EXPECT_GT(Rms(after, after.size() - 4410, after.size()), 0.1);
  EXPECT_TRUE(server_->IsPlaying(tone));
}

TEST_F(SoundTest, AShortSoundEndsAndANinthPlayReusesOneOfEightBuffers) {
  const int32_t click = server_->LoadSound(AddWave("click.wav", ShortTone(0.3)), 0);
  // Nine plays of one sound. The ninth reuses a buffer, because the count stays at eight.
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(server_->Play(click, false)) << i;
  EXPECT_EQ(server_->GetSound(click)->NumBuffers(), 8);
  EXPECT_TRUE(server_->IsPlaying(click));
  // Render past the 0.3 s tone; every buffer finishes and the sound is no longer playing.
  Render(0.5);
  EXPECT_FALSE(server_->IsPlaying(click));
}

TEST_F(SoundTest, PlayReportsFailureWhenNothingPlays) {
  // A zero-length wave still loads, but Play has nothing to play and returns false.
  const int32_t empty = server_->LoadSound(AddWave("empty.wav", ShortTone(0.0)), 0);
  ASSERT_GE(empty, 0);
  EXPECT_FALSE(server_->Play(empty, false));
  const int32_t tone = server_->LoadSound(AddWave("tone.wav", ShortTone()), 0);
  server_->ReleaseDevice();  // silent from now on
  EXPECT_FALSE(server_->Play(tone, false));
  EXPECT_FALSE(server_->IsPlaying(tone));
}

TEST_F(SoundTest, ALostDeviceIsRestoredOrGivenUpAfterBoundedAttempts) {
  const int32_t tone = server_->LoadSound(AddWave("tone.wav", ShortTone()), 0);
  // Three losses are recovered, and the tone is heard.
  server_->Device()->InjectLoss(3);
  EXPECT_TRUE(server_->Play(tone, true));
  EXPECT_GT(Rms(Render(0.2), 2205, 8820), 0.1);
  server_->Stop(tone);
  server_->Device()->InjectLoss(1000000);
  LogCapture capture;
  // With losses that never end, Play gives up after a bounded number of tries and returns false
  // instead of hanging.
  EXPECT_FALSE(server_->Play(tone, true));  // returns: the attempts are bounded
  EXPECT_FALSE(server_->IsPlaying(tone));
}

TEST_F(SoundTest, ADeviceThatStopsWorkingIsDroppedOnceAndTheRestRunsSilent) {
  const int32_t tone = server_->LoadSound(AddWave("tone.wav", ShortTone()), 0);
  ASSERT_TRUE(server_->Play(tone, true));
  server_->Device()->InjectLoss(1000000);
  LogCapture capture;
  server_->Update();
  // A second Update after the device is dropped adds no further message.
  server_->Update();
  EXPECT_EQ(server_->Device(), nullptr);
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{"The sound device stopped working; sound is off."});
  EXPECT_FALSE(server_->IsPlaying(tone));
  EXPECT_FALSE(server_->Play(tone, true));
}

TEST_F(SoundTest, ReflectedVolumeIsIndexedByGroup) {
  // The index argument of the "Volume" member selects the group, here group 1.
  ASSERT_TRUE(server_->SetMemberText("Volume", "0.25", 1));
  EXPECT_FLOAT_EQ(server_->GetGroupVolume(1), 0.25f);
  InlineString text;
  ASSERT_TRUE(server_->GetMemberText("Volume", text, 1));
  EXPECT_STREQ(text.c_str(), "0.25");
  ASSERT_TRUE(server_->SetMemberText("Verbose", "1"));
  EXPECT_TRUE(server_->IsVerbose());
}

// ---- streaming ----

class StreamTest : public SoundTest {
 protected:
  // A tone a little longer than the 4 MiB of PCM above which a sound streams.
  const char* AddLongOgg() { return AddOgg("long.ogg", Tone(441.0, 0.5, 24.5, 2, kRate)); }
};

// The file is 24.5 s long. Rendering 30 s forces at least one wrap, and any gap at the wrap would
// show as a quiet run of 64 samples or more after the first 4410.
TEST_F(StreamTest, ALoopingStreamWrapsWithoutAGap) {
  const int32_t music = server_->LoadSound(AddLongOgg(), 1);
  ASSERT_GE(music, 0);
  ASSERT_TRUE(server_->Play(music, true));
  EXPECT_TRUE(server_->GetSound(music)->IsStreamed());
  // A streamed sound uses a buffer of kMaxBufferBytes.
  EXPECT_EQ(server_->GetSound(music)->BufferSize(), SoundFile::kMaxBufferBytes);
  const std::vector<float> out = Render(30.0);
  EXPECT_LT(LongestQuietRun(out, 4410, out.size()), 64u);  // a 441 Hz tone crosses zero, never rests
  EXPECT_GT(Rms(out, out.size() - 44100, out.size()), 0.1);
  EXPECT_TRUE(server_->IsPlaying(music));
}

TEST_F(StreamTest, AStreamThatDoesNotLoopEndsAndSaysSo) {
  const int32_t music = server_->LoadSound(AddLongOgg(), 1);
  server_->SetMemberText("Verbose", "1");
  LogCapture capture;
  ASSERT_TRUE(server_->Play(music, false));
  // At 20 s the 24.5 s tone is still playing; 6 s more carries it past its end.
  const std::vector<float> out = Render(20.0);
  EXPECT_TRUE(server_->IsPlaying(music));
  EXPECT_LT(LongestQuietRun(out, 4410, out.size()), 64u);
  const std::vector<float> end = Render(6.0);
  EXPECT_FALSE(server_->IsPlaying(music));
  // These lines appear only because Verbose was set before Play.
  EXPECT_TRUE(capture.Contains("SND: Finished playing long.ogg"));
  EXPECT_TRUE(capture.Contains("SND: Started Playing long.ogg"));
  EXPECT_TRUE(capture.Contains("SND: Time is "));
  EXPECT_TRUE(capture.Contains("SND: Updated stream with chunk of "));
  EXPECT_LT(Rms(end, end.size() - 44100, end.size()), 1e-6);
}
