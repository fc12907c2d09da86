// The per-frame tree walk over 100,000 objects (depth 6, empty hooks) beside a plain
// recursive walk over a std::vector tree of the same shape, and a dotted-path lookup.
//
// The same shape is built twice as objects: breadth first with each object added to its
// parent as it is made (the allocations of a level interleave with the growth of every
// parent's child list), and as a loaded object file builds it: a JML text of the shape read
// through the persist server, which makes the objects depth first. BM_LoadedTreeOverPlainWalk
// and BM_BreadthFirstTreeOverPlainWalk each walk one of the trees and the plain tree in the
// same iterations and report the ratio of the two walks' times as the counter "loaded_ratio"
// or "breadth_first_ratio" (and the two per-walk times in nanoseconds).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/thread_time.h"
#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "core/objects/class_registry.h"
#include "core/objects/object.h"
#include "core/signals/signal_server.h"

namespace {

constexpr int32_t kObjects = 100000;
constexpr int32_t kFanOut = 7;  // 1 + 7 + ... + 7^5 = 19,608; the sixth level fills up the rest

struct PlainNode {
  std::vector<PlainNode> children;
  bool visible = true;
};

// Empty hooks the optimiser cannot drop, standing in for JObject's virtual ones.
__attribute__((noinline)) void PlainPre(PlainNode* node) { benchmark::DoNotOptimize(node); }
__attribute__((noinline)) void PlainPost(PlainNode* node) { benchmark::DoNotOptimize(node); }

void PlainWalk(PlainNode& node) {
  PlainPre(&node);
  if (node.visible) {
    for (PlainNode& child : node.children) {
      if (child.visible) PlainWalk(child);
    }
  }
  PlainPost(&node);
}

// The shape: node i's children by number, numbered breadth first.
using Shape = std::vector<std::vector<int32_t>>;

Shape MakeShape() {
  Shape shape(1);
  for (size_t parent = 0; shape.size() < kObjects; ++parent) {
    for (int32_t k = 0; k < kFanOut && shape.size() < kObjects; ++k) {
      shape[parent].push_back(static_cast<int32_t>(shape.size()));
      shape.emplace_back();
    }
  }
  return shape;
}

// Breadth first, each object added to its parent as soon as it exists; object i is "node<i>".
JObject* BuildBreadthFirst(const Shape& shape) {
  std::vector<JObject*> objects(shape.size());
  objects[0] = new JObject;
  objects[0]->SetName("node0");
  for (size_t parent = 0; parent < shape.size(); ++parent) {
    for (int32_t index : shape[parent]) {
      JObject* child = new JObject;
      child->SetName(("node" + std::to_string(index)).c_str());
      objects[parent]->AddChild(child);
      objects[static_cast<size_t>(index)] = child;
    }
  }
  return objects[0];
}

// The JML text of the shape; object i is "file<i>".
void AppendJml(const Shape& shape, int32_t index, int32_t depth, std::string& out) {
  const std::string indent(static_cast<size_t>(depth) * 4, ' ');
  out += indent + "object \"file" + std::to_string(index) + "\"\n" + indent + "{\n";
  for (int32_t child : shape[static_cast<size_t>(index)]) AppendJml(shape, child, depth + 1, out);
  out += indent + "}\n";
}

JObject* LoadThroughPersist(const Shape& shape) {
  RegisterClassOf<JObject>("JObject");
  RegisterClassOf<JSignalServer>("JSignalServer");
  RegisterClassOf<JPersistServer>("JPersistServer");
  (new JSignalServer)->AddRef();
  auto* persist = new JPersistServer;
  persist->AddRef();
  std::string text;
  AppendJml(shape, 0, 0, text);
  MemInStream in(text.data(), static_cast<int32_t>(text.size()));
  return persist->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr);
}

void Mirror(PlainNode& node, const Shape& shape, int32_t index) {
  const std::vector<int32_t>& kids = shape[static_cast<size_t>(index)];
  node.children.resize(kids.size());
  for (size_t i = 0; i < kids.size(); ++i) Mirror(node.children[i], shape, kids[i]);
}

