/*
 * Renders the game's sounds from sine oscillators and writes them as Ogg Vorbis or RIFF WAVE.
 * Tone, TitleMusic and Click each fill an Audio with interleaved floats. TitleMusic layers pad,
 * bass and arpeggio notes through AddVoice into a circular buffer, then scales the mix to a peak
 * of 0.7. OggVorbisBytes drives libvorbisenc and libogg through the header, analysis and page
 * steps in the order they require. WaveBytes builds a 44-byte PCM header followed by the samples,
 * and the Write functions only add the file step around the byte builders.
 */
#include "mediasrc/sound/sound_synth.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace mediasrc {

namespace {

// This is 2π.
constexpr double kTau = 6.283185307179586;

// MIDI note 69 is 440 Hz and each step is a semitone, so 57 gives 220 Hz.
double NoteFrequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Adds a voice into a circular stereo buffer, so a note that rings past the end wraps to the
// start and the piece loops without a seam.
void AddVoice(Audio& audio, int64_t start, int64_t length, double frequency, double gain, double pan,
              double attack, double decay, double brightness) {
  // AddVoice is only reached once at least one whole beat fits, so frames is positive for the
  // modulo below.
  const int64_t frames = audio.Frames();
  const double rate = audio.rate;
  for (int64_t i = 0; i < length; ++i) {
    const double t = i / rate;
    // The envelope is a linear attack, an exponential decay and a 50 ms fade before the note ends,
    // so the note stops without a click. At 44.1 kHz the fade spans 2205 frames.
    const double envelope = std::min(1.0, t / attack) * std::exp(-t / decay) *
                            std::min(1.0, static_cast<double>(length - i) / (0.05 * rate));
    const double phase = kTau * frequency * t;
    // The wave is the fundamental plus second and third harmonics at a half and a quarter of
    // brightness.
    const double wave = std::sin(phase) + brightness * std::sin(2.0 * phase) / 2.0 + brightness * std::sin(3.0 * phase) / 4.0;
    const double value = gain * envelope * wave;
    // A note that runs past the buffer's end wraps to its start, more than once if it is longer
    // than the buffer.
    const int64_t frame = (start + i) % frames;
    // A pan of -0.4 puts 1.4 times the value left and 0.6 times right.
    audio.samples[static_cast<size_t>(frame * 2)] += static_cast<float>(value * (1.0 - pan));
    audio.samples[static_cast<size_t>(frame * 2 + 1)] += static_cast<float>(value * (1.0 + pan));
  }
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  // Bytes go least significant first, as RIFF stores them.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (; *tag; ++tag) out.push_back(static_cast<uint8_t>(*tag));
}

bool WriteAll(std::FILE* file, const void* data, size_t size) { return std::fwrite(data, 1, size, file) == size; }

// The page is copied at once, since it only points into the stream's own buffers.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

Audio Tone(double frequency, double amplitude, double seconds, int32_t channels, int32_t rate) {
  Audio audio;
  audio.channels = channels;
  audio.rate = rate;
  // The frame count is truncated: 0.02 s at 22050 Hz gives 441 frames.
  const int64_t frames = static_cast<int64_t>(seconds * rate);
  audio.samples.resize(static_cast<size_t>(frames * channels));
  for (int64_t i = 0; i < frames; ++i) {
    const float value = static_cast<float>(amplitude * std::sin(kTau * frequency * i / rate));
    for (int32_t c = 0; c < channels; ++c) audio.samples[static_cast<size_t>(i * channels + c)] = value;
  }
  return audio;
}

Audio TitleMusic(double seconds, int32_t rate) {
  Audio audio;
  audio.channels = 2;
  audio.rate = rate;
  const int64_t frames = static_cast<int64_t>(seconds * rate);
  audio.samples.assign(static_cast<size_t>(frames * 2), 0.0f);
  const double beat = 60.0 / kTitleTempo;  // seconds
  // At 76 bpm a beat is about 0.789 s, which is 34815 frames at 44.1 kHz.
  const int64_t beat_frames = static_cast<int64_t>(beat * rate);
  // A minor, F major, C major, G major; two bars of four beats each.
  const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
  const int arpeggio[8] = {0, 1, 2, 1, 2, 0, 1, 2};
  // A partial last beat starts no notes, though earlier notes still ring through it.
  const int64_t beats = frames / beat_frames;
  for (int64_t b = 0; b < beats; ++b) {
    // The chord changes every eight beats, and the four chords repeat after 32 beats.
    const int* chord = chords[(b / 8) % 4];
    const int64_t start = b * beat_frames;
    if (b % 8 == 0) {
      for (int n = 0; n < 3; ++n) {
        // Each pad lasts nine beats, so it overlaps the next chord by one. A second voice detuned
        // by 0.3% sits at the mirrored pan.
        AddVoice(audio, start, 9 * beat_frames, NoteFrequency(chord[n]), 0.07, -0.4 + 0.4 * n, 1.2, 6.0, 0.2);
        AddVoice(audio, start, 9 * beat_frames, NoteFrequency(chord[n]) * 1.003, 0.05, 0.4 - 0.4 * n, 1.5, 6.0, 0.1);
      }
    }
    // The bass plays an octave below the chord's first note on every second beat.
    if (b % 2 == 0) AddVoice(audio, start, 2 * beat_frames, NoteFrequency(chord[0] - 12), 0.16, 0.0, 0.02, 0.9, 0.3);
    for (int half = 0; half < 2; ++half) {
      // Two arpeggio notes sound each beat, an octave up, and the eight-step pattern spans four
      // beats.
      const int note = chord[arpeggio[(b * 2 + half) % 8]] + 12;
      AddVoice(audio, start + half * beat_frames / 2, 2 * beat_frames, NoteFrequency(note), 0.06,
               half ? 0.5 : -0.5, 0.005, 0.35, 0.5);
    }
  }
  float peak = 0.0f;
  for (float sample : audio.samples) peak = std::max(peak, std::fabs(sample));
  if (peak > 0.0f) {
    // The mix is scaled so that its loudest sample is 0.7; silence is left as it is.
    for (float& sample : audio.samples) sample *= 0.7f / peak;
  }
  return audio;
}

Audio Click(int32_t rate) {
  Audio audio;
  audio.channels = 1;
  audio.rate = rate;
  // The click lasts 35 ms, which is 771 frames at 22050 Hz.
  const int64_t frames = rate * 35 / 1000;
  audio.samples.resize(static_cast<size_t>(frames));
  uint32_t noise = 12345;
  for (int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    noise = noise * 1103515245u + 12345u;
    // Fifteen bits of a fixed linear congruential sequence are mapped to [-1, 1].
    const double hiss = ((noise >> 16) & 0x7fff) / 16383.5 - 1.0;
    // A chirp whose frequency falls from 1800 Hz to 1170 Hz at 35 ms, under a 6 ms exponential
    // decay.
    const double blip = std::sin(kTau * (1800.0 - 9000.0 * t) * t);
    audio.samples[static_cast<size_t>(i)] =
        static_cast<float>(0.8 * std::exp(-t / 0.006) * (0.75 * blip + 0.25 * hiss));
  }
  return audio;
}

std::vector<uint8_t> OggVorbisBytes(const Audio& audio, float quality, int32_t page_bytes) {
  std::vector<uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  // A channel count, rate or quality the encoder refuses gives an empty result.
  if (vorbis_encode_init_vbr(&info, audio.channels, audio.rate, quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  // The fixed serial keeps the output the same between runs; ChainedOgg and SetOggSerial overwrite
  // it where needed.
  ogg_stream_init(&stream, 0x51b0);
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  // Flushing after the three headers makes the audio start on a new page.
  while (ogg_stream_flush(&stream, &page) != 0) {
    AppendPage(out, page);
  }
  // Blocks of input, then an empty write that ends the stream; each write is followed by the
  // packets and pages it completes.
  const int64_t frames = audio.Frames();
  const int64_t step = 1024;
  for (int64_t at = 0;; at += step) {
    // The count is zero or negative once all frames are in. For example, 441 frames give one write
    // of 441, then a count of -583 that ends the stream with an empty write.
    const int64_t count = std::min(step, frames - at);
    if (count > 0) {
      float** channels = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      for (int64_t i = 0; i < count; ++i) {
        for (int32_t c = 0; c < audio.channels; ++c) {
          channels[c][i] = audio.samples[static_cast<size_t>((at + i) * audio.channels + c)];
        }
      }
    }
    // Writing zero frames tells the encoder that the input has ended, so its last blocks come out.
    vorbis_analysis_wrote(&dsp, static_cast<int>(std::max<int64_t>(count, 0)));
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        // With page_bytes set, a page ends once it holds about that many bytes; otherwise libogg
        // chooses the size.
        while ((page_bytes > 0 ? ogg_stream_pageout_fill(&stream, &page, page_bytes)
                               : ogg_stream_pageout(&stream, &page)) != 0) {
          AppendPage(out, page);
        }
      }
    }
    if (count <= 0) break;
  }
  // This emits the last partial page.
  while (ogg_stream_flush(&stream, &page) != 0) {
    AppendPage(out, page);
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

bool WriteOggVorbis(const std::string& path, const Audio& audio, float quality) {
  const std::vector<uint8_t> bytes = OggVorbisBytes(audio, quality);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  // An empty encoding or a failed open gives false; the file is closed when the unique_ptr leaves
  // scope.
  return !bytes.empty() && file && WriteAll(file.get(), bytes.data(), bytes.size());
}

std::vector<uint8_t> WaveBytes(const Audio& audio, int32_t bits) {
  const uint32_t bytes_per_sample = bits == 8 ? 1 : 2;
  const uint32_t data_size = static_cast<uint32_t>(audio.samples.size()) * bytes_per_sample;
  const uint32_t align = bytes_per_sample * static_cast<uint32_t>(audio.channels);
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  // The RIFF size counts everything after its own eight bytes: 36 header bytes, the data and a pad
  // byte when the data is odd.
  PutLe(out, 36 + data_size + (data_size & 1), 4);
  PutTag(out, "WAVEfmt ");
  PutLe(out, 16, 4);
  // Format 1 is integer PCM.
  PutLe(out, 1, 2);
  PutLe(out, static_cast<uint32_t>(audio.channels), 2);
  PutLe(out, static_cast<uint32_t>(audio.rate), 4);
  PutLe(out, static_cast<uint32_t>(audio.rate) * align, 4);
  PutLe(out, align, 2);
  PutLe(out, static_cast<uint32_t>(bits), 2);
  PutTag(out, "data");
  PutLe(out, data_size, 4);
  for (float sample : audio.samples) {
    const double clamped = std::clamp(static_cast<double>(sample), -1.0, 1.0);
    if (bits == 8) {
      // Eight-bit samples are unsigned: -1 gives 1, 0 gives 128 and 1 gives 255.
      out.push_back(static_cast<uint8_t>(std::lround(clamped * 127.0) + 128));
    } else {
      // The value is cast through int16_t so a negative sample keeps its two's complement low
      // bytes.
      PutLe(out, static_cast<uint32_t>(static_cast<int16_t>(std::lround(clamped * 32767.0))), 2);
    }
  }
  // The data is odd only with 8 bits and an odd sample count; the 771-sample click gets one pad
  // byte.
  if (data_size & 1) out.push_back(0);
  return out;
}

bool WriteWave(const std::string& path, const Audio& audio, int32_t bits) {
  const std::vector<uint8_t> bytes = WaveBytes(audio, bits);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  // No empty check is needed, since WaveBytes always returns at least its 44-byte header.
  return file && WriteAll(file.get(), bytes.data(), bytes.size());
}

}  // namespace mediasrc
