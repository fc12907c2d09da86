// Arbitrary bytes as the three inputs of the converter, run as the command line runs it on
// files of a folder of its own: up to the first NUL the model's object file "m.tbm" (an
// empty text names no model), then a little-endian u32 byte count and that many bytes of its
// geometry "m.tbg" (0xffffffff: no geometry file), then the rest as the raw animation "m.raw"
// (nothing left: no animation named). Each output either is written whole or keeps the file
// that was there; a model is written only from an object file that parses to its end and a
// geometry file; the exit code is 0 exactly when every output asked for was written; only a
// model written is announced; what was written loads back as a model or an animation.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/base/option_list.h"
#include "fuzz/model_fuzz_setup.h"
#include "tools/convert/model_converter.h"

namespace {

constexpr char kEarlier[] = "earlier";

struct ConvertFuzzSetup : ModelFuzzSetup {
  ConvertFuzzSetup() {
    char pattern[] = "/tmp/model_convert_fuzz_XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    folder = std::string(pattern) + "/";
    // What the converter prints goes to a file of the folder, so that it can be counted.
    if (!std::freopen((folder + "printed").c_str(), "w", stdout)) std::abort();
  }
  ~ConvertFuzzSetup() {
    for (const char* file : {"m.tbm", "m.tbg", "m.raw", "m.tmdl", "m.tanm", "printed"}) std::remove(Path(file).c_str());
    ::rmdir(folder.c_str());
  }
  std::string Path(const char* file) const { return folder + file; }
  // Writes the file, or removes it when bytes is null.
  void Put(const char* file, const uint8_t* bytes, size_t size) const {
    std::remove(Path(file).c_str());
    if (!bytes) return;
    std::FILE* out = std::fopen(Path(file).c_str(), "wb");
    if (!out || (size > 0 && std::fwrite(bytes, 1, size, out) != size) || std::fclose(out) != 0) std::abort();
  }
  std::string Read(const char* file) const {
    std::ifstream in(Path(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string folder;
};

uint32_t U32At(const uint8_t* at) {
  uint32_t value = 0;
  std::memcpy(&value, at, 4);
  return value;  // little-endian machines only, as the engine's file formats
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ConvertFuzzSetup setup;
  if (size > 0x100000) return 0;
  const uint8_t* end = data + size;
  const uint8_t* nul = std::find(data, end, uint8_t{0});
  const uint8_t* at = nul == end ? end : nul + 1;
  const bool model_named = nul != data;
  setup.Put("m.tbm", model_named ? data : nullptr, static_cast<size_t>(nul - data));
  const uint8_t* geometry = nullptr;
  size_t geometry_size = 0;
  if (end - at >= 4) {
    const uint32_t count = U32At(at);
    at += 4;
    if (count != 0xffffffffu) {
      geometry = at;
      geometry_size = std::min<size_t>(count, static_cast<size_t>(end - at));
      at += geometry_size;
    }
  }
  setup.Put("m.tbg", geometry, geometry_size);
  const bool anim_named = at != end;
  setup.Put("m.raw", anim_named ? at : nullptr, static_cast<size_t>(end - at));
  setup.Put("m.tmdl", reinterpret_cast<const uint8_t*>(kEarlier), std::strlen(kEarlier));
  setup.Put("m.tanm", reinterpret_cast<const uint8_t*>(kEarlier), std::strlen(kEarlier));

  std::string command = "--convert";
  if (model_named) command += " --model=" + setup.Path("m.tbm");
  if (anim_named) command += " --anim=" + setup.Path("m.raw");
  std::rewind(stdout);
  const int code = ConvertModel(OptionList(command.c_str()));
  std::fflush(stdout);
  const long printed = std::ftell(stdout);

  const std::string model_file = setup.Read("m.tmdl"), anim_file = setup.Read("m.tanm");
  const bool model_written = model_file != kEarlier, anim_written = anim_file != kEarlier;
  if ((model_written && !model_named) || (anim_written && !anim_named)) __builtin_trap();
  if (model_written) {  // only from an object file that parses to its end, and a geometry file
    bool whole = false;
    const std::string_view text(reinterpret_cast<const char*>(data), static_cast<size_t>(nul - data));
    if (JObject* tree = setup.persist->LoadJmlText(text, nullptr, &whole)) DestroyTree(tree);
    if (!whole || !geometry) __builtin_trap();
  }
  const bool all_written = (model_named || anim_named) && model_written == model_named && anim_written == anim_named;
  if ((code == 0) != all_written) __builtin_trap();
  if (printed != (model_written ? static_cast<long>(std::strlen("Converted model.\n")) : 0)) __builtin_trap();
  if (model_written) {
    JObject* again = setup.Load(model_file, ObjectFileKind::Model);
    auto* model = ObjectCast<JModel>(again);
    if (!model) __builtin_trap();
    model->Init();
    CheckListedMeshes(*model, size);
    again->Release();
  }
  if (anim_written) {
    JObject* again = setup.Load(anim_file, ObjectFileKind::Animation);
    if (!ObjectCast<JModelAnim>(again)) __builtin_trap();
    again->Release();
  }
  return 0;
}
