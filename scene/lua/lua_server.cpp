#include "scene/lua/lua_server.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/base/log.h"
#include "core/base/named_at.h"
#include "core/files/stream.h"
#include "core/interfaces/file_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/interfaces/signal_interface.h"
#include "core/members/member_binders.h"
#include "core/signals/signal_server.h"
#include "platform/system/clock.h"
#include "platform/system/stop_signals.h"
#include "scene/lua/lua_state.h"

namespace {

JLuaServer* g_lua_server = nullptr;

int ReadGlobal(lua_State* state) {
  lua_getfield(state, LUA_GLOBALSINDEX, lua_tostring(state, 1));
  return 1;
}

// Pushes the global of that name. A script may give its globals an __index that raises, and
// an error outside every protected call ends the program: the lookup is protected. On an
// error the stack is emptied and the message given.
bool PushGlobal(lua_State* state, const char* name, InlineString* error) {
  lua_pushcfunction(state, &ReadGlobal);
  lua_pushstring(state, name);
  if (lua_pcall(state, 1, 1, 0) == 0) return true;
  JLuaServer::StackToText(state, 1, error);
  return false;
}

}  // namespace

// Every entry into the server holds one; killed threads are freed when the last one leaves.
class JLuaServer::Busy {
 public:
  explicit Busy(JLuaServer* server) : server_(server) { ++server_->busy_; }
  ~Busy() {
    if (--server_->busy_ == 0) server_->FreeBuried();
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  JLuaServer* server_;
};

// The engine's own work on the state outside the script's protected call (a new coroutine, a
// registry reference, a compiled chunk): a refused block there would end the program, so
// nothing is refused while one lives.
class JLuaServer::Unbounded {
 public:
  explicit Unbounded(JLuaServer* server) : server_(server), bounded_(server->bounded_) { server_->bounded_ = false; }
  ~Unbounded() { server_->bounded_ = bounded_; }
  Unbounded(const Unbounded&) = delete;
  Unbounded& operator=(const Unbounded&) = delete;

