// Replacing a file whole, as a save does (a new file beside it, flushed to the disk, renamed
// over it): a slot of 64 KiB, into a folder that holds only it and into one that holds 2,000
// other files as well. Counters: "saves" per second, and "crowded_folder_ratio", the rate in
// the crowded folder over the rate in the empty one (1 when the folder's other files cost
// nothing).
//
// BM_LogLine: a line the log writes (a new text each time, so no repeat is counted and the
// place's allowance is full again), and one it counts as a repeat. Counter: "lines" per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/base/log.h"
#include "platform/files/files.h"
#include "platform/system/debug_output.h"

namespace {

std::filesystem::path MakeFolder(const char* name, int32_t others) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  std::filesystem::create_directories(folder, error);
  for (int32_t i = 0; i < others; ++i) std::ofstream(folder / ("other" + std::to_string(i) + ".dat"));
  return folder;
}

// Seconds per replace, the best of `rounds` rounds of `each` replaces.
double TimeReplace(const std::string& path, const std::vector<char>& bytes, int rounds, int each) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < each; ++i) {
      if (platform::ReplaceFileBytes(path, bytes.data(), bytes.size()) != 0) return -1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / each);
  }
  return best;
}

void BM_ReplaceFile(benchmark::State& state) {
  const std::vector<char> bytes(64 * 1024, 's');
  const std::filesystem::path empty = MakeFolder("engine_replace_bench_empty", 0);
  const std::filesystem::path crowded = MakeFolder("engine_replace_bench_crowded", 2000);
  double best_empty = 1e30, best_crowded = 1e30;
  for (auto _ : state) {
    const double a = TimeReplace((empty / "save01.sav").string(), bytes, 3, 20);
    const double b = TimeReplace((crowded / "save01.sav").string(), bytes, 3, 20);
    if (a < 0 || b < 0) {
      state.SkipWithError("a replace failed");
      break;
    }
    best_empty = std::min(best_empty, a);
    best_crowded = std::min(best_crowded, b);
  }
  std::error_code error;
  std::filesystem::remove_all(empty, error);
  std::filesystem::remove_all(crowded, error);
  state.counters["saves"] = 1.0 / best_empty;
  state.counters["crowded_saves"] = 1.0 / best_crowded;
  state.counters["crowded_folder_ratio"] = best_empty / best_crowded;
}
BENCHMARK(BM_ReplaceFile)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LogLine(benchmark::State& state) {
  platform::SetDebugSink([](std::string_view) {});
  Log& log = Log::Instance();
  const bool repeat = state.range(0) != 0;
  uint64_t n = 0;
  for (auto _ : state) {
    const std::string text = repeat ? std::string("the same line") : "line " + std::to_string(n++);
    log.AddLine(LogSeverity::Info, text.c_str(), LogPlace{__FILE__, static_cast<int>(n % 100000)});
  }
  log.ForgetRepeats();
  platform::SetDebugSink(nullptr);
  state.counters["lines"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LogLine)->Arg(0)->Arg(1);

}  // namespace
