#pragma once
// Byte sources and sinks. Every byte the engine reads from or writes to a file or a memory
// block goes through InStream (a source with a size and a position) or OutStream (a sink
// that gathers small writes in a 4096-byte buffer). All multi-byte values are little-endian.
// A read never moves InStream::Position by itself: the caller (and every reader below) adds
// the count it got. Streams log nothing; a failed open shows as !IsOk(), a failed read as a
// short count, and a failed write as a sticky error (IsOk() false) that the owner reports.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/files.h"

class InlineString;
struct Vec2;
struct Vec3;
struct Mat3;
struct Mat4;

// A byte source with a size (-1 when unknown) and a consumed-bytes position.
class InStream {
 public:
  static constexpr int32_t kShortStringSize = 2048;  // ReadShortString's buffer, terminator included

  virtual ~InStream() = default;
  virtual void Close() = 0;                          // releases the source; later reads return 0
  virtual const char* Name() const = 0;              // the path, or the kind of stream
  virtual int32_t Read(void* buffer, int32_t n) = 0; // copies up to n bytes; null buffer skips
  virtual bool IsOk() const = 0;                     // the source is usable

  int32_t Size() const { return size_; }          // bytes in the source; -1 when unknown
  int32_t Position() const { return position_; }  // bytes consumed so far
  void Advance(int32_t n) { position_ += n; }      // adds a count read by the caller
  int32_t Remaining() const {                      // Size - Position (>= 0); -1 when size unknown
    if (size_ < 0) return -1;
    const int32_t left = size_ - (position_ > 0 ? position_ : 0);
    return left > 0 ? left : 0;
  }

  // Reads an int32 length and up to 2047 characters into one buffer shared by all calls on
  // this thread, skipping the rest; the text stays valid until the next call. Never null.
  const char* ReadShortString();

  // The next n bytes (n >= 0) when the source lies in memory and holds all of them, else
  // null: the value readers below take them from there without a virtual call. Does not move
  // Position.
  const uint8_t* PeekDirect(int32_t n) const {
    if (!memory_ || position_ < 0) return nullptr;
    const int32_t end = size_ < memory_size_ ? size_ : memory_size_;
    return n <= end - position_ ? memory_ + position_ : nullptr;
  }

  // What Read gives, for the value readers below: from a source that lies in memory the
  // bytes are copied without a virtual call.
  int32_t ReadDirect(void* buffer, int32_t n) {
    if (!memory_) return Read(buffer, n);
    if (n <= 0 || position_ < 0) return 0;
    const int32_t left = (size_ < memory_size_ ? size_ : memory_size_) - position_;
    if (left <= 0) return 0;
    const int32_t count = n < left ? n : left;
    if (buffer) std::memcpy(buffer, memory_ + position_, static_cast<size_t>(count));
    return count;
  }

 protected:
  int32_t size_ = -1;
  int32_t position_ = 0;
  // A source in memory: its bytes (memory_size_ of them, of which Size count), else null.
  // Set only by a stream whose Read copies exactly these.
  const uint8_t* memory_ = nullptr;
  int32_t memory_size_ = 0;
};

// Reads the file at an engine path; Size is the file's size. A missing file gives !IsOk().
class FileInStream : public InStream {
 public:
  FileInStream() { size_ = 0; }
  explicit FileInStream(const char* path) { Open(path); }
  ~FileInStream() override { Close(); }
  FileInStream(const FileInStream&) = delete;
  FileInStream& operator=(const FileInStream&) = delete;

  bool Open(const char* path);  // closes any open file, then opens; position back to 0
  void Close() override;
  const char* Name() const override { return path_.c_str(); }
  int32_t Read(void* buffer, int32_t n) override;  // at the file pointer; skips stay in the file
  bool IsOk() const override { return file_.IsOpen(); }

 private:
  std::string path_;
  platform::File file_;
  int64_t offset_ = 0;  // where the file pointer is, so a skip never passes the end
};

