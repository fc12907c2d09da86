// Lua scripts through the script loading path: each input becomes the file "fuzzed.lua" in a
// media folder, is compiled again and run as a thread with a script track as its context,
// then updated for a few frames, against a small tree with a live signal server. An input
// whose first byte is even is the script itself; an odd one is turned into calls of the
// engine's fifteen global functions with numbers, texts, nil, tables and live and deleted
// objects as arguments. No crash, no sanitizer report. The server's own instruction budget,
// made small, stops code that never waits, and the state has an allocation limit, so no
// script can hang or exhaust the fuzzer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/files/file_server.h"
#include "core/objects/weak_handle.h"
#include "core/signals/signal_server.h"
#include "fuzz/fuzz_flags.h"
#include "platform/system/debug_output.h"
#include "scene/lua/lua_module.h"
#include "scene/lua/lua_server.h"
#include "scene/lua/lua_state.h"
#include "scene/scene_module.h"
#include "scene/timeline/script_tracks.h"

namespace {

constexpr double kBudget = 0.01;            // seconds a call from the engine may run
constexpr size_t kMemoryLimit = 64u << 20;  // bytes the state may hold

lua_Alloc g_alloc = nullptr;
void* g_alloc_data = nullptr;
JLuaServer* g_server = nullptr;

void* LimitedAlloc(void* data, void* block, size_t old_size, size_t new_size) {
  if (new_size > old_size && static_cast<size_t>(g_server->AllocBytes()) + (new_size - old_size) > kMemoryLimit) {
    return nullptr;  // a memory error inside the running coroutine
  }
  return g_alloc(data, block, old_size, new_size);
}

struct Setup {
  Setup() {
    platform::SetDebugSink([](std::string_view) {});
    RegisterClassOf<JObject>("JObject");
    RegisterClassOf<JSignalServer>("JSignalServer");
    RegisterClassOf<JFileServer>("JFileServer");
    RegisterSceneModule();
    RegisterLuaModule();
    (new JSignalServer)->AddRef();
    media = std::filesystem::temp_directory_path() / ("lua_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(media);
    Write("return 0");
    auto* files = new JFileServer;
    files->AddRef();
    files->AddSearchPath(media.string().c_str());
    g_server = new JLuaServer;
    g_server->AddRef();
    g_server->Init();
    lua_State* state = g_server->MainState();
    g_alloc = lua_getallocf(state, &g_alloc_data);
    lua_setallocf(state, LimitedAlloc, g_alloc_data);
    g_server->SetTimeBudget(kBudget);
    // Objects made without a parent go below the sandbox, so every input leaves nothing behind.
    luaL_dostring(state, "local make = create create = function(what, name, parent, ...) "
                         "return make(what, name, parent or obj('sandbox'), ...) end");
    script_id = g_server->LoadScript("fuzzed");
  }
  ~Setup() { std::filesystem::remove_all(media); }

  void Write(const std::string& text) const {
    std::ofstream out(media / "fuzzed.lua", std::ios::binary | std::ios::trunc);
    out << text;
  }

  std::filesystem::path media;
  int32_t script_id = -1;
};

// Arguments for the generated calls: the bytes pick from these forms.
const char* const kArguments[] = {
    "nil",  "0",     "1",     "-1",    "0/0",     "1e300", "'a'",   "'b'",     "'track'", "'sandbox'", "'Tag'",
    "'Name'", "'Visible'", "'Play'", "'Stop'", "'Dispatch'", "'Playing'", "'object'", "'animation'", "'script'",
    "'F'",  "'G'",   "{}",    "{1,{2}}", "true", "false", "obj('a')", "obj('b')", "obj('track')", "dead",
    "obj('anim')", "children('sandbox')", "parent(obj('a'))", "'*'", "'object:*'", "'%s%n'",
};
const char* const kFunctions[] = {"obj",  "create", "delete", "call", "get",  "set",     "children",
                                  "parent", "setparent", "log", "wait", "fork", "connect", "require",
                                  "dumpstack"};

std::string Generate(const uint8_t* data, size_t size) {
  std::string text =
      "dead = create('object', 'dead') delete(dead) "
      "function F(o) log('F') wait(0.1) set('a', 'Tag', 3) end function G(o) fork('F') end ";
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint8_t pick = data[i];
    const uint8_t count = data[i + 1] % 5;
    text += kFunctions[pick % std::size(kFunctions)];
    text += "(";
    for (uint8_t a = 0; a < count; ++a) {
      if (a) text += ", ";
      const size_t which = (i + 2 + a < size ? data[i + 2 + a] : a) % std::size(kArguments);
      text += kArguments[which];
    }
    text += ") ";
    i += count;
  }
  return text;
}

JObject* BuildSandbox() {
  auto* sandbox = new JObject;
  sandbox->SetName("sandbox");
  sandbox->AddRef();
  auto* track = new JScript;
  track->SetName("track");
  track->dispatch_table_ = {"F", "G"};
  sandbox->AddChild(track);
  for (const char* name : {"a", "b"}) {
    auto* object = new JObject;
    object->SetName(name);
    sandbox->AddChild(object);
  }
  auto* anim = new JAnimation;
  anim->SetName("anim");
  anim->AddChild(new JAnimation);
  sandbox->AddChild(anim);
  return sandbox;
}

}  // namespace

// Every input logs lines that the log keeps, so each one would set off libFuzzer's leak scan
// of the whole heap (a few inputs a second). The scan is left to the end of the run instead.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static char no_scan[] = "-detect_leaks=0";
  PrependFuzzerFlag(argc, argv, no_scan);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size == 0 || size > 4096) return 0;
  setup.Write((data[0] & 1) ? Generate(data + 1, size - 1)
                            : std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  WeakHandle sandbox(BuildSandbox());
  WeakHandle track(sandbox.Get()->GetChild(0));
  g_server->ReloadScript(setup.script_id);
  InlineString result;
  const int32_t thread = g_server->RunScript(setup.script_id, track.Get(), &result);
  for (int frame = 0; frame < 4 && thread > 0; ++frame) {
    if (!g_server->UpdateThread(thread, 0.1f)) break;
  }
  g_server->KillAllThreads();
  if (JObject* root = sandbox.Get()) root->Release();
  lua_gc(g_server->MainState(), LUA_GCCOLLECT, 0);
  return 0;
}