 private:
  JLuaServer* server_;
  bool bounded_;
};

// ---- scripts

void JLuaScript::Describe(ClassInfo& info) { DescribeAsObject(info); }

void JLuaScript::DropChunk(lua_State* state) {
  if (chunk != -1 && state) luaL_unref(state, LUA_REGISTRYINDEX, chunk);
  chunk = -1;
}

bool JLuaScript::Compile(lua_State* state) {
  failed = true;
  if (!state) return false;
  DropChunk(state);
  FileInStream stream;
  if (!g_file_interface || !g_file_interface->OpenFile(script_name.c_str(), "lua", stream)) {
    // At load and reload only; a track that names no script has nothing to report. A file that
    // was found and opened but holds nothing is said to be empty.
    if (stream.IsOk() && stream.Size() == 0) {
      LogError("LUA: Script <%s> is empty: its file <%s> holds nothing to run", script_name.c_str(), stream.Name());
    } else if (!script_name.Empty()) {
      LogError("LUA: Could not find script <%s>%s", script_name.c_str(), NamedAt::Suffix().c_str());
    }
    return false;
  }
  std::string text;
  char block[4096];
  for (int32_t got; (got = stream.Read(block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(got));
  if (text.empty()) return false;
  source.Assign(text.data(), static_cast<int32_t>(text.size()));
  // Up to the first NUL byte, as the text reads. A zero byte has no place in a script: the
  // file is damaged, and what follows it (all of it, when the text starts with one) is not
  // run, so the file is named, once for each compile, as a script that does not compile is.
  const size_t zero = text.find('\0');
  std::string damage;
  if (zero != std::string::npos) {
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(zero), '\n');
    damage = "its file <" + std::string(stream.Name()) + "> holds a zero byte on line " + std::to_string(line) +
             ", where its text ends";
  }
  if (luaL_loadbuffer(state, source.c_str(), zero == std::string::npos ? text.size() : zero, script_name.c_str()) !=
      0) {
    InlineString message;
    JLuaServer::StackToText(state, 1, &message);
    if (damage.empty()) {
      LogError("LUA: Could not compile script <%s>: %s", script_name.c_str(), message.c_str());
    } else {
      LogError("LUA: Could not compile script <%s>: %s (%s)", script_name.c_str(), message.c_str(), damage.c_str());
    }
    return false;
  }
  if (!damage.empty()) LogError("LUA: Script <%s> is cut short: %s", script_name.c_str(), damage.c_str());
  chunk = luaL_ref(state, LUA_REGISTRYINDEX);
  failed = false;
  return true;
}

// ---- threads

void JLuaThread::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindMethod(info, "input", &JLuaThread::input);
}

const char* JLuaThread::GetScriptName() const {
  for (const JLuaThread* thread = this; thread; thread = thread->parent) {
    if (const JLuaScript* script = server ? server->FindScript(thread->script_id) : nullptr) {
      return script->script_name.c_str();
    }
  }
  return "command line";
}

bool JLuaThread::Connect(JObject* sender, const char* signal_name, const char* function_name) {
  const bool connected = g_signal_interface && g_signal_interface->Connect(sender, signal_name, this, "input");
  LuaConnection connection;
  connection.sender.Set(sender);
  connection.signal_name = signal_name;
  connection.function_name = function_name;
  connections.push_back(connection);
  return connected;
}

void JLuaThread::input() {
  if (!g_signal_server || !server || killed) return;
  JObject* sender = g_signal_server->CurrentSender();
  const InlineString& signal = g_signal_server->CurrentSignalName();
  if (!sender || signal.Empty()) return;
  JLuaServer::Busy busy(server);
  const std::vector<LuaConnection> scan = connections;  // a delivery may connect again
  for (const LuaConnection& connection : scan) {
    if (killed) return;
    if (connection.sender.Get() != sender || !connection.signal_name.EqualsNoCase(signal.c_str())) continue;
    if (!server->ForkFunction(this, connection.function_name.c_str(), sender)) return;
  }
}

// ---- the server

JLuaServer::JLuaServer() {
  SetName("lua");
  g_lua_interface = this;
  g_lua_server = this;
}

JLuaServer::~JLuaServer() {
  ++busy_;  // nothing is freed halfway
  KillAllThreads();
  UnloadAllScripts();
  --busy_;
  FreeBuried();
  log_source::Clear(this);
  if (state_) lua_close(state_);
  state_ = nullptr;
  if (g_lua_interface == this) g_lua_interface = nullptr;
  if (g_lua_server == this) g_lua_server = nullptr;
}

JLuaServer* JLuaServer::Instance() { return g_lua_server; }

void JLuaServer::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindIntAccessor(info, "AllocBytes", &JLuaServer::AllocBytes, nullptr);
  BindIntAccessor(info, "NumScripts", &JLuaServer::NumScripts, nullptr);
  BindIntAccessor(info, "NumThreads", &JLuaServer::NumThreads, nullptr);
  BindMethod(info, "ReloadScripts", &JLuaServer::ReloadAllScripts);
}

// While script code runs, a large block that would take the state past its bound is refused:
// Lua raises a memory error in the code that asked. Small blocks are never refused (a
// coroutine's stack may grow outside every protected call); the hook stops code that took the
// state past the bound with them.
void* JLuaServer::CountingAlloc(void* server, void* block, size_t old_size, size_t new_size) {
  auto* self = static_cast<JLuaServer*>(server);
  if (new_size == 0) {
    self->alloc_bytes_ -= old_size;
    std::free(block);
    return nullptr;
  }
  const size_t had = block ? old_size : 0;
  if (self->bounded_ && new_size > had && new_size - had >= kLargeBlock &&
      new_size - had > self->memory_bound_ - std::min(self->memory_bound_, self->alloc_bytes_)) {
    self->RefuseBlock(new_size - had);
    return nullptr;
  }
  void* grown = std::realloc(block, new_size);
  if (grown) self->alloc_bytes_ += new_size - had;
  return grown;
}

LogPlace JLuaServer::LogPlaceOf(lua_State* coroutine, const JLuaThread* thread) {
  constexpr int kLevels = 8;  // the engine's and the library's functions on top of the script's
  lua_Debug frame;
  int line = 0;
  for (int level = 0; level < kLevels && line <= 0 && lua_getstack(coroutine, level, &frame); ++level) {
    if (lua_getinfo(coroutine, "l", &frame)) line = frame.currentline;
  }
  return Log::Instance().NamedPlace(thread ? thread->GetScriptName() : "command line", std::max(line, 0));
}

