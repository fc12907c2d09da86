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
// no page are passed over. A capture that does not check costs the checksum of the page it
// claims, up to 64 KiB for a few bytes that look like a page header: those bytes are counted
// against a work limit shared by every reader of one open, and a reader gives up (Exhausted)
// past it.
class OggPageReader {
 public:
  // Reads no byte at or past limit (-1: the stream's end).
  OggPageReader(SoundSource& source, int64_t offset, int64_t& work_left, int64_t limit = -1)
      : source_(source), offset_(offset), work_left_(work_left), limit_(limit), begin_(offset) {
    ogg_sync_init(&sync_);
    if (!source_.Seek(offset)) offset_ = -1;
  }
  ~OggPageReader() { ogg_sync_clear(&sync_); }
  OggPageReader(const OggPageReader&) = delete;
  OggPageReader& operator=(const OggPageReader&) = delete;

  // False when there is none, or none begins within `within` bytes of the reader's start
  // (-1: anywhere), or the work limit is spent, or the program is ending.
  bool Next(ogg_page& page, int64_t within = -1) {
    while (offset_ >= 0 && work_left_ >= 0 && !platform::StopRequested()) {
      const int64_t claimed = ClaimedPageBytes();
      const long more = ogg_sync_pageseek(&sync_, &page);
      if (more < 0) {
        offset_ -= more;
        work_left_ -= claimed - more;
      } else if (more > 0) {
        start_ = offset_;
        offset_ += more;
        return true;
      } else {
        if (within >= 0 && read_ >= within) return false;
        const int32_t want = static_cast<int32_t>(
            limit_ < 0 ? kChunk : std::clamp<int64_t>(limit_ - begin_ - read_, 0, kChunk));
        char* buffer = want > 0 ? ogg_sync_buffer(&sync_, want) : nullptr;
        const int32_t got = buffer ? source_.Read(buffer, want) : 0;
        if (got <= 0) return false;
        ogg_sync_wrote(&sync_, got);
        read_ += got;
      }
    }
    return false;
  }
  int64_t PageStart() const { return start_; }  // of the page Next gave last
  int64_t PageEnd() const { return offset_; }
  bool Exhausted() const { return work_left_ < 0; }

  static constexpr int64_t kMaxPageBytes = 27 + 255 + 255 * 255;

 private:
  // The bytes the sync checksums at its position when their whole page is held (0: none).
  int64_t ClaimedPageBytes() const {
    const unsigned char* at = sync_.data + sync_.returned;
    const int64_t held = sync_.fill - sync_.returned;
    if (held < 27 || std::memcmp(at, "OggS", 4) != 0 || held < 27 + at[26]) return 0;
    int64_t bytes = 27 + at[26];
    for (int i = 0; i < at[26]; ++i) bytes += at[27 + i];
    return bytes <= held ? bytes : 0;
  }

  static constexpr int32_t kChunk = 4096;
  SoundSource& source_;
  ogg_sync_state sync_;
  int64_t offset_;
  int64_t& work_left_;
  int64_t limit_;
  int64_t begin_;  // where the reader started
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

// The decoder setup of the last link whose headers were read, kept while the next links of a
// chain bring the same identification and setup headers (a chain of one encoder's output).
class HeaderCache {
 public:
  HeaderCache() { Reset(); }
  ~HeaderCache() { Clear(); }
  HeaderCache(const HeaderCache&) = delete;
  HeaderCache& operator=(const HeaderCache&) = delete;

  // The setup the three header packets make; null when they make none.
  const vorbis_info* Read(const std::vector<unsigned char> (&packets)[3]) {
    if (valid_ && packets[0] == ident_ && packets[2] == setup_) return &info_;
    Clear();
    Reset();
    for (const std::vector<unsigned char>& bytes : packets) {
      ogg_packet packet{};
      packet.packet = const_cast<unsigned char*>(bytes.data());
      packet.bytes = static_cast<long>(bytes.size());
      packet.b_o_s = &bytes == &packets[0];
      if (vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0) return nullptr;
    }
    ident_ = packets[0];
    setup_ = packets[2];
    valid_ = true;
    return &info_;
  }

 private:
  void Reset() {
    vorbis_info_init(&info_);
    vorbis_comment_init(&comment_);
  }
  void Clear() {
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
    valid_ = false;
  }

  vorbis_info info_;
  vorbis_comment comment_;
  std::vector<unsigned char> ident_, setup_;
  bool valid_ = false;
};

// What the pages of a link's Vorbis stream tell, read as they pass: its format and its length
// in frames, counted as the decoder counts it (the last granule position less the samples
// before the first audio page's).
class LinkCounter {
 public:
  explicit LinkCounter(HeaderCache& cache) : cache_(cache) { ogg_stream_init(&stream_, 0); }
  ~LinkCounter() { ogg_stream_clear(&stream_); }
  LinkCounter(const LinkCounter&) = delete;
  LinkCounter& operator=(const LinkCounter&) = delete;

