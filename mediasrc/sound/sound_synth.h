#pragma once
// The project's own sound synthesis and encoders: the title music and the button click are
// rendered here from plain oscillators and envelopes and written as Ogg Vorbis and RIFF WAVE.
// Tests and benchmarks use the same writers for files of known content. Output is the same on
// every run (fixed Vorbis stream serial, no random seeding from the clock).
#include <cstdint>
#include <string>
#include <vector>

namespace mediasrc {

// Interleaved float samples in [-1, 1].
struct Audio {
  int32_t channels = 2;
  int32_t rate = 44100;
  std::vector<float> samples;

  int64_t Frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// A sine tone of the amplitude on every channel.
Audio Tone(double frequency, double amplitude, double seconds, int32_t channels, int32_t rate);
constexpr double kTitleTempo = 76.0;  // beats per minute; the chords turn every 32 beats
// The title music: a looping piece of pads, bass and arpeggio; its end runs into its start.
Audio TitleMusic(double seconds, int32_t rate = 44100);
// A short click for buttons: a bright blip with a fast decay, mono.
Audio Click(int32_t rate = 22050);

// Encodes with libvorbisenc at a quality of -0.1 .. 1; false when the file cannot be written.
bool WriteOggVorbis(const std::string& path, const Audio& audio, float quality);
// The bytes WriteOggVorbis writes; empty when the encoder takes no such stream. With
// page_bytes, audio pages are ended once they hold about that many bytes (libogg's own
// choice otherwise, about 4 KiB).
std::vector<uint8_t> OggVorbisBytes(const Audio& audio, float quality, int32_t page_bytes = 0);
// Writes 16-bit (or 8-bit) PCM; false when the file cannot be written.
bool WriteWave(const std::string& path, const Audio& audio, int32_t bits = 16);
// The bytes of a PCM wave file, as WriteWave writes them.
std::vector<uint8_t> WaveBytes(const Audio& audio, int32_t bits = 16);

}  // namespace mediasrc
