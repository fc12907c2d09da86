/*
 * Implements the byte streams declared in stream.h and the value readers and writers that encode
 * engine types little-endian. Writers build each value in a small byte array and pass it to
 * OutStream::Write, which buffers it and hands it to WriteRaw on Flush, or passes a large write
 * straight on. Readers go through ReadExact, which copies from memory when the source lies there
 * and otherwise falls back to Read. Length-prefixed values are checked by ReadCount before
 * ReadBytes allocates, and every reader adds what it consumed to Position itself.
 */
#include "core/files/stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "core/base/inline_string.h"
#include "core/math/geometry2d.h"
#include "core/math/math3d.h"

namespace {

// For sources of unknown size, ReadBytes grows its buffer by this step, so a claimed length of a
// million bytes is allocated 64 KiB at a time, and only while bytes keep arriving.
constexpr int32_t kUnknownSizeChunk = 64 * 1024;  // growth step when a source's size is unknown

// Least significant byte first, the order GetU32 reverses: 0x01020304 becomes 04 03 02 01.
void PutU32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

using stream_detail::GetU32;
using stream_detail::ReadExact;

// The 64-byte buffer limits count to 16, enough for a Mat4. On a short read ReadExact leaves zeros
// in the missing bytes, so every float still gets a value and false is returned.
bool ReadFloats(InStream& in, float* values, int32_t count) {
  uint8_t bytes[64];
  const bool ok = ReadExact(in, bytes, 4 * count);
  for (int32_t i = 0; i < count; ++i) values[i] = std::bit_cast<float>(GetU32(bytes + 4 * i));
  return ok;
}

// All floats are encoded first and passed to Write in one call rather than one call per float.
bool WriteFloats(OutStream& out, const float* values, int32_t count) {
  uint8_t bytes[64];
  for (int32_t i = 0; i < count; ++i) PutU32(bytes + 4 * i, std::bit_cast<uint32_t>(values[i]));
  return out.Write(bytes, 4 * count);
}

// An N x N matrix of float32, row by row.
template <int N, typename Matrix>
bool WriteMatrix(OutStream& out, const Matrix& value) {
  // Row-major order: m[r][c] goes to index N*r+c, so for N=4 m[1][2] is the seventh float written.
  float v[N * N];
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) v[N * r + c] = value.m[r][c];
  return WriteFloats(out, v, N * N);
}

template <int N, typename Matrix>
bool ReadMatrix(InStream& in, Matrix& value) {
  float v[N * N];
  const bool ok = ReadFloats(in, v, N * N);
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) value.m[r][c] = v[N * r + c];
  return ok;
}

// A length above INT32_MAX fails before any byte is written, so no truncated count reaches the
// stream.
bool WriteLength(OutStream& out, size_t length) {
  if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
  return out.WriteI32(static_cast<int32_t>(length));
}

// Reads an int32 count of items of item_size bytes and checks it against what the stream
// has left: a negative count, or more bytes than remain where the size is known, fails.
bool ReadCount(InStream& in, int32_t item_size, int32_t& count) {
  count = 0;
  if (!ReadI32(in, count)) return false;
  // The product is taken in 64 bits so it cannot overflow. For example, count 10 with item_size 12
  // needs 120 bytes, which fails with 100 left; with the size unknown (left -1) only the int32
  // limit applies.
  const int64_t bytes = static_cast<int64_t>(count) * item_size;
  const int32_t left = in.Remaining();
  if (count < 0 || bytes > std::numeric_limits<int32_t>::max() || (left >= 0 && bytes > left)) {
    count = 0;
    return false;
  }
  return true;
}

// Reads n bytes into out. Where the size is unknown the buffer grows with what arrives, so a
// lying count cannot make it allocate more than the source really holds.
bool ReadBytes(InStream& in, int32_t n, std::string& out) {
  out.clear();
  // With a known size, ReadCount has already bounded n, so a single resize suffices. With an
  // unknown size, n=200000 arrives as 65536, 65536, 65536 and 3392.
  const int32_t step = in.Size() < 0 ? kUnknownSizeChunk : std::max(n, 1);
  int32_t done = 0;
  while (done < n) {
    const int32_t chunk = std::min(step, n - done);
    out.resize(static_cast<size_t>(done + chunk));
    // Read does not move Position, so each chunk's count is added here. A short chunk means the
    // source ran dry, and the partial bytes are dropped.
    const int32_t got = std::clamp(in.Read(out.data() + done, chunk), 0, chunk);
    in.Advance(got);
    done += got;
    if (got < chunk) {
      out.clear();
      return false;
    }
  }
  return true;
}

}  // namespace