  void Start(int serial) {
    ogg_stream_reset_serialno(&stream_, serial);
    link_ = Link{};
  }
  void Page(ogg_page& page) {
    const ogg_int64_t granule = ogg_page_granulepos(&page);
    if (granule != -1) link_.last_granule = granule;
    if (link_.offset_known || link_.failed) return;
    const bool after_headers = link_.info != nullptr;
    if (ogg_stream_pagein(&stream_, &page) != 0) return;
    ogg_packet packet;
    for (int got; (got = ogg_stream_packetout(&stream_, &packet)) != 0;) {
      if (got < 0) continue;  // a hole
      if (!link_.info) {
        link_.packets[link_.headers++].assign(packet.packet, packet.packet + packet.bytes);
        if (link_.headers < 3) continue;
        link_.info = cache_.Read(link_.packets);
        link_.failed = !link_.info;
        if (link_.failed) return;
        continue;
      }
      const long block = vorbis_packet_blocksize(const_cast<vorbis_info*>(link_.info), &packet);
      if (block < 0) continue;
      if (link_.last_block != -1) link_.accumulated += (link_.last_block + block) >> 2;
      link_.last_block = block;
    }
    if (after_headers && granule != -1) {
      link_.accumulated = granule - link_.accumulated;
      link_.offset_known = true;
    }
  }
  bool HasHeaders() const { return link_.info != nullptr; }
  int Channels() const { return link_.info ? link_.info->channels : 0; }
  long Rate() const { return link_.info ? link_.info->rate : 0; }
  int64_t Frames() const {
    const int64_t offset = std::max<int64_t>(link_.accumulated, 0);
    return std::max<int64_t>(std::max<int64_t>(link_.last_granule, 0) - offset, 0);
  }

 private:
  struct Link {
    std::vector<unsigned char> packets[3];  // the header packets as they come
    int headers = 0;
    const vorbis_info* info = nullptr;  // once the headers are read
    bool failed = false;                // they do not make a setup
    long last_block = -1;
    int64_t accumulated = 0;     // samples of the audio packets so far, then the first page's offset
    bool offset_known = false;   // a first audio page with a position has passed
    int64_t last_granule = -1;
  };

