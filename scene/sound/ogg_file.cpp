#include "scene/sound/ogg_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "core/base/log.h"
#include "platform/system/stop_signals.h"

namespace {

using LinkView = OggFile::LinkView;

// The decoder's callbacks, over one link's bytes of the file.
size_t ReadView(void* destination, size_t size, size_t count, void* view) {
  if (size == 0 || count == 0) return 0;
  const LinkView& link = *static_cast<LinkView*>(view);
  size_t bytes = std::min<size_t>(size * count, std::numeric_limits<int32_t>::max() / size * size);
  const int64_t left = link.end - link.source->Tell();  // what the view holds after the position
  if (link.end >= 0) bytes = std::min<size_t>(bytes, static_cast<size_t>(std::max<int64_t>(0, left)));
  return static_cast<size_t>(link.source->Read(destination, static_cast<int32_t>(bytes))) / size;
}

int SeekView(void* view, ogg_int64_t offset, int whence) {
  const LinkView& link = *static_cast<LinkView*>(view);
  int64_t base = link.begin;
  if (whence == SEEK_CUR) base = link.source->Tell();
  if (whence == SEEK_END) {
    if (link.end < 0) return -1;
    base = link.end;
  }
  if (offset > std::numeric_limits<int64_t>::max() - base || base + offset < link.begin) return -1;
  if (link.end >= 0 && base + offset > link.end) return -1;
  return link.source->Seek(base + offset) ? 0 : -1;
}

long TellView(void* view) {
  const LinkView& link = *static_cast<LinkView*>(view);
  return static_cast<long>(link.source->Tell() - link.begin);
}

const ov_callbacks kViewCallbacks = {ReadView, SeekView, nullptr, TellView};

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

  // False when there is none, or none begins within `within` bytes of the reader's start
  // (-1: anywhere).
  bool Next(ogg_page& page, int64_t within = -1) {
    while (offset_ >= 0) {
      const long more = ogg_sync_pageseek(&sync_, &page);
      if (more < 0) {
        offset_ -= more;
      } else if (more > 0) {
        start_ = offset_;
        offset_ += more;
        return true;
      } else {
        if (within >= 0 && read_ >= within) return false;
        char* buffer = ogg_sync_buffer(&sync_, kChunk);
        const int32_t got = buffer ? source_.Read(buffer, kChunk) : 0;
        if (got <= 0) return false;
        ogg_sync_wrote(&sync_, got);
        read_ += got;
      }
    }
    return false;
  }
  int64_t PageStart() const { return start_; }  // of the page Next gave last
  int64_t PageEnd() const { return offset_; }

 private:
  static constexpr int32_t kChunk = 4096;
  SoundSource& source_;
  ogg_sync_state sync_;
  int64_t offset_;
  int64_t start_ = 0;
  int64_t read_ = 0;  // bytes read from the source so far
};

// Whether a page begins a Vorbis stream: its first packet is an identification header.
bool BeginsVorbis(ogg_page& page) {
  ogg_stream_state stream;
  if (ogg_stream_init(&stream, ogg_page_serialno(&page)) != 0) return false;
  ogg_packet packet;
  const bool vorbis = ogg_stream_pagein(&stream, &page) == 0 && ogg_stream_packetout(&stream, &packet) > 0 &&
                      vorbis_synthesis_idheader(&packet);
  ogg_stream_clear(&stream);
  return vorbis;
}

// The links of the file as vorbisfile tells them apart, in one pass over its pages: a link
// begins with a run of pages that begin streams (the first Vorbis one among them is the
// link's sound) and ends with the last page of its Vorbis stream; the next begins at a page
// that begins a stream of a serial number the link did not start. The first link's view
// begins at the file's first byte (vorbisfile judges what lies before its first page); a
// file whose first page begins no stream is one view of the whole file, for the decoder to
// refuse. The pass stops at the first link past the most a chain may have, or at the first
// stream past the most a link may begin (too_many_streams).
std::vector<LinkView> FindLinks(SoundSource& source, bool& too_many_streams) {
  const LinkView whole{&source, 0, source.Size()};
  too_many_streams = false;
  OggPageReader pages(source, 0);
  ogg_page page;
  // The first page lies near the start, or the file is no Ogg stream: the decoder, given the
  // whole, refuses it after as short a search.
  constexpr int64_t kFirstPageSearch = 64 * 1024;
  if (!pages.Next(page, kFirstPageSearch) || !ogg_page_bos(&page)) return {whole};
  std::vector<LinkView> links;
  std::vector<int> serials;  // the streams the current link began
  int vorbis_serial = 0;
  bool has_vorbis = false;
  bool starting = false;  // still in the link's run of pages that begin streams
  do {
    const int serial = ogg_page_serialno(&page);
    const bool begins = ogg_page_bos(&page) != 0;
    const bool listed = begins && std::find(serials.begin(), serials.end(), serial) != serials.end();
    if (begins && !starting && !listed) {
      links.push_back({&source, links.empty() ? 0 : pages.PageStart(), pages.PageEnd()});
      if (links.size() > static_cast<size_t>(OggFile::kMaxLinks)) break;  // refused: read no further
      serials.clear();
      has_vorbis = false;
      starting = true;
    }
    starting = starting && begins;
    if (starting) {
      too_many_streams = serials.size() >= static_cast<size_t>(OggFile::kMaxStreams);
      if (too_many_streams) break;
      serials.push_back(serial);
      if (!has_vorbis && BeginsVorbis(page)) {
        has_vorbis = true;
        vorbis_serial = serial;
      }
    }
    if (starting || (has_vorbis && serial == vorbis_serial)) links.back().end = pages.PageEnd();
  } while (!platform::StopRequested() && pages.Next(page));  // the program ending: the caller gives up
  return links;
}

