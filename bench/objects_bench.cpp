// The per-frame tree walk over 100,000 objects (depth 6, empty hooks) beside a plain
// recursive walk over a std::vector tree of the same shape, and a dotted-path lookup in that
// tree. BM_RenderTreeOverPlainWalk times both walks in the same iterations and reports their
// ratio as the counter "ratio" (and the two per-walk times in nanoseconds).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/objects/class_registry.h"
#include "core/objects/object.h"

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

// Both trees, built breadth first with the same fan-out; object i is named "node<i>".
struct Trees {
  Trees() {
    ClassRegistry::Instance();
    std::vector<JObject*> objects{new JObject};
    std::vector<std::vector<int32_t>> child_lists(1);
    objects[0]->SetName("node0");
    for (size_t parent = 0; objects.size() < kObjects; ++parent) {
      for (int32_t k = 0; k < kFanOut && objects.size() < kObjects; ++k) {
        JObject* child = new JObject;
        child->SetName(("node" + std::to_string(objects.size())).c_str());
        objects[parent]->AddChild(child);
        child_lists[parent].push_back(static_cast<int32_t>(objects.size()));
        objects.push_back(child);
        child_lists.emplace_back();
      }
    }
    root = objects[0];
    Mirror(plain, child_lists, 0);
    // The dotted path of the last object: its ancestors' names from the top down.
    for (JObject* at = objects.back(); at; at = at->GetParent()) {
      path = std::string(at->GetName()) + (path.empty() ? "" : ".") + path;
    }
  }
  ~Trees() { root->Release(); }

  static void Mirror(PlainNode& node, const std::vector<std::vector<int32_t>>& lists, int32_t index) {
    const std::vector<int32_t>& kids = lists[static_cast<size_t>(index)];
    node.children.resize(kids.size());
    for (size_t i = 0; i < kids.size(); ++i) Mirror(node.children[i], lists, kids[i]);
  }

  JObject* root = nullptr;
  PlainNode plain;
  std::string path;
};

Trees& SharedTrees() {
  static Trees trees;
  return trees;
}

void BM_RenderTree(benchmark::State& state) {
  JObject* root = SharedTrees().root;
  for (auto _ : state) root->RenderTree();
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_RenderTree)->Unit(benchmark::kMillisecond);

void BM_PlainVectorWalk(benchmark::State& state) {
  PlainNode& plain = SharedTrees().plain;
  for (auto _ : state) PlainWalk(plain);
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PlainVectorWalk)->Unit(benchmark::kMillisecond);

void BM_RenderTreeOverPlainWalk(benchmark::State& state) {
  Trees& trees = SharedTrees();
  using Clock = std::chrono::steady_clock;
  Clock::duration tree_time{};
  Clock::duration plain_time{};
  for (auto _ : state) {
    const auto start = Clock::now();
    trees.root->RenderTree();
    const auto middle = Clock::now();
    PlainWalk(trees.plain);
    const auto end = Clock::now();
    tree_time += middle - start;
    plain_time += end - middle;
  }
  const double iterations = static_cast<double>(state.iterations());
  const double tree_ns = std::chrono::duration<double, std::nano>(tree_time).count() / iterations;
  const double plain_ns = std::chrono::duration<double, std::nano>(plain_time).count() / iterations;
  state.counters["render_tree_ns"] = tree_ns;
  state.counters["plain_walk_ns"] = plain_ns;
  state.counters["ratio"] = plain_ns > 0 ? tree_ns / plain_ns : 0;
}
BENCHMARK(BM_RenderTreeOverPlainWalk)->Unit(benchmark::kMillisecond);

void BM_FindObjectDottedPath(benchmark::State& state) {
  Trees& trees = SharedTrees();
  JObject* found = nullptr;
  for (auto _ : state) {
    found = ClassRegistry::Instance().FindObject(trees.path.c_str(), nullptr, trees.root);
    benchmark::DoNotOptimize(found);
  }
  if (!found) state.SkipWithError("the dotted path found nothing");
  state.SetLabel(trees.path);
}
BENCHMARK(BM_FindObjectDottedPath);

}  // namespace