bool JLuaServer::ScriptPlace(void* server, LogPlace& place) {
  auto* self = static_cast<JLuaServer*>(server);
  if (!self->running_ || Log::HasEnded()) return false;
  place = self->LogPlaceOf(self->running_->coroutine, self->running_);
  return true;
}

void JLuaServer::RefuseBlock(size_t bytes) {
  const LogPlace place = running_ ? LogPlaceOf(running_->coroutine, running_) : LogPlace{};
  LogErrorAt(place, "LUA: Script <%s>, line %d: %zu bytes more refused: the scripts may hold %zu bytes and hold %zu",
             running_ ? running_->GetScriptName() : "command line", place.line, bytes, memory_bound_, alloc_bytes_);
}

bool JLuaServer::PastMemoryBound(lua_State* state) {
  if (!bounded_ || alloc_bytes_ <= memory_bound_) return false;
  lua_gc(state, LUA_GCCOLLECT, 0);
  if (alloc_bytes_ <= memory_bound_) return false;
  const JLuaThread* thread = ThreadOf(state);
  if (!thread) thread = running_;
  const LogPlace place = LogPlaceOf(state, thread);
  LogErrorAt(place, "LUA: Script <%s>, line %d: the scripts hold %zu bytes, past the %zu they may hold: stopped",
             thread ? thread->GetScriptName() : "command line", place.line, alloc_bytes_, memory_bound_);
  return true;
}

int JLuaServer::PanicHandler(lua_State* state) {
  InlineString message;
  StackToText(state, 1, &message);
  LogError("Lua interpreter raised exception: %s", message.c_str());
  return 0;
}

namespace {

constexpr int kHookEvery = 1000;  // instructions between looks at the clock

}  // namespace

bool JLuaServer::OutOfTime() {
  if (platform::StopRequested()) {
    cause_ = Cause::Stop;
    return true;
  }
  if (!timing_) StartFrameTime();
  const double ran = static_cast<double>(platform::Counter() - started_);
  const double budget = budget_ * static_cast<double>(platform::CounterFrequency());
  cause_ = ran >= budget ? Cause::Script : Cause::Frame;
  return ran + static_cast<double>(frame_held_) >= budget;
}

void JLuaServer::CheckTime(lua_State* state) {
  calls_to_clock_ = kClockEvery;
  if (nesting_ > 0 && (stopped_ || OutOfTime())) lua_sethook(state, &JLuaServer::BudgetHook, LUA_MASKCOUNT, 1);
}

void JLuaServer::StartFrameTime() {
  timing_ = true;
  started_ = platform::Counter();
  const void* device = g_render_interface;
  const int64_t frame = g_render_interface ? g_render_interface->GetFrameCount() : --anonymous_frames_;
  if (device == frame_device_ && frame == frame_) return;
  frame_device_ = device;
  frame_ = frame;
  frame_held_ = frame_longest_ = 0;
  frame_named_ = false;
}

void JLuaServer::EndFrameTime() {
  timing_ = false;
  const int64_t held = platform::Counter() - started_;
  frame_held_ += held;
  if (held > frame_longest_ && running_) {
    frame_longest_ = held;
    frame_longest_script_ = running_->GetScriptName();
  }
  const double frequency = static_cast<double>(platform::CounterFrequency());
  const double seconds = static_cast<double>(frame_held_) / frequency;
  if (frame_named_ || seconds < kSlowFrame * budget_ || stopped_) return;
  frame_named_ = true;
  if (!slow_scripts_.insert(frame_longest_script_).second) return;
  LogWarning("LUA: The scripts held one frame %.1f seconds; script <%s> held it longest, %.1f seconds", seconds,
             frame_longest_script_.c_str(), static_cast<double>(frame_longest_) / frequency);
}

void JLuaServer::RefuseToScript(lua_State* state, const char* what) {
  void* data = nullptr;
  lua_getallocf(state, &data);
  auto* self = static_cast<JLuaServer*>(data);
  const JLuaThread* thread = self->ThreadOf(state);
  if (!thread) thread = self->running_;
  const LogPlace place = self->LogPlaceOf(state, thread);
  LogErrorAt(place, "LUA: Script <%s>, line %d: %s", thread ? thread->GetScriptName() : "command line", place.line,
             what);
  lua_settop(state, 0);
}