bool stream_detail::ReadExactSlow(InStream& in, uint8_t* bytes, int32_t n) {
  const int32_t got = std::clamp(in.ReadDirect(bytes, n), 0, n);
  in.Advance(got);
  if (got == n) return true;
  // The bytes that never arrived are zeroed so that decoding a short read yields zeros, not
  // leftover stack contents.
  std::memset(bytes + got, 0, static_cast<size_t>(n - got));
  return false;
}

// ---- InStream -------------------------------------------------------------------------

const char* InStream::ReadShortString() {
  // thread_local keeps threads apart, but the same thread's next call still overwrites this text.
  thread_local char buffer[kShortStringSize];
  buffer[0] = 0;
  int32_t n = 0;
  if (!ReadI32(*this, n) || n <= 0) return buffer;
  const int32_t left = Remaining();
  if (left >= 0 && n > left) return buffer;  // a lying length: nothing is read
  // For n=3000, 2047 characters are kept and the other 953 are skipped, so Position ends after the
  // whole stored text.
  const int32_t keep = std::min(n, kShortStringSize - 1);
  const int32_t got = std::clamp(Read(buffer, keep), 0, keep);
  Advance(got);
  buffer[got] = 0;
  if (got == keep && n > keep) Advance(std::max(0, Read(nullptr, n - keep)));
  return buffer;
}

// ---- FileInStream ---------------------------------------------------------------------

bool FileInStream::Open(const char* path) {
  // Closing first lets one stream be reopened. path_ is set even on failure, so Name reports the
  // path that was tried.
  Close();
  path_ = path ? path : "";
  position_ = 0;
  size_ = 0;
  offset_ = 0;
  if (!path || !file_.OpenRead(path)) return false;
  // Size and Position are int32, so a larger file is refused rather than reported with a wrapped
  // size.
  if (file_.Size() > std::numeric_limits<int32_t>::max()) {  // beyond what Size can tell
    file_.Close();
    return false;
  }
  size_ = static_cast<int32_t>(file_.Size());
  return true;
}

void FileInStream::Close() { file_.Close(); }

int32_t FileInStream::Read(void* buffer, int32_t n) {
  if (!file_.IsOpen() || n <= 0) return 0;
  if (!buffer) {
    // A skip is clipped at the end of the file: with size 100, offset 90 and n 50, only 10 bytes
    // are skipped.
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(n, std::max<int64_t>(0, size_ - offset_)));
    if (count == 0 || !file_.Skip(count)) return 0;
    offset_ += count;
    return count;
  }
  const int32_t got = file_.Read(buffer, n);
  offset_ += got;
  return got;
}

// ---- MemInStream ----------------------------------------------------------------------

MemInStream::MemInStream() : owned_(new uint8_t[kOwnBlockSize]()), capacity_(kOwnBlockSize) {
  block_ = owned_;
  size_ = 0;
  memory_ = block_;
  memory_size_ = capacity_;
}

MemInStream::MemInStream(const void* block, int32_t size)
    : block_(static_cast<const uint8_t*>(block)), capacity_(block && size > 0 ? size : 0) {
  size_ = capacity_;
  memory_ = block_;
  memory_size_ = capacity_;
}

MemInStream::~MemInStream() { delete[] owned_; }

bool MemInStream::SetSize(int32_t size) {
  // Only an owned block's size may change, and never beyond the 8192 bytes it holds.
  if (!owned_ || size < 0 || size > capacity_) return false;
  size_ = size;
  return true;
}

int32_t MemInStream::Read(void* buffer, int32_t n) {
  if (!block_ || n <= 0 || position_ < 0) return 0;
  // The smaller of Size and capacity bounds the read, as in ReadDirect, so both paths return the
  // same bytes.
  const int32_t left = std::min(size_, capacity_) - position_;
  if (left <= 0) return 0;
  const int32_t count = std::min(n, left);
  if (buffer) std::memcpy(buffer, block_ + position_, static_cast<size_t>(count));
  return count;
}

// ---- OutStream ------------------------------------------------------------------------

OutStream::~OutStream() = default;

// The base takes every byte and keeps none; this is how CountStream's Total counts everything
// written.
int32_t OutStream::WriteRaw(const void*, int32_t n) { return std::max(n, 0); }

void OutStream::Flush() {
  if (fill_ == 0) return;
  // The count is clamped so a sink cannot inflate Total. A short hand-off makes the failure
  // sticky, and the buffer is emptied either way, so untaken bytes are dropped.
  const int32_t put = std::clamp(WriteRaw(buffer_, fill_), 0, fill_);
  if (put != fill_) failed_ = true;
  total_ += put;
  fill_ = 0;
}

