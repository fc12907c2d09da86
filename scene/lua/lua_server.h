#pragma once
// JLuaServer ("luaserver", named "lua"): the one Lua 5.1 state of the program, the compiled
// scripts and the running script threads. All Lua code runs as coroutines of that state on
// the main thread: RunScript starts a script as a thread, UpdateThread resumes it when its
// wait has run out, "fork", "connect" deliveries and script calls start child threads that
// run one global function up to its first wait. Other parts reach it through LuaInterface.
//
// Promises: a thread killed while Lua code is running (a script that stops or deletes its own
// track) leaves the tables at once but its coroutine and record are freed only when the
// outermost server call returns, so no running coroutine is ever collected under itself; an
// update resumes a thread at most kMaxResumes times; no coroutine starts while kMaxNesting
// are being resumed inside one another (each costs native stack); object references handed to Lua are
// checked against live objects on every use; a call from the engine whose Lua code runs
// kTimeBudget seconds without waiting (the engine calls it makes counted in), or that runs
// when the scripts have held one frame that long, is stopped as a run-time error (which no
// pcall inside it catches) and logged once, naming its script; so is running code once a stop
// is asked from outside (platform::StopRequested). The clock is read every kHookEvery
// instructions and every kClockEvery engine calls, and its hook is the server's alone (a
// script's debug.sethook leaves it). A frame the scripts held for kSlowFrame of the budget or
// more is named once for the script that held it longest. The scripts' memory is bounded: a block
// that would take the state past kMemoryBound is refused (a Lua memory error) and a state
// found past it is collected, then the running code is stopped; each named with its script
// and line. What a script's engine calls log is placed at its script and line. Failures are
// logged and answered with -1, false or nothing; the state stays usable. No Lua error is
// raised by the engine's functions.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/log.h"
#include "core/interfaces/lua_interface.h"
#include "core/objects/object.h"
#include "core/objects/weak_handle.h"
#include "scene/lua/lua_records.h"

struct lua_Debug;
struct lua_State;
class JLuaServer;

// One script file: its source and its compiled chunk in the Lua registry.
class JLuaScript : public JObject {
  ENGINE_CLASS(JLuaScript)

  void Describe(ClassInfo& info) override;
  // Reads "<name>.lua" through the file server and compiles it; false when it is missing,
  // empty or does not compile. The script stays failed until a compile succeeds.
  bool Compile(lua_State* state);
  void DropChunk(lua_State* state);  // unreferences the compiled chunk

  int32_t id = -1;           // its id in the scripts table
  InlineString script_name;  // as requested; also the chunk name
  InlineString source;
  int chunk = -1;            // registry reference, -1 when none
  bool failed = true;        // set while compiling and by a thread's first run-time error
};

// A connection made by "connect": when the sender emits the signal, the function runs.
struct LuaConnection {
  WeakHandle sender;
  InlineString signal_name;
  InlineString function_name;
};

// One coroutine. Child threads form a list per parent, newest first.
class JLuaThread : public JObject {
  ENGINE_CLASS(JLuaThread)

  void Describe(ClassInfo& info) override;
  void input();  // the reflected "input": a connected signal fired
  // Joins the sender's signal to "input" and notes the function to run; the signal server's
  // answer (false for a repeated sender and signal, whose function is noted all the same).
  bool Connect(JObject* sender, const char* signal_name, const char* function_name);
  const char* GetScriptName() const;  // its script's, else the nearest ancestor's, else "command line"

  JLuaServer* server = nullptr;
  lua_State* coroutine = nullptr;
  double wait = 0.0;            // seconds still to wait before the next resume
  WeakHandle context;           // where lookups by name start
  int reference = -1;           // registry reference that keeps the coroutine alive
  int32_t script_id = -1;       // the script it runs, -1 for function threads
  JLuaThread* parent = nullptr;
  JLuaThread* first_child = nullptr;
  JLuaThread* next_sibling = nullptr;
  int32_t id = -1;
  bool running = false;         // its coroutine is being resumed
  bool killed = false;          // left the tables; freed when the server is no longer busy
  std::vector<LuaConnection> connections;
};

class JLuaServer : public JObject, public LuaInterface {
  ENGINE_CLASS(JLuaServer)

