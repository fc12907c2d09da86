// One generated tree of 100,000 objects (a root, ten groups of 9,999 items, each item with
// four members that differ from its prototype) saved and loaded through
// the persist server as JML, XML and binary in one run. Prints objects per second for each
// format and direction, best of three, and the ratios JML/XML and binary/JML.
//
// The program has a main of its own: the ratios compare the formats with each other, which
// needs all results in one place.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
constexpr int kRounds = 3;

class BenchItem : public JObject {
  ENGINE_CLASS(BenchItem)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindInt(info, "Count", &BenchItem::count);
    BindFloat(info, "Scale", &BenchItem::scale);
    BindString(info, "Label", &BenchItem::label);
    BindBoolAccessor(info, "Lit", &BenchItem::GetLit, &BenchItem::SetLit);
  }

  bool GetLit() const { return lit; }
  void SetLit(bool value) { lit = value; }

  int32_t count = 0;
  float scale = 1.0f;
  InlineString label;
  bool lit = false;
};

JObject* MakeTree() {
  JObject* root = new JObject;
  root->AddRef();
  root->SetName("root");
  for (int32_t g = 0; g < kGroups; ++g) {
    JObject* group = new JObject;
    group->SetName(("group" + std::to_string(g)).c_str());
    root->AddChild(group);
    for (int32_t i = 0; i < kPerGroup; ++i) {
      auto* item = new BenchItem;
      item->SetName(("w" + std::to_string(g) + "_" + std::to_string(i)).c_str());
      item->count = i;
      item->scale = 0.5f;
      item->label = ("label " + std::to_string(i)).c_str();
      item->lit = true;
      group->AddChild(item);
    }
  }
  return root;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Result {
  const char* name;
  ObjectFileKind kind;
  double save_rate = 0;  // objects per second
  double load_rate = 0;
  int32_t bytes = 0;
};

void Measure(JPersistServer& persist, JObject* tree, Result& result) {
  std::vector<uint8_t> file;
  double best_save = 1e30;
  double best_load = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    MemOutStream out(1 << 20);
    const auto start = std::chrono::steady_clock::now();
    const bool saved = persist.Save(tree, out, result.kind);
    out.Flush();
    best_save = std::min(best_save, Seconds(start));
    if (!saved) {
      std::printf("%s: the save failed\n", result.name);
      return;
    }
    file.assign(out.Block(), out.Block() + out.Used());
  }
  for (int round = 0; round < kRounds; ++round) {
    MemInStream in(file.data(), static_cast<int32_t>(file.size()));
    const auto start = std::chrono::steady_clock::now();
    JObject* copy = persist.LoadFromStream(in, result.kind, nullptr, nullptr);
    best_load = std::min(best_load, Seconds(start));
    if (!copy) {
      std::printf("%s: the load failed\n", result.name);
      return;
    }
    copy->AddRef();
    copy->Release();
  }
  result.save_rate = kObjects / best_save;
  result.load_rate = kObjects / best_load;
  result.bytes = static_cast<int32_t>(file.size());
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  RegisterClassOf<JObject>("JObject");
  RegisterClassOf<JSignalServer>("JSignalServer");
  RegisterClassOf<JPersistServer>("JPersistServer");
  RegisterClassOf<BenchItem>("JItem");
  auto* signal = new JSignalServer;
  signal->AddRef();
  auto* persist = new JPersistServer;
  persist->AddRef();

  JObject* tree = MakeTree();
  std::vector<Result> results = {{"JML", ObjectFileKind::Jml}, {"XML", ObjectFileKind::Xml},
                                 {"binary", ObjectFileKind::Binary}};
  std::printf("%d objects, best of %d rounds\n", kObjects, kRounds);
  std::printf("%-8s %14s %14s %12s\n", "format", "save obj/s", "load obj/s", "bytes");
  for (Result& result : results) {
    Measure(*persist, tree, result);
    std::printf("%-8s %14.0f %14.0f %12d\n", result.name, result.save_rate, result.load_rate, result.bytes);
  }
  const Result& jml = results[0];
  const Result& xml = results[1];
  const Result& binary = results[2];
  if (xml.save_rate > 0 && jml.save_rate > 0 && binary.save_rate > 0) {
    std::printf("JML/XML:    save %.2f, load %.2f\n", jml.save_rate / xml.save_rate, jml.load_rate / xml.load_rate);
    std::printf("binary/JML: save %.2f, load %.2f\n", binary.save_rate / jml.save_rate,
                binary.load_rate / jml.load_rate);
  }
  tree->Release();
  persist->Release();
  signal->Release();
  return 0;
}