int JLuaServer::RefuseSetHook(lua_State* state) {
  RefuseToScript(state, "debug.sethook is not for scripts: the script clock stays");
  return 0;
}

// The registry holds the threads and chunks the server keeps: a script that let go of one
// there would have the server resume a thread Lua has freed. The script gets a table of its
// own instead.
int JLuaServer::RefuseGetRegistry(lua_State* state) {
  RefuseToScript(state, "debug.getregistry is not for scripts: the engine keeps its threads there");
  lua_newtable(state);
  return 1;
}

// Once the time is up every instruction raises the error again, so a pcall or a
// coroutine.resume that catches it cannot go on: its caller's next instruction stops too.
void JLuaServer::BudgetHook(lua_State* state, lua_Debug*) {
  void* data = nullptr;
  lua_getallocf(state, &data);
  auto* self = static_cast<JLuaServer*>(data);
  if (!self->stopped_) {
    if (self->PastMemoryBound(state)) luaL_error(state, "not enough memory: the scripts hold too much");
    if (!self->OutOfTime()) return;
    self->stopped_ = true;
    const JLuaThread* thread = self->ThreadOf(state);
    if (!thread) thread = self->running_;
    const char* name = thread ? thread->GetScriptName() : "command line";
    const std::string where = self->PlaceOf(state, 0);
    switch (self->cause_) {
      case Cause::Stop: LogError("LUA: Script <%s> stopped: the program is ending%s", name, where.c_str()); break;
      case Cause::Script:
        LogError("LUA: Script <%s> ran %g seconds without waiting: stopped%s", name, self->budget_, where.c_str());
        break;
      case Cause::Frame:
        LogError("LUA: Script <%s> stopped: the scripts ran %g seconds in one frame%s", name, self->budget_,
                 where.c_str());
        break;
    }
  }
  lua_sethook(state, &JLuaServer::BudgetHook, LUA_MASKCOUNT, 1);
  // A coroutine the script made stops the script's own thread too, whatever catches it.
  if (self->running_ && self->running_->coroutine != state) {
    lua_sethook(self->running_->coroutine, &JLuaServer::BudgetHook, LUA_MASKCOUNT, 1);
  }
  luaL_error(state, "stopped: too long without waiting");
}

bool JLuaServer::CreateState() {
  if (state_) return true;
  state_ = lua_newstate(&JLuaServer::CountingAlloc, this);
  if (!state_) {
    LogError("Could not create Lua state instance.");
    return false;
  }
  lua_atpanic(state_, &JLuaServer::PanicHandler);
  log_source::Set(&JLuaServer::ScriptPlace, this);  // it answers while a script runs
  luaL_openlibs(state_);
  // The script clock's hook is the server's: a script may not take it off or put its own; nor
  // reach the registry, where the server keeps its threads.
  lua_getglobal(state_, "debug");
  if (lua_istable(state_, -1)) {
    lua_pushcfunction(state_, &JLuaServer::RefuseSetHook);
    lua_setfield(state_, -2, "sethook");
    lua_pushcfunction(state_, &JLuaServer::RefuseGetRegistry);
    lua_setfield(state_, -2, "getregistry");
  }
  lua_settop(state_, 0);
  RegisterLuaGlobals(state_);
  lua_settop(state_, 0);
  return true;
}

JLuaThread* JLuaServer::ThreadOf(lua_State* state) const {
  if (running_ && running_->coroutine == state) return running_;  // the usual caller
  auto found = owners_.find(state);
  return found == owners_.end() ? nullptr : found->second;
}

std::string JLuaServer::WhereOf(lua_State* state, int level) const {
  constexpr int kFramesLookedAt = 16;  // C functions between (pcall and its kin) are passed over
  const JLuaThread* thread = ThreadOf(state);
  if (!thread) thread = running_;  // a coroutine the script made runs inside that thread
  const char* name = thread ? thread->GetScriptName() : "command line";
  std::string line;
  lua_Debug frame;
  for (int at = std::max(level, 0); at < level + kFramesLookedAt && lua_getstack(state, at, &frame); ++at) {
    if (!lua_getinfo(state, "Sl", &frame) || frame.currentline <= 0) continue;
    // Code of another script (a function its require defined) is named by that script.
    scripts_.ForEach([&](JLuaScript* script) {
      if (frame.source && std::strcmp(script->script_name.c_str(), frame.source) == 0) {
        name = script->script_name.c_str();
      }
    });
    line = ", line " + std::to_string(frame.currentline);
    break;
  }
  return std::string("script <") + name + ">" + line;
}

