#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mediasrc/sound/ogg_pages.h"
#include "mediasrc/sound/sound_synth.h"
#include "scene/sound/ogg_file.h"
#include "scene/sound/wav_file.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"

namespace {

using mediasrc::Tone;

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Inserts a chunk of an odd size (with its pad byte) between "WAVE" and "fmt ".
std::vector<uint8_t> WithChunkBeforeFormat(std::vector<uint8_t> wave) {
  const std::vector<uint8_t> chunk = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  wave.insert(wave.begin() + 12, chunk.begin(), chunk.end());
  PutU32(wave, 4, static_cast<uint32_t>(wave.size() - 8));
  return wave;
}

// Reads everything the sound gives, block by block.
std::vector<uint8_t> ReadAll(SoundFile& sound) {
  std::vector<uint8_t> all, block(4096);
  for (int32_t got = 1; got > 0;) {
    got = sound.Read(block.data(), static_cast<int32_t>(block.size()));
    all.insert(all.end(), block.begin(), block.begin() + got);
  }
  return all;
}

// The offsets of the Ogg pages in a file.
std::vector<size_t> PageOffsets(const std::vector<uint8_t>& bytes) {
  std::vector<size_t> offsets;
  for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], "OggS", 4) == 0) offsets.push_back(i);
  }
  return offsets;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::vector<uint8_t> bytes;
  if (!file) return bytes;
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(file);
  return bytes;
}

// A file's bytes held in memory that count what is read of them (a skip reads nothing).
class CountingStream : public InStream {
 public:
  CountingStream(const std::vector<uint8_t>& bytes, int64_t& count) : bytes_(bytes), count_(count) {
    size_ = static_cast<int32_t>(bytes.size());
  }
  void Close() override {}
  const char* Name() const override { return "CountingStream"; }
  bool IsOk() const override { return true; }
  int32_t Read(void* buffer, int32_t n) override {
    const int32_t got = std::clamp(size_ - position_, 0, std::max(n, 0));
    if (buffer && got > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(got));
    if (buffer) count_ += got;
    return got;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  int64_t& count_;
};

class SoundFilesTest : public RegistryTest {};

}  // namespace

TEST_F(SoundFilesTest, WaveFormatsSizesAndLengths) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint16_t channels, bits, align;
    uint32_t rate;
    int32_t data_size;
  } cases[] = {
      {"16-bit mono", mediasrc::WaveBytes(Tone(441, 0.5, 0.5, 1, 22050)), 1, 16, 2, 22050, 22050},
      {"8-bit stereo", mediasrc::WaveBytes(Tone(441, 0.5, 0.25, 2, 11025), 8), 2, 8, 2, 11025, 5512},
      {"a chunk before the format", WithChunkBeforeFormat(mediasrc::WaveBytes(Tone(441, 0.5, 0.5, 1, 22050))), 1, 16,
       2, 22050, 22050},
  };
  for (const Case& c : cases) {
    WavFile sound;
    sound.SetOpener(SoundSource::MemoryOpener(c.bytes.data(), static_cast<int32_t>(c.bytes.size())));
    LogCapture capture;
    ASSERT_TRUE(sound.Open()) << c.what << ::testing::PrintToString(capture.Messages());
    EXPECT_EQ(sound.Format().channels, c.channels) << c.what;
    EXPECT_EQ(sound.Format().bits_per_sample, c.bits) << c.what;
    EXPECT_EQ(sound.Format().block_align, c.align) << c.what;
    EXPECT_EQ(sound.Format().samples_per_sec, c.rate) << c.what;
    EXPECT_EQ(sound.DataSize(), c.data_size) << c.what;
    EXPECT_NEAR(sound.Length(), static_cast<float>(c.data_size) / (c.rate * c.align), 1e-5) << c.what;
    const std::vector<uint8_t> first = ReadAll(sound);
    EXPECT_EQ(static_cast<int32_t>(first.size()), c.data_size) << c.what;
    ASSERT_TRUE(sound.Rewind()) << c.what;
    EXPECT_EQ(ReadAll(sound), first) << c.what;
    EXPECT_TRUE(capture.Messages().empty()) << c.what;
  }
}

