#include "core/objects/object.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/base/log.h"
#include "core/files/stream.h"
#include "core/interfaces/persist_interface.h"
#include "core/interfaces/signal_interface.h"
#include "core/members/member.h"
#include "core/members/member_binders.h"
#include "core/objects/weak_handle.h"

JObject::~JObject() {
  if (ClassRegistry* registry = ClassRegistry::Current()) registry->UnregisterName(this);
  if (g_signal_interface) g_signal_interface->DisconnectAll(this);
  ReleaseChildren();
  if (parent_) {
    // Still in the parent's list only when destroyed by a direct delete, or as a fresh copy
    // that was never added: leave the list without releasing.
    auto& siblings = parent_->children_;
    auto found = std::find(siblings.begin(), siblings.end(), this);
    if (found != siblings.end()) siblings.erase(found);
  }
  if (WeakHandleTable* table = WeakHandleTable::Current()) table->Invalidate(this);
}

namespace {

// "Name", as an accessor of GetName and SetName binds it, save that a binary value in memory
// names the object straight from the stored characters, without a scratch text between.
class NameMember final : public ValueMember<StringAccessorTraits> {
 public:
  NameMember() : ValueMember("Name", StringAccessorTraits::kName) {}

  int32_t ReadBinary(JObject* object, InStream& in) const override {
    if (!object) return 0;
    int32_t length = 0;
    if (const char* chars = PeekStoredText(in, length)) {
      const int32_t kept = std::min(length, StringAccessorTraits::kMaxSetterText);  // the setter's rule
      object->SetName(std::string_view(chars, static_cast<size_t>(kept)));
      in.Advance(4 + length);
      return 4 + length;
    }
    return ReadBinaryAs(*this, object, in);
  }

 protected:
  friend class ValueMember<StringAccessorTraits>;
  bool Load(JObject* object, InlineString& value, int32_t) const override {
    value = object->GetName();
    return true;
  }
  bool Store(JObject* object, const InlineString& value, int32_t) const override {
    object->SetName(value.c_str());
    return true;
  }
};

}  // namespace

void JObject::Describe(ClassInfo& info) {
  if (!info.ClassName().Equals("object")) {
    DescribeAsObject(info);  // a subclass that binds nothing of its own
    return;
  }
  info.AddMember(std::make_unique<NameMember>());
  BindStringAccessor(info, "Type", &JObject::GetClassName, nullptr);
  BindInt(info, "Tag", &JObject::tag_);
  BindBoolAccessor(info, "Visible", &JObject::IsVisible, &JObject::SetVisible);
  BindBoolAccessor(info, "Enabled", &JObject::IsEnabled, &JObject::SetEnabled);
  BindBoolAccessor(info, "SignalSink", &JObject::IsSignalSink, &JObject::SetSignalSink);
  BindBoolAccessor(info, "DrawBounds", &JObject::GetDrawBounds, &JObject::SetDrawBounds);
  BindIntAccessor(info, "Index:d", &JObject::GetIndex, &JObject::SetIndex);
  BindMethod(info, "Render", &JObject::Render);
  BindMethod(info, "RenderTree", &JObject::RenderTree);
  BindMethod(info, "InitTree", &JObject::InitTree);
  BindMethod(info, "SaveTree", &JObject::SaveTree);
}

void DescribeAsObject(ClassInfo& info) { info.SetBaseClassName("object"); }

const char* JObject::GetClassName() const { return "object"; }

ClassInfo* JObject::GetClassInfo() const { return class_info_; }

void JObject::AddRef() { ++ref_count_; }

void JObject::Release() {
  if (--ref_count_ > 0) return;
  ref_count_ = 0;
  delete this;
}

void JObject::DropCountKeepAlive() {
  if (ref_count_ > 0) --ref_count_;
}

JObject* JObject::Clone(JObject* parent, const char* new_name, bool /*flag*/) {
  JObject* copy = ClassRegistry::Instance().Clone(this, parent, new_name);
  if (!copy) return nullptr;
  // The copy is handed out at count 0; holding a count across its initialisation keeps a
  // hook's AddRef/Release pair from destroying it.
  copy->AddRef();
  copy->InitTree();
  copy->DropCountKeepAlive();
  // The parent field served the initialisation's lookups. The parent neither lists nor is
  // held by the copy, so it may die before the caller adds the copy anywhere: the copy leaves
  // without a parent, and AddChild gives it one.
  copy->parent_ = nullptr;
  return copy;
}

void JObject::RenderTree() {
  PreRender();
  if (visible_) {
    if (draw_bounds_) RenderBounds();
    if (!children_.empty()) RenderChildren();  // most objects are leaves: their walk ends here
  }
  PostRender();
}

void JObject::RenderChildren() {
  const int32_t count = NumChildren();  // children added by PreRender are walked too
  for (int32_t position = 0; position < count; ++position) {
    JObject* child = GetChild(position);
    if (!child || !child->visible_) continue;
    // A hook may remove or release the child while it is walked: a count is held on it,
    // directly on the field, as the walk does this for every object of every frame.
    ++child->ref_count_;
    child->RenderTree();
    child->DropWalkCount();
  }
}

void JObject::InitTree() {
  Init();
  const int32_t count = NumChildren();  // children created by Init are initialised too
  for (int32_t position = 0; position < count; ++position) {
    JObject* child = GetChild(position);
    if (!child) continue;
    child->AddRef();
    child->InitTree();
    child->Release();
  }
  if (g_signal_interface) g_signal_interface->ResolveConnections(this);
}