std::string JLuaServer::PlaceOf(lua_State* state, int level) const { return " (" + WhereOf(state, level) + ")"; }

std::string JLuaServer::RunningPlace() const { return running_ ? PlaceOf(running_->coroutine) : std::string(); }

int32_t JLuaServer::LoadScript(const char* name) {
  if (!name) name = "";
  int32_t same = -1;
  scripts_.ForEach([&](JLuaScript* script) {
    if (same < 0 && script->script_name.EqualsNoCase(name)) same = script->id;
  });
  if (same >= 0) return same;
  auto* script = new JLuaScript;
  script->script_name = name;
  script->id = scripts_.Add(script);
  const Unbounded engine(this);
  script->Compile(state_);
  return script->id;
}

bool JLuaServer::UnloadScript(int32_t script_id) {
  JLuaScript* script = scripts_.Take(script_id);
  if (!script) return false;
  script->DropChunk(state_);
  delete script;
  return true;
}

bool JLuaServer::ReloadScript(int32_t script_id) {
  JLuaScript* script = scripts_.Find(script_id);
  if (!script) return false;
  const Unbounded engine(this);
  script->Compile(state_);
  return true;
}

void JLuaServer::ReloadAllScripts() {
  const Unbounded engine(this);
  scripts_.ForEach([&](JLuaScript* script) { script->Compile(state_); });
}

void JLuaServer::UnloadAllScripts() {
  while (JLuaScript* script = scripts_.First()) UnloadScript(script->id);
}

int32_t JLuaServer::NumChildThreads(int32_t thread_id) {
  const JLuaThread* thread = threads_.Find(thread_id);
  int32_t count = 0;
  for (const JLuaThread* child = thread ? thread->first_child : nullptr; child; child = child->next_sibling) ++count;
  return count;
}

std::string JLuaServer::NoThreadWhy(int32_t script_id) const {
  if (nesting_ < kMaxNesting) return std::string();
  std::string why = ": " + std::to_string(nesting_) + " script threads already run inside one another";
  bool among = false;
  threads_.ForEach([&](JLuaThread* thread) { among = among || (thread->running && thread->script_id == script_id); });
  if (among && script_id >= 0) why += ", the script among them";
  return why;
}

JLuaThread* JLuaServer::NewThread(JObject* context, int32_t script_id, JLuaThread* parent) {
  if (nesting_ >= kMaxNesting) return nullptr;  // a fork inside a fork inside ...: no stack left for it
  const Unbounded engine(this);
  lua_State* coroutine = lua_newthread(state_);
  if (!coroutine) return nullptr;
  // The clock from the first instruction: a thread runs script code (a raising or looping
  // __index of the globals) before its first resume, when its function is looked up.
  lua_sethook(coroutine, &JLuaServer::BudgetHook, LUA_MASKCOUNT, kHookEvery);
  auto* thread = new JLuaThread;
  thread->server = this;
  thread->coroutine = coroutine;
  thread->reference = luaL_ref(state_, LUA_REGISTRYINDEX);  // pops the coroutine
  thread->context.Set(context);
  thread->script_id = script_id;
  thread->id = threads_.Add(thread);
  owners_[coroutine] = thread;
  if (parent) {
    thread->parent = parent;
    thread->next_sibling = parent->first_child;
    parent->first_child = thread;
  }
  return thread;
}

int JLuaServer::ResumeRaw(JLuaThread* thread, int arguments) {
  Busy busy(this);
  thread->running = true;
  ++nesting_;
  JLuaThread* outer = running_;
  running_ = thread;
  if (nesting_ == 1) {
    timing_ = false;  // the clock is first read where the code has run a while
    stopped_ = false;
    calls_to_clock_ = 1;
  }
  const bool bounded = bounded_;
  bounded_ = true;
  lua_sethook(thread->coroutine, &JLuaServer::BudgetHook, LUA_MASKCOUNT, kHookEvery);
  const int status = lua_resume(thread->coroutine, arguments);
  bounded_ = bounded;
  // A fork or a delivery that ran out of budget stops the code that started it as well.
  if (stopped_ && outer) lua_sethook(outer->coroutine, &JLuaServer::BudgetHook, LUA_MASKCOUNT, 1);
  if (nesting_ == 1 && timing_) EndFrameTime();
  running_ = outer;
  --nesting_;
  thread->running = false;
  return status;
}

