#include "core/files/file_replace.h"

#include <cstdio>
#include <string>

#include "platform/files/files.h"

bool ReplaceFileContents(const char* path, const void* bytes, size_t size) {
  if (!path || (!bytes && size > 0)) return false;
  const std::string target = platform::ResolvePath(path, true);
  if (target.empty()) return false;
  const std::string temporary = target + ".tmp";
  platform::File file;
  if (!file.OpenWrite(temporary.c_str())) return false;
  bool written = true;
  const auto* next = static_cast<const char*>(bytes);
  for (size_t left = size; written && left > 0;) {
    const auto chunk = static_cast<int32_t>(left < 0x40000000u ? left : 0x40000000u);
    written = file.Write(next, chunk) == chunk;
    next += chunk;
    left -= static_cast<size_t>(chunk);
  }
  file.Close();
  if (written && std::rename(temporary.c_str(), target.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}
