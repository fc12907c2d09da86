// Arbitrary bytes as "strings.txt" in a media folder, read by the string table through the
// file server: it enters what the same bytes parse into, and every key it may hold looks up.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/files/string_server.h"
#include "fuzz/fuzz_media_folder.h"
#include "platform/system/debug_output.h"

namespace {

FuzzMediaFolder* g_media = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::SetDebugSink([](std::string_view) {});
  RegisterClassOf<JObject>("JObject");
  RegisterClassOf<JFileServer>("JFileServer");
  RegisterClassOf<JStringServer>("JStringServer");
  g_media = new FuzzMediaFolder("strings_file_fuzz", {"strings.txt"});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_media->Write("strings.txt", data, size);
  JStringServer loaded, parsed;
  const bool read = loaded.Load("strings");
  parsed.Parse(reinterpret_cast<const char*>(data), size);
  // An empty file is not opened.
  if (read != (size > 0) || loaded.NumStrings() != parsed.NumStrings()) __builtin_trap();
  // The first word of every line as a key; the text found for it is the table's.
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string key = "#" + text.substr(start, std::min<size_t>(end - start, 4));
    const char* a = loaded.Lookup(key.c_str());
    const char* b = parsed.Lookup(key.c_str());
    if (!a || !b || std::string(a) != b) __builtin_trap();
    start = end + 1;
  }
  return 0;
}
