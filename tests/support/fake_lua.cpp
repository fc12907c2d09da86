/*
 * Records Lua-server calls as text and answers each from the public fields; construction makes it
 * g_lua_interface and destruction restores the interface it replaced, so nested fakes must end in
 * reverse order.
 */
#include "support/fake_lua.h"

#include <cstdio>

#include "core/base/inline_string.h"
#include "core/objects/object.h"

namespace {

// Objects are noted by name, a missing one as "-".
std::string NameOf(const JObject* object) { return object ? object->GetName() : "-"; }

}  // namespace

FakeLua::FakeLua(CallList* shared) : CallRecorder(shared), previous_(g_lua_interface) { g_lua_interface = this; }
FakeLua::~FakeLua() { g_lua_interface = previous_; }

int32_t FakeLua::LoadScript(const char* name) {
  Note(std::string("LoadScript ") + (name ? name : ""));
  return load_result;
}
bool FakeLua::UnloadScript(int32_t script_id) {
  Note("UnloadScript " + std::to_string(script_id));
  return true;
}
int32_t FakeLua::RunScript(int32_t script_id, JObject* context, InlineString* result) {
  Note("RunScript " + std::to_string(script_id) + " " + NameOf(context));
  // The result text is written only when the caller gives somewhere to put it.
  if (result) *result = run_text.c_str();
  return run_result;
}
bool FakeLua::ReloadScript(int32_t script_id) {
  Note("ReloadScript " + std::to_string(script_id));
  return true;
}
void FakeLua::ReloadAllScripts() { Note("ReloadAllScripts"); }
bool FakeLua::UpdateThread(int32_t thread_id, float seconds) {
  char text[64];
  // The seconds are noted with %g, so a quarter second reads as 0.25.
  std::snprintf(text, sizeof text, "UpdateThread %d %g", thread_id, seconds);
  Note(text);
  // Thread ids of 0 or below answer false whatever update_result holds.
  return thread_id > 0 && update_result;
}
bool FakeLua::KillThread(int32_t thread_id) {
  Note("KillThread " + std::to_string(thread_id));
  return true;
}
void FakeLua::KillAllThreads() { Note("KillAllThreads"); }
void FakeLua::UnloadAllScripts() { Note("UnloadAllScripts"); }
int32_t FakeLua::RunString(const char* text, JObject* context, InlineString* result) {
  Note(std::string("RunString ") + (text ? text : "") + " " + NameOf(context));
  if (result) *result = run_text.c_str();
  return run_result;
}
bool FakeLua::RunFunction(int32_t thread_id, const char* function, JObject* argument) {
  Note("RunFunction " + std::to_string(thread_id) + " " + (function ? function : "") + " " + NameOf(argument));
  return function_result;
}
