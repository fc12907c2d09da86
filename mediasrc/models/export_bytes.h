#pragma once
// What the raw exports share: little-endian bytes appended to a block, numbers written the way
// the exported object trees write them, and whole files written at once.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace mediasrc {

class Bytes {
 public:
  explicit Bytes(std::vector<uint8_t>& out) : out_(out) {}
  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U32(bits);
  }
  void Text(const std::string& text) {
    U32(static_cast<uint32_t>(text.size()));
    out_.insert(out_.end(), text.begin(), text.end());
  }
  size_t Size() const { return out_.size(); }

 private:
  std::vector<uint8_t>& out_;
};

// Up to six decimals, without trailing zeros ("0.5", "2", never "-0").
std::string Number(float value);

// The geometry file of a model: u32 byte count and the indices, u32 byte count and the vertices.
std::vector<uint8_t> GeometryFile(const std::vector<uint8_t>& index_bytes, const std::vector<uint8_t>& vertex_bytes);

// The bytes as the whole file (made or replaced); false when it cannot be written.
bool WriteFile(const std::filesystem::path& path, const void* data, size_t size);

}  // namespace mediasrc