int JLuaServer::Resume(JLuaThread* thread, int arguments) {
  const int status = ResumeRaw(thread, arguments);
  if (status == 0 || status == LUA_YIELD) return status;
  JLuaScript* script = scripts_.Find(thread->script_id);
  InlineString message;
  if (lua_gettop(thread->coroutine) > 0) StackToText(thread->coroutine, 1, &message);
  if ((!script || !script->failed) && !stopped_) {
    LogErrorAt(LogPlaceOf(thread->coroutine, thread), "LUA: Error resuming script thread: %s",
               LogQuote(message.View()).c_str());
  }
  if (script) script->failed = true;
  return status;
}

int32_t JLuaServer::Finish(JLuaThread* thread, int status, InlineString* result) {
  if (status != 0 && status != LUA_YIELD) {
    RemoveThread(thread->id);
    return -1;
  }
  if (result) {
    *result = "";
    StackToText(thread->coroutine, 1, result);
  }
  if (status == 0 || thread->killed) {
    RemoveThread(thread->id);
    return 0;
  }
  return thread->id;
}

int32_t JLuaServer::RunScript(int32_t script_id, JObject* context, InlineString* result) {
  if (script_id < 0 || script_id >= scripts_.NextId()) return -1;
  JLuaScript* script = scripts_.Find(script_id);
  if (!script) {
    LogError("LUA: Trying to run non-existing script id:%d", script_id);
    return -1;
  }
  if (script->chunk == -1 || script->failed || !state_) return -1;
  Busy busy(this);
  JLuaThread* thread = NewThread(context, script_id, nullptr);
  if (!thread) {
    LogError("LUA: Could not create thread for script <%s>%s%s", script->script_name.c_str(),
             NoThreadWhy(script_id).c_str(), RunningPlace().c_str());
    script->failed = true;
    return -1;
  }
  lua_rawgeti(thread->coroutine, LUA_REGISTRYINDEX, script->chunk);
  const int status = ResumeRaw(thread, 0);
  if (status != 0 && status != LUA_YIELD) {
    InlineString message;
    StackToText(thread->coroutine, 1, &message);
    if (!stopped_) LogError("LUA: Could not run script <%s>: %s", script->script_name.c_str(), LogQuote(message.View()).c_str());
    if (JLuaScript* still = scripts_.Find(script_id)) still->failed = true;
  }
  return Finish(thread, status, result);
}

int32_t JLuaServer::RunString(const char* text, JObject* context, InlineString* result) {
  if (!state_ || !text) return -1;
  Busy busy(this);
  JLuaThread* thread = NewThread(context, -1, nullptr);
  if (!thread) {
    LogError("LUA: Could not create thread for script [%s]%s%s", text, NoThreadWhy(-1).c_str(),
             RunningPlace().c_str());
    return -1;
  }
  if (luaL_loadbuffer(thread->coroutine, text, std::strlen(text), text) != 0) {
    InlineString message;
    StackToText(thread->coroutine, 1, &message);
    LogError("LUA: Could not compile command-line script [%s]: %s", text, message.c_str());
    RemoveThread(thread->id);
    return -1;
  }
  const int status = ResumeRaw(thread, 0);
  if (status != 0 && status != LUA_YIELD) {
    InlineString message;
    StackToText(thread->coroutine, 1, &message);
    if (!stopped_) LogError("LUA: Could not run script [%s]: %s", text, LogQuote(message.View()).c_str());
  }
  return Finish(thread, status, result);
}

