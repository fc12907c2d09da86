// The cost of the Lua binding, each beside the bare Lua it stands on, in one run:
// (a) a Lua loop calling "get" on a member of a live object, beside the same loop calling a
//     bare C function registered in the same state: nanoseconds per call and their ratio;
// (b) 1,000 script threads that each wait one frame, resumed by the server's update, beside a
//     bare loop of lua_resume and lua_yield on 1,000 coroutines: nanoseconds per resume and
//     their ratio.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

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

double g_engine_call_ns = 0.0;
double g_engine_resume_ns = 0.0;

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU time of this thread: other programs sharing the cores do not count.
template <class Body>
double NanosecondsEach(benchmark::State& state, int per_iteration, Body body) {
  const double start = ThreadSeconds();
  for (auto _ : state) body();
  const double seconds = ThreadSeconds() - start;
  return seconds * 1e9 / (static_cast<double>(state.iterations()) * per_iteration);
}

// Runs a loop of calls in a thread of the server; the text names the call.
double CallLoop(benchmark::State& state, const char* call) {
  Bench& bench = Bench::Instance();
  const std::string text = std::string("local o = obj('subject') for i = 1, ") + std::to_string(kCalls) + " do " +
                           call + " end";
  return NanosecondsEach(state, kCalls, [&] {
    InlineString result;
    bench.server->RunString(text.c_str(), bench.subject, &result);
  });
}

void BM_EngineGlobalCall(benchmark::State& state) {
  g_engine_call_ns = CallLoop(state, "get(o, 'Tag')");
  state.counters["ns_per_call"] = g_engine_call_ns;
}
BENCHMARK(BM_EngineGlobalCall)->Unit(benchmark::kMillisecond);

void BM_BareCFunctionCall(benchmark::State& state) {
  const double bare = CallLoop(state, "bare(o, 'Tag')");
  state.counters["ns_per_call"] = bare;
  if (bare > 0.0) state.counters["engine_vs_bare_call_ratio"] = g_engine_call_ns / bare;
}
BENCHMARK(BM_BareCFunctionCall)->Unit(benchmark::kMillisecond);

void BM_ScriptThreadResume(benchmark::State& state) {
  Bench& bench = Bench::Instance();
  std::vector<int32_t> threads;
  for (int i = 0; i < kThreads; ++i) {
    InlineString result;
    threads.push_back(bench.server->RunString("while true do wait(0) end", bench.subject, &result));
  }
  g_engine_resume_ns = NanosecondsEach(state, kThreads, [&] {
    for (int32_t thread : threads) bench.server->UpdateThread(thread, 0.02f);
  });
  state.counters["ns_per_resume"] = g_engine_resume_ns;
  bench.server->KillAllThreads();
}
BENCHMARK(BM_ScriptThreadResume)->Unit(benchmark::kMillisecond);

void BM_BareResume(benchmark::State& state) {
  lua_State* main = Bench::Instance().server->MainState();
  std::vector<lua_State*> coroutines;
  std::vector<int> references;
  for (int i = 0; i < kThreads; ++i) {
    lua_State* coroutine = lua_newthread(main);
    references.push_back(luaL_ref(main, LUA_REGISTRYINDEX));
    luaL_loadstring(coroutine, "while true do bareyield() end");
    lua_resume(coroutine, 0);
    coroutines.push_back(coroutine);
  }
  const double bare = NanosecondsEach(state, kThreads, [&] {
    for (lua_State* coroutine : coroutines) lua_resume(coroutine, 0);
  });
  state.counters["ns_per_resume"] = bare;
  if (bare > 0.0) state.counters["engine_vs_bare_resume_ratio"] = g_engine_resume_ns / bare;
  for (int reference : references) luaL_unref(main, LUA_REGISTRYINDEX, reference);
}
BENCHMARK(BM_BareResume)->Unit(benchmark::kMillisecond);

}  // namespace
