#include "core/files/stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/base/inline_string.h"
#include "core/math/geometry2d.h"
#include "core/math/math3d.h"
#include "support/temp_folder.h"

namespace {

// Records every hand-over to WriteRaw; accepts at most `accept` bytes of each (-1: all).
class RecordingOutStream : public OutStream {
 public:
  // The requested size is logged before the cap is applied, so calls shows what the stream handed
  // over even when fewer bytes are taken; returning less than n is how a failing sink is
  // simulated.
  int32_t WriteRaw(const void* bytes, int32_t n) override {
    calls.push_back(n);
    // For example, accept 3 with n 4 stores three bytes and returns 3, while a negative accept
    // takes everything.
    const int32_t taken = accept < 0 ? n : std::min(n, accept);
    data.append(static_cast<const char*>(bytes), static_cast<size_t>(taken));
    return taken;
  }
  // Sizes of each WriteRaw call in order; an empty list means everything is still in the buffer.
  std::vector<int32_t> calls;
  // Only the bytes actually taken, compared against everything written once the stream is flushed.
  std::string data;
  int32_t accept = -1;
};

// A source over a byte string that does not know its size.
class UnknownSizeStream : public InStream {
 public:
  explicit UnknownSizeStream(std::string bytes) : bytes_(std::move(bytes)) {}
  void Close() override {}
  const char* Name() const override { return "unknown"; }
  bool IsOk() const override { return true; }
  int32_t Read(void* buffer, int32_t n) override {
    // left goes negative once position_ has been advanced past the end; the max with 0 clamps that
    // case and a negative n to a count of 0.
    const int32_t left = static_cast<int32_t>(bytes_.size()) - position_;
    const int32_t count = std::max(0, std::min(n, left));
    // A null buffer only counts bytes, which is how a skip works: Read(nullptr, n) followed by
    // Advance. Read itself never moves position_.
    if (buffer && count > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(count));
    return count;
  }

