// Object files loaded by name through the persist server from a media folder, then read again
// by ReloadScripts after the file changed. The input holds up to three parts split by a line
// "===": the file "fuzzed" (JML, XML or binary as the first byte says), the file "other" it
// may name in a reference block, and what "fuzzed" holds when it is reloaded. No crash, no
// sanitizer report, and every tree is freed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/objectfiles/persist_server.h"
#include "fuzz/fuzz_media_folder.h"
#include "fuzz/object_fuzz_setup.h"

namespace {

constexpr const char* kNames[] = {"fuzzed.tjml", "fuzzed.txml", "fuzzed.tbin"};

struct Setup : ObjectFuzzSetup {
  Setup() {
    RegisterClassOf<JPersistServer>("JPersistServer");
    RegisterClassOf<JFileServer>("JFileServer");
    persist = new JPersistServer;
    persist->AddRef();
    media = new FuzzMediaFolder("persist_files_fuzz", {kNames[0], kNames[1], kNames[2], "other.tjml"});
  }
  JPersistServer* persist;
  FuzzMediaFolder* media;
};

std::vector<std::string_view> Parts(std::string_view text) {
  std::vector<std::string_view> parts;
  for (size_t split; parts.size() < 2 && (split = text.find("\n===\n")) != std::string_view::npos;) {
    parts.push_back(text.substr(0, split));
    text.remove_prefix(split + 5);
  }
  parts.push_back(text);
  return parts;
}

void Write(const Setup& setup, const char* name, std::string_view bytes) {
  setup.media->Write(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size < 1 || size > 0x10000) return 0;
  const char* name = kNames[data[0] % 3];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string_view> parts = Parts(input);
  Write(setup, name, parts[0]);
  Write(setup, "other.tjml", parts.size() > 1 ? parts[1] : std::string_view());
  JObject* root = setup.persist->Load(name, nullptr);
  if (root) root->AddRef();
  if (parts.size() > 2) Write(setup, name, parts[2]);
  setup.persist->ReloadScripts();
  if (root) root->Release();
  setup.persist->ReloadScripts();  // every tree gone: nothing to read again
  return 0;
}