// Reads a memory block: its own 8192-byte block (Size 0 until SetSize) or a caller's block.
class MemInStream : public InStream {
 public:
  static constexpr int32_t kOwnBlockSize = 8192;

  MemInStream();                                 // owns an 8192-byte block, Size 0
  MemInStream(const void* block, int32_t size);  // the caller's block stays the caller's
  ~MemInStream() override;
  MemInStream(const MemInStream&) = delete;
  MemInStream& operator=(const MemInStream&) = delete;

  void Close() override {}
  const char* Name() const override { return "MemInStream"; }
  // At Position, never past the block's end; final, as ReadDirect copies the block itself.
  int32_t Read(void* buffer, int32_t n) final;
  bool IsOk() const override { return block_ != nullptr; }

  uint8_t* OwnBlock() { return owned_; }  // the owned block to fill, null over a caller's block
  bool SetSize(int32_t size);             // bytes of the owned block that count; false beyond it

 private:
  const uint8_t* block_ = nullptr;
  uint8_t* owned_ = nullptr;  // block_ when the stream owns it
  int32_t capacity_ = 0;      // bytes that block_ really holds
};

// A byte sink with a 4096-byte buffer. Bytes written so far = Total() + Fill(). The base
// itself discards what it is handed; bytes still pending when a stream is destroyed without
// Close are lost (FileOutStream closes itself first).
class OutStream {
 public:
  static constexpr int32_t kBufferSize = 4096;

  OutStream() = default;
  virtual ~OutStream();
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;

  virtual void Close() {}                                   // flushes where there is a target
  virtual int32_t WriteRaw(const void* bytes, int32_t n);   // hands bytes on; returns those taken
  virtual bool IsOk() const { return !failed_; }            // no write has failed, target usable
  virtual const char* Name() const { return "OutStream"; }

  void Flush();                             // hands the pending bytes to WriteRaw
  bool Write(const void* bytes, int32_t n); // appends n bytes; false once the stream has failed
  int32_t Total() const { return total_; }  // bytes WriteRaw took
  int32_t Fill() const { return fill_; }    // bytes pending in the buffer

  bool WriteByte(uint8_t value);
  bool WriteU16(uint16_t value);
  bool WriteU32(uint32_t value);
  bool WriteI32(int32_t value) { return WriteU32(static_cast<uint32_t>(value)); }
  bool WriteFloat(float value);                 // the float's 32 bits
  bool WriteBlock16(const void* block);         // four 32-bit values (a Rect), 16 bytes
  bool WriteCString(const char* text);          // int32 length, then the characters; null is ""

 protected:
  void MarkFailed() { failed_ = true; }  // a write that could not be done

 private:
  uint8_t buffer_[kBufferSize];
  int32_t total_ = 0;
  int32_t fill_ = 0;
  bool failed_ = false;
};

// Creates (or empties) the file at an engine path at construction.
class FileOutStream : public OutStream {
 public:
  explicit FileOutStream(const char* path);
  ~FileOutStream() override { Close(); }

  void Close() override;  // flushes, then closes the file; idempotent
  int32_t WriteRaw(const void* bytes, int32_t n) override;  // 0 once closed
  bool IsOk() const override { return created_ && OutStream::IsOk(); }  // still true after Close
  const char* Name() const override { return path_.c_str(); }

 private:
  std::string path_;
  platform::File file_;
  bool created_ = false;
};

// Collects the bytes in a growing memory block; read Block() and Used() after Flush.
class MemOutStream : public OutStream {
 public:
  explicit MemOutStream(int32_t capacity = 8192);
  ~MemOutStream() override;

  int32_t WriteRaw(const void* bytes, int32_t n) override;
  const char* Name() const override { return "MemOutStream"; }

  const uint8_t* Block() const { return block_; }
  int32_t Used() const { return used_; }

 private:
  uint8_t* block_ = nullptr;
  int32_t capacity_ = 0;
  int32_t used_ = 0;
};

