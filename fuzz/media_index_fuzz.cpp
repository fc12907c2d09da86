// A media folder built from the input (files and folders with odd names, links to files and
// to folders above, deep nesting) indexed by a fresh file server, then names looked up. What
// is found is an indexed regular file whose name matches the one asked for (case ignored).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "core/base/inline_string.h"
#include "core/files/file_server.h"
#include "platform/system/debug_output.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxDepth = 40;

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The next name of the input: a length byte, then that many bytes (never '/' or a zero byte).
std::string TakeName(const uint8_t*& data, const uint8_t* end) {
  if (data == end) return "x";
  size_t length = *data++ % 12 + 1;
  std::string name;
  for (; length > 0 && data != end; --length, ++data) {
    name += (*data == '/' || *data == 0) ? '_' : static_cast<char>(*data);
  }
  return name.empty() || name == "." || name == ".." ? "x" : name;
}

// The file-system path of an engine path ('\' between the parts).
fs::path Native(std::string engine_path) {
  for (char& c : engine_path) {
    if (c == '\\') c = '/';
  }
  return engine_path;
}

void Check(JFileServer& files, const std::string& name) {
  InlineString found;
  if (!files.FindFile(name.c_str(), "", &found)) return;
  const std::string path(found.c_str());
  std::error_code error;
  if (!fs::is_regular_file(Native(path), error)) __builtin_trap();
  const std::string last = path.substr(path.rfind('\\') + 1);
  if (Lower(last) != Lower(name)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::SetDebugSink([](std::string_view) {});
  RegisterClassOf<JObject>("JObject");
  RegisterClassOf<JFileServer>("JFileServer");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  static const fs::path root = fs::temp_directory_path() / ("media_index_fuzz_" + std::to_string(::getpid()));
  std::error_code error;
  fs::remove_all(root, error);
  fs::create_directories(root / "media");
  std::vector<fs::path> folders{root / "media"};
  std::vector<std::string> names;
  fs::path last_file;
  for (const uint8_t* end = data + size; data != end;) {
    const uint8_t op = *data++ % 6;
    const std::string name = TakeName(data, end);
    const fs::path here = folders.back() / name;
    switch (op) {
      case 0: std::ofstream(here) << name; last_file = here; break;
      case 1:
        if (folders.size() < kMaxDepth && fs::create_directory(here, error)) folders.push_back(here);
        break;
      case 2: if (folders.size() > 1) folders.pop_back(); break;
      case 3: if (!last_file.empty()) fs::create_symlink(last_file, here, error); break;
      case 4: fs::create_directory_symlink(folders[name.size() % folders.size()], here, error); break;
      default: break;  // a name only asked for
    }
    names.push_back(name);
  }
  auto* files = new JFileServer;
  files->AddRef();
  files->AddSearchPath((root / "media").string().c_str());
  for (const std::string& name : names) Check(*files, name);
  files->Release();
  fs::remove_all(root, error);
  return 0;
}