void LogOpenFailure(int result, const char* path) {
  if (result == OV_ENOTVORBIS) LogError("File %s is not vorbis file.", path);
  else if (result == OV_EVERSION) LogError("File %s has invalid version.", path);
  else if (result == OV_EBADHEADER) LogError("File %s has corrupted ogg header.", path);
  else LogError("Unknown error opening ogg vorbis file %s.", path);
}

}  // namespace

void OggFile::Describe(ClassInfo& info) { info.SetBaseClassName("SoundFile"); }

void OggFile::CloseLink() {
  if (vorbis_open_) ov_clear(&vorbis_);
  vorbis_open_ = false;
}

int OggFile::OpenLink(size_t link) {
  CloseLink();
  link_ = link;
  view_ = links_[link];
  if (!source_.Seek(view_.begin)) return OV_EREAD;
  const int result = ov_open_callbacks(&view_, &vorbis_, nullptr, 0, kViewCallbacks);
  vorbis_open_ = result == 0;
  return result;
}

bool OggFile::Close() {
  CloseLink();
  links_.clear();
  broken_ = false;
  source_.Close();
  return true;
}

bool OggFile::Open() {
  Close();
  if (!OpenSource()) return false;
  const char* path = Path().c_str();
  // A stream that cannot tell its size is read as it comes, without a search for links.
  bool too_many_streams = false;
  links_ = source_.Size() >= 0 ? FindLinks(source_, too_many_streams) : std::vector<LinkView>{{&source_, 0, -1}};
  if (links_.size() > static_cast<size_t>(kMaxLinks) || too_many_streams) {
    if (too_many_streams) LogError("File %s has a link that begins more than %d streams.", path, kMaxStreams);
    else LogError("File %s is a chain of more than %d Ogg Vorbis links.", path, kMaxLinks);
    Close();
    return false;
  }
  const int result = OpenLink(0);
  if (result < 0) {
    Close();
    LogOpenFailure(result, path);
    return false;
  }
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
  // Each link is opened once for its length; the first is open again at the end.
  int64_t frames = 0;
  double seconds = 0.0;
  for (size_t link = 0; link < links_.size(); ++link) {
    if (platform::StopRequested()) { Close(); return false; }  // the program is ending: no sound
    if (link > 0 && OpenLink(link) < 0) {
      LogError("File %s is a chain of Ogg Vorbis links whose later link has no headers.", path);
      Close();
      return false;
    }
    const ogg_int64_t link_frames = ov_pcm_total(&vorbis_, -1);
    if (link_frames < 0) {
      LogError("File %s does not have seekable beatstream.", path);
      Close();
      return false;
    }
    frames += link_frames;
    if (frames > std::numeric_limits<int32_t>::max() / format.block_align) {
      LogError("File %s is too long to play.", path);
      Close();
      return false;
    }
    const double link_seconds = ov_time_total(&vorbis_, -1);
    if (link_seconds > 0.0) seconds += link_seconds;
  }
  if (links_.size() > 1 && OpenLink(0) < 0) {
    LogError("Unknown error opening ogg vorbis file %s.", path);
    Close();
    return false;
  }
  SetData(format, static_cast<int32_t>(frames) * format.block_align, static_cast<float>(seconds));
  return true;
}

// Back to the first byte, not to the time 0: a time seek searches the link's pages for a
// position, and on a damaged link whose pages tell none the installed decoder hands its
// stream a page it no longer holds (and copies a negative size). From a later link the first
// is opened again.
bool OggFile::Rewind() {
  if (!vorbis_open_ || broken_) return false;
  const int result = link_ == 0 ? ov_raw_seek(&vorbis_, 0) : OpenLink(0);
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
    if (count == 0 && link_ + 1 < links_.size()) {  // on into the next link
      if (OpenLink(link_ + 1) == 0) continue;
      LogError("Error while playing sound file %s.", SoundName().c_str());
      broken_ = true;
      break;
    }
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
