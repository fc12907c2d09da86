#pragma once
// Shared by the object-file benchmarks: the registry with the persist and signal servers, an
// item class with four members, and a generated tree of groups of items, every item's
// members differing from its prototype.
#include <cstdint>
#include <string>
#include <vector>

#include "bench/thread_time.h"
#include "core/files/stream.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "core/objectfiles/persist_server.h"
#include "core/objects/class_registry.h"
#include "core/signals/signal_server.h"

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

// The registry and the servers, once for the whole program.
inline JPersistServer& Server() {
  static JPersistServer* server = [] {
    RegisterClassOf<JObject>("JObject");
    RegisterClassOf<JSignalServer>("JSignalServer");
    RegisterClassOf<JPersistServer>("JPersistServer");
    RegisterClassOf<BenchItem>("JItem");
    (new JSignalServer)->AddRef();
    auto* persist = new JPersistServer;
    persist->AddRef();
    return persist;
  }();
  return *server;
}

// A root holding `groups` groups of `per_group` items (plain objects named the same way when
// items is false); the root is held by the caller.
inline JObject* MakeTree(int32_t groups, int32_t per_group, bool items = true) {
  Server();
  JObject* root = new JObject;
  root->AddRef();
  root->SetName("root");
  for (int32_t g = 0; g < groups; ++g) {
    JObject* group = new JObject;
    group->SetName(("group" + std::to_string(g)).c_str());
    root->AddChild(group);
    for (int32_t i = 0; i < per_group; ++i) {
      const std::string name = "w" + std::to_string(g) + "_" + std::to_string(i);
      if (!items) {
        JObject* plain = new JObject;
        plain->SetName(name.c_str());
        group->AddChild(plain);
        continue;
      }
      auto* item = new BenchItem;
      item->SetName(name.c_str());
      item->count = i;
      item->scale = 0.5f;
      item->label = ("label " + std::to_string(i)).c_str();
      item->lit = true;
      group->AddChild(item);
    }
  }
  return root;
}

inline int32_t CountObjects(JObject* object) {
  int32_t count = 1;
  for (int32_t i = 0; i < object->NumChildren(); ++i) count += CountObjects(object->GetChild(i));
  return count;
}

struct BenchFormat {
  const char* name;
  ObjectFileKind kind;
};
constexpr BenchFormat kBenchFormats[] = {
    {"jml", ObjectFileKind::Jml}, {"xml", ObjectFileKind::Xml}, {"binary", ObjectFileKind::Binary}};

// Saves the tree into file; the seconds it took, or a negative number when the save failed.
inline double TimeSave(JObject* tree, ObjectFileKind kind, std::vector<uint8_t>& file) {
  MemOutStream out(1 << 20);
  const double start = ThreadSeconds();
  const bool saved = Server().Save(tree, out, kind);
  out.Flush();
  const double seconds = ThreadSeconds() - start;
  if (!saved) return -1;
  file.assign(out.Block(), out.Block() + out.Used());
  return seconds;
}

// Loads the file and frees what it built (untimed); the seconds, or negative on failure.
inline double TimeLoad(const std::vector<uint8_t>& file, ObjectFileKind kind) {
  MemInStream in(file.data(), static_cast<int32_t>(file.size()));
  const double start = ThreadSeconds();
  JObject* copy = Server().LoadFromStream(in, kind, nullptr, nullptr);
  const double seconds = ThreadSeconds() - start;
  if (!copy) return -1;
  copy->AddRef();
  copy->Release();
  return seconds;
}
