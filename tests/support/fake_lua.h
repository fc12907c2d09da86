#pragma once
// A recording stand-in for the Lua server: while it lives it is the published LuaInterface
// (the one before it comes back when it dies). Each call is noted as a line such as
// "LoadScript intro", "RunScript 0 track", "UpdateThread 7 0.25", "KillThread 7" or
// "RunFunction 7 OnClick button" (object names, "-" for none); the answers come from the
// public fields.
#include <string>

#include "core/interfaces/lua_interface.h"
#include "support/call_recorder.h"

class FakeLua : public LuaInterface, public CallRecorder {
 public:
  explicit FakeLua(CallList* shared = nullptr);
  ~FakeLua() override;

  int32_t LoadScript(const char* name) override;  // answers load_result
  bool UnloadScript(int32_t script_id) override;
  int32_t RunScript(int32_t script_id, JObject* context, InlineString* result) override;
  bool ReloadScript(int32_t script_id) override;
  void ReloadAllScripts() override;
  int32_t NumScripts() override { return 0; }
  int32_t NumChildThreads(int32_t) override { return 0; }
  int32_t NumThreads() override { return 0; }
  bool UpdateThread(int32_t thread_id, float seconds) override;
  bool KillThread(int32_t thread_id) override;
  void KillAllThreads() override;
  void UnloadAllScripts() override;
  int32_t RunString(const char* text, JObject* context, InlineString* result) override;
  bool RunFunction(int32_t thread_id, const char* function, JObject* argument) override;
  int32_t AllocBytes() override { return 0; }

  int32_t load_result = 0;        // LoadScript's answer
  int32_t run_result = 7;         // RunScript's and RunString's answer
  std::string run_text = "done";  // the text they hand back
  bool update_result = true;      // UpdateThread's answer for a thread id above 0
  bool function_result = true;    // RunFunction's answer

 private:
  LuaInterface* previous_;
};