 private:
  std::string bytes_;
};

std::string Bytes(const MemOutStream& out) {
  // Copies exactly Used bytes so embedded zeros take part in the comparison.
  return std::string(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
}

std::string LengthPrefix(int32_t n) {
  std::string bytes(4, '\0');
  // The unsigned cast gives negative counts their two's-complement bytes: -1 becomes ff ff ff ff,
  // and 5 becomes 05 00 00 00.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(static_cast<uint32_t>(n) >> (8 * i));
  return bytes;
}

}  // namespace

TEST(OutStream, BuffersSmallWritesAndPassesLargeOnesThrough) {
  struct Case {
    const char* name;
    std::vector<int32_t> writes;
    std::vector<int32_t> raw_calls;
    int32_t total, fill;
  };
  // Writing exactly 4096 bytes fills the buffer without a raw call; one more byte flushes those
  // 4096 first. A 4097-byte write after 10 pending bytes flushes the 10, then passes the 4097
  // straight through, leaving Fill at 0. Total counts handed-over bytes, Fill the ones still
  // buffered.
  const Case cases[] = {
      {"exactly a buffer", {4096}, {}, 0, 4096},
      {"one byte more flushes the 4096 first", {4096, 1}, {4096}, 4096, 1},
      {"4097 after 10 pending", {10, 4097}, {10, 4097}, 4107, 0},
      {"large write into an empty buffer", {5000}, {5000}, 5000, 0},
      {"small writes that just fit", {4000, 96}, {}, 0, 4096},
      {"zero bytes do nothing", {0, 0}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingOutStream out;
    std::string expected;
    for (int32_t n : c.writes) {
      // Each write uses a letter derived from the bytes so far, so any reordering or loss shows up
      // in data.
      const std::string bytes(static_cast<size_t>(n), static_cast<char>('a' + expected.size() % 26));
      EXPECT_TRUE(out.Write(bytes.data(), n));
      expected += bytes;
    }
    EXPECT_EQ(out.calls, c.raw_calls);
    EXPECT_EQ(out.Total(), c.total);
    EXPECT_EQ(out.Fill(), c.fill);
    out.Flush();
    EXPECT_EQ(out.data, expected);  // nothing lost or reordered
    EXPECT_EQ(out.Total(), static_cast<int32_t>(expected.size()));
  }
}

TEST(OutStream, CountStreamCountsWhatWasWritten) {
  // 10 + 4096 + 5 = 4111: the count covers buffered and passed-through bytes alike, without
  // storing them.
  CountStream count;
  const std::string bytes(4096, 'x');
  count.Write(bytes.data(), 10);
  count.Write(bytes.data(), 4096);
  count.Write(bytes.data(), 5);
  count.Flush();
  EXPECT_EQ(count.Total(), 4111);
  EXPECT_TRUE(count.IsOk());
}

TEST(OutStream, FailedWriteIsStickyAndNotCounted) {
  RecordingOutStream out;
  out.accept = 3;
  // Four bytes fit in the buffer, so this succeeds; the failure only appears at Flush, when
  // WriteRaw takes 3 of them.
  EXPECT_TRUE(out.WriteU32(0x11223344));  // still pending in the buffer
  out.Flush();
  EXPECT_FALSE(out.IsOk());
  EXPECT_EQ(out.Total(), 3);
  // Once the stream has failed, writes return false and Total stays at the 3 bytes actually taken.
  EXPECT_FALSE(out.WriteByte(1));  // dropped once failed
  out.Flush();
  EXPECT_EQ(out.Total(), 3);

  RecordingOutStream large;
  large.accept = 100;
  const std::string block(5000, 'z');
  // 5000 exceeds the buffer, so the write goes straight to WriteRaw, and the short take of 100 is
  // reported at once.
  EXPECT_FALSE(large.Write(block.data(), 5000));
  EXPECT_EQ(large.Total(), 100);
  EXPECT_FALSE(large.IsOk());
}

TEST(OutStream, RejectsBadArguments) {
  RecordingOutStream out;
  // A negative count, null data and a null block are refused without marking the stream failed.
  EXPECT_FALSE(out.Write("abc", -1));
  EXPECT_FALSE(out.Write(nullptr, 3));
  EXPECT_FALSE(out.WriteBlock16(nullptr));
  EXPECT_TRUE(out.IsOk());  // misuse is refused, the stream stays usable
  EXPECT_EQ(out.Fill(), 0);
}

TEST(OutStream, NullCStringWritesLengthZero) {
  MemOutStream out;
  EXPECT_TRUE(out.WriteCString(nullptr));
  EXPECT_TRUE(out.WriteCString("ab"));
  out.Flush();
  // A null string is written as a zero length with no characters; "ab" is written as length 2 and
  // then its bytes, with no terminator.
  EXPECT_EQ(Bytes(out), std::string("\0\0\0\0\2\0\0\0ab", 10));
}

TEST(OutStream, ValuesAreLittleEndian) {
  MemOutStream out;
  out.WriteU16(0x0102);
  out.WriteU32(0x01020304);
  out.WriteFloat(1.0f);
  WriteVec2(out, Vec2{-2.0f, 0.0f});
  out.Flush();
  // 2 + 4 + 4 + 8 = 18 bytes; 1.0f is the IEEE pattern 0x3f800000, stored low byte first, and
  // -2.0f is 0xc0000000.
  EXPECT_EQ(Bytes(out), std::string("\x02\x01\x04\x03\x02\x01\x00\x00\x80\x3f"
                                    "\x00\x00\x00\xc0\x00\x00\x00\x00",
                                    18));
}

TEST(MemOutStream, GrowsByTheNeedAndKeepsEveryByte) {
  // The stream starts at 16 bytes and must grow repeatedly: 3000 two-byte values make 6000 bytes,
  // then one 9000-byte write, 15000 in all.
  MemOutStream out(16);
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    out.WriteU16(static_cast<uint16_t>(i));
    expected += static_cast<char>(i & 0xff);
    expected += static_cast<char>((i >> 8) & 0xff);
  }
  const std::string big(9000, 'q');
  out.Write(big.data(), static_cast<int32_t>(big.size()));
  out.Flush();
  EXPECT_EQ(Bytes(out), expected + big);
  EXPECT_EQ(out.Total(), static_cast<int32_t>(expected.size() + big.size()));
}

namespace {

// One field per serialized kind; reads go into a fresh instance and are compared field by field.
struct AllValues {
  uint8_t byte = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  int32_t i32 = 0;
  float f = 0.0f;
  uint32_t block[4] = {};
  Vec2 v2;
  Vec3 v3;
  Mat3 m3;
  Mat4 m4;
  std::string c_string, std_string, short_string;
  InlineString inline_short, inline_long;
  std::vector<Vec3> array;
};

// The values set high bits (0xfe, 0x80000000, 0xffffffff, a negative int) so width or sign
// mistakes show, std_string holds an embedded zero, and inline_long is 100 characters.
AllValues Sample() {
  AllValues v;
  v.byte = 0xfe;
  v.u16 = 0xbeef;
  v.u32 = 0xdeadbeef;
  v.i32 = -123456789;
  v.f = -3.25f;
  v.block[0] = 1;
  v.block[1] = 0x80000000u;
  v.block[2] = 3;
  v.block[3] = 0xffffffffu;
  v.v2 = {1.5f, -2.5f};
  v.v3 = {0.1f, 1e30f, -7.0f};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) v.m3.m[r][c] = static_cast<float>(r * 3 + c) + 0.5f;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) v.m4.m[r][c] = static_cast<float>(r * 4 + c) - 8.25f;
  v.c_string = "hello";
  v.std_string = std::string("with\0zero", 9);
  v.short_string = "short one";
  v.inline_short = "tiny";
  v.inline_long = InlineString(std::string(100, 'L'));
  v.array = {{1, 2, 3}, {4, 5, 6}, {-1, -2, -3}};
  return v;
}