TEST_F(SoundFilesTest, AReadPastTheDataFillsSilenceOfTheSampleFormat) {
  for (int32_t bits : {8, 16}) {
    const std::vector<uint8_t> bytes = mediasrc::WaveBytes(Tone(441, 0.5, 0.001, 1, 22050), bits);
    WavFile sound;
    sound.SetOpener(SoundSource::MemoryOpener(bytes.data(), static_cast<int32_t>(bytes.size())));
    ASSERT_TRUE(sound.Open());
    std::vector<uint8_t> block(256, 0x55);
    const int32_t got = sound.Read(block.data(), 256);
    EXPECT_EQ(got, sound.DataSize());
    const uint8_t silence = bits == 8 ? 0x80 : 0x00;
    EXPECT_TRUE(std::all_of(block.begin() + got, block.end(), [=](uint8_t b) { return b == silence; })) << bits;
  }
}

TEST_F(SoundFilesTest, OggDecodesWholeAndPassesOverAHole) {
  TempFolder folder;
  const std::string path = folder.Native("tone.ogg");
  const mediasrc::Audio music = mediasrc::TitleMusic(8.0, 22050);
  ASSERT_TRUE(mediasrc::WriteOggVorbis(path, music, 0.0f));
  const std::vector<uint8_t> whole = ReadFileBytes(path);
  OggFile intact;
  intact.SetOpener(SoundSource::MemoryOpener(whole.data(), static_cast<int32_t>(whole.size())));
  ASSERT_TRUE(intact.Open());
  EXPECT_EQ(intact.Format().channels, 2);
  EXPECT_EQ(intact.Format().block_align, 4);
  EXPECT_EQ(intact.DataSize(), music.Frames() * 4);
  EXPECT_NEAR(intact.Length(), 8.0f, 1e-3);
  const size_t intact_bytes = ReadAll(intact).size();
  EXPECT_EQ(static_cast<int32_t>(intact_bytes), intact.DataSize());

  // A page from the middle of the audio goes missing.
  const std::vector<size_t> pages = PageOffsets(whole);
  ASSERT_GE(pages.size(), 8u);
  const size_t cut = pages.size() / 2;
  std::vector<uint8_t> holed(whole.begin(), whole.begin() + static_cast<long>(pages[cut]));
  holed.insert(holed.end(), whole.begin() + static_cast<long>(pages[cut + 1]), whole.end());
  OggFile sound;
  sound.SetOpener(SoundSource::MemoryOpener(holed.data(), static_cast<int32_t>(holed.size())));
  LogCapture capture;
  ASSERT_TRUE(sound.Open());
  const size_t decoded = ReadAll(sound).size();
  EXPECT_GT(decoded, intact_bytes * 3 / 4);  // the audio after the hole is there
  EXPECT_LT(decoded, intact_bytes);
  EXPECT_FALSE(capture.Contains("Error while playing"));
}

