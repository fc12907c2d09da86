// Loading and saving a generated JML file of 100,000 objects (ten groups of 9,999 widgets under
// one root, each widget with four members that differ from its prototype). Each benchmark
// reports the counter "objects" as objects per second. Each warms up for a second and then
// runs for at least three, so the figure is a steady rate rather than one cold iteration.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/files/stream.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "core/objectfiles/persist_server.h"
#include "core/objects/class_registry.h"
#include "core/signals/signal_server.h"

namespace {

constexpr int32_t kGroups = 10;
constexpr int32_t kPerGroup = 9999;
constexpr int32_t kObjects = 1 + kGroups * (1 + kPerGroup);  // 100,001 with the root

class BenchWidget : public JObject {
  ENGINE_CLASS(BenchWidget)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindInt(info, "Count", &BenchWidget::count);
    BindFloat(info, "Scale", &BenchWidget::scale);
    BindString(info, "Text", &BenchWidget::text);
    BindVec2(info, "Pos", &BenchWidget::pos);
  }

  int32_t count = 0;
  float scale = 1.0f;
  InlineString text;
  Vec2 pos{0.0f, 0.0f};
};

// The registry and the servers, once for the whole program.
JPersistServer* Server() {
  static JPersistServer* server = [] {
    RegisterClassOf<JObject>("JObject");
    RegisterClassOf<JSignalServer>("JSignalServer");
    RegisterClassOf<JPersistServer>("JPersistServer");
    RegisterClassOf<BenchWidget>("JWidget");
    (new JSignalServer)->AddRef();
    auto* persist = new JPersistServer;
    persist->AddRef();
    return persist;
  }();
  return server;
}

const std::string& SourceText() {
  static const std::string text = [] {
    std::string out = "object \"root\"\n{\n";
    for (int32_t g = 0; g < kGroups; ++g) {
      out += "    object \"group" + std::to_string(g) + "\"\n    {\n";
      for (int32_t i = 0; i < kPerGroup; ++i) {
        out += "        widget \"w" + std::to_string(g) + "_" + std::to_string(i) + "\"\n        {\n";
        out += "            count     = " + std::to_string(i) + ";\n";
        out += "            scale     = 0.5;\n";
        out += "            text      = \"label " + std::to_string(i) + "\";\n";
        out += "            pos       = { " + std::to_string(i % 640) + ", 12.25 };\n";
        out += "        }\n";
      }
      out += "    }\n";
    }
    out += "}\n";
    return out;
  }();
  return text;
}

JObject* Load(const std::string& text) {
  MemInStream in(text.data(), static_cast<int32_t>(text.size()));
  JObject* root = Server()->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr);
  if (root) root->AddRef();
  return root;
}

void BM_LoadJml(benchmark::State& state) {
  const std::string& text = SourceText();
  for (auto _ : state) {
    JObject* root = Load(text);
    if (!root) {
      state.SkipWithError("the generated file did not load");
      return;
    }
    state.PauseTiming();
    root->Release();
    state.ResumeTiming();
  }
  state.counters["objects"] = benchmark::Counter(static_cast<double>(kObjects) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadJml)->MinWarmUpTime(1.0)->MinTime(3.0)->Unit(benchmark::kMillisecond);

void BM_SaveJml(benchmark::State& state) {
  JObject* root = Load(SourceText());
  if (!root) {
    state.SkipWithError("the generated file did not load");
    return;
  }
  for (auto _ : state) {
    MemOutStream out;
    if (!Server()->Save(root, out, ObjectFileKind::Jml)) {
      state.SkipWithError("the tree did not save");
      break;
    }
    out.Flush();
    benchmark::DoNotOptimize(out.Used());
  }
  root->Release();
  state.counters["objects"] = benchmark::Counter(static_cast<double>(kObjects) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveJml)->MinWarmUpTime(1.0)->MinTime(3.0)->Unit(benchmark::kMillisecond);

}  // namespace
