#pragma once
// JObject: the base of every reflected class. An object sits in one ordered tree (its
// children list holds a count on each child; the parent pointer is not counted), carries a
// name that the class registry indexes, is reference counted (a new object starts at 0 and
// the release that reaches 0 destroys it), exposes its properties and methods as reflected
// members, takes part in signal connections and is walked once per frame by RenderTree.
//
// Tree walks (RenderTree, InitTree) hold a count on each child while visiting it, so a hook
// may remove or release the object being visited or any sibling. Tree operations ignore null
// objects. Nothing is thrown. Main thread only.
//
// A class declares itself with ENGINE_CLASS (below), binds its members in Describe (after
// naming its base class), and is registered with RegisterClassOf<C>("JName").
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

#include "core/base/inline_string.h"
#include "core/objects/class_info.h"
#include "core/objects/class_registry.h"
#include "core/objects/object_pool.h"

class InStream;
class OutStream;

class JObject {
 public:
  inline static ClassInfo* class_info_ = nullptr;  // set when "JObject" is registered

  // Objects and their child lists live in the object pool (object_pool.h).
  static void* operator new(size_t size);
  static void* operator new(size_t size, std::align_val_t alignment);
  static void operator delete(void* memory, size_t size);
  static void operator delete(void* memory, size_t size, std::align_val_t alignment);

  JObject() = default;
  JObject(const JObject&) = delete;
  JObject& operator=(const JObject&) = delete;

  // The sixteen virtual operations, in slot order; subclasses append theirs after them.
  virtual ~JObject();  // unregisters the name, drops connections, releases children last first
  virtual void Describe(ClassInfo& info);           // binds the class's members, once, on the prototype
  virtual const char* GetClassName() const;         // "object" here
  virtual void Release();                           // count - 1; at 0 or below the object is destroyed
  virtual void PreRender() {}                       // per-frame hook before the children
  virtual void PostRender() {}                      // per-frame hook after the children
  virtual void RenderBounds() {}                    // debug drawing while DrawBounds is set
  virtual void Init() {}                            // initialisation hook of InitTree
  virtual void LoadResources() {}                   // lazy acquisition of server handles
  virtual void AddRef();                            // count + 1
  virtual JObject* Clone(JObject* parent, const char* new_name, bool flag);  // copy with subtree
  virtual void RenderTree();                        // the per-frame walk
  virtual void WriteBinaryData(OutStream& out);     // class data of a binary object record
  virtual bool ReadBinaryData(InStream& in);        // reads it back; true on success
  // A call or signal whose target member the class lacks; true when handled.
  virtual bool CallUnbound(JObject* sender, const char* signal_name, const char* method_name);
  virtual ClassInfo* GetClassInfo() const;          // the class's descriptor, null if unregistered

  int32_t RefCount() const { return ref_count_; }

  // Tree.
  void AddChild(JObject* child, int32_t index = -1);  // inserts before index (else appends) and counts
  void RemoveChild(JObject* child);                   // takes a child out and releases it
  void RemoveAllChildren();                           // last to first
  void ReserveChildren(int32_t count);                // room for that many children (for loaders)
  JObject* GetChild(int32_t index) const;             // null out of range
  int32_t NumChildren() const { return static_cast<int32_t>(children_.size()); }
  int32_t IndexOf(const JObject* child) const;        // -1 when not a child
  JObject* GetParent() const { return parent_; }
  int32_t GetIndex() const;                           // place in the parent's list; 0 without parent
  void SetIndex(int32_t index);                       // moves to that place, clamped to the list
  bool IsDescendantOf(const JObject* object) const;   // the object is an ancestor (not itself)
  void GetFullPath(InlineString& out) const;          // "core.srv.wnd": outermost ancestor first
  void SetTagRecursive(int32_t tag, bool recursive);  // depth first, children in order

  // Names.
  const char* GetName() const { return name_.c_str(); }
  const InlineString& Name() const { return name_; }
  void SetName(const char* text);  // re-indexed; an empty name becomes a unique one
  void SetName(std::string_view text);  // the same, up to a zero byte in the text