// Damaged files that bring the installed decoder down on the paths a game would take (a read
// after a failed start, a seek by time on a link whose pages tell no position) play what they
// can, said in one line at the most, and the program goes on: a read after the failure asks the
// decoder nothing, a rewind goes back by byte offset. One that the decoder refuses to open is
// refused with one line.
TEST_F(SoundFilesTest, DamagedOggFilesPlayWhatTheyCanAndSayItOnce) {
  const std::vector<uint8_t> fault = mediasrc::SetupFaultOgg(), stale = mediasrc::StalePageOgg();
  ASSERT_FALSE(fault.empty()) << "the encoder no longer writes the setup header the fault is made in";
  ASSERT_FALSE(stale.empty());
  {
    OggFile sound;
    sound.SetOpener(SoundSource::MemoryOpener(fault.data(), static_cast<int32_t>(fault.size())));
    LogCapture capture;
    ASSERT_TRUE(sound.Open()) << "its headers read";
    EXPECT_TRUE(ReadAll(sound).empty()) << "its decoder does not start";
    EXPECT_FALSE(sound.Rewind());
    EXPECT_TRUE(ReadAll(sound).empty());
    ASSERT_EQ(capture.Messages().size(), 1u) << ::testing::PrintToString(capture.Messages());
    EXPECT_EQ(capture.Messages()[0].rfind("Error while playing sound file", 0), 0u) << capture.Messages()[0];
  }
  {
    OggFile sound;
    sound.SetOpener(SoundSource::MemoryOpener(stale.data(), static_cast<int32_t>(stale.size())));
    LogCapture capture;
    ASSERT_TRUE(sound.Open());
    const std::vector<uint8_t> first = ReadAll(sound);
    EXPECT_FALSE(first.empty());
    ASSERT_TRUE(sound.Rewind());
    EXPECT_EQ(ReadAll(sound), first) << "played again from the start";
    EXPECT_TRUE(capture.Messages().empty()) << ::testing::PrintToString(capture.Messages());
  }
  // Chains whose last link has no headers: the decoder, given that link alone, refuses it, and
  // the chain with it (the leak check of the sanitizer build sees anything kept on the way).
  for (const size_t links : {size_t{2}, size_t{3}}) {
    const std::vector<uint8_t> cut = mediasrc::CutLastLinkOgg(links);
    OggFile sound;
    sound.SetOpener(SoundSource::MemoryOpener(cut.data(), static_cast<int32_t>(cut.size())));
    LogCapture capture;
    EXPECT_FALSE(sound.Open()) << links << " links, the last without headers";
    ASSERT_EQ(capture.Messages().size(), 1u) << ::testing::PrintToString(capture.Messages());
    EXPECT_NE(capture.Messages()[0].find("a chain of Ogg Vorbis links whose later link has no headers"),
              std::string::npos)
        << capture.Messages()[0];
    EXPECT_EQ(sound.Read(std::vector<uint8_t>(64).data(), 64), 0);
  }

  // Links of more than one page each.
  const mediasrc::Audio first = mediasrc::TitleMusic(2.0, 22050), second = mediasrc::TitleMusic(1.0, 22050);
  const std::vector<uint8_t> chain =
      mediasrc::ChainedOgg({mediasrc::OggVorbisBytes(first, 0.0f), mediasrc::OggVorbisBytes(second, 0.0f)});
  OggFile chained;
  chained.SetOpener(SoundSource::MemoryOpener(chain.data(), static_cast<int32_t>(chain.size())));
  LogCapture capture;
  ASSERT_TRUE(chained.Open()) << ::testing::PrintToString(capture.Messages());
  EXPECT_EQ(chained.DataSize(), (first.Frames() + second.Frames()) * 4);
  EXPECT_EQ(static_cast<int32_t>(ReadAll(chained).size()), chained.DataSize());
  EXPECT_TRUE(capture.Messages().empty()) << ::testing::PrintToString(capture.Messages());
}

namespace {

// The energy of a tone of the frequency in 16-bit mono samples [from, to), by Goertzel's
// recurrence, for telling which of two tones plays there.
double ToneEnergy(const std::vector<uint8_t>& pcm, int32_t rate, double frequency, size_t from, size_t to) {
  const double coefficient = 2.0 * std::cos(2.0 * 3.14159265358979 * frequency / rate);
  double before = 0.0, last = 0.0;
  for (size_t i = from; i < to && 2 * i + 1 < pcm.size(); ++i) {
    const auto sample = static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
    const double next = sample + coefficient * last - before;
    before = last;
    last = next;
  }
  return last * last + before * before - coefficient * last * before;
}

}  // namespace

// A chain whose first and last links are one stream (one file, then another, then the first
// again) ends as a file of one link does: it opens with every link between, each played in
// its turn, and a middle link of another rate is left out with its line. Its first link is
// longer than the decoder's look back from the end, so the end alone shows the first link.
TEST_F(SoundFilesTest, AChainThatEndsWithItsFirstStreamOpensWithTheLinksBetween) {
  constexpr int32_t kRate = 44100;
  struct Part {
    double from, to;  // seconds of what plays
    double frequency;
  };
  const struct {
    const char* what;
    int32_t middle_rate;
    double seconds;
    std::vector<Part> parts;
    const char* said;  // the line, or null for none
  } cases[] = {
      {"a middle link of the same rate", kRate, 7.0, {{0.2, 2.8, 440.0}, {3.2, 3.8, 880.0}, {4.2, 6.8, 440.0}},
       nullptr},
      {"a middle link of another rate", kRate / 2, 6.0, {{0.2, 2.8, 440.0}, {3.2, 5.8, 440.0}},
       "has links of another rate or channel count than its first (44100 Hz, 1 channels): 1 left out."},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = mediasrc::SameStreamEndsOgg(3.0, c.middle_rate);
    size_t last_link = 0;  // where the last page that begins a stream begins
    for (const size_t page : PageOffsets(bytes)) {
      if (bytes[page + 5] & 0x02) last_link = page;
    }
    ASSERT_GT(bytes.size() - last_link, 64u * 1024u) << c.what << ": the last link is longer than the look back";
    OggFile sound;
    sound.SetOpener(SoundSource::MemoryOpener(bytes.data(), static_cast<int32_t>(bytes.size())));
    LogCapture capture;
    ASSERT_TRUE(sound.Open()) << c.what << ::testing::PrintToString(capture.Messages());
    EXPECT_NEAR(sound.Length(), c.seconds, 1e-3) << c.what;
    const std::vector<uint8_t> pcm = ReadAll(sound);
    EXPECT_EQ(static_cast<int32_t>(pcm.size()), sound.DataSize()) << c.what;
    for (const Part& part : c.parts) {
      const auto from = static_cast<size_t>(part.from * kRate), to = static_cast<size_t>(part.to * kRate);
      const double heard = ToneEnergy(pcm, kRate, part.frequency, from, to);
      const double other = ToneEnergy(pcm, kRate, part.frequency == 440.0 ? 880.0 : 440.0, from, to);
      EXPECT_GT(heard, 100.0 * other) << c.what << ": " << part.frequency << " Hz from " << part.from << " s";
    }
    if (!c.said) {
      EXPECT_TRUE(capture.Messages().empty()) << c.what << ::testing::PrintToString(capture.Messages());
      continue;
    }
    ASSERT_EQ(capture.Messages().size(), 1u) << c.what << ::testing::PrintToString(capture.Messages());
    EXPECT_NE(capture.Messages()[0].find(c.said), std::string::npos) << capture.Messages()[0];
  }
}

