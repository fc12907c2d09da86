// Looking up a file by name in the file server's index: 100 files and 100,000 files, spread
// over folders of 1,000 files each. A lookup is one probe of a map, so the two runs should
// cost about the same. Counters: "files" (indexed) and "lookups" (per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/base/inline_string.h"
#include "core/files/file_server.h"
#include "core/objects/class_registry.h"

namespace {

constexpr int32_t kPerFolder = 1000;

// A folder under the temporary folder holding `count` empty files, made once per count.
std::string MakeMedia(int32_t count) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("engine_files_bench_" + std::to_string(count));
  std::error_code error;
  std::filesystem::remove_all(root, error);
  for (int32_t i = 0; i < count; ++i) {
    const std::filesystem::path folder = root / ("f" + std::to_string(i / kPerFolder));
    if (i % kPerFolder == 0) std::filesystem::create_directories(folder, error);
    std::ofstream(folder / ("file" + std::to_string(i) + ".dat"));
  }
  std::string path = root.string();
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

void BM_FindFile(benchmark::State& state) {
  static const bool registered = [] {
    RegisterClassOf<JObject>("JObject");
    RegisterClassOf<JFileServer>("JFileServer");
    return true;
  }();
  benchmark::DoNotOptimize(registered);
  const auto count = static_cast<int32_t>(state.range(0));
  const std::string media = MakeMedia(count);
  JFileServer server;
  server.AddSearchPath(media.c_str());
  // The last file listed and a name that is nowhere: a walk over the index would visit all.
  const std::string last = "FILE" + std::to_string(count - 1);
  InlineString path;
  for (auto _ : state) {
    benchmark::DoNotOptimize(server.FindFile(last.c_str(), "dat", &path));
    benchmark::DoNotOptimize(server.FindFile("missing", "dat", &path));
  }
  if (!server.FindFile(last.c_str(), "dat", &path)) state.SkipWithError("the last file was not indexed");
  std::error_code error;
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("engine_files_bench_" + std::to_string(count)),
                              error);
  state.counters["files"] = static_cast<double>(count);
  state.counters["lookups"] =
      benchmark::Counter(2.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindFile)->Arg(100)->Arg(100000)->Unit(benchmark::kNanosecond);

}  // namespace
