#include "scene/timeline/script_tracks.h"

#include "core/base/log.h"
#include "core/base/named_at.h"
#include "core/interfaces/lua_interface.h"
#include "core/members/value_types_text.h"
#include "scene/clock/traversal_context.h"

JScript::~JScript() { KillThread(); }

void JScript::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  info.SetTakesUnboundCalls();  // a signal to a member it lacks runs the function of that name
  BindStringAccessor(info, "Script", &JScript::GetScript, &JScript::SetScript);
  BindString(info, "Result", &JScript::result_);
  BindStringList(info, "Dispatchtable", &JScript::dispatch_table_);
  BindMethod(info, "Reload", &JScript::Reload);
  BindArgMethod(info, "Dispatch", &JScript::Dispatch);
}

void JScript::KillThread() {
  if (thread_id_ < 0) return;
  const int32_t thread = thread_id_;
  thread_id_ = -1;
  if (g_lua_interface) g_lua_interface->KillThread(thread);
}

void JScript::SetScript(const char* name) {
  script_ = name;
  script_named_at_ = NamedHere();
}

int32_t JScript::LoadScript() const {
  const NamedAt named(script_named_at_);
  return g_lua_interface ? g_lua_interface->LoadScript(script_.c_str()) : -1;
}

void JScript::Init() {
  KillThread();
  script_id_ = LoadScript();
}

void JScript::OnPlay() {
  KillThread();
  if (!g_lua_interface) return;
  if (script_id_ == -1) script_id_ = LoadScript();
  InlineString result;
  const int32_t thread = g_lua_interface->RunScript(script_id_, this, &result);
  if (thread == 0) {
    result_ = result;
    Stop();
    return;
  }
  if (!IsPlaying() || thread_id_ != -1) {
    // The script stopped its own track (or played it again) during its first run: this
    // thread belongs to no run any more.
    if (thread > 0) g_lua_interface->KillThread(thread);
    return;
  }
  thread_id_ = thread;  // a waiting thread, or -1: the first visit then stops the track
  if (duration_ == 0.0f) duration_ = 1000000.0f;  // playing until the thread ends
}

void JScript::OnStop() { KillThread(); }

void JScript::PreRender() {
  JAnimation::PreRender();
  if (IsPaused()) return;
  const float step = static_cast<float>(tempo_ * CurrentContext().DeltaTime);
  const int32_t thread = thread_id_;
  const bool lives = g_lua_interface && g_lua_interface->UpdateThread(thread, step);
  // The script played, reloaded or stopped its own track: the end of the old thread is not
  // the end of the new one, which runs on.
  if (thread_id_ != thread) return;
  if (!lives) {
    thread_id_ = -1;  // ended, failed or none: the server has let it go
    Stop();
  }
}

void JScript::Reload() {
  if (!g_lua_interface) return;
  g_lua_interface->ReloadScript(script_id_);
  // The thread starts again from the new code; the track itself goes on playing, so its
  // parent does not take it for a child that ended.
  if (IsPlaying()) OnPlay();
}

void JScript::Dispatch(int32_t index) {
  if (thread_id_ < 0 || !g_lua_interface || index < 0 || index >= static_cast<int32_t>(dispatch_table_.size())) {
    return;
  }
  g_lua_interface->RunFunction(thread_id_, dispatch_table_[static_cast<size_t>(index)].c_str(), this);
}

bool JScript::CallUnbound(JObject* sender, const char*, const char* method_name) {
  if (thread_id_ < 0 || !g_lua_interface) return false;
  return g_lua_interface->RunFunction(thread_id_, method_name, sender);
}

void JScriptEvent::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindString(info, "Script", &JScriptEvent::script_);
  BindString(info, "Event", &JScriptEvent::event_);
}

void JScriptEvent::Init() {
  JObject* found = ClassRegistry::Instance().FindObject(script_.c_str(), nullptr, this);
  script_object_.Set(ObjectCast<JScript>(found));
  if (!script_object_.IsEmpty()) return;
  InlineString path;
  GetFullPath(path);
  LogError("JScriptEvent at path <%s>: Could not find script object <%s>", path.c_str(), script_.c_str());
}

void JScriptEvent::OnPlay() {
  if (script_object_.IsEmpty()) Init();
  JScript* script = Target();
  if (script && script->ThreadId() >= 0 && g_lua_interface) {
    g_lua_interface->RunFunction(script->ThreadId(), event_.c_str(), nullptr);
  }
  Stop();
}