  static constexpr int32_t kMaxResumes = 1000;  // resumes of one thread in one update
  static constexpr int32_t kMaxNesting = 64;    // coroutines resumed inside one another
  static constexpr double kTimeBudget = 5.0;   // seconds a call from the engine may run without a wait
  static constexpr double kSlowFrame = 0.2;    // the share of the budget that, held in one frame, is named
  static constexpr int32_t kClockEvery = 16;   // engine calls between looks at the clock
  static constexpr size_t kMemoryBound = size_t{256} << 20;  // bytes the state may hold for scripts
  static constexpr size_t kLargeBlock = size_t{64} << 10;    // blocks the allocator may refuse

  // Before each engine call that may take long: the clock of the resume under way starts, if
  // it has not, so the call's own time is counted in.
  void EngineCalling() {
    if (!timing_ && nesting_ > 0) StartFrameTime();
  }
  // After each engine call a script makes: every kClockEvery calls the time the calling code
  // has run (and whether a stop was asked) is looked at.
  void EngineCalled(lua_State* state) {
    if (--calls_to_clock_ <= 0) CheckTime(state);
  }

  JLuaServer();            // names itself "lua" and publishes LuaInterface
  ~JLuaServer() override;  // kills every thread, unloads every script, closes the state
  void Describe(ClassInfo& info) override;
  void Init() override { CreateState(); }

  static JLuaServer* Instance();  // the published server, or null

  // LuaInterface.
  int32_t LoadScript(const char* name) override;
  bool UnloadScript(int32_t script_id) override;
  int32_t RunScript(int32_t script_id, JObject* context, InlineString* result) override;
  bool ReloadScript(int32_t script_id) override;
  void ReloadAllScripts() override;
  int32_t NumScripts() override { return scripts_.Count(); }
  int32_t NumChildThreads(int32_t thread_id) override;
  int32_t NumThreads() override { return threads_.Count(); }
  bool UpdateThread(int32_t thread_id, float seconds) override;
  bool KillThread(int32_t thread_id) override;
  void KillAllThreads() override;
  void UnloadAllScripts() override;
  int32_t RunString(const char* text, JObject* context, InlineString* result) override;
  bool RunFunction(int32_t thread_id, const char* function, JObject* argument) override;
  int32_t AllocBytes() override { return static_cast<int32_t>(alloc_bytes_); }
  // The seconds one call from the engine may run without waiting (on platform::Counter).
  void SetTimeBudget(double seconds) { budget_ = std::max(seconds, 0.0); }
  void SetMemoryBound(size_t bytes) { memory_bound_ = bytes; }  // the bytes scripts may take the state to
  // Ends the code running in the state at its next instruction when its time is up or a stop
  // was asked.
  void CheckTime(lua_State* state);

  bool CreateState();  // the state with the standard libraries and the engine's functions
  lua_State* MainState() const { return state_; }
  // Runs the global function in a new child of the parent; the child when it is left waiting.
  JLuaThread* ForkFunction(JLuaThread* parent, const char* function, JObject* argument);
  // Counts the functions ForkFunction was asked to run: each one either ran or its failure
  // was named, so a caller that sees the count move has nothing more to report.
  uint64_t FunctionsAsked() const { return functions_asked_; }
  void RemoveThread(int32_t thread_id);
  // Appends the text of the top value when the stack holds at least `from` values, then
  // empties the stack; false without a text or for a from index below 1.
  static bool StackToText(lua_State* state, int from, InlineString* out);

  // The thread record of a coroutine the server made; null for the main state and others.
  JLuaThread* ThreadOf(lua_State* state) const;
  // Where a script stands in the coroutine, "script <name>, line 12": the first frame of Lua
  // code from `level` up (1: the caller of the engine function running), in the script whose
  // chunk that code is, else the thread's; the line is left out when none is known. Every
  // failure of an engine function a script calls is named with it.
  std::string WhereOf(lua_State* state, int level = 1) const;
  std::string PlaceOf(lua_State* state, int level = 1) const;  // " (script <name>, line 12)"
  // PlaceOf the innermost thread being resumed, which is in an engine call when the server is
  // asked from below one; empty when no thread runs.
  std::string RunningPlace() const;
  JLuaScript* FindScript(int32_t script_id) const { return scripts_.Find(script_id); }
  JLuaThread* FindThread(int32_t thread_id) const { return threads_.Find(thread_id); }
  // Object references: pushing remembers the object; reading answers it only while it lives.
  void PushObject(lua_State* state, JObject* object);
  JObject* ToObject(lua_State* state, int index, const char* function);

