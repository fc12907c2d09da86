// Remakes the Ogg Vorbis seeds of the Ogg fuzz target from the project's own encoder:
//   multipage.ogg         three seconds of the title music, stereo at 22.05 kHz, over many pages
//   chained.ogg           two links of the title music, at 22.05 and at 44.1 kHz, each with its
//                         own serial
//   cut_link_headers.ogg  two links of a tone, the second cut after its first page, so its
//                         headers are missing: the decoder refuses it
//   cut_third_link.ogg    three links of a tone, the third cut so: the installed decoder, refusing
//                         it, would keep the second link's decoder setup (the engine refuses it first)
//   setup_fault.ogg       a second of the title music whose setup header makes the installed
//                         decoder divide by zero (see ogg_pages.h)
//   stale_page.ogg        two seconds of a tone in small pages whose audio pages tell no position, with
//                         bytes before its last page that look like pages (see ogg_pages.h)
//   trailing_zeros.ogg    half a second of a tone followed by 72 KiB of zero bytes
//   returning_link.ogg    two links, then a page of the first link's serial number
//   many_links.ogg        a chain of 16 links of a fiftieth of a second each
//   many_streams.ogg      a link that begins 300 streams before its sound's (more than a link may)
//   three_rates.ogg       three links of a tone at 44.1, 22.05 and 44.1 kHz
//   negative_last_granule.ogg, huge_first_granule.ogg, falling_granules.ogg
//                         a tone whose pages' granule positions lie (see ogg_pages.h)
//   false_pages.ogg       a tone followed by 8 KiB of page headers that do not check
//   make_ogg_seeds <seed folder>
#include <cstdio>
#include <string>
#include <vector>

#include "mediasrc/sound/ogg_pages.h"
#include "mediasrc/sound/sound_synth.h"

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_ogg_seeds <seed folder>\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  using mediasrc::OggVorbisBytes;
  const bool ok =
      Write(folder + "multipage.ogg", OggVorbisBytes(mediasrc::TitleMusic(3.0, 22050), 0.0f)) &&
      Write(folder + "chained.ogg", mediasrc::ChainedOgg({OggVorbisBytes(mediasrc::TitleMusic(2.0, 22050), 0.0f),
                                                          OggVorbisBytes(mediasrc::TitleMusic(1.0), 0.0f)})) &&
      Write(folder + "cut_link_headers.ogg", mediasrc::CutLastLinkOgg(2)) &&
      Write(folder + "cut_third_link.ogg", mediasrc::CutLastLinkOgg(3)) &&
      Write(folder + "setup_fault.ogg", mediasrc::SetupFaultOgg()) &&
      Write(folder + "stale_page.ogg", mediasrc::StalePageOgg()) &&
      Write(folder + "trailing_zeros.ogg", mediasrc::TrailingZerosOgg(72 * 1024)) &&
      Write(folder + "returning_link.ogg", mediasrc::ReturningLinkOgg()) &&
      Write(folder + "many_links.ogg", mediasrc::ManyLinksOgg(16)) &&
      Write(folder + "many_streams.ogg", mediasrc::ManyStreamsOgg(300)) &&
      Write(folder + "three_rates.ogg", mediasrc::ThreeRateChainOgg()) &&
      Write(folder + "same_stream_ends.ogg", mediasrc::SameStreamEndsOgg(2.0, 44100)) &&
      Write(folder + "negative_last_granule.ogg", mediasrc::LyingGranulesOgg(mediasrc::GranuleLie::NegativeLast)) &&
      Write(folder + "huge_first_granule.ogg", mediasrc::LyingGranulesOgg(mediasrc::GranuleLie::HugeFirst)) &&
      Write(folder + "falling_granules.ogg", mediasrc::LyingGranulesOgg(mediasrc::GranuleLie::Falling)) &&
      Write(folder + "false_pages.ogg", mediasrc::FalsePagesOgg(8 * 1024));
  if (!ok) {
    std::fprintf(stderr, "make_ogg_seeds: could not write the seeds into %s\n", argv[1]);
    return 1;
  }
  std::printf("make_ogg_seeds: wrote multipage.ogg, chained.ogg, cut_link_headers.ogg, cut_third_link.ogg, "
              "setup_fault.ogg, stale_page.ogg, trailing_zeros.ogg, returning_link.ogg, many_links.ogg, "
              "many_streams.ogg, three_rates.ogg, same_stream_ends.ogg, negative_last_granule.ogg, huge_first_granule.ogg, "
              "falling_granules.ogg and false_pages.ogg into %s\n",
              argv[1]);
  return 0;
}
