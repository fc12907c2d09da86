// Cost of the engine string for the short names that fill the object tree, beside std::string.
#include <benchmark/benchmark.h>

#include <string>

#include "core/base/inline_string.h"

static void BM_InlineStringShortName(benchmark::State& state) {
  for (auto _ : state) {
    InlineString name("windowserver");
    name.Append("01");
    benchmark::DoNotOptimize(name.Hash());
  }
}
BENCHMARK(BM_InlineStringShortName);

static void BM_StdStringShortName(benchmark::State& state) {
  for (auto _ : state) {
    std::string name("windowserver");
    name += "01";
    benchmark::DoNotOptimize(name.data());
  }
}
BENCHMARK(BM_StdStringShortName);