// The order here is the wire layout that ExpectReadsAll reads back. C strings are read back with
// ReadStdString and ReadShortString, so both use the same length-prefixed layout.
void WriteAll(OutStream& out, const AllValues& v) {
  out.WriteByte(v.byte);
  out.WriteU16(v.u16);
  out.WriteU32(v.u32);
  out.WriteI32(v.i32);
  out.WriteFloat(v.f);
  out.WriteBlock16(v.block);
  WriteVec2(out, v.v2);
  WriteVec3(out, v.v3);
  WriteMat3(out, v.m3);
  WriteMat4(out, v.m4);
  out.WriteCString(v.c_string.c_str());
  WriteStdString(out, v.std_string);
  out.WriteCString(v.short_string.c_str());
  WriteInlineString(out, v.inline_short);
  WriteInlineString(out, v.inline_long);
  WriteVec3Array(out, v.array);
  WriteVec3Array(out, {});
}

void ExpectReadsAll(InStream& in, const AllValues& v) {
  AllValues r;
  EXPECT_TRUE(ReadByte(in, r.byte));
  EXPECT_TRUE(ReadU16(in, r.u16));
  EXPECT_TRUE(ReadU32(in, r.u32));
  EXPECT_TRUE(ReadI32(in, r.i32));
  EXPECT_TRUE(ReadFloat(in, r.f));
  EXPECT_TRUE(ReadBlock16(in, r.block));
  EXPECT_TRUE(ReadVec2(in, r.v2));
  EXPECT_TRUE(ReadVec3(in, r.v3));
  EXPECT_TRUE(ReadMat3(in, r.m3));
  EXPECT_TRUE(ReadMat4(in, r.m4));
  EXPECT_TRUE(ReadStdString(in, r.c_string));
  EXPECT_TRUE(ReadStdString(in, r.std_string));
  r.short_string = in.ReadShortString();
  EXPECT_TRUE(ReadInlineString(in, r.inline_short));
  EXPECT_TRUE(ReadInlineString(in, r.inline_long));
  EXPECT_TRUE(ReadVec3Array(in, r.array));
  // Pre-filled, so reading the trailing zero count must clear the vector rather than append to it.
  std::vector<Vec3> empty{{9, 9, 9}};
  EXPECT_TRUE(ReadVec3Array(in, empty));

  EXPECT_EQ(r.byte, v.byte);
  EXPECT_EQ(r.u16, v.u16);
  EXPECT_EQ(r.u32, v.u32);
  EXPECT_EQ(r.i32, v.i32);
  EXPECT_EQ(r.f, v.f);
  EXPECT_EQ(0, std::memcmp(r.block, v.block, sizeof(v.block)));
  EXPECT_EQ(r.v2, v.v2);
  EXPECT_EQ(r.v3, v.v3);
  EXPECT_EQ(0, std::memcmp(r.m3.m, v.m3.m, sizeof(v.m3.m)));
  EXPECT_EQ(0, std::memcmp(r.m4.m, v.m4.m, sizeof(v.m4.m)));
  EXPECT_EQ(r.c_string, v.c_string);
  EXPECT_EQ(r.std_string, v.std_string);
  EXPECT_EQ(r.short_string, v.short_string);
  EXPECT_EQ(r.inline_short, v.inline_short);
  EXPECT_EQ(r.inline_long, v.inline_long);
  EXPECT_EQ(r.array, v.array);
  EXPECT_TRUE(empty.empty());
  // Every written byte has been consumed and nothing was skipped.
  EXPECT_EQ(in.Position(), in.Size());
  uint8_t extra = 7;
  EXPECT_FALSE(ReadByte(in, extra));  // at the end: short read leaves 0
  EXPECT_EQ(extra, 0);
}

}  // namespace

