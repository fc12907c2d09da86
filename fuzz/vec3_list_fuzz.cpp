// Arbitrary text read as a character's list of points: what it takes, the text it gives back
// is taken again and given back unchanged, and the binary form carries the same list; any
// bytes read as the binary form either fail or give a list that writes back the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files/stream.h"
#include "game/character/vec3_list.h"

namespace {

bool SameBits(const Vec3List& a, const Vec3List& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Vec3List list, again;
  if (TextToVec3List(text.c_str(), list)) {
    InlineString written, rewritten;
    Vec3ListToText(list, written);
    if (!TextToVec3List(written.c_str(), again)) std::abort();
    Vec3ListToText(again, rewritten);
    if (!(written == rewritten) || !SameBits(list, again)) std::abort();
  }
  MemInStream in(data, static_cast<int32_t>(size));
  Vec3List read;
  const int32_t bytes = Vec3ListTraits::Read(in, read);
  if (bytes > 0) {
    MemOutStream out;
    if (Vec3ListTraits::Write(out, read) != bytes) std::abort();
    out.Flush();
    if (out.Used() != bytes || std::memcmp(out.Block(), data, static_cast<size_t>(bytes)) != 0) std::abort();
  }
  return 0;
}