JLuaThread* JLuaServer::ForkFunction(JLuaThread* parent, const char* function, JObject* argument) {
  if (!state_ || !parent || parent->killed) return nullptr;
  Busy busy(this);
  if (function && *function) ++functions_asked_;
  JLuaThread* thread = NewThread(parent->context.Get(), -1, parent);
  if (!thread) {
    LogError("LUA: Could not create thread for function <%s>%s%s", function ? function : "", NoThreadWhy(-1).c_str(),
             RunningPlace().c_str());
    return nullptr;
  }
  if (!function || !*function) {
    RemoveThread(thread->id);
    return nullptr;
  }
  if (InlineString error; !PushGlobal(thread->coroutine, function, &error)) {
    LogError("LUA: Could not look up function <%s> in script <%s>: %s%s", function, thread->GetScriptName(),
             error.c_str(), RunningPlace().c_str());
    RemoveThread(thread->id);
    return nullptr;
  }
  if (lua_isnil(thread->coroutine, -1)) {
    LogError("Lua function <%s> does not exist in context of script <%s>%s", function, thread->GetScriptName(),
             RunningPlace().c_str());
    RemoveThread(thread->id);
    return nullptr;
  }
  int arguments = 0;
  if (argument) {
    PushObject(thread->coroutine, argument);
    arguments = 1;
  }
  const int status = ResumeRaw(thread, arguments);
  if (status != 0 && status != LUA_YIELD) {
    InlineString message;
    StackToText(thread->coroutine, 1, &message);
    if (!stopped_) {
      LogError("LUA: Could not run function <%s> in script <%s>: %s", function, thread->GetScriptName(),
               LogQuote(message.View()).c_str());
    }
  }
  InlineString result;
  return Finish(thread, status, &result) > 0 ? thread : nullptr;
}

bool JLuaServer::RunFunction(int32_t thread_id, const char* function, JObject* argument) {
  JLuaThread* thread = threads_.Find(thread_id);
  return thread && ForkFunction(thread, function, argument) != nullptr;
}

bool JLuaServer::Update(JLuaThread* thread, double seconds) {
  if (seconds < thread->wait) {
    thread->wait -= seconds;
    return true;
  }
  for (int32_t resumes = 0;;) {
    seconds -= thread->wait;
    thread->wait = 0.0;
    if (Resume(thread, 0) != LUA_YIELD || thread->killed) return false;
    const double asked = thread->wait;
    // A bounded number of resumes: a script of tiny waits cannot hold the frame.
    if (!(asked > 0.0 && seconds > asked) || ++resumes >= kMaxResumes) break;
  }
  // What the last resume asked for, less the rest of the step; without a wait the rest is dropped.
  thread->wait = thread->wait > 0.0 ? std::max(thread->wait - seconds, 0.0) : 0.0;
  return true;
}

bool JLuaServer::UpdateThread(int32_t thread_id, float seconds) {
  if (!(seconds >= 0.0f)) return false;
  JLuaThread* thread = threads_.Find(thread_id);
  if (!thread) return false;
  Busy busy(this);
  for (JLuaThread* child = thread->first_child; child && !thread->killed;) {
    JLuaThread* next = child->next_sibling;  // killed records stay until the server is idle
    if (!child->killed) UpdateThread(child->id, seconds);
    child = next;
  }
  if (thread->killed) return false;
  if (thread->running) return true;  // called from inside its own Lua code: it runs already
  if (!Update(thread, seconds)) {
    RemoveThread(thread->id);
    return false;
  }
  return true;
}

void JLuaServer::RemoveThread(int32_t thread_id) {
  JLuaThread* thread = threads_.Find(thread_id);
  if (!thread) return;
  Busy busy(this);
  while (JLuaThread* child = thread->first_child) {
    if (!threads_.Find(child->id)) {
      thread->first_child = child->next_sibling;  // already taken out
      continue;
    }
    RemoveThread(child->id);
  }
  if (JLuaThread* parent = thread->parent) {
    for (JLuaThread** link = &parent->first_child; *link; link = &(*link)->next_sibling) {
      if (*link == thread) {
        *link = thread->next_sibling;
        break;
      }
    }
  }
  threads_.Take(thread_id);
  Bury(thread);
}

bool JLuaServer::KillThread(int32_t thread_id) {
  if (!threads_.Find(thread_id)) return false;
  RemoveThread(thread_id);
  return true;
}

void JLuaServer::KillAllThreads() {
  while (JLuaThread* thread = threads_.First()) RemoveThread(thread->id);
}