struct Trees {
  Trees() {
    const Shape shape = MakeShape();
    breadth_first = BuildBreadthFirst(shape);
    breadth_first->AddRef();
    loaded = LoadThroughPersist(shape);
    if (loaded) loaded->AddRef();
    Mirror(plain, shape, 0);
    // The dotted path of the last object: its ancestors' names from the top down.
    for (int32_t at = kObjects - 1; at >= 0;) {
      path = "node" + std::to_string(at) + (path.empty() ? "" : ".") + path;
      int32_t up = -1;
      for (size_t parent = 0; parent < shape.size() && up < 0; ++parent) {
        for (int32_t child : shape[parent]) {
          if (child == at) up = static_cast<int32_t>(parent);
        }
      }
      at = up;
    }
  }

  JObject* breadth_first = nullptr;
  JObject* loaded = nullptr;  // null when the load failed
  PlainNode plain;
  std::string path;
};

Trees& SharedTrees() {
  static Trees* trees = new Trees;  // kept to the end: the servers it made outlive the trees
  return *trees;
}

void BM_RenderTree(benchmark::State& state) {
  JObject* root = SharedTrees().breadth_first;
  for (auto _ : state) root->RenderTree();
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_RenderTree)->Unit(benchmark::kMillisecond);

void BM_RenderTreeLoaded(benchmark::State& state) {
  JObject* root = SharedTrees().loaded;
  if (!root) state.SkipWithError("the JML load failed");
  for (auto _ : state) root->RenderTree();
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_RenderTreeLoaded)->Unit(benchmark::kMillisecond);

void BM_PlainVectorWalk(benchmark::State& state) {
  PlainNode& plain = SharedTrees().plain;
  for (auto _ : state) PlainWalk(plain);
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PlainVectorWalk)->Unit(benchmark::kMillisecond);

// Walks the tree and the plain tree in turn, in the same iterations, each timed in the
// thread's processor time, and reports the ratio of their times under the given name, with
// the two per-walk times in nanoseconds.
void WalkOverPlainWalk(benchmark::State& state, JObject* root, const char* ratio_name) {
  if (!root) {
    state.SkipWithError("the JML load failed");
    return;
  }
  PlainNode& plain = SharedTrees().plain;
  double tree_seconds = 0.0;
  double plain_seconds = 0.0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    root->RenderTree();
    const double middle = ThreadSeconds();
    PlainWalk(plain);
    tree_seconds += middle - start;
    plain_seconds += ThreadSeconds() - middle;
  }
  const double iterations = static_cast<double>(state.iterations());
  const double tree_ns = 1e9 * tree_seconds / iterations;
  const double plain_ns = 1e9 * plain_seconds / iterations;
  state.counters["render_tree_ns"] = tree_ns;
  state.counters["plain_walk_ns"] = plain_ns;
  state.counters[ratio_name] = plain_ns > 0 ? tree_ns / plain_ns : 0;
}

void BM_LoadedTreeOverPlainWalk(benchmark::State& state) {
  WalkOverPlainWalk(state, SharedTrees().loaded, "loaded_ratio");
}
BENCHMARK(BM_LoadedTreeOverPlainWalk)->Unit(benchmark::kMillisecond);

void BM_BreadthFirstTreeOverPlainWalk(benchmark::State& state) {
  WalkOverPlainWalk(state, SharedTrees().breadth_first, "breadth_first_ratio");
}
BENCHMARK(BM_BreadthFirstTreeOverPlainWalk)->Unit(benchmark::kMillisecond);

void BM_FindObjectDottedPath(benchmark::State& state) {
  Trees& trees = SharedTrees();
  JObject* found = nullptr;
  for (auto _ : state) {
    found = ClassRegistry::Instance().FindObject(trees.path.c_str(), nullptr, trees.breadth_first);
    benchmark::DoNotOptimize(found);
  }
  if (!found) state.SkipWithError("the dotted path found nothing");
  state.SetLabel(trees.path);
}
BENCHMARK(BM_FindObjectDottedPath);

}  // namespace
