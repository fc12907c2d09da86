#pragma once
// The three small classes at the top of the tree: the core object (the root of the whole tree,
// named "core", which remembers the name of the root object the program runs), the group
// (a plain container, such as the server group "srv") and the reference (draws another
// object's subtree once more in its own place, found by name and held weakly).
#include "core/base/inline_string.h"
#include "core/objects/object.h"
#include "core/objects/weak_handle.h"

class JGroup : public JObject {
  ENGINE_CLASS(JGroup)
};

class JCore : public JObject {
  ENGINE_CLASS(JCore)

  JCore();  // becomes the program's core (the latest constructed one)
  ~JCore() override;

  void Describe(ClassInfo& info) override;
  void Init() override;       // creates "srv" with the signal, persist and file servers once
  void PreRender() override;  // the pre-render hook of each visible direct child

  const char* GetRootObject() const { return root_object_.c_str(); }
  void SetRootObject(const char* name);  // stores, then emits "RootObject"
  // The object that SaveRoot saves: the root the program runs, once the entry has set it.
  void SetRootHandle(JObject* root) { root_handle_.Set(root); }
  JObject* RootHandle() const { return root_handle_.Get(); }
  bool SaveRoot();  // back into the root's own file; warns when there is no such object

  // Creates a server by class name and appends it to "srv"; null (logged) when it cannot be made.
  JObject* CreateServer(const char* class_name);

  static JCore* Instance();  // the program's core, or null

 private:
  InlineString root_object_;
  WeakHandle root_handle_;
};

class JRef : public JObject {
  ENGINE_CLASS(JRef)

  void Describe(ClassInfo& info) override;
  void Init() override;       // looks the target up again
  void PreRender() override;  // walks the target's subtree; searches again while it has none

  const char* GetObject() const { return object_.c_str(); }
  void SetObject(const char* name);  // stores the name and points the handle at what it finds
  JObject* Target() const { return target_.Get(); }

 private:
  bool TargetLoops(JObject* target) const;  // the walk would come back to this reference

  InlineString object_;
  WeakHandle target_;
  bool loop_logged_ = false;
};

// The group named "srv" nearest to the reference object, or null.
JGroup* FindServerGroup(JObject* reference);

// The object named by the lookup text when its class chain holds the class; null otherwise.
JObject* FindObjectOfClass(const char* class_name, const char* name, JObject* reference);