// Whatever lies after a file's pages or between its links, and however many links it has, it
// opens reading each byte a few times at most, plays every link in turn and nothing else, and
// leaves nothing behind it (the leak check of the sanitizer build).
TEST_F(SoundFilesTest, OggFilesOpenReadingTheirBytesAFewTimesWhateverFollowsTheirPages) {
  const mediasrc::Audio tone = Tone(440.0, 0.5, 0.5, 1, 22050), blip = Tone(440.0, 0.5, 0.02, 1, 22050);
  std::vector<uint8_t> gap = mediasrc::OggVorbisBytes(tone, 0.0f);
  gap.resize(gap.size() + 256 * 1024);
  gap = mediasrc::ChainedOgg({gap, mediasrc::OggVorbisBytes(tone, 0.0f)});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t frames;  // what plays
    int64_t readings;  // the most bytes read at the open, in the file's size: the small files' are
                       // mostly the decoder's and the search's look back from the end
  } cases[] = {
      {"512 KiB of zero bytes after the pages", mediasrc::TrailingZerosOgg(512 * 1024), tone.Frames(), 2},
      {"256 KiB of zero bytes between two links", gap, 2 * tone.Frames(), 2},
      {"a page of the first link after the second", mediasrc::ReturningLinkOgg(), 2 * tone.Frames(), 4},
      // The later links' lengths are counted in the pass over the pages, not by the decoder.
      {"300 links", mediasrc::ManyLinksOgg(300), 300 * blip.Frames(), 2},
      {"twenty streams begun before the sound's", mediasrc::ManyStreamsOgg(20), tone.Frames(), 4},
  };
  for (const Case& c : cases) {
    int64_t read = 0;
    OggFile sound;
    sound.SetOpener([&]() -> std::unique_ptr<InStream> { return std::make_unique<CountingStream>(c.bytes, read); });
    LogCapture capture;
    ASSERT_TRUE(sound.Open()) << c.what << ::testing::PrintToString(capture.Messages());
    const auto size = static_cast<int64_t>(c.bytes.size());
    EXPECT_LE(read, c.readings * size) << c.what << ": bytes read at the open";
    EXPECT_EQ(sound.DataSize(), c.frames * 2) << c.what;
    const std::vector<uint8_t> played = ReadAll(sound);
    EXPECT_EQ(static_cast<int32_t>(played.size()), sound.DataSize()) << c.what;
    EXPECT_LE(read, 8 * size) << c.what << ": bytes read by the open and one play";
    ASSERT_TRUE(sound.Rewind()) << c.what;
    EXPECT_EQ(ReadAll(sound), played) << c.what << ": played again from the start";
    EXPECT_TRUE(capture.Messages().empty()) << c.what << ::testing::PrintToString(capture.Messages());
  }

  // More links than a chain may have (two links that take turns), and more streams begun in a
  // link than a link may begin (pages that begin a stream each, before a sound), are refused in
  // one line each, read no further than the link or stream past the most.
  const std::vector<uint8_t> pair = mediasrc::ManyLinksOgg(2);
  std::vector<uint8_t> endless;
  for (int32_t i = 0; i < OggFile::kMaxLinks / 2 + 10; ++i) endless.insert(endless.end(), pair.begin(), pair.end());
  const std::vector<uint8_t> crowded = mediasrc::ManyStreamsOgg(OggFile::kMaxStreams + 100);
  const std::vector<uint8_t> no_ogg(4 * 1024 * 1024, 0x55);  // and a file that holds no page near its start
  // Page headers that do not check, each claiming a 64 KiB body: the search gives up once it
  // has checked a few times the file's size in vain.
  const std::vector<uint8_t> false_pages = mediasrc::FalsePagesOgg(4 * 1024 * 1024);
  const struct {
    const std::vector<uint8_t>& bytes;
    const char* said;
  } refused[] = {
      {endless, "is a chain of more than 10000 Ogg Vorbis links"},
      {crowded, "has a link that begins more than 255 streams"},
      {no_ogg, "is not vorbis file"},
      {false_pages, "holds more that looks like Ogg pages but is none than can be searched"},
  };
  for (const auto& r : refused) {
    int64_t read = 0;
    OggFile sound;
    sound.SetOpener([&]() -> std::unique_ptr<InStream> { return std::make_unique<CountingStream>(r.bytes, read); });
    LogCapture capture;
    EXPECT_FALSE(sound.Open()) << r.said;
    EXPECT_LT(read, static_cast<int64_t>(r.bytes.size())) << r.said;
    ASSERT_EQ(capture.Messages().size(), 1u) << ::testing::PrintToString(capture.Messages());
    EXPECT_NE(capture.Messages()[0].find(r.said), std::string::npos) << capture.Messages()[0];
  }
}