void JObject::Render() {
  PreRender();
  PostRender();
}

bool JObject::SaveTree() { return g_persist_interface && g_persist_interface->SaveIntoOwnScript(this); }

void JObject::WriteBinaryData(OutStream&) {}

bool JObject::ReadBinaryData(InStream&) { return true; }

bool JObject::CallUnbound(JObject*, const char*, const char*) { return false; }

bool JObject::HoldsChild(const JObject* child) const {
  // Every list that holds an object counts it, so an object without a count is in no list:
  // the loaders add fresh objects this way, and the list is not searched for them. An object
  // may be in two lists for a moment (moved by adding first and removing afterwards), so for
  // one with a count only the list itself can tell.
  return child->ref_count_ > 0 && IndexOf(child) >= 0;
}

void JObject::AddChild(JObject* child, int32_t index) {
  if (!child || HoldsChild(child)) return;
  if (child == this || IsDescendantOf(child)) {
    InlineString path;
    child->GetFullPath(path);
    LogError("Cannot add object <%s> below itself", path.c_str());
    return;
  }
  if (index < 0 || index >= NumChildren()) {
    children_.push_back(child);
  } else {
    children_.insert(children_.begin() + index, child);
  }
  child->AddRef();
  child->parent_ = this;
}

void JObject::RemoveChild(JObject* child) {
  const int32_t position = IndexOf(child);
  if (position < 0) return;
  child->parent_ = nullptr;
  children_.erase(children_.begin() + position);
  child->Release();
}

void JObject::RemoveAllChildren() { ReleaseChildren(); }

void JObject::ReserveChildren(int32_t count) {
  if (count > 0) children_.reserve(static_cast<size_t>(count));
}

void JObject::ReleaseChildren() {
  // Last to first; each child leaves the list before its release, so a child destroyed by
  // the release never finds itself in the list again.
  while (!children_.empty()) {
    JObject* child = children_.back();
    children_.pop_back();
    child->parent_ = nullptr;
    child->Release();
  }
}

JObject* JObject::GetChild(int32_t index) const {
  if (index < 0 || index >= NumChildren()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

int32_t JObject::IndexOf(const JObject* child) const {
  if (!child) return -1;
  auto found = std::find(children_.begin(), children_.end(), child);
  return found == children_.end() ? -1 : static_cast<int32_t>(found - children_.begin());
}

int32_t JObject::GetIndex() const {
  if (!parent_) return 0;
  const int32_t position = parent_->IndexOf(this);
  return position < 0 ? 0 : position;
}

void JObject::SetIndex(int32_t index) {
  if (!parent_) return;
  const int32_t position = parent_->IndexOf(this);
  if (position < 0) return;  // a fresh copy that its parent does not hold yet
  auto& siblings = parent_->children_;
  const int32_t last = static_cast<int32_t>(siblings.size()) - 1;
  const int32_t target = index < 0 ? 0 : std::min(index, last);
  siblings.erase(siblings.begin() + position);
  siblings.insert(siblings.begin() + target, this);
}

bool JObject::IsDescendantOf(const JObject* object) const {
  if (!object) return false;
  for (const JObject* up = parent_; up; up = up->parent_) {
    if (up == object) return true;
  }
  return false;
}

void JObject::GetFullPath(InlineString& out) const {
  std::vector<const JObject*> chain;
  for (const JObject* up = this; up; up = up->parent_) chain.push_back(up);
  InlineString path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) path.Append(".");
    path.Append((*it)->name_);
  }
  out = path;
}

void JObject::SetTagRecursive(int32_t tag, bool recursive) {
  tag_ = tag;
  if (!recursive) return;
  for (JObject* child : children_) child->SetTagRecursive(tag, true);
}

void JObject::SetName(const char* text) { Rename(text, -1); }  // null counts as empty

void JObject::SetName(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  Rename(text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
}

void JObject::Rename(const char* text, int32_t length) {
  ClassRegistry& registry = ClassRegistry::Instance();
  registry.UnregisterName(this);
  name_.Assign(text, length);
  registry.RegisterName(this);
}

void JObject::SetVisible(bool visible) {
  visible_ = visible;
  Emit("Visible");
}

void JObject::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Emit("Enabled");
}

bool JObject::GetMemberText(const char* member_name, InlineString& out, int32_t index) {
  const Member* member = ClassRegistry::Instance().FindMember(GetClassName(), member_name);
  return member && member->ToString(this, out, index);
}

bool JObject::SetMemberText(const char* member_name, const char* text, int32_t index) {
  const Member* member = ClassRegistry::Instance().FindMember(GetClassName(), member_name);
  return member && member->FromString(this, text, index);
}

bool JObject::InvokeMember(const char* member_name, int32_t argument) {
  const Member* member = ClassRegistry::Instance().FindMember(GetClassName(), member_name);
  if (member) return member->Invoke(this, argument);
  return CallUnbound(nullptr, "", member_name);
}

void JObject::Emit(const char* signal_name) {
  if (g_signal_interface) g_signal_interface->Emit(this, signal_name);
}

void JObject::EmitAll() { Emit(nullptr); }

void JObject::Pull(const char* member_name) {
  if (g_signal_interface) g_signal_interface->Pull(this, member_name);
}

void JObject::PullAll() { Pull(nullptr); }
