/*
 * Number gives floats the short decimal text the exported object trees carry. GeometryFile puts
 * each of two byte blocks behind its u32 size. WriteFile writes a whole file at once, truncating
 * any old one.
 */
#include "mediasrc/models/export_bytes.h"

#include <cstdio>
#include <fstream>

namespace mediasrc {

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::vector<uint8_t> GeometryFile(const std::vector<uint8_t>& index_bytes, const std::vector<uint8_t>& vertex_bytes) {
  std::vector<uint8_t> out;
  Bytes file(out);
  file.U32(static_cast<uint32_t>(index_bytes.size()));
  out.insert(out.end(), index_bytes.begin(), index_bytes.end());
  file.U32(static_cast<uint32_t>(vertex_bytes.size()));
  out.insert(out.end(), vertex_bytes.begin(), vertex_bytes.end());
  return out;
}

bool WriteFile(const std::filesystem::path& path, const void* data, size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(file);
}

}  // namespace mediasrc
