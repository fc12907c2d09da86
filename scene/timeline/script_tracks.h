#pragma once
// The script tracks. JScript owns one thread of the Lua server and resumes it once per frame
// with its tempo-scaled step, so a script's waits run in the time of the animation it sits
// in; it is also the target of script calls: a connection or call naming a member the class
// lacks runs the Lua function of that name, and "Dispatch" runs one named in Dispatchtable.
// JScriptEvent is a one-shot track that runs one Lua function in the thread of a JScript
// found by path. Both reach Lua only through LuaInterface and skip their Lua work without it.
#include <cstdint>

#include "core/base/string_list.h"
#include "core/objects/weak_handle.h"
#include "scene/timeline/animation.h"

class JScript : public JAnimation {
  ENGINE_CLASS(JScript)

  ~JScript() override;  // kills a remaining thread
  void Describe(ClassInfo& info) override;
  void PreRender() override;  // the timeline's hook, then the thread's update; its end stops the track
  void Init() override;       // kills a thread, loads the script
  bool CallUnbound(JObject* sender, const char* signal_name, const char* method_name) override;
  void OnPlay() override;     // runs the script as a new thread
  void OnStop() override;     // kills the thread with every thread forked from it

  void Reload();                 // compiles the file again; a playing track runs the new code from its start
  void Dispatch(int32_t index);  // runs the function named at that index of Dispatchtable

  int32_t ScriptId() const { return script_id_; }
  int32_t ThreadId() const { return thread_id_; }
  const char* GetScript() const { return script_.c_str(); }
  void SetScript(const char* name);  // "Script": the name, and where an object file named it

  InlineString script_;       // the Lua script's name
  InlineString result_;       // what a run that finished without waiting returned
  StringList dispatch_table_;

 private:
  void KillThread();
  int32_t LoadScript() const;  // the Lua server's id of the script; a missing file is named with where

  int32_t script_id_ = -1;
  int32_t thread_id_ = -1;
  InlineString script_named_at_;  // where an object file named the script; empty otherwise
};

class JScriptEvent : public JAnimation {
  ENGINE_CLASS(JScriptEvent)

  void Describe(ClassInfo& info) override;
  void Init() override;    // resolves Script; logs when it names no JScript
  void OnPlay() override;  // runs Event in the script's thread, then stops

  JScript* Target() const { return static_cast<JScript*>(script_object_.Get()); }

  InlineString script_;  // path of a JScript, relative to the event
  InlineString event_;   // the Lua function to run

 private:
  WeakHandle script_object_;
};
