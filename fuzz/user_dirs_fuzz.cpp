// The user-dirs file that names the documents folder, read as the save folder reads it: any
// text gives a folder below the home folder or an absolute one, never an empty or relative
// path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/quest/save_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string home = "/home/fuzz";
  const std::string folder = DocumentsFolderIn({reinterpret_cast<const char*>(data), size}, home);
  if (folder.empty() || folder.front() != '/') std::abort();
  return 0;
}