// An ordinary file opens reading its first pages and its last ones, not the pages between:
// the decoder finds its length from its end.
TEST_F(SoundFilesTest, AnOrdinaryOggFileOpensReadingItsHeadersAndItsEnd) {
  mediasrc::Audio music;  // twenty seconds of noise: more than a megabyte of pages, soon encoded
  music.samples.resize(2 * 882000);
  uint32_t noise = 1;
  for (float& sample : music.samples) {
    noise = noise * 1664525u + 1013904223u;
    sample = static_cast<float>(noise >> 8) / static_cast<float>(1 << 24) - 0.5f;
  }
  const std::vector<uint8_t> bytes = mediasrc::OggVorbisBytes(music, 1.0f);
  const auto size = static_cast<int64_t>(bytes.size());
  ASSERT_GT(size, 1 << 20);
  int64_t read = 0;
  OggFile sound;
  sound.SetOpener([&]() -> std::unique_ptr<InStream> { return std::make_unique<CountingStream>(bytes, read); });
  LogCapture capture;
  ASSERT_TRUE(sound.Open()) << ::testing::PrintToString(capture.Messages());
  EXPECT_LE(read, 256 * 1024) << "bytes read at the open of " << size;
  EXPECT_EQ(sound.DataSize(), music.Frames() * 4);
  EXPECT_NEAR(sound.Length(), 20.0f, 1e-3);
  EXPECT_EQ(static_cast<int32_t>(ReadAll(sound).size()), sound.DataSize());
  EXPECT_TRUE(capture.Messages().empty()) << ::testing::PrintToString(capture.Messages());
}

// Granule positions that count no samples: the file is refused, and says why in one line.
TEST_F(SoundFilesTest, OggFilesWhoseGranulesCountNothingSaySo) {
  const struct {
    const char* what;
    mediasrc::GranuleLie lie;
  } cases[] = {
      {"a last granule of -5", mediasrc::GranuleLie::NegativeLast},
      {"a first granule of 2^62", mediasrc::GranuleLie::HugeFirst},
      {"falling granules", mediasrc::GranuleLie::Falling},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = mediasrc::LyingGranulesOgg(c.lie);
    ASSERT_FALSE(bytes.empty()) << c.what;
    OggFile sound;
    sound.SetOpener(SoundSource::MemoryOpener(bytes.data(), static_cast<int32_t>(bytes.size())));
    LogCapture capture;
    EXPECT_FALSE(sound.Open()) << c.what;
    EXPECT_EQ(sound.DataSize(), 0) << c.what;
    ASSERT_EQ(capture.Messages().size(), 1u) << c.what << ::testing::PrintToString(capture.Messages());
    EXPECT_NE(capture.Messages()[0].find("holds no samples to play"), std::string::npos) << capture.Messages()[0];
  }
}
