#include "scene/sound/ogg_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "core/base/log.h"

namespace {

size_t ReadSource(void* destination, size_t size, size_t count, void* source) {
  if (size == 0 || count == 0) return 0;
  const size_t bytes = std::min<size_t>(size * count, std::numeric_limits<int32_t>::max() / size * size);
  return static_cast<size_t>(static_cast<SoundSource*>(source)->Read(destination, static_cast<int32_t>(bytes))) / size;
}

int SeekSource(void* source, ogg_int64_t offset, int whence) {
  auto* stream = static_cast<SoundSource*>(source);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = stream->Tell();
  if (whence == SEEK_END) {
    if (stream->Size() < 0) return -1;
    base = stream->Size();
  }
  if (offset > std::numeric_limits<int64_t>::max() - base) return -1;
  return stream->Seek(base + offset) ? 0 : -1;
}

long TellSource(void* source) { return static_cast<long>(static_cast<SoundSource*>(source)->Tell()); }

const ov_callbacks kSourceCallbacks = {ReadSource, SeekSource, nullptr, TellSource};

// The checked pages of an Ogg stream from a byte on, as vorbisfile finds them: bytes that are
// no page are passed over.
class OggPageReader {
 public:
  OggPageReader(SoundSource& source, int64_t offset) : source_(source), offset_(offset) {
    ogg_sync_init(&sync_);
    if (!source_.Seek(offset)) offset_ = -1;
  }
  ~OggPageReader() { ogg_sync_clear(&sync_); }
  OggPageReader(const OggPageReader&) = delete;
  OggPageReader& operator=(const OggPageReader&) = delete;

  // The next page, when it begins less than limit bytes on (0: any distance); false when
  // there is none.
  bool Next(ogg_page& page, int64_t limit) {
    if (offset_ < 0) return false;
    const int64_t boundary = limit > 0 ? offset_ + limit : -1;
    while (boundary < 0 || offset_ < boundary) {
      const long more = ogg_sync_pageseek(&sync_, &page);
      if (more < 0) {
        offset_ -= more;
      } else if (more > 0) {
        start_ = offset_;
        offset_ += more;
        return true;
      } else {
        char* buffer = ogg_sync_buffer(&sync_, kChunk);
        const int32_t got = buffer ? source_.Read(buffer, kChunk) : 0;
        if (got <= 0) return false;
        ogg_sync_wrote(&sync_, got);
      }
    }
    return false;
  }
  int64_t PageStart() const { return start_; }  // of the page Next gave last

 private:
  static constexpr int32_t kChunk = 4096;
  SoundSource& source_;
  ogg_sync_state sync_;
  int64_t offset_;
  int64_t start_ = 0;
};

// vorbisfile's limit on the bytes it searches for the next page of a link's headers.
constexpr int64_t kHeaderSearch = 65536;

bool Listed(const std::vector<int>& serials, int serial) {
  return std::find(serials.begin(), serials.end(), serial) != serials.end();
}

// Reads the headers of the link whose first page is at offset the way vorbisfile does: its
// first pages that begin a stream (their serial numbers go to serials), the first of them
// that holds a Vorbis identification header, and two more header packets of that stream.
// True when all three are taken by the decoder; the reader is left past the last page read.
bool LinkHasHeaders(OggPageReader& pages, std::vector<int>& serials) {
  serials.clear();
  ogg_page page;
  if (!pages.Next(page, kHeaderSearch)) return false;
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0);
  vorbis_info info;
  vorbis_comment comment;
  vorbis_info_init(&info);
  vorbis_comment_init(&comment);
  bool vorbis = false;
  bool ok = true;
  while (ok && ogg_page_bos(&page)) {
    if (Listed(serials, ogg_page_serialno(&page))) ok = false;
    serials.push_back(ogg_page_serialno(&page));
    ogg_packet packet;
    if (ok && !vorbis) {
      ogg_stream_reset_serialno(&stream, ogg_page_serialno(&page));
      ogg_stream_pagein(&stream, &page);
      if (ogg_stream_packetout(&stream, &packet) > 0 && vorbis_synthesis_idheader(&packet)) {
        vorbis = true;
        ok = vorbis_synthesis_headerin(&info, &comment, &packet) == 0;
      }
    }
    if (!ok) break;
    if (!pages.Next(page, kHeaderSearch)) {
      ok = false;
    } else if (vorbis && ogg_page_serialno(&page) == stream.serialno) {
      ogg_stream_pagein(&stream, &page);
      break;
    }
  }
  ok = ok && vorbis;
  bool second_start = false;
  for (int taken = 0; ok && taken < 2;) {
    ogg_packet packet;
    const int result = ogg_stream_packetout(&stream, &packet);
    if (result < 0) {
      ok = false;
    } else if (result > 0) {
      ok = vorbis_synthesis_headerin(&info, &comment, &packet) == 0;
      ++taken;
    } else if (!pages.Next(page, kHeaderSearch)) {
      ok = false;
    } else if (ogg_page_serialno(&page) == stream.serialno) {
      ogg_stream_pagein(&stream, &page);
    } else if (ogg_page_bos(&page)) {
      ok = !second_start;
      second_start = true;
    }
  }
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  ogg_stream_clear(&stream);
  return ok;
}

