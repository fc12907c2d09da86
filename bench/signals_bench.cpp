// Emitting a signal along one connection (an int member into an int member). The emission
// walks a buffer the signal server keeps, so once warm it allocates nothing. Counters:
// "emissions" (per second) and "allocations_per_emission" (counted by this program's own
// operator new while the loop runs).
// GCC takes the replaced operator new below for a mismatch with the library's operator delete
// wherever both inline into this file; they match (malloc and free).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "core/members/member_binders.h"
#include "core/objects/class_registry.h"
#include "core/signals/signal_server.h"

namespace {

std::atomic<int64_t> g_allocations{0};

class BenchLamp : public JObject {
  ENGINE_CLASS(BenchLamp)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindInt(info, "Level", &BenchLamp::level);
  }

  int32_t level = 0;
};

void BM_Emit(benchmark::State& state) {
  static JSignalServer* server = [] {
    RegisterClassOf<JObject>("JObject");
    RegisterClassOf<JSignalServer>("JSignalServer");
    RegisterClassOf<BenchLamp>("JBenchLamp");
    auto* made = new JSignalServer;
    made->AddRef();
    return made;
  }();
  auto* source = new BenchLamp;
  auto* target = new BenchLamp;
  source->AddRef();
  target->AddRef();
  server->Connect(source, "Level", target, "Level");
  server->Emit(source, "Level");  // the first walk grows the buffer
  const int64_t before = g_allocations.load();
  for (auto _ : state) {
    ++source->level;
    benchmark::DoNotOptimize(server->Emit(source, "Level"));
  }
  const int64_t allocations = g_allocations.load() - before;
  if (target->level != source->level) state.SkipWithError("the value did not arrive");
  source->Release();
  target->Release();
  state.counters["emissions"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocations_per_emission"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_Emit);

}  // namespace

// Every allocation of this program is counted (the benchmark library's own are few, and none
// happens inside the timed loop). The library's operator delete frees with free(), which
// matches the malloc() here.
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