void JLuaServer::Bury(JLuaThread* thread) {
  thread->killed = true;
  thread->parent = nullptr;
  thread->next_sibling = nullptr;
  thread->connections.clear();
  if (g_signal_interface) g_signal_interface->DisconnectAll(thread);
  buried_.push_back(thread);
}

void JLuaServer::FreeBuried() {
  if (buried_.empty()) return;
  std::vector<JLuaThread*> buried;
  buried.swap(buried_);
  for (JLuaThread* thread : buried) {
    owners_.erase(thread->coroutine);
    if (state_ && thread->reference != -1) luaL_unref(state_, LUA_REGISTRYINDEX, thread->reference);
    delete thread;
  }
}

// ---- object references

void JLuaServer::PushObject(lua_State* state, JObject* object) {
  if (!object) {
    lua_pushnil(state);
    return;
  }
  uintptr_t& token = tokens_[object];
  const auto held = references_.find(token);
  if (held == references_.end() || held->second.Get() != object) {  // new, or new at a dead one's address
    token = ++last_token_;
    references_[token].Set(object);
  }
  const uintptr_t pushed = token;
  if (references_.size() >= prune_at_) PruneReferences();
  lua_pushlightuserdata(state, reinterpret_cast<void*>(pushed));
}

void JLuaServer::PruneReferences() {
  for (auto it = references_.begin(); it != references_.end();) {
    it = it->second.IsEmpty() ? references_.erase(it) : std::next(it);
  }
  for (auto it = tokens_.begin(); it != tokens_.end();) {
    it = references_.count(it->second) ? std::next(it) : tokens_.erase(it);
  }
  prune_at_ = std::max<size_t>(1024, references_.size() * 2);
}

JObject* JLuaServer::ToObject(lua_State* state, int index, const char* function) {
  if (lua_type(state, index) != LUA_TLIGHTUSERDATA) return nullptr;
  const auto token = reinterpret_cast<uintptr_t>(lua_touserdata(state, index));
  auto found = references_.find(token);
  if (found == references_.end() || found->second.IsEmpty()) {
    LogWarning("LUA: <%s> was given a reference to an object that does not exist%s", function,
               PlaceOf(state).c_str());
    return nullptr;
  }
  return found->second.Get();
}

// ---- text of values

namespace {

constexpr int kMaxTableDepth = 16;

void AppendValue(lua_State* state, int index, InlineString& out, std::unordered_set<const void*>& open, int depth) {
  switch (lua_type(state, index)) {
    case LUA_TNIL:
      out.Append("<nil>");
      break;
    case LUA_TBOOLEAN:
      out.Append(lua_toboolean(state, index) ? "true" : "false");
      break;
    case LUA_TLIGHTUSERDATA:
    case LUA_TUSERDATA:
      out.Append("<userdata>");
      break;
    case LUA_TNUMBER:
    case LUA_TSTRING: {
      lua_pushvalue(state, index);  // a copy, so the conversion leaves the original alone
      size_t length = 0;
      const char* text = lua_tolstring(state, -1, &length);
      out.Append(InlineString(text, static_cast<int32_t>(length)));
      lua_pop(state, 1);
      break;
    }
    case LUA_TTABLE: {
      const void* table = lua_topointer(state, index);
      if (open.count(table) || depth >= kMaxTableDepth) {
        out.Append("{ ... }");  // a table inside itself, or nested too deep
        break;
      }
      open.insert(table);
      out.Append("{ ");
      const int absolute = index > 0 ? index : lua_gettop(state) + index + 1;
      lua_checkstack(state, 4);
      bool first = true;
      lua_pushnil(state);
      while (lua_next(state, absolute) != 0) {
        if (!first) out.Append(", ");
        first = false;
        AppendValue(state, -1, out, open, depth + 1);
        lua_pop(state, 1);
      }
      out.Append(" }");
      open.erase(table);
      break;
    }
    default:
      break;  // functions and threads
  }
}

}  // namespace

bool JLuaServer::StackToText(lua_State* state, int from, InlineString* out) {
  if (!out || from < 1) return false;
  if (lua_gettop(state) >= from) {
    std::unordered_set<const void*> open;
    AppendValue(state, lua_gettop(state), *out, open, 0);
    lua_settop(state, 0);
  }
  return true;
}