TEST(StreamRoundTrip, EveryValueThroughMemory) {
  const AllValues v = Sample();
  MemOutStream out;
  WriteAll(out, v);
  out.Flush();
  ASSERT_TRUE(out.IsOk());
  // Reads the block of the output stream in place, so out must outlive in.
  MemInStream in(out.Block(), out.Used());
  ExpectReadsAll(in, v);
}

TEST(StreamRoundTrip, EveryValueThroughAFile) {
  TempFolder folder;
  const std::string path = folder.Native("values.tbin");
  const AllValues v = Sample();
  {
    FileOutStream out(path.c_str());
    ASSERT_TRUE(out.IsOk());
    // 200 copies cross the buffer boundary many times, which tests flushing between values.
    for (int i = 0; i < 200; ++i) WriteAll(out, v);  // well past one buffer
    out.Flush();
    out.Close();
    EXPECT_TRUE(out.IsOk());
  }
  FileInStream in(path.c_str());
  ASSERT_TRUE(in.IsOk());
  EXPECT_STREQ(in.Name(), path.c_str());
  // Counting one set gives its byte size without storing it, so the file size must be 200 times
  // that.
  CountStream one;
  WriteAll(one, v);
  one.Flush();
  EXPECT_EQ(in.Size(), 200 * one.Total());
  // Skips the first 199 sets so only the last one is read; the max with 0 keeps a failed Read from
  // moving the position backwards.
  in.Advance(std::max(0, in.Read(nullptr, 199 * one.Total())));
  ExpectReadsAll(in, v);
}

