#pragma once
// What the rest of the engine needs of the Lua server: scripts and script threads addressed
// by int id. Script ids start at 0, thread ids at 1; ids are never reused. The run operations
// answer 0 when the Lua code finished without waiting, the new thread's id while it waits,
// and -1 on any failure (the server logs the cause). The server publishes itself in
// g_lua_interface when constructed and clears it when destroyed; until then the global is
// null and callers skip their Lua work.
#include <cstdint>

class InlineString;
class JObject;

class LuaInterface {
 public:
  virtual ~LuaInterface() = default;

  virtual int32_t LoadScript(const char* name) = 0;  // the loaded one of that name, else a new compiled record
  virtual bool UnloadScript(int32_t script_id) = 0;  // false for an unknown id
  // Runs the script as a new thread with the context object; result receives its last value.
  virtual int32_t RunScript(int32_t script_id, JObject* context, InlineString* result) = 0;
  virtual bool ReloadScript(int32_t script_id) = 0;   // compiles the file again; false for an unknown id
  virtual void ReloadAllScripts() = 0;                // running threads keep the code they started with
  virtual int32_t NumScripts() = 0;
  virtual int32_t NumChildThreads(int32_t thread_id) = 0;  // direct children; 0 for an unknown id
  virtual int32_t NumThreads() = 0;
  // Advances the thread (its children first) by seconds; false once it ended, failed or is unknown.
  virtual bool UpdateThread(int32_t thread_id, float seconds) = 0;
  virtual bool KillThread(int32_t thread_id) = 0;  // with its children; false for an unknown id
  virtual void KillAllThreads() = 0;
  virtual void UnloadAllScripts() = 0;
  virtual int32_t RunString(const char* text, JObject* context, InlineString* result) = 0;
  // Runs the global function in a new child of the thread, with the object as its argument;
  // true when the child is left waiting.
  virtual bool RunFunction(int32_t thread_id, const char* function, JObject* argument) = 0;
  virtual int32_t AllocBytes() = 0;  // bytes the Lua state holds
};

extern LuaInterface* g_lua_interface;  // null until the Lua server exists