  HeaderCache& cache_;
  ogg_stream_state stream_;
  Link link_;
};

// What FindLinks found: the links' views and what their pages tell.
struct LinkFacts {
  bool headers = false;  // its three headers make a decoder setup
  int channels = 0;
  long rate = 0;
  int64_t frames = 0;
};
struct FoundLinks {
  std::vector<LinkView> views;
  std::vector<LinkFacts> facts;  // one for each view, when the pass counted them
  bool too_many_streams = false;
  bool exhausted = false;  // the work limit was spent before the pass ended
};

// The first page lies near the start, or the file is no Ogg stream: the decoder, given the
// whole, refuses it after as short a search.
constexpr int64_t kFirstPageSearch = 64 * 1024;
// How far before a view's end the decoder begins its search for the view's last page.
constexpr int64_t kDecoderLookBack = 64 * 1024;

// The links of the file as vorbisfile tells them apart, in one pass over its pages: a link
// begins with a run of pages that begin streams (the first Vorbis one among them is the
// link's sound) and ends with the last page of its Vorbis stream; the next begins at a page
// that begins a stream of a serial number the link did not start. The first link's view
// begins at the file's first byte (vorbisfile judges what lies before its first page); a
// file whose first page begins no stream is one view of the whole file, for the decoder to
// refuse. The pass stops at the first link past the most a chain may have, or at the first
// stream past the most a link may begin (too_many_streams), or when the work limit is spent.
FoundLinks FindLinks(SoundSource& source, int64_t& work) {
  FoundLinks found;
  OggPageReader pages(source, 0, work);
  ogg_page page;
  if (!pages.Next(page, kFirstPageSearch) || !ogg_page_bos(&page)) {
    found.exhausted = pages.Exhausted();
    found.views = {LinkView{&source, 0, source.Size()}};
    return found;
  }
  HeaderCache cache;
  LinkCounter counter(cache);
  const auto count_link = [&] {
    found.facts.push_back({counter.HasHeaders(), counter.Channels(), counter.Rate(), counter.Frames()});
  };
  std::vector<int> serials;  // the streams the current link began
  int vorbis_serial = 0;
  bool has_vorbis = false;
  bool starting = false;  // still in the link's run of pages that begin streams
  do {
    const int serial = ogg_page_serialno(&page);
    const bool begins = ogg_page_bos(&page) != 0;
    const bool listed = begins && std::find(serials.begin(), serials.end(), serial) != serials.end();
    if (begins && !starting && !listed) {
      if (!found.views.empty()) count_link();
      found.views.push_back({&source, found.views.empty() ? 0 : pages.PageStart(), pages.PageEnd()});
      if (found.views.size() > static_cast<size_t>(OggFile::kMaxLinks)) break;  // refused: read no further
      serials.clear();
      has_vorbis = false;
      starting = true;
      counter.Start(0);
    }
    starting = starting && begins;
    if (starting) {
      found.too_many_streams = serials.size() >= static_cast<size_t>(OggFile::kMaxStreams);
      if (found.too_many_streams) break;
      serials.push_back(serial);
      if (!has_vorbis && BeginsVorbis(page)) {
        has_vorbis = true;
        vorbis_serial = serial;
        counter.Start(serial);
      }
    }
    if (has_vorbis && serial == vorbis_serial) counter.Page(page);
    if (starting || (has_vorbis && serial == vorbis_serial)) found.views.back().end = pages.PageEnd();
  } while (pages.Next(page));
  count_link();
  found.exhausted = pages.Exhausted();
  return found;
}

// Whether the decoder, given the view of the file up to end, finds there the last page the
// search back found, of the link's Vorbis stream: it looks from 64 KiB before the view's end,
// and where it finds a page of a stream the link did not begin, or one that begins a stream
// after the link's first pages, it searches the view for links of its own (the installed one
// then keeps what it made on its way when such a link does not open).
bool DecoderFindsTheEnd(SoundSource& source, int64_t& work, const std::vector<int>& serials, int vorbis_serial,
                        int64_t data, int64_t end) {
  OggPageReader pages(source, std::max<int64_t>(0, end - kDecoderLookBack), work, end);
  ogg_page page;
  bool last_is_vorbis = false;
  while (pages.Next(page)) {
    const int serial = ogg_page_serialno(&page);
    const bool listed = std::find(serials.begin(), serials.end(), serial) != serials.end();
    if (!listed || (pages.PageStart() >= data && ogg_page_bos(&page))) return false;
    last_is_vorbis = serial == vorbis_serial && pages.PageEnd() == end;
  }
  return last_is_vorbis && !pages.Exhausted();
}

// Whether the bytes from `from` on, up to a page that reaches `to` or past, are pages laid end
// to end, each of a stream the link began and none beginning a stream: read by their headers
// alone, a few dozen bytes a page. False at anything else (a page of another stream, one that
// begins a stream, bytes that are no page): there another link may lie, and the whole pass
// over the pages tells. A chain whose first and last links are one stream ends as a file of
// one link does; its middle links are found here.
bool OnlyLinkPagesBetween(SoundSource& source, const std::vector<int>& serials, int64_t from, int64_t to) {
  constexpr int32_t kFirstRead = 27 + 64;  // a page's header and the segment table of a 16 KiB page, at once
  unsigned char header[27 + 255];
  for (int64_t at = from; at < to;) {
    if (platform::StopRequested() || !source.Seek(at)) return false;
    const int32_t got = source.Read(header, kFirstRead);
    if (got < 27 || std::memcmp(header, "OggS", 4) != 0) return false;
    const int segments = header[26];
    if (27 + segments > got && source.Read(header + got, 27 + segments - got) != 27 + segments - got) return false;
    ogg_page page{header, 27 + segments, nullptr, 0};
    const int serial = ogg_page_serialno(&page);
    if (ogg_page_version(&page) != 0 || ogg_page_bos(&page) ||
        std::find(serials.begin(), serials.end(), serial) == serials.end()) {
      return false;
    }
    at += 27 + segments;
    for (int i = 0; i < segments; ++i) at += header[27 + i];
  }
  return true;
}

// An ordinary file, found reading its first pages, its end and the headers of the pages
// between: one link whose last pages, searched back from the end, are all of the streams it
// began, and whose pages between are too (none begins another stream). Its view ends with its
// last Vorbis page. False when the file is not so or cannot tell: the whole pass over its
// pages says what it is. A first link that begins more streams than a link may is found here
// too (too_many_streams), read no further.
bool FindSingleLink(SoundSource& source, int64_t& work, LinkView& view, bool& too_many_streams) {
  std::vector<int> serials;
  int vorbis_serial = 0;
  bool has_vorbis = false;
  int64_t data = 0;  // where the run of pages that begin streams ends
  {
    OggPageReader pages(source, 0, work);
    ogg_page page;
    if (!pages.Next(page, kFirstPageSearch) || !ogg_page_bos(&page)) return false;
    do {
      const int serial = ogg_page_serialno(&page);
      data = pages.PageStart();
      if (!ogg_page_bos(&page) || std::find(serials.begin(), serials.end(), serial) != serials.end()) break;
      too_many_streams = serials.size() >= static_cast<size_t>(OggFile::kMaxStreams);
      if (too_many_streams) return false;
      serials.push_back(serial);
      if (!has_vorbis && BeginsVorbis(page)) {
        has_vorbis = true;
        vorbis_serial = serial;
      }
      data = pages.PageEnd();
    } while (pages.Next(page, data + OggPageReader::kMaxPageBytes));  // the run's pages lie together
    if (!has_vorbis) return false;
  }
  // Back from the end in growing pieces, the first as long as the decoder's look back: bytes
  // after the pages are read once. Where the file ends with the link's last Vorbis page, the
  // first piece has shown what the decoder will find.
  int64_t chunk = kDecoderLookBack;
  for (int64_t to = source.Size(); to > data; chunk = std::min<int64_t>(2 * chunk, 1 << 20)) {
    const int64_t from = std::max(data, to - chunk);
    OggPageReader pages(source, from, work);
    ogg_page page;
    bool any = false;
    int64_t vorbis_end = -1;
    bool last_is_vorbis = false;
    while (pages.Next(page, to - from + OggPageReader::kMaxPageBytes) && pages.PageStart() < to) {
      const int serial = ogg_page_serialno(&page);
      if (ogg_page_bos(&page) || std::find(serials.begin(), serials.end(), serial) == serials.end()) return false;
      any = true;
      last_is_vorbis = serial == vorbis_serial;
      if (last_is_vorbis) vorbis_end = pages.PageEnd();
    }
    if (pages.Exhausted()) return false;
    if (any) {
      const bool seen = to == source.Size() && chunk == kDecoderLookBack && last_is_vorbis && vorbis_end == to;
      if (vorbis_end < 0 || (!seen && !DecoderFindsTheEnd(source, work, serials, vorbis_serial, data, vorbis_end))) {
        return false;
      }
      if (!OnlyLinkPagesBetween(source, serials, data, from)) return false;  // the end search read from there
      view = {&source, 0, vorbis_end};
      return true;
    }
    to = from;
  }
  return false;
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
  FoundLinks found;
  const int64_t size = source_.Size();
  // The page search may cost a few times what reading the file once does, never more.
  int64_t work = 3 * std::max<int64_t>(size, 0) + (1 << 20);
  LinkView single;
  if (size < 0) {
    found.views = {{&source_, 0, -1}};  // a stream that cannot tell its size is read as it comes
  } else if (FindSingleLink(source_, work, single, found.too_many_streams)) {
    found.views = {single};
  } else if (!found.too_many_streams) {
    found = FindLinks(source_, work);
  }
  if (platform::StopRequested()) {  // the program is ending: no sound, and no line of it
    Close();
    return false;
  }
  if (found.exhausted) {
    LogError("File %s holds more that looks like Ogg pages but is none than can be searched.", path);
    Close();
    return false;
  }
  if (found.views.size() > static_cast<size_t>(kMaxLinks) || found.too_many_streams) {
    if (found.too_many_streams) LogError("File %s has a link that begins more than %d streams.", path, kMaxStreams);
    else LogError("File %s is a chain of more than %d Ogg Vorbis links.", path, kMaxLinks);
    Close();
    return false;
  }
  links_ = std::move(found.views);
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
  const ogg_int64_t first_frames = ov_pcm_total(&vorbis_, -1);
  if (first_frames < 0) {
    LogError("File %s does not have seekable beatstream.", path);
    Close();
    return false;
  }
  // The later links are counted from what the page pass read: the decoder opens each as it is
  // reached. A link of another rate or channel count than the first is left out: the buffer
  // plays one format.
  int64_t frames = first_frames;
  std::vector<LinkView> kept = {links_[0]};
  int32_t other_format = 0;
  for (size_t link = 1; link < links_.size(); ++link) {
    const LinkFacts& facts = found.facts[link];
    if (!facts.headers) {
      LogError("File %s is a chain of Ogg Vorbis links whose later link has no headers.", path);
      Close();
      return false;
    }
    if (facts.channels != format.channels || facts.rate != static_cast<long>(format.samples_per_sec)) {
      ++other_format;
      continue;
    }
    kept.push_back(links_[link]);
    frames += facts.frames;
  }
  if (frames > std::numeric_limits<int32_t>::max() / format.block_align) {
    LogError("File %s is too long to play.", path);
    Close();
    return false;
  }
  if (other_format > 0) {
    LogError("File %s has links of another rate or channel count than its first (%u Hz, %u channels): %d left out.",
             path, format.samples_per_sec, format.channels, other_format);
  }
  if (frames == 0) {
    LogError("File %s holds no samples to play: its granule positions count none.", path);
    Close();
    return false;
  }
  links_ = std::move(kept);
  SetData(format, static_cast<int32_t>(frames) * format.block_align,
          static_cast<float>(static_cast<double>(frames) / format.samples_per_sec));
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