  // Reflected properties.
  int32_t GetTag() const { return tag_; }
  void SetTag(int32_t tag) { tag_ = tag; }
  bool IsVisible() const { return visible_; }
  void SetVisible(bool visible);          // stores, then always emits "Visible"
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled);          // stores, then always emits "Enabled"
  bool IsSignalSink() const { return signal_sink_; }
  void SetSignalSink(bool sink) { signal_sink_ = sink; }
  bool GetDrawBounds() const { return draw_bounds_; }
  void SetDrawBounds(bool draw) { draw_bounds_ = draw; }

  // Members by name, through the class chain; false when there is no such member.
  bool GetMemberText(const char* member_name, InlineString& out, int32_t index = -1);
  bool SetMemberText(const char* member_name, const char* text, int32_t index = -1);
  bool InvokeMember(const char* member_name, int32_t argument);  // unknown: CallUnbound

  // Signals, through the signal server (nothing happens without one).
  void Emit(const char* signal_name);
  void EmitAll();
  void Pull(const char* member_name);
  void PullAll();

  // Reflected methods.
  void Render();      // PreRender, then PostRender, without the children
  void InitTree();    // Init, then each child's InitTree, then the object's connections resolve
  bool SaveTree();    // back into the object file it came from; false without a persist server

 private:
  friend class ClassRegistry;  // assigns unique names directly
  friend class KeepAlive;      // keeps the count as the render walk does

  void ReleaseChildren();
  bool HoldsChild(const JObject* child) const;  // the child is in this object's list
  void DropCountKeepAlive();  // count - 1 without destroying; for objects handed out at count 0
  void RenderChildren();      // RenderTree's walk over the visible children
  // Drops a count a walk or a KeepAlive held; the last one releases. Inline: both do it for
  // every object they visit, at every frame, mostly with other counts still on it.
  void DropWalkCount() {
    if (ref_count_ > 1) {
      --ref_count_;
    } else {
      Release();  // the walk's count was the last: the object goes
    }
  }
  void Rename(const char* text, int32_t length);  // re-indexed under the text (InlineString::Assign's rules)

  // What the per-frame walk reads of an object comes first, after the vtable pointer: the
  // count it holds on a child while visiting it, the flags and the child list's start and end
  // (its capacity, which the walk does not read, follows): 32 bytes. The tag lies in the
  // name's tail padding, so a plain object takes 96 bytes of the pool instead of 112, and as
  // the pool's chunks start on a cache line those 32 bytes never straddle two lines.
  int32_t ref_count_ = 0;
  bool visible_ = true;
  bool draw_bounds_ = false;
  bool signal_sink_ = false;
  bool enabled_ = true;
  std::vector<JObject*, ObjectPoolAllocator<JObject*>> children_;
  JObject* parent_ = nullptr;
  [[no_unique_address]] InlineString name_;
  int32_t tag_ = -1;
};

// Declares a reflected class's descriptor pointer and the two class-identity operations. Put
// it first in the class body; it leaves the access at public.
#define ENGINE_CLASS(Class)                                                        \
 public:                                                                          \
  inline static ClassInfo* class_info_ = nullptr;                                 \
  ClassInfo* GetClassInfo() const override { return class_info_; }               \
  const char* GetClassName() const override {                                     \
    return class_info_ ? class_info_->ClassName().c_str() : #Class;               \
  }

// The shared Describe of classes without members of their own: base "object" only.
void DescribeAsObject(ClassInfo& info);

// Holds a count on an object for the length of a scope, so that a hook that removes it from
// the tree does not destroy it under the caller; the release at the end may. An object without
// a count (an unowned root) is not held: the release would end it.
class KeepAlive {
 public:
  // The count is kept as the render walk keeps its own: hooks and physics pulls hold every
  // object they visit, at every frame.
  explicit KeepAlive(JObject* object) : object_(object && object->RefCount() > 0 ? object : nullptr) {
    if (object_) ++object_->ref_count_;
  }
  ~KeepAlive() {
    if (object_) object_->DropWalkCount();
  }
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;

 private:
  JObject* object_;
};

// Destroys an object that nobody holds (count 0 or below: what a load, a clone or a factory
// handed out and no parent took); an object with a count is left alone.
inline void DestroyIfUnheld(JObject* object) {
  if (object && object->RefCount() <= 0) {
    object->AddRef();
    object->Release();
  }
}

// The object as a C when its class chain holds C's descriptor; null otherwise (also for null
// and while C is unregistered).
template <class C>
C* ObjectCast(JObject* object) {
  if (!object || !C::class_info_) return nullptr;
  const ClassInfo* info = object->GetClassInfo();
  return info && info->IsKindOf(C::class_info_) ? static_cast<C*>(object) : nullptr;
}

// Registers C under the name, with a factory that makes a new C.
template <class C>
ClassInfo* RegisterClassOf(const char* name) {
  return ClassRegistry::Instance().RegisterClass(name, []() -> JObject* { return new C; }, &C::class_info_);
}
