/*
 * Builds Ogg test files by encoding tones or title music with OggVorbisBytes and then editing the
 * encoded bytes. OggPages scans a byte vector into page offsets and sizes. The builders use those
 * offsets to rewrite header fields: the granule position at byte 6, the serial at 14 and the
 * segment count at 26. After each edit to a page, SetOggPageCrc must run again so that the page
 * still checks. No edit changes a page's length, so offsets taken before renumbering or chaining
 * still point at the same pages afterwards.
 */
#include "mediasrc/sound/ogg_pages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "mediasrc/sound/sound_synth.h"

namespace mediasrc {

std::vector<OggPage> OggPages(const std::vector<uint8_t>& bytes) {
  std::vector<OggPage> pages;
  // The full 27-byte fixed header must be present before the segment count is read. A byte that
  // does not start "OggS" is skipped one at a time, so junk between pages is stepped over instead
  // of ending the scan.
  for (size_t at = 0; at + 27 <= bytes.size();) {
    if (std::memcmp(&bytes[at], "OggS", 4) != 0) {
      ++at;
      continue;
    }
    const size_t segments = bytes[at + 26];
    size_t size = 27 + segments;
    // The page's size is its header plus its segment table plus the sum of the lacing values. A
    // table cut short by the end of the data stops the sum early.
    for (size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i) size += bytes[at + 27 + i];
    // A page that runs past the end is clamped to the bytes present. The scan still advances by
    // the full claimed size, which ends the loop, and since size is at least 27 the scan always
    // moves forward.
    pages.push_back({at, std::min(size, bytes.size() - at)});
    at += size;
  }
  return pages;
}

void SetOggPageCrc(std::vector<uint8_t>& bytes, const OggPage& page) {
  // The table for an MSB-first CRC-32 is built once, on first use.
  static const std::array<uint32_t, 256> kTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      table[i] = r;
    }
    return table;
  }();
  // The checksum is taken over the page with its own field zeroed, as the Ogg format defines it.
  std::memset(&bytes[page.offset + 22], 0, 4);
  uint32_t crc = 0;
  // The CRC starts from zero and has no final inversion. Its result is stored least significant
  // byte first.
  for (size_t i = 0; i < page.size; ++i) crc = (crc << 8) ^ kTable[((crc >> 24) & 0xff) ^ bytes[page.offset + i]];
  for (int i = 0; i < 4; ++i) bytes[page.offset + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

void SetOggSerial(std::vector<uint8_t>& bytes, uint32_t serial) {
  // Writing the serial changes no length, so each page's offset stays valid through the loop.
  for (const OggPage& page : OggPages(bytes)) {
    for (int i = 0; i < 4; ++i) bytes[page.offset + 14 + i] = static_cast<uint8_t>(serial >> (8 * i));
    SetOggPageCrc(bytes, page);
  }
}

std::vector<uint8_t> ChainedOgg(std::vector<std::vector<uint8_t>> links) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < links.size(); ++i) {
    // Three links get 0x51b0, 0x51b1 and 0x51b2. The links are taken by value, so the caller's
    // vectors keep their serials.
    SetOggSerial(links[i], 0x51b0 + static_cast<uint32_t>(i));
    out.insert(out.end(), links[i].begin(), links[i].end());
  }
  return out;
}

std::vector<uint8_t> CutLastLinkOgg(size_t links) {
  std::vector<std::vector<uint8_t>> chain;
  for (size_t i = 0; i < links; ++i) {
    // Even positions are mono at 22.05 kHz and odd ones stereo at 44.1 kHz. With 3 links the cut
    // link is mono; with 2 it is stereo.
    chain.push_back(i % 2 == 0 ? OggVorbisBytes(Tone(440.0, 0.5, 0.5, 1, 22050), 0.0f)
                               : OggVorbisBytes(Tone(660.0, 0.5, 0.5, 2, 44100), 0.0f));
  }
  if (chain.empty()) return {};
  const std::vector<OggPage> pages = OggPages(chain.back());
  if (pages.empty()) return {};
  // Only the bytes of the last link's first page are kept. Zero links or an empty encoding give an
  // empty result.
  chain.back().resize(pages.front().size);
  return ChainedOgg(std::move(chain));
}