// Whether every link of a chain after the first has its headers, each link found as
// vorbisfile finds it: there is a next link while the file's last page is of a serial number
// the link did not start, and it begins at the first page after the link's headers that is of
// such a serial. The installed vorbisfile (1.3.7), refusing a chain over a later link without
// its headers, keeps what it made for that link and the link before (the list of serial
// numbers, the decoder setup), and nothing can free it; such a file is refused before it is
// handed to the decoder. The first link's headers are the decoder's to judge.
bool LaterLinksHaveHeaders(SoundSource& source) {
  int last_serial = 0;
  {
    // The last page begins within the last page size of the file: only the tail is read, and
    // a page search from anywhere finds only whole pages (their checksums must hold).
    const int64_t tail = 2 * kHeaderSearch;
    OggPageReader pages(source, source.Size() > tail ? source.Size() - tail : 0);
    ogg_page page;
    bool any = false;
    while (pages.Next(page, 0)) {
      last_serial = ogg_page_serialno(&page);
      any = true;
    }
    if (!any) return true;
  }
  std::vector<int> serials;
  int64_t link_start = 0;
  for (int link = 0;; ++link) {
    OggPageReader pages(source, link_start);
    if (!LinkHasHeaders(pages, serials)) return link == 0;
    if (Listed(serials, last_serial)) return true;
    ogg_page page;
    do {
      if (!pages.Next(page, 0)) return true;
    } while (Listed(serials, ogg_page_serialno(&page)));
    link_start = pages.PageStart();
  }
}

void LogOpenFailure(int result, const char* path) {
  if (result == OV_ENOTVORBIS) LogError("File %s is not vorbis file.", path);
  else if (result == OV_EVERSION) LogError("File %s has invalid version.", path);
  else if (result == OV_EBADHEADER) LogError("File %s has corrupted ogg header.", path);
  else LogError("Unknown error opening ogg vorbis file %s.", path);
}

}  // namespace

void OggFile::Describe(ClassInfo& info) { info.SetBaseClassName("SoundFile"); }

bool OggFile::Close() {
  if (vorbis_open_) ov_clear(&vorbis_);
  vorbis_open_ = false;
  broken_ = false;
  source_.Close();
  return true;
}

bool OggFile::Open() {
  Close();
  if (!OpenSource()) return false;
  const char* path = Path().c_str();
  // A stream that cannot tell its size is read as it comes, without a search for links.
  if (source_.Size() >= 0 && !LaterLinksHaveHeaders(source_)) {
    source_.Close();
    LogError("File %s is a chain of Ogg Vorbis links whose later link has no headers.", path);
    return false;
  }
  if (!source_.Seek(0)) {
    source_.Close();
    LogError("Unknown error opening ogg vorbis file %s.", path);
    return false;
  }
  const int result = ov_open_callbacks(&source_, &vorbis_, nullptr, 0, kSourceCallbacks);
  if (result < 0) {
    source_.Close();
    LogOpenFailure(result, path);
    return false;
  }
  vorbis_open_ = true;
  const vorbis_info* info = ov_info(&vorbis_, -1);
  platform::WaveFormat format;
  format.channels = info ? static_cast<uint16_t>(std::clamp(info->channels, 0, 0xffff)) : 0;
  format.samples_per_sec = info && info->rate > 0 ? static_cast<uint32_t>(std::min<long>(info->rate, 0x7fffffff)) : 0;
  format.bits_per_sample = 16;
  format.block_align = static_cast<uint16_t>(2 * format.channels);
  format.avg_bytes_per_sec = format.samples_per_sec * format.block_align;
  if (!platform::IsPlayableFormat(format) || format.avg_bytes_per_sec / format.block_align != format.samples_per_sec) {
    LogError("File %s is not a mono or stereo stream.", path);
    Close();
    return false;
  }
  const ogg_int64_t frames = ov_pcm_total(&vorbis_, -1);
  if (frames < 0) {
    LogError("File %s does not have seekable beatstream.", path);
    Close();
    return false;
  }
  if (frames > std::numeric_limits<int32_t>::max() / format.block_align) {
    LogError("File %s is too long to play.", path);
    Close();
    return false;
  }
  const double seconds = ov_time_total(&vorbis_, -1);
  SetData(format, static_cast<int32_t>(frames) * format.block_align, static_cast<float>(seconds > 0.0 ? seconds : 0.0));
  return true;
}

// Back to the first byte, not to the time 0: a time seek searches the link's pages for a
// position, and on a damaged link whose pages tell none the installed decoder hands its
// stream a page it no longer holds (and copies a negative size).
bool OggFile::Rewind() {
  if (!vorbis_open_ || broken_) return false;
  const int result = ov_raw_seek(&vorbis_, 0);
  if (result == 0) return true;
  if (result == OV_ENOSEEK) LogError("File %s does not have seekable beatstream.", SoundName().c_str());
  else LogError("Could not seek playing position in the file %s.", SoundName().c_str());
  return false;
}

int32_t OggFile::Read(uint8_t* destination, int32_t bytes) {
  if (!vorbis_open_ || broken_ || !destination || bytes <= 0) return 0;
  int32_t got = 0;
  while (got < bytes) {
    const int request = std::min(kReadRequest, bytes - got);
    int link = 0;
    const long count = ov_read(&vorbis_, reinterpret_cast<char*>(destination + got), request, 0, 2, 1, &link);
    if (count == 0) break;
    if (count == OV_HOLE) continue;  // a gap in the pages: decoding goes on after it
    const vorbis_info* info = count > 0 ? ov_info(&vorbis_, link) : nullptr;
    if (!info || info->channels != Format().channels) {  // a bad link, or one the buffer cannot hold
      // The decoder is asked nothing more of this file: after a failed start (a damaged setup
      // header) the installed one starts again with codebooks left empty, and divides by zero.
      LogError("Error while playing sound file %s.", SoundName().c_str());
      broken_ = true;
      break;
    }
    got += static_cast<int32_t>(count);
  }
  std::memset(destination + got, 0, static_cast<size_t>(bytes - got));
  return got;
}
