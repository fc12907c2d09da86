#pragma once
// OggFile: a sound decoded from an Ogg Vorbis file with vorbisfile, which reads the file
// through the engine's streams. Decoding gives 16-bit signed little-endian samples; a hole
// in the stream is passed over without losing what was decoded around it. A file the decoder
// fails on while playing is said once and plays no further (no read or rewind asks the decoder
// anything again until it is opened anew), and a rewind goes back by byte offset: the installed
// decoder is brought down by damaged files on both of those other paths.
//
// An ordinary file (one link whose last pages, searched back from its end, are its own, as
// are the pages between by their headers) opens reading its first pages, its end and those
// headers: a chain whose first and last links are one stream ends as such a file does. Otherwise the links of a chain are found in one pass
// over the file's pages, which also reads each later link's headers and counts its length, and
// they are handed to the decoder one at a time, each as a file of its own that ends with its
// link's last Vorbis page: the installed decoder, given a whole chain, rereads tens of
// kilobytes a link at each open, reads bytes after the last page again for every 64 KiB of
// them, and keeps what it made for the links on its way (nothing can free it) when a later link
// does not open. What lies after a link's last Vorbis page and before the next link's first
// page (bytes that are no page, pages of other streams) is shown to the decoder at no time. A
// chain whose later link has no headers is refused; a link of another rate or channel count
// than the first is left out, said in one line. The page search stops, with a line, once it has
// checked a few times the file's size in bytes that look like pages but are none. A file whose
// granule positions count no samples is refused with a line.
#include <cstdint>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "scene/sound/sound_file.h"

class OggFile : public SoundFile {
  ENGINE_CLASS(OggFile)

  static constexpr int32_t kReadRequest = 4096;  // bytes asked of the decoder at a time
  // A longer chain is refused: each link's headers are decoded at the open, some tens of
  // microseconds a link, and the frame waits for them.
  static constexpr int32_t kMaxLinks = 10000;
  // A link that begins more streams is refused: the decoder looks each one up among the
  // others before it.
  static constexpr int32_t kMaxStreams = 255;

  // The bytes of the file the decoder is shown for one link, and the stream it reads them from.
  struct LinkView {
    SoundSource* source = nullptr;
    int64_t begin = 0;
    int64_t end = -1;  // -1: the stream cannot tell its size, the view reads on to its end
  };

  ~OggFile() override { Close(); }

  void Describe(ClassInfo& info) override;

  bool Open() override;  // false (logged) when the file is not Vorbis or cannot be played
  int32_t Read(uint8_t* destination, int32_t bytes) override;
  bool Rewind() override;
  bool Close() override;

 private:
  int OpenLink(size_t link);  // vorbisfile's result (0 or an OV_ error)
  void CloseLink();

  std::vector<LinkView> links_;
  size_t link_ = 0;  // the link the decoder has open
  LinkView view_;    // what the decoder reads
  OggVorbis_File vorbis_{};
  bool vorbis_open_ = false;
  bool broken_ = false;  // decoding failed: the decoder is not asked again until the next Open
};