TEST(InStreamReaders, TruncatedAndLyingCountsFail) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The cases are: two bytes, which is shorter than a prefix; a negative count; a count beyond the
  // data; a count near the 32-bit maximum; and a count large enough that multiplying it by an
  // element size passes 32 bits, followed by some zero bytes.
  const Case cases[] = {
      {"no length at all", std::string("\1\0", 2)},
      {"negative length", LengthPrefix(-1) + "abc"},
      {"length past the end", LengthPrefix(5) + "abc"},
      {"huge length", LengthPrefix(0x7fffffff) + "abc"},
      {"count whose bytes overflow", LengthPrefix(0x20000000) + std::string(24, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each reader gets a fresh stream over the same bytes. A failed read must leave its target
    // empty rather than "old", and Position must stay within the block.
    const int32_t size = static_cast<int32_t>(c.bytes.size());
    {
      MemInStream in(c.bytes.data(), size);
      std::string text = "old";
      EXPECT_FALSE(ReadStdString(in, text));
      EXPECT_TRUE(text.empty());
      EXPECT_LE(in.Position(), size);
    }
    {
      MemInStream in(c.bytes.data(), size);
      InlineString text("old");
      EXPECT_FALSE(ReadInlineString(in, text));
      EXPECT_TRUE(text.Empty());
    }
    {
      MemInStream in(c.bytes.data(), size);
      std::vector<Vec3> values{{1, 1, 1}};
      EXPECT_FALSE(ReadVec3Array(in, values));
      EXPECT_TRUE(values.empty());
    }
    {
      MemInStream in(c.bytes.data(), size);
      // A bad prefix makes ReadShortString return an empty string rather than fail.
      EXPECT_STREQ(in.ReadShortString(), "");
    }
    {
      // With no size to compare against, readers can only detect lies through short reads.
      UnknownSizeStream in(c.bytes);  // no size to check against: reading stops at the end
      std::string text = "old";
      EXPECT_FALSE(ReadStdString(in, text));
      EXPECT_TRUE(text.empty());
      std::vector<Vec3> values;
      UnknownSizeStream again(c.bytes);
      EXPECT_FALSE(ReadVec3Array(again, values));
    }
  }
}

TEST(InStreamReaders, UnknownSizeStreamReadsLongTexts) {
  // 200000 bytes arrive from a stream of unknown size, so the reader must keep growing its
  // destination as bytes come in.
  const std::string text(200000, 't');  // several growth steps
  UnknownSizeStream in(LengthPrefix(static_cast<int32_t>(text.size())) + text);
  std::string read;
  EXPECT_TRUE(ReadStdString(in, read));
  EXPECT_EQ(read, text);
}

TEST(InStreamReaders, ShortStringKeeps2047CharactersAndSkipsTheRest) {
  std::string text(3000, ' ');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  MemOutStream out;
  out.WriteCString(text.c_str());
  out.WriteU32(0xcafef00d);
  out.Flush();
  MemInStream in(out.Block(), out.Used());
  // Only the first 2047 characters are returned, but Position moves past the whole 4 + 3000 bytes,
  // so the next value is still aligned.
  EXPECT_EQ(std::string(in.ReadShortString()), text.substr(0, 2047));
  EXPECT_EQ(in.Position(), 3004);
  uint32_t next = 0;
  EXPECT_TRUE(ReadU32(in, next));
  EXPECT_EQ(next, 0xcafef00du);
}

TEST(MemInStream, ReadsAtPositionAndNeverPastTheBlock) {
  const char block[] = "abcdef";
  MemInStream in(block, 6);
  char first[4] = {}, second[4] = {};
  EXPECT_EQ(in.Read(first, 3), 3);
  // Read copies from the current position without moving it; only Advance moves it.
  EXPECT_EQ(in.Read(second, 3), 3);  // position not moved: the same bytes again
  EXPECT_STREQ(first, "abc");
  EXPECT_STREQ(second, "abc");

  EXPECT_EQ(in.Read(nullptr, 100), 6);  // a skip stops at the end
  in.Advance(100);                       // a caller that adds more than it got
  EXPECT_EQ(in.Read(first, 3), 0);
  EXPECT_EQ(in.Remaining(), 0);
  in.Advance(-200);                      // or goes before the start
  EXPECT_EQ(in.Read(first, 3), 0);
  EXPECT_EQ(in.Read(first, -5), 0);

  // A null block makes the stream not ok with size 0, whatever size was passed.
  MemInStream none(nullptr, 10);
  EXPECT_FALSE(none.IsOk());
  EXPECT_EQ(none.Size(), 0);
  EXPECT_EQ(none.Read(first, 3), 0);
}

TEST(MemInStream, ValueReadsEndingAtOrPastTheBlockEnd) {
  // A value that ends exactly at the end reads whole; one cut short keeps the bytes that were
  // there (the rest zero), fails, and moves Position by those bytes only.
  const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44};
  for (int32_t size = 0; size <= 4; ++size) {
    SCOPED_TRACE(size);
    MemInStream in(bytes, size);
    uint32_t value = 0xffffffffu;
    EXPECT_EQ(ReadU32(in, value), size == 4);
    // Missing bytes stay zero and the present ones land little-endian: with 2 bytes the value is
    // 0x2211, and with 0 bytes it is 0.
    const uint32_t expected[] = {0, 0x11, 0x2211, 0x332211, 0x44332211};
    EXPECT_EQ(value, expected[size]);
    EXPECT_EQ(in.Position(), size);
    MemInStream again(bytes, size);
    uint16_t half = 0xffff;
    EXPECT_EQ(ReadU16(again, half), size >= 2);
    // ReadU16 succeeds from size 2 on and reads only the first two bytes.
    const uint16_t expected_half[] = {0, 0x11, 0x2211, 0x2211, 0x2211};
    EXPECT_EQ(half, expected_half[size]);
  }
  MemInStream before(bytes, 4);
  before.Advance(-1);  // a position before the start reads nothing
  uint8_t byte = 7;
  EXPECT_FALSE(ReadByte(before, byte));
  EXPECT_EQ(byte, 0);
}

