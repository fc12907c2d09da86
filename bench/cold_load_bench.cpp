// The first load of a process beside the loads that follow it. Each size (1,000 to 1,000,000
// objects: a root over groups of up to 1,000 items) is saved as JML, XML and binary into a
// temporary file, once with items of four members that differ from their prototype and once
// with plain objects that hold a name only ("/plain"). A fresh process of this program then
// reads the file into memory, loads it once (cold: nothing of the process's memory has served
// a load yet) and again twice (warm), each load timed in the thread's processor time, and
// prints the times and the page faults of the loads. The best of three fresh processes counts.
//
// Counters, per format: the cold and the best warm load in microseconds an object
// ("jml_cold_us", "jml_warm_us", ...), the page faults a thousand objects of each
// ("jml_cold_faults", "jml_warm_faults") and "<format>_warm_cold_ratio", the warm load's time
// over the cold one's (1 when the first load costs no more than a repeated one).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/object_tree_bench.h"

extern char** environ;

namespace {

constexpr int kProcesses = 3;   // fresh processes a size and format
constexpr int kWarmLoads = 2;   // loads after the first in each
constexpr int32_t kPerGroup = 1000;
constexpr const char* kChildOption = "--load-once";

// What a fresh process measured: seconds and page faults of the first load and of the best
// one after it.
struct Measured {
  double cold = 1e30, warm = 1e30, cold_faults = 0, warm_faults = 0;
};

double PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// The child's side: loads the file cold, then warm; prints what it measured, or nothing on
// failure.
int LoadInFreshProcess(const char* path, int kind_number) {
  const auto kind = static_cast<ObjectFileKind>(kind_number);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Server();
  Measured measured;
  for (int i = 0; i <= kWarmLoads; ++i) {
    const double faults = PageFaults();
    const double seconds = TimeLoad(file, kind);  // the faults of freeing the tree count too
    if (seconds < 0) return 1;
    if (i == 0) {
      measured.cold = seconds;
      measured.cold_faults = PageFaults() - faults;
    } else if (seconds < measured.warm) {
      measured.warm = seconds;
      measured.warm_faults = PageFaults() - faults;
    }
  }
  std::printf("%.9f %.9f %.0f %.0f\n", measured.cold, measured.warm, measured.cold_faults, measured.warm_faults);
  return 0;
}

// Runs this program on the file; false when it did not answer with what it measured.
bool RunFreshProcess(const std::string& path, ObjectFileKind kind, Measured& measured) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  const std::string kind_text = std::to_string(static_cast<int>(kind));
  char program[] = "/proc/self/exe";
  std::string option = kChildOption;
  std::string path_copy = path;
  std::string kind_copy = kind_text;
  char* argv[] = {program, option.data(), path_copy.data(), kind_copy.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(got));
  close(pipe_ends[0]);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         std::sscanf(answer.c_str(), "%lf %lf %lf %lf", &measured.cold, &measured.warm, &measured.cold_faults,
                     &measured.warm_faults) == 4;
}

void BM_ColdLoad(benchmark::State& state) {
  const auto objects = static_cast<int32_t>(state.range(0));
  // A root, its groups and their items: objects in all, the last group filling the rest.
  const int32_t groups = std::max<int32_t>(1, (objects - 1 + kPerGroup) / (kPerGroup + 1));
  JObject* tree = MakeTree(groups, (objects - 1) / groups - 1, state.range(1) != 0);
  const double count = CountObjects(tree);
  std::string paths[3];
  for (size_t f = 0; f < 3; ++f) {
    std::vector<uint8_t> file;
    paths[f] = (std::filesystem::temp_directory_path() /
                ("engine_cold_load_" + std::to_string(getpid()) + "_" + kBenchFormats[f].name)).string();
    std::ofstream out(paths[f], std::ios::binary);
    if (TimeSave(tree, kBenchFormats[f].kind, file) < 0 ||
        !out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()))) {
      state.SkipWithError("a save failed");
    }
  }
  tree->Release();
  Measured best[3];
  for (auto _ : state) {
    for (int p = 0; p < kProcesses; ++p) {
      for (size_t f = 0; f < 3; ++f) {
        Measured measured;
        if (!RunFreshProcess(paths[f], kBenchFormats[f].kind, measured)) {
          state.SkipWithError("a fresh process did not load the file");
          break;
        }
        if (measured.cold < best[f].cold) best[f].cold = measured.cold, best[f].cold_faults = measured.cold_faults;
        if (measured.warm < best[f].warm) best[f].warm = measured.warm, best[f].warm_faults = measured.warm_faults;
      }
    }
  }
  std::error_code error;
  for (const std::string& path : paths) std::filesystem::remove(path, error);
  for (size_t f = 0; f < 3; ++f) {
    const std::string name = kBenchFormats[f].name;
    state.counters[name + "_cold_us"] = 1e6 * best[f].cold / count;
    state.counters[name + "_warm_us"] = 1e6 * best[f].warm / count;
    state.counters[name + "_cold_faults"] = 1e3 * best[f].cold_faults / count;
    state.counters[name + "_warm_faults"] = 1e3 * best[f].warm_faults / count;
    state.counters[name + "_warm_cold_ratio"] = best[f].warm / best[f].cold;
  }
}
BENCHMARK(BM_ColdLoad)
    ->ArgNames({"", "items"})
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], kChildOption) == 0) return LoadInFreshProcess(argv[2], std::atoi(argv[3]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