bool OutStream::Write(const void* bytes, int32_t n) {
  // Bad arguments return false without marking the stream failed.
  if (n < 0 || (n > 0 && !bytes)) return false;
  if (failed_) return false;
  if (n == 0) return true;
  // Pending bytes are flushed first so they reach the sink before these: with fill 4000 and n 200,
  // the 4000 are flushed and then the 200 are buffered.
  if (fill_ + n > kBufferSize) Flush();
  if (n <= kBufferSize) {
    std::memcpy(buffer_ + fill_, bytes, static_cast<size_t>(n));
    fill_ += n;
  } else {
    // A write larger than the whole buffer goes straight to WriteRaw after the flush above, which
    // keeps byte order.
    const int32_t put = std::clamp(WriteRaw(bytes, n), 0, n);
    if (put != n) failed_ = true;
    total_ += put;
  }
  return !failed_;
}

bool OutStream::WriteByte(uint8_t value) { return Write(&value, 1); }

bool OutStream::WriteU16(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return Write(bytes, 2);
}

bool OutStream::WriteU32(uint32_t value) {
  uint8_t bytes[4];
  PutU32(bytes, value);
  return Write(bytes, 4);
}

bool OutStream::WriteFloat(float value) { return WriteU32(std::bit_cast<uint32_t>(value)); }

bool OutStream::WriteBlock16(const void* block) {
  if (!block) return false;
  uint32_t values[4];
  // The block is read as four uint32 values through memcpy and written back little-endian, the
  // layout ReadBlock16 expects.
  std::memcpy(values, block, sizeof(values));
  uint8_t bytes[16];
  for (int i = 0; i < 4; ++i) PutU32(bytes + 4 * i, values[i]);
  return Write(bytes, 16);
}

bool OutStream::WriteCString(const char* text) {
  const size_t length = text ? std::strlen(text) : 0;
  return WriteLength(*this, length) && Write(text, static_cast<int32_t>(length));
}

// ---- FileOutStream --------------------------------------------------------------------

FileOutStream::FileOutStream(const char* path) : path_(path ? path : "") {
  created_ = path && file_.OpenWrite(path);
  // With the stream marked failed, every Write returns false at once instead of buffering bytes
  // that have no file to go to.
  if (!created_) MarkFailed();  // writes are refused, not buffered for a file that is not there
}

void FileOutStream::Close() {
  if (!file_.IsOpen()) return;
  Flush();
  file_.Close();
}

int32_t FileOutStream::WriteRaw(const void* bytes, int32_t n) { return file_.Write(bytes, n); }

// ---- MemOutStream ---------------------------------------------------------------------

MemOutStream::MemOutStream(int32_t capacity) {
  capacity_ = std::max(capacity, 0);
  if (capacity_ > 0) block_ = new (std::nothrow) uint8_t[static_cast<size_t>(capacity_)];
  if (!block_) capacity_ = 0;
}

MemOutStream::~MemOutStream() { delete[] block_; }

int32_t MemOutStream::WriteRaw(const void* bytes, int32_t n) {
  if (!bytes || n <= 0) return 0;
  // The sum is taken in 64 bits so used_ + n cannot overflow before the check.
  const int64_t need = static_cast<int64_t>(used_) + n;
  if (need > capacity_) {
    // Grow geometrically so that many small flushes stay linear in the bytes written.
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    if (need > kLimit) return 0;
    // With capacity 8192, used 8000 and n 4096, the need is 12096, so the new capacity is
    // max(13120, 16384) = 16384. A failed allocation returns 0 and keeps the old block.
    const int64_t grown = std::min(kLimit, std::max(need + 1024, static_cast<int64_t>(capacity_) * 2));
    auto* block = new (std::nothrow) uint8_t[static_cast<size_t>(grown)];
    if (!block) return 0;
    if (used_ > 0) std::memcpy(block, block_, static_cast<size_t>(used_));
    delete[] block_;
    block_ = block;
    capacity_ = static_cast<int32_t>(grown);
  }
  std::memcpy(block_ + used_, bytes, static_cast<size_t>(n));
  used_ += n;
  return n;
}

// ---- Value writers --------------------------------------------------------------------

bool WriteVec2(OutStream& out, const Vec2& value) {
  const float v[2] = {value.x, value.y};
  return WriteFloats(out, v, 2);
}

