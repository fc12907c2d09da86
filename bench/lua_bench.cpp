// The cost of the Lua binding, each beside the bare Lua it stands on, the two taking turns in
// one loop and each timed in the thread's processor time:
// (a) a Lua loop calling "get" on a member of a live object, beside the same loop calling a
//     bare C function registered in the same state: nanoseconds per call and their ratio;
// (b) 1,000 script threads that each wait one frame, resumed by the server's update, beside a
//     bare loop of lua_resume and lua_yield on 1,000 coroutines: nanoseconds per resume and
//     their ratio.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "bench/thread_time.h"
#include "core/objects/object.h"
#include "platform/system/debug_output.h"
#include "scene/lua/lua_module.h"
#include "scene/lua/lua_server.h"
#include "scene/lua/lua_state.h"
#include "scene/scene_module.h"

namespace {

constexpr int kCalls = 100000;  // calls in one Lua loop
constexpr int kThreads = 1000;

int BareFunction(lua_State* state) {
  lua_settop(state, 0);
  return 0;
}
int BareYield(lua_State* state) { return lua_yield(state, 0); }

// One server with its state, a live object "subject" and the bare functions, for the run.
struct Bench {
  Bench() {
    platform::SetDebugSink([](std::string_view) {});
    RegisterClassOf<JObject>("JObject");
    RegisterSceneModule();
    RegisterLuaModule();
    server = new JLuaServer;
    server->AddRef();
    server->Init();
    subject = new JObject;
    subject->SetName("subject");
    subject->AddRef();
    lua_State* state = server->MainState();
    lua_register(state, "bare", BareFunction);
    lua_register(state, "bareyield", BareYield);
  }
  static Bench& Instance() {
    static Bench bench;
    return bench;
  }
  JLuaServer* server = nullptr;
  JObject* subject = nullptr;
};

// Runs body_a and body_b in turn in each iteration, each timed in the thread's processor
// time, and gives each one's nanoseconds per item (per_iteration items a run).
template <class BodyA, class BodyB>
void NanosecondsEach(benchmark::State& state, int per_iteration, BodyA body_a, BodyB body_b, double& a_ns,
                     double& b_ns) {
  double a_seconds = 0.0, b_seconds = 0.0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    body_a();
    const double middle = ThreadSeconds();
    body_b();
    a_seconds += middle - start;
    b_seconds += ThreadSeconds() - middle;
  }
  const double items = static_cast<double>(state.iterations()) * per_iteration;
  a_ns = a_seconds * 1e9 / items;
  b_ns = b_seconds * 1e9 / items;
}

// A loop of calls run in a thread of the server; the text names the call.
std::function<void()> CallLoop(const char* call) {
  const std::string text = std::string("local o = obj('subject') for i = 1, ") + std::to_string(kCalls) + " do " +
                           call + " end";
  return [text] {
    Bench& bench = Bench::Instance();
    InlineString result;
    bench.server->RunString(text.c_str(), bench.subject, &result);
  };
}

void BM_EngineGlobalCallOverBareCall(benchmark::State& state) {
  double engine = 0.0, bare = 0.0;
  NanosecondsEach(state, kCalls, CallLoop("get(o, 'Tag')"), CallLoop("bare(o, 'Tag')"), engine, bare);
  state.counters["engine_ns_per_call"] = engine;
  state.counters["bare_ns_per_call"] = bare;
  if (bare > 0.0) state.counters["engine_vs_bare_call_ratio"] = engine / bare;
}
BENCHMARK(BM_EngineGlobalCallOverBareCall)->Unit(benchmark::kMillisecond);

void BM_ScriptThreadResumeOverBareResume(benchmark::State& state) {
  Bench& bench = Bench::Instance();
  lua_State* main = bench.server->MainState();
  lua_gc(main, LUA_GCCOLLECT, 0);  // the garbage of the benchmarks before does not count here
  // The two sides' threads are made by turns, so that neither gets the better-placed memory
  // of a heap that the benchmarks before left behind.
  std::vector<int32_t> threads;
  std::vector<lua_State*> coroutines;
  std::vector<int> references;
  for (int i = 0; i < kThreads; ++i) {
    InlineString result;
    threads.push_back(bench.server->RunString("while true do wait(0) end", bench.subject, &result));
    lua_State* coroutine = lua_newthread(main);
    references.push_back(luaL_ref(main, LUA_REGISTRYINDEX));
    luaL_loadstring(coroutine, "while true do bareyield() end");
    lua_resume(coroutine, 0);
    coroutines.push_back(coroutine);
  }
  lua_gc(main, LUA_GCCOLLECT, 0);
  double engine = 0.0, bare = 0.0;
  NanosecondsEach(
      state, kThreads,
      [&] {
        for (int32_t thread : threads) bench.server->UpdateThread(thread, 0.02f);
      },
      [&] {
        for (lua_State* coroutine : coroutines) lua_resume(coroutine, 0);
      },
      engine, bare);
  state.counters["engine_ns_per_resume"] = engine;
  state.counters["bare_ns_per_resume"] = bare;
  if (bare > 0.0) state.counters["engine_vs_bare_resume_ratio"] = engine / bare;
  bench.server->KillAllThreads();
  for (int reference : references) luaL_unref(main, LUA_REGISTRYINDEX, reference);
}
BENCHMARK(BM_ScriptThreadResumeOverBareResume)->Unit(benchmark::kMillisecond);

}  // namespace