 private:
  friend class JLuaThread;
  class Busy;  // counts server calls under way; the last one out frees killed threads
  class Unbounded;  // the engine's own work on the state: its blocks are never refused

  static void* CountingAlloc(void* server, void* block, size_t old_size, size_t new_size);
  static int PanicHandler(lua_State* state);
  static void BudgetHook(lua_State* state, lua_Debug* event);  // stops code that ran out of budget
  static int RefuseSetHook(lua_State* state);  // debug.sethook, for scripts: the clock stays
  static int RefuseGetRegistry(lua_State* state);  // debug.getregistry, for scripts: a table of their own
  static void RefuseToScript(lua_State* state, const char* what);  // names the script, its line and what
  static bool ScriptPlace(void* server, LogPlace& place);  // where the running script stands
  LogPlace LogPlaceOf(lua_State* coroutine, const JLuaThread* thread);  // its script and current line
  void RefuseBlock(size_t bytes);  // names the script that asked for a block past the bound
  bool PastMemoryBound(lua_State* state);  // after a collection: names the running script
  void StartFrameTime();  // the first look at the clock in the outermost resume
  void EndFrameTime();    // at its end: the frame's script time, the longest named
  JLuaThread* NewThread(JObject* context, int32_t script_id, JLuaThread* parent);
  // Why NewThread made none, ": 64 script threads already run inside one another", or empty.
  std::string NoThreadWhy(int32_t script_id) const;
  int ResumeRaw(JLuaThread* thread, int arguments);  // lua_resume, marked as running
  int Resume(JLuaThread* thread, int arguments);     // the same; logs errors
  bool Update(JLuaThread* thread, double seconds);  // false once the thread ended
  int32_t Finish(JLuaThread* thread, int status, InlineString* result);  // 0, the id or -1
  void Bury(JLuaThread* thread);
  void FreeBuried();
  void PruneReferences();

  lua_State* state_ = nullptr;
  size_t alloc_bytes_ = 0;
  LuaRecordTable<JLuaScript> scripts_{0};
  LuaRecordTable<JLuaThread> threads_{1};
  std::unordered_map<lua_State*, JLuaThread*> owners_;
  // Objects handed to Lua, by the token a script holds for each. A token names one object
  // only: a reference that outlives its object reads as none, never as a later object that
  // took its memory.
  std::unordered_map<uintptr_t, WeakHandle> references_;
  std::unordered_map<const JObject*, uintptr_t> tokens_;  // each object's latest token
  uintptr_t last_token_ = 0;
  size_t prune_at_ = 1024;
  std::vector<JLuaThread*> buried_;
  int32_t busy_ = 0;
  int32_t nesting_ = 0;  // resumes under way
  JLuaThread* running_ = nullptr;  // the innermost thread being resumed
  // The outermost resume under way has run its budget, or the frame's scripts have, or a stop
  // was asked; the cause noted.
  bool OutOfTime();
  enum class Cause { Script, Frame, Stop };
  double budget_ = kTimeBudget;
  size_t memory_bound_ = kMemoryBound;
  bool bounded_ = false;  // script code runs (and the engine calls it makes): large blocks count
  int32_t calls_to_clock_ = 1;  // engine calls before the next look at the clock
  bool timing_ = false;   // the outermost resume under way has looked at the clock
  int64_t started_ = 0;   // platform::Counter at that first look
  bool stopped_ = false;  // that resume ran out of time: it is being unwound, already logged
  Cause cause_ = Cause::Script;
  // The frame the scripts run in (the render device's count of frames shown; without one each
  // resume is a frame of its own) and the time its resumes held it.
  const void* frame_device_ = nullptr;
  int64_t frame_ = -1;
  int64_t anonymous_frames_ = 0;
  int64_t frame_held_ = 0;    // counter steps of the frame's resumes that ended
  int64_t frame_longest_ = 0;
  std::string frame_longest_script_;
  bool frame_named_ = false;
  std::unordered_set<std::string> slow_scripts_;  // scripts already named for a slow frame
  uint64_t functions_asked_ = 0;
};

// The engine's fifteen global functions, set in the state's globals table. They find their
// server as the state's allocator data, as CreateState makes it.
void RegisterLuaGlobals(lua_State* state);
