#pragma once
// Ogg files made from the project's encoder and then changed page by page, for the seeds of
// the Ogg fuzz target and for the sound tests: chained links, a last link cut after its first page,
// a setup header damaged in one bit, a link whose audio pages tell no position, bytes after the
// last page, a link's page after the next link, a long chain, a chain that ends with its first stream. Every page changed gets its checksum made right again, so
// a reader finds the pages as it would in an intact file.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mediasrc {

struct OggPage {
  size_t offset = 0;  // of its capture pattern in the file
  size_t size = 0;    // header, segment table and body
};

std::vector<OggPage> OggPages(const std::vector<uint8_t>& bytes);
void SetOggPageCrc(std::vector<uint8_t>& bytes, const OggPage& page);
void SetOggSerial(std::vector<uint8_t>& bytes, uint32_t serial);  // every page's

// The links one after another, the n-th (from 0) given the serial 0x51b0 + n.
std::vector<uint8_t> ChainedOgg(std::vector<std::vector<uint8_t>> links);
// A chain of that many links (half-second tones, mono at 22.05 kHz and stereo at 44.1 kHz in
// turn) whose last is cut after its first page: its comment and setup headers are missing.
std::vector<uint8_t> CutLastLinkOgg(size_t links);
// A second of the title music (stereo, 44.1 kHz, quality 0.1) whose setup header has bit 3 of
// its byte 2547 cleared: the installed Vorbis decoder takes the header, fails to start at the
// first read, and, read or sought again, starts with a codebook left empty and divides by zero
// in its residue decoding. Empty if the header is not where it was.
std::vector<uint8_t> SetupFaultOgg();
// Two seconds of a tone in small pages, whose audio pages but the last tell no granule
// position, with bytes before the last page that look like pages of the stream but do not
// check: a seek to a time must search the link for a position, and the installed decoder,
// reading on past those bytes, hands the stream a page from its read buffer after the buffer
// has moved, which makes it copy a negative size. Playing through, and going back to the start
// by byte offset, meet none of it.
std::vector<uint8_t> StalePageOgg();
// Half a second of a tone, mono at 22.05 kHz, followed by that many zero bytes.
std::vector<uint8_t> TrailingZerosOgg(size_t zeros);
// Two links (half-second tones, 440 Hz then 660 Hz, mono at 22.05 kHz), then the first
// link's last page once more: a page of the first link's serial number after the second.
std::vector<uint8_t> ReturningLinkOgg();
// A chain of that many links of a fiftieth of a second each (a tone, mono at 22.05 kHz).
std::vector<uint8_t> ManyLinksOgg(size_t links);
// That many one-byte pages that each begin a stream of a serial number of its own, then half
// a second of a tone (mono at 22.05 kHz): one link that begins them all.
std::vector<uint8_t> ManyStreamsOgg(size_t streams);

// Three links of a 440 Hz tone, a second each, mono at 44.1, 22.05 and 44.1 kHz.
std::vector<uint8_t> ThreeRateChainOgg();
// A file of 440 Hz under a little noise (mono at 44.1 kHz, that many seconds), a second of
// 880 Hz of the rate given in a stream of another serial number, then the first file once more:
// a chain whose first and last links are one stream.
std::vector<uint8_t> SameStreamEndsOgg(double first_seconds, int32_t middle_rate);
// Two seconds of a tone (mono at 22.05 kHz) in small pages whose granule positions lie: the
// last page's is -5, or the first audio page's is 2^62, or each audio page's is below the one
// before it.
enum class GranuleLie { NegativeLast, HugeFirst, Falling };
std::vector<uint8_t> LyingGranulesOgg(GranuleLie lie);
// Half a second of a tone (mono at 22.05 kHz), then that many bytes of page headers that claim
// 64 KiB bodies each and do not check.
std::vector<uint8_t> FalsePagesOgg(size_t bytes);

}  // namespace mediasrc
