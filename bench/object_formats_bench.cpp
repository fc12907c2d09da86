// Object files in their three formats, measured side by side in one run, so that the ratios
// between the formats do not depend on what else the machine was doing at another time.
//
// BM_FormatsSideBySide: one generated tree of 100,001 objects (a root, ten groups of 9,999
// items, each item with four members that differ from its prototype) saved and loaded through
// the persist server as JML, XML and binary; each iteration saves and loads every format once,
// and the best time of each (in processor time of the thread) counts. Counters: objects per second for each format and direction
// ("jml_load", "xml_save", ...) and the ratios "jml_xml_load_ratio", "binary_jml_load_ratio",
// "jml_xml_save_ratio" and "binary_jml_save_ratio".
//
// BM_WideGroup: one group of 100,000 and one of 200,000 children, each format loaded at both
// sizes. Counters: objects per second at each size and "<format>_wide_rate_ratio", the rate
// at 200,000 over the rate at 100,000 (1 when the load takes time in proportion to the
// objects, 0.5 when a cost grows with the square of a parent's children).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/object_tree_bench.h"

namespace {

void BM_FormatsSideBySide(benchmark::State& state) {
  JObject* tree = MakeTree(10, 9999);
  const double objects = CountObjects(tree);
  double best_save[3] = {1e30, 1e30, 1e30};
  double best_load[3] = {1e30, 1e30, 1e30};
  std::vector<uint8_t> file;
  for (auto _ : state) {
    for (size_t f = 0; f < 3; ++f) {
      const double save = TimeSave(tree, kBenchFormats[f].kind, file);
      const double load = save < 0 ? -1 : TimeLoad(file, kBenchFormats[f].kind);
      if (load < 0) {
        state.SkipWithError((std::string(kBenchFormats[f].name) + ": the save or the load failed").c_str());
        tree->Release();
        return;
      }
      best_save[f] = std::min(best_save[f], save);
      best_load[f] = std::min(best_load[f], load);
    }
  }
  tree->Release();
  for (size_t f = 0; f < 3; ++f) {
    state.counters[std::string(kBenchFormats[f].name) + "_save"] = objects / best_save[f];
    state.counters[std::string(kBenchFormats[f].name) + "_load"] = objects / best_load[f];
  }
  // A rate ratio: how many times faster the first format is than the second.
  state.counters["jml_xml_save_ratio"] = best_save[1] / best_save[0];
  state.counters["jml_xml_load_ratio"] = best_load[1] / best_load[0];
  state.counters["binary_jml_save_ratio"] = best_save[0] / best_save[2];
  state.counters["binary_jml_load_ratio"] = best_load[0] / best_load[2];
}
BENCHMARK(BM_FormatsSideBySide)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_WideGroup(benchmark::State& state) {
  constexpr int32_t kSizes[2] = {100000, 200000};
  std::vector<uint8_t> files[2][3];
  double objects[2] = {};
  for (size_t s = 0; s < 2; ++s) {
    JObject* tree = MakeTree(1, kSizes[s]);
    objects[s] = CountObjects(tree);
    for (size_t f = 0; f < 3; ++f) {
      if (TimeSave(tree, kBenchFormats[f].kind, files[s][f]) < 0) {
        state.SkipWithError("a save failed");
        tree->Release();
        return;
      }
    }
    tree->Release();
  }
  double best[2][3] = {{1e30, 1e30, 1e30}, {1e30, 1e30, 1e30}};
  for (auto _ : state) {
    for (size_t s = 0; s < 2; ++s) {
      for (size_t f = 0; f < 3; ++f) {
        const double load = TimeLoad(files[s][f], kBenchFormats[f].kind);
        if (load < 0) {
          state.SkipWithError("a load failed");
          return;
        }
        best[s][f] = std::min(best[s][f], load);
      }
    }
  }
  for (size_t f = 0; f < 3; ++f) {
    const std::string name = kBenchFormats[f].name;
    const double small = objects[0] / best[0][f];
    const double large = objects[1] / best[1][f];
    state.counters[name + "_100k"] = small;
    state.counters[name + "_200k"] = large;
    state.counters[name + "_wide_rate_ratio"] = large / small;
  }
}
BENCHMARK(BM_WideGroup)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
