/*
 * Implements the core object, the reference and the helpers that find the server group or an
 * object of a class. JCore records itself as the program's core when it is built. Its Init builds
 * the "srv" group, making each server by class name through the registry. SaveRoot prefers the
 * weak root handle over a lookup by name. JRef finds its target with FindObjectOfClass, holds it
 * weakly and walks its subtree in PreRender. A shared stack of the references being walked stops a
 * walk that would lead back into itself.
 */
#include "core/objects/core_object.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/log.h"
#include "core/interfaces/persist_interface.h"
#include "core/members/member_binders.h"
#include "core/objects/class_registry.h"

namespace {

// Set by every JCore constructor; a destructor clears it only while it still names that core, so
// destroying an older core leaves a newer one in place.
JCore* g_core = nullptr;

// The references whose target is being walked right now, innermost last.
std::vector<const JRef*>& ActiveReferences() {
  // Shared by every JRef; TargetLoops searches it so that a reference reached again inside its own
  // walk, through other references, stops.
  static std::vector<const JRef*> active;
  return active;
}

// The servers that the core's own initialisation puts in "srv", in this order.
constexpr const char* kCoreServers[] = {"JSignalServer", "JPersistServer", "JFileServer"};

JGroup* AppendGroup(JObject* parent, const char* name) {
  auto* group = new JGroup;
  group->SetName(name);
  parent->AddChild(group);
  return group;
}

}  // namespace

JCore::JCore() { g_core = this; }

JCore::~JCore() {
  if (g_core == this) g_core = nullptr;
}

JCore* JCore::Instance() { return g_core; }

void JCore::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindStringAccessor(info, "RootObject", &JCore::GetRootObject, &JCore::SetRootObject);
  BindMethod(info, "SaveRoot", &JCore::SaveRoot);
}

void JCore::Init() {
  // A second Init finds the existing "srv" group and adds nothing, so the servers are never made
  // twice.
  if (FindServerGroup(this)) return;
  JGroup* servers = AppendGroup(this, "srv");
  for (const char* class_name : kCoreServers) {
    JObject* server = ClassRegistry::Instance().CreateObject(class_name);
    if (!server) {
      LogError("Could not create server: %s.", class_name);
      // A server that cannot be made is logged and skipped; the remaining ones are still added.
      continue;
    }
    servers->AddChild(server);
  }
}

void JCore::PreRender() {
  for (int32_t i = 0; i < NumChildren(); ++i) {
    JObject* child = GetChild(i);
    if (child && child->IsVisible()) child->PreRender();
  }
}

void JCore::SetRootObject(const char* name) {
  root_object_.Set(name);
  Emit("RootObject");
}

bool JCore::SaveRoot() {
  // The handle names the root the program runs; an object that merely shares its name is not it.
  JObject* root = root_handle_.Get();
  // The name is looked up only when the handle was never set or its object has died.
  if (!root) root = ClassRegistry::Instance().FindObject(root_object_.c_str(), nullptr, nullptr);
  if (!root) {
    LogWarning("Could not save object <%s>: no such object", root_object_.c_str());
    return false;
  }
  // Without a persist interface the save fails quietly.
  return g_persist_interface && g_persist_interface->SaveIntoOwnScript(root);
}

JObject* JCore::CreateServer(const char* class_name) {
  JGroup* servers = FindServerGroup(this);
  if (!servers) return nullptr;
  JObject* server = ClassRegistry::Instance().CreateObject(class_name);
  if (!server) {
    LogError("Could not create server: %s.", class_name ? class_name : "");
    return nullptr;
  }
  servers->AddChild(server);
  return server;
}

void JRef::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindStringAccessor(info, "Object", &JRef::GetObject, &JRef::SetObject);
}

void JRef::SetObject(const char* name) {
  object_.Set(name);
  // With the class "object" and this reference as the reference object, the match nearest to the
  // reference wins; the handle is reset only when the result changes.
  JObject* found = FindObjectOfClass("object", object_.c_str(), this);
  if (found != target_.Get()) target_.Set(found);
}

void JRef::Init() { SetObject(object_.c_str()); }

bool JRef::TargetLoops(JObject* target) const {
  // A target that is this reference or one of its ancestors would draw the reference inside its
  // own walk.
  if (target == this || IsDescendantOf(target)) return true;
  const auto& active = ActiveReferences();
  return std::find(active.begin(), active.end(), this) != active.end();
}

void JRef::PreRender() {
  JObject* target = target_.Get();
  if (!target) {
    // With no target, the lookup is retried on each pre-render until the name resolves.
    SetObject(object_.c_str());
    return;
  }
  if (TargetLoops(target)) {
    // The loop is logged once per reference, not on every frame.
    if (!loop_logged_) {
      InlineString path;
      GetFullPath(path);
      LogError("JRef at path <%s>: object <%s> leads back to the reference itself", path.c_str(), object_.c_str());
      loop_logged_ = true;
    }
    return;
  }
  auto& active = ActiveReferences();
  // Pushed before the walk and popped after it, so references nested inside the target see this
  // one as active.
  active.push_back(this);
  {
    const KeepAlive hold(target);  // while it is walked
    target->RenderTree();
  }
  active.pop_back();
}

JGroup* FindServerGroup(JObject* reference) {
  // Before JGroup is registered, the class part of the lookup text is "*".
  const std::string text = std::string(JGroup::class_info_ ? JGroup::class_info_->ClassName().c_str() : "*") + ":srv";
  return ObjectCast<JGroup>(ClassRegistry::Instance().FindObject(text.c_str(), nullptr, reference));
}

JObject* FindObjectOfClass(const char* class_name, const char* name, JObject* reference) {
  if (!class_name || !name) return nullptr;
  const std::string text = std::string(class_name) + ":" + name;
  JObject* found = ClassRegistry::Instance().FindObject(text.c_str(), nullptr, reference);
  // The found object is checked against the class chain; one outside the class gives null.
  return IsOfClassNamed(found, class_name) ? found : nullptr;
}