std::vector<uint8_t> SetupFaultOgg() {
  static const char kSetup[] = "\x05vorbis";
  constexpr size_t kByte = 2547;
  constexpr int kBit = 3;
  std::vector<uint8_t> bytes = OggVorbisBytes(TitleMusic(1.0), 0.1f);
  for (const OggPage& page : OggPages(bytes)) {
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(page.offset);
    const auto end = begin + static_cast<std::ptrdiff_t>(page.size);
    // Each page is searched for the seven bytes that open the setup header; kSetup + 7 leaves the
    // string's terminator out.
    const auto found = std::search(begin, end, kSetup, kSetup + 7);
    if (found == end) continue;
    const size_t at = static_cast<size_t>(found - bytes.begin()) + kByte;
    // An empty result is returned when the target byte lies beyond this page or its bit is already
    // clear. A different encoder output then yields nothing rather than an unchanged or
    // differently changed file.
    if (at >= page.offset + page.size || !(bytes[at] & (1u << kBit))) return {};
    bytes[at] = static_cast<uint8_t>(bytes[at] & ~(1u << kBit));
    SetOggPageCrc(bytes, page);
    return bytes;
  }
  return {};
}

std::vector<uint8_t> StalePageOgg() {
  const std::vector<uint8_t> intact = OggVorbisBytes(Tone(440.0, 0.5, 2.0, 1, 22050), 0.0f, 300);
  const std::vector<OggPage> pages = OggPages(intact);
  // The 300-byte page target must give at least two header pages, audio pages to strip and a last
  // page.
  if (pages.size() < 5) return {};
  std::vector<uint8_t> head(intact.begin(), intact.begin() + static_cast<std::ptrdiff_t>(pages.back().offset));
  // The identification and the comment-and-setup pages keep their positions; the audio pages
  // before the last lose theirs.
  for (size_t i = 2; i + 1 < pages.size(); ++i) {
    // Eight 0xff bytes make the granule position -1, which Ogg uses for a page on which no packet
    // ends. Because head is a prefix of intact, the offsets taken from intact apply to it.
    std::memset(&head[pages[i].offset + 6], 0xff, 8);
    SetOggPageCrc(head, pages[i]);
  }
  // Four look-alike pages of the stream's serial whose segment tables promise 610 bytes each,
  // their checksums left zero so that they never check.
  for (int copy = 0; copy < 4; ++copy) {
    // These pages have version 0, no flags and granule -1. The sequence number at byte 18 is set
    // to 7 below, and the checksum at bytes 22 to 25 stays zero.
    uint8_t header[30] = {'O', 'g', 'g', 'S', 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    std::memcpy(header + 14, &intact[pages.back().offset + 14], 4);  // the serial
    header[18] = 7;
    // Three lacing values, 255 + 255 + 100, promise 610 body bytes, so each look-alike is 640
    // bytes and the four take 2560.
    header[26] = 3;
    header[27] = 255;
    header[28] = 255;
    header[29] = 100;
    head.insert(head.end(), header, header + sizeof header);
    head.insert(head.end(), 610, 0x20);
  }
  // The original last page follows, its checksum still valid.
  head.insert(head.end(), intact.begin() + static_cast<std::ptrdiff_t>(pages.back().offset), intact.end());
  return head;
}

std::vector<uint8_t> TrailingZerosOgg(size_t zeros) {
  std::vector<uint8_t> bytes = OggVorbisBytes(Tone(440.0, 0.5, 0.5, 1, 22050), 0.0f);
  bytes.resize(bytes.size() + zeros);
  return bytes;
}

std::vector<uint8_t> ReturningLinkOgg() {
  std::vector<uint8_t> first = OggVorbisBytes(Tone(440.0, 0.5, 0.5, 1, 22050), 0.0f);
  std::vector<uint8_t> bytes = ChainedOgg({first, OggVorbisBytes(Tone(660.0, 0.5, 0.5, 1, 22050), 0.0f)});
  // The first link's offsets also hold in bytes, because that link sits at the start and
  // renumbering keeps its length.
  const std::vector<OggPage> pages = OggPages(first);
  if (pages.empty()) return {};
  const OggPage last = pages.back();  // its serial is the chain's first, as ChainedOgg set it
  // The page is copied out first, since inserting a vector's own range into itself may invalidate
  // the source iterators.
  const std::vector<uint8_t> page(bytes.begin() + static_cast<std::ptrdiff_t>(last.offset),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(last.offset + last.size));
  bytes.insert(bytes.end(), page.begin(), page.end());
  return bytes;
}

std::vector<uint8_t> ThreeRateChainOgg() {
  return ChainedOgg({OggVorbisBytes(Tone(440.0, 0.5, 1.0, 1, 44100), 0.0f),
                     OggVorbisBytes(Tone(440.0, 0.5, 1.0, 1, 22050), 0.0f),
                     OggVorbisBytes(Tone(440.0, 0.5, 1.0, 1, 44100), 0.0f)});
}

std::vector<uint8_t> SameStreamEndsOgg(double first_seconds, int32_t middle_rate) {
  // A tone under a little noise, at the encoder's top quality: many pages a second.
  const auto noisy = [](double frequency, double seconds, int32_t rate) {
    Audio audio = Tone(frequency, 0.5, seconds, 1, rate);
    uint32_t noise = 7;
    for (float& sample : audio.samples) {
      // The noise is a fixed linear congruential sequence started from 7, so both calls add the
      // same noise. The top 24 bits are scaled to [0, 1) and centred, giving offsets within
      // ±0.025.
      noise = noise * 1664525u + 1013904223u;
      sample += 0.05f * (static_cast<float>(noise >> 8) / static_cast<float>(1 << 24) - 0.5f);
    }
    return OggVorbisBytes(audio, 1.0f);
  };
  const std::vector<uint8_t> first = noisy(440.0, first_seconds, 44100);
  std::vector<uint8_t> bytes = noisy(880.0, 1.0, middle_rate);
  // Only the middle link is renumbered. Both outer copies keep the encoder's serial 0x51b0, so
  // they are byte for byte one stream.
  SetOggSerial(bytes, 0x7001);
  bytes.insert(bytes.begin(), first.begin(), first.end());
  bytes.insert(bytes.end(), first.begin(), first.end());
  return bytes;
}

std::vector<uint8_t> LyingGranulesOgg(GranuleLie lie) {
  std::vector<uint8_t> bytes = OggVorbisBytes(Tone(440.0, 0.5, 2.0, 1, 22050), 0.0f, 300);
  std::vector<OggPage> audio;  // the pages after the headers' that tell a position
  for (const OggPage& page : OggPages(bytes)) {
    int64_t granule = 0;
    std::memcpy(&granule, &bytes[page.offset + 6], 8);
    // Header pages carry position 0 and pages with -1 tell none, so only pages with a positive
    // position count as audio pages.
    if (granule > 0) audio.push_back(page);
  }
  if (audio.size() < 3) return {};
  const auto set = [&](const OggPage& page, int64_t granule) {
    std::memcpy(&bytes[page.offset + 6], &granule, 8);
    SetOggPageCrc(bytes, page);
  };
  if (lie == GranuleLie::NegativeLast) set(audio.back(), -5);
  if (lie == GranuleLie::HugeFirst) set(audio.front(), int64_t{1} << 62);
  if (lie == GranuleLie::Falling) {
    // With four audio pages the positions become 400000, 300000, 200000 and 100000.
    for (size_t i = 0; i < audio.size(); ++i) set(audio[i], static_cast<int64_t>(100000 * (audio.size() - i)));
  }
  return bytes;
}

std::vector<uint8_t> FalsePagesOgg(size_t bytes) {
  std::vector<uint8_t> out = OggVorbisBytes(Tone(440.0, 0.5, 0.5, 1, 22050), 0.0f);
  // The pattern is 282 bytes: "OggS", zeros through byte 25 (so the checksum field is zero), then
  // 255 segments of 255 bytes each, which claim 65025 bytes of body.
  uint8_t header[27 + 255] = {'O', 'g', 'g', 'S'};
  header[26] = 255;
  std::memset(header + 27, 255, 255);
  // The pattern repeats until enough bytes are appended; 8 KiB gives 29 whole copies plus the
  // first 14 bytes of a 30th.
  for (size_t i = 0; i < bytes; ++i) out.push_back(header[i % sizeof(header)]);
  return out;
}

std::vector<uint8_t> ManyLinksOgg(size_t links) {
  // One encoding of 441 frames is copied into every link; ChainedOgg then numbers the copies from
  // 0x51b0 up.
  const std::vector<uint8_t> link = OggVorbisBytes(Tone(440.0, 0.5, 0.02, 1, 22050), 0.0f);
  return ChainedOgg(std::vector<std::vector<uint8_t>>(links, link));
}

std::vector<uint8_t> ManyStreamsOgg(size_t streams) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < streams; ++i) {
    // Bytes 6 to 25 stay zero: the granule position, the sequence number and the checksum field
    // until SetOggPageCrc fills it.
    uint8_t page[29] = {'O', 'g', 'g', 'S', 0, 0x02};  // version 0, begins its stream
    // For 300 streams the serials run from 0x1000 to 0x112b, none of them equal to the tone's
    // 0x51b0.
    const auto serial = static_cast<uint32_t>(0x1000 + i);
    for (int b = 0; b < 4; ++b) page[14 + b] = static_cast<uint8_t>(serial >> (8 * b));
    page[26] = 1;  // one segment of one byte
    page[27] = 1;
    page[28] = 'x';
    const size_t at = bytes.size();
    bytes.insert(bytes.end(), page, page + sizeof page);
    // Each page is 27 + 1 + 1 = 29 bytes, and its checksum is taken where it was appended.
    SetOggPageCrc(bytes, {at, sizeof page});
  }
  const std::vector<uint8_t> tone = OggVorbisBytes(Tone(440.0, 0.5, 0.5, 1, 22050), 0.0f);
  bytes.insert(bytes.end(), tone.begin(), tone.end());
  return bytes;
}

}  // namespace mediasrc