TEST(MemInStream, OwnBlockCountsOnlyTheSizeSet) {
  // A default stream owns a block of kOwnBlockSize bytes, but its Size stays 0 until SetSize, so
  // bytes copied in are not readable yet.
  MemInStream in;
  EXPECT_TRUE(in.IsOk());
  EXPECT_EQ(in.Size(), 0);
  ASSERT_NE(in.OwnBlock(), nullptr);
  std::memcpy(in.OwnBlock(), "\x2a\0\0\0", 4);
  uint32_t value = 1;
  EXPECT_FALSE(ReadU32(in, value));
  EXPECT_TRUE(in.SetSize(4));
  // SetSize refuses sizes beyond the own block and negative ones.
  EXPECT_FALSE(in.SetSize(MemInStream::kOwnBlockSize + 1));
  EXPECT_FALSE(in.SetSize(-1));
  MemInStream again;
  std::memcpy(again.OwnBlock(), "\x2a\0\0\0", 4);
  again.SetSize(4);
  EXPECT_TRUE(ReadU32(again, value));
  EXPECT_EQ(value, 42u);
}

TEST(FileStreams, OpenCreateAndFailure) {
  TempFolder folder;
  const std::string path = folder.WriteFile("old.sav", "previous contents");
  {
    // Opening an existing file for output truncates it immediately.
    FileOutStream out(path.c_str());  // emptied before anything is written
    EXPECT_TRUE(out.IsOk());
    EXPECT_EQ(folder.ReadFile("old.sav"), "");
  }
  EXPECT_EQ(folder.ReadFile("old.sav"), "");

  FileInStream missing(folder.Native("nothing.here").c_str());
  EXPECT_FALSE(missing.IsOk());
  EXPECT_EQ(missing.Size(), 0);
  char byte = 0;
  EXPECT_EQ(missing.Read(&byte, 1), 0);

  // Opening a folder as a file fails.
  FileInStream on_folder(folder.Native().c_str());
  EXPECT_FALSE(on_folder.IsOk());

  FileOutStream nowhere(folder.Native("no/such/folder/x.sav").c_str());
  EXPECT_FALSE(nowhere.IsOk());
  // Once the open has failed, writes are refused at once instead of being buffered, so Total stays
  // 0.
  EXPECT_FALSE(nowhere.WriteU32(1));  // refused at once, not buffered
  nowhere.Flush();
  EXPECT_FALSE(nowhere.IsOk());
  EXPECT_EQ(nowhere.Total(), 0);
}

TEST(FileStreams, DestructorWritesPendingBytes) {
  TempFolder folder;
  const std::string path = folder.Native("pending.bin");
  {
    FileOutStream out(path.c_str());
    out.WriteCString("kept");
  }
  // Pending bytes reach the file when the stream is destroyed, without an explicit Flush.
  EXPECT_EQ(folder.ReadFile("pending.bin"), std::string("\4\0\0\0kept", 8));

  FileInStream in(path.c_str());
  EXPECT_EQ(in.Size(), 8);
  EXPECT_EQ(in.Read(nullptr, 100), 8);  // a skip stops at the end of the file
  in.Close();
  // After Close the stream reports not ok, and reads return 0.
  EXPECT_FALSE(in.IsOk());
  EXPECT_EQ(in.Read(nullptr, 1), 0);
}