// Counts bytes and drops them: after Flush, Total() is the number written.
class CountStream : public OutStream {
 public:
  const char* Name() const override { return "CountStream"; }
};

// Value writers: each appends through the stream's buffer; false once the stream has failed.
bool WriteVec2(OutStream& out, const Vec2& value);   // two float32
bool WriteVec3(OutStream& out, const Vec3& value);   // three float32
bool WriteMat3(OutStream& out, const Mat3& value);   // nine float32, row by row
bool WriteMat4(OutStream& out, const Mat4& value);   // sixteen float32, row by row
bool WriteInlineString(OutStream& out, const InlineString& text);  // int32 length, characters
bool WriteStdString(OutStream& out, const std::string& text);      // int32 length, characters
bool WriteVec3Array(OutStream& out, const std::vector<Vec3>& values);  // int32 count, Vec3s

// Value readers: each adds what it consumed to the stream's Position. A short read leaves 0
// in the missing bytes and answers false. A length or count that is negative, or larger than
// what the stream has left where its size is known, fails before anything is allocated.
namespace stream_detail {
// Reads exactly n bytes (n <= 64) into a zeroed buffer through Read and adds what came to
// Position; the path of sources that do not lie in memory and of reads past the end.
bool ReadExactSlow(InStream& in, uint8_t* bytes, int32_t n);

inline bool ReadExact(InStream& in, uint8_t* bytes, int32_t n) {
  if (const uint8_t* from = in.PeekDirect(n)) {
    std::memcpy(bytes, from, static_cast<size_t>(n));
    in.Advance(n);
    return true;
  }
  return ReadExactSlow(in, bytes, n);
}

inline uint32_t GetU32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
         (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}
}  // namespace stream_detail

// The characters of a stored text (int32 length, then the characters) when the stream lies in
// memory and holds all of it, with length set; else null. Does not move Position.
inline const char* PeekStoredText(const InStream& in, int32_t& length) {
  const uint8_t* head = in.PeekDirect(4);
  if (!head) return nullptr;
  length = static_cast<int32_t>(stream_detail::GetU32(head));
  if (length < 0 || length > INT32_MAX - 4) return nullptr;
  const uint8_t* whole = in.PeekDirect(4 + length);
  return whole ? reinterpret_cast<const char*>(whole + 4) : nullptr;
}

inline bool ReadByte(InStream& in, uint8_t& value) { return stream_detail::ReadExact(in, &value, 1); }

inline bool ReadU16(InStream& in, uint16_t& value) {
  uint8_t bytes[2];
  const bool ok = stream_detail::ReadExact(in, bytes, 2);
  value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return ok;
}

inline bool ReadU32(InStream& in, uint32_t& value) {
  uint8_t bytes[4];
  const bool ok = stream_detail::ReadExact(in, bytes, 4);
  value = stream_detail::GetU32(bytes);
  return ok;
}

inline bool ReadI32(InStream& in, int32_t& value) {
  uint32_t raw = 0;
  const bool ok = ReadU32(in, raw);
  value = static_cast<int32_t>(raw);
  return ok;
}

inline bool ReadFloat(InStream& in, float& value) {
  uint32_t raw = 0;
  const bool ok = ReadU32(in, raw);
  std::memcpy(&value, &raw, sizeof(value));
  return ok;
}

bool ReadBlock16(InStream& in, void* block);  // four 32-bit values into 16 bytes
bool ReadVec2(InStream& in, Vec2& value);
bool ReadVec3(InStream& in, Vec3& value);
bool ReadMat3(InStream& in, Mat3& value);
bool ReadMat4(InStream& in, Mat4& value);
bool ReadInlineString(InStream& in, InlineString& text);  // empty on failure
bool ReadStdString(InStream& in, std::string& text);      // empty on failure
bool ReadVec3Array(InStream& in, std::vector<Vec3>& values);  // empty on failure