bool WriteVec3(OutStream& out, const Vec3& value) {
  const float v[3] = {value.x, value.y, value.z};
  return WriteFloats(out, v, 3);
}

bool WriteMat3(OutStream& out, const Mat3& value) { return WriteMatrix<3>(out, value); }

bool WriteMat4(OutStream& out, const Mat4& value) { return WriteMatrix<4>(out, value); }

bool WriteInlineString(OutStream& out, const InlineString& text) {
  return out.WriteI32(text.Length()) && out.Write(text.c_str(), text.Length());
}

bool WriteStdString(OutStream& out, const std::string& text) {
  return WriteLength(out, text.size()) && out.Write(text.data(), static_cast<int32_t>(text.size()));
}

bool WriteVec3Array(OutStream& out, const std::vector<Vec3>& values) {
  if (!WriteLength(out, values.size())) return false;
  for (const Vec3& v : values) {
    if (!WriteVec3(out, v)) return false;
  }
  return out.IsOk();
}

// ---- Value readers --------------------------------------------------------------------

bool ReadBlock16(InStream& in, void* block) {
  if (!block) return false;
  uint8_t bytes[16];
  // The bytes are decoded even after a short read, so the block receives zeros for the missing
  // bytes.
  const bool ok = ReadExact(in, bytes, 16);
  uint32_t values[4];
  for (int i = 0; i < 4; ++i) values[i] = GetU32(bytes + 4 * i);
  std::memcpy(block, values, sizeof(values));
  return ok;
}

bool ReadVec2(InStream& in, Vec2& value) {
  float v[2];
  const bool ok = ReadFloats(in, v, 2);
  value.x = v[0];
  value.y = v[1];
  return ok;
}

bool ReadVec3(InStream& in, Vec3& value) {
  float v[3];
  const bool ok = ReadFloats(in, v, 3);
  value = Vec3{v[0], v[1], v[2]};
  return ok;
}

bool ReadMat3(InStream& in, Mat3& value) { return ReadMatrix<3>(in, value); }

bool ReadMat4(InStream& in, Mat4& value) { return ReadMatrix<4>(in, value); }

bool ReadStdString(InStream& in, std::string& text) {
  text.clear();
  int32_t n = 0;
  // ReadCount rejects a lying length before ReadBytes allocates anything, where the stream's size
  // is known.
  return ReadCount(in, 1, n) && ReadBytes(in, n, text);
}

bool ReadInlineString(InStream& in, InlineString& text) {
  // From memory that holds the whole text: taken in place (Assign keeps a zero byte's rule).
  // Anything else, a lying length too, goes the general way from the start.
  int32_t length = 0;
  if (const char* chars = PeekStoredText(in, length)) {
    text.Assign(chars, length);
    // Advances past the 4-byte length and the characters together, as the general path would.
    in.Advance(4 + length);
    return true;
  }
  int32_t n = 0;
  if (!ReadCount(in, 1, n)) {
    text = InlineString();
    return false;
  }
  // With the size unknown, ReadCount cannot bound n, so the bytes are gathered first and the text
  // is sized by what actually arrived.
  if (in.Size() < 0) {  // the bytes must arrive before the text is sized
    std::string bytes;
    const bool ok = ReadBytes(in, n, bytes);
    text.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    return ok;
  }
  // The count fits what the stream holds: read straight into the text.
  text.SetLength(n);
  const int32_t got = std::clamp(in.ReadDirect(text.data(), n), 0, n);
  in.Advance(got);
  if (got < n) {
    text = InlineString();
    return false;
  }
  // As Assign does: the text ends at its first zero byte, the bytes after it are zeros.
  if (const void* zero = std::memchr(text.data(), 0, static_cast<size_t>(n))) {
    const auto at = static_cast<size_t>(static_cast<const char*>(zero) - text.data());
    std::memset(text.data() + at, 0, static_cast<size_t>(n) - at);
  }
  return true;
}

bool ReadVec3Array(InStream& in, std::vector<Vec3>& values) {
  values.clear();
  int32_t count = 0;
  std::string bytes;
  // Item size 12 makes ReadCount guarantee that 12*count fits in an int32, so the product cannot
  // overflow.
  if (!ReadCount(in, 12, count) || !ReadBytes(in, 12 * count, bytes)) return false;
  values.resize(static_cast<size_t>(count));
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* p = data + 12 * i;
    values[i] = Vec3{std::bit_cast<float>(GetU32(p)), std::bit_cast<float>(GetU32(p + 4)),
                     std::bit_cast<float>(GetU32(p + 8))};
  }
  return true;
}
