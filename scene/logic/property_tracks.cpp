/*
 * Carries out the one-shot property tracks. Each Init looks its targets up by path, and each
 * OnPlay finds them again when a handle is empty (through Resolve, or through Init for JSwapProp).
 * The members are then read and written as text, with the track's Tag as the index. Between plays
 * the tracks keep only their handles and, for JSetProp, the Value it last wrote.
 */
#include "scene/logic/property_tracks.h"

#include "core/base/log.h"
#include "core/members/member_binders.h"
#include "core/objects/class_registry.h"
#include "platform/system/random.h"
#include "scene/logic/logic_lookup.h"

namespace {

// The handle's object, looked up again from the path while the handle is empty.
JObject* Resolve(WeakHandle& handle, const InlineString& path, JObject* track) {
  if (handle.IsEmpty()) handle.Set(FindFromTrack(path.c_str(), track));
  return handle.Get();
}

}  // namespace

void JSetProp::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindString(info, "Object", &JSetProp::object_path_);
  BindString(info, "Prop", &JSetProp::prop_);
  BindString(info, "Value", &JSetProp::value_);
  BindInt(info, "MinVal", &JSetProp::min_val_);
  BindInt(info, "MaxVal", &JSetProp::max_val_);
  BindString(info, "SrcObject", &JSetProp::src_object_path_);
  BindString(info, "SrcProp", &JSetProp::src_prop_);
}

void JSetProp::Init() {
  object_.Set(FindFromTrack(object_path_.c_str(), this));
  source_.Set(FindFromTrack(src_object_path_.c_str(), this));
}

void JSetProp::OnPlay() {
  JObject* object = Resolve(object_, object_path_, this);
  // With no SrcObject path, the handle from Init is used as it is and never looked up again.
  JObject* source = src_object_path_.Empty() ? Source() : Resolve(source_, src_object_path_, this);
  if (!object) return;
  // A bound of -1 on either side turns the random range off. For example, MinVal 3 and MaxVal 7
  // give a range of 4 and a pick from 3 to 6, while MinVal 5 and MaxVal 2 give 5.
  if (min_val_ != -1 && max_val_ != -1) {
    // Widened, so that a range beyond 32 bits neither overflows nor divides by zero.
    const int64_t range = static_cast<int64_t>(max_val_) - min_val_;
    const int64_t pick = range > 0 ? min_val_ + platform::Random() % range : min_val_;
    // The pick is stored in Value itself, so it stays there for later plays, and a source read
    // afterwards overwrites it.
    IntToText(static_cast<int32_t>(pick), value_);
  }
  if (source) source->GetMemberText(src_prop_.c_str(), value_, GetTag());
  object->SetMemberText(prop_.c_str(), value_.c_str(), GetTag());
}

void JToggleProp::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindString(info, "Object", &JToggleProp::object_path_);
  BindString(info, "Prop", &JToggleProp::prop_);
}

void JToggleProp::Init() { object_.Set(FindFromTrack(object_path_.c_str(), this)); }

void JToggleProp::OnPlay() {
  JObject* object = Resolve(object_, object_path_, this);
  if (!object) return;
  InlineString text;
  // The result of the read is not checked, so the property is written either way.
  object->GetMemberText(prop_.c_str(), text, GetTag());
  object->SetMemberText(prop_.c_str(), text.EqualsNoCase("true") ? "false" : "true", GetTag());
}

void JSwapProp::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindString(info, "Object1", &JSwapProp::object1_path_);
  BindString(info, "Prop1", &JSwapProp::prop1_);
  BindString(info, "Object2", &JSwapProp::object2_path_);
  BindString(info, "Prop2", &JSwapProp::prop2_);
}

void JSwapProp::Init() {
  object1_.Set(FindFromTrack(object1_path_.c_str(), this));
  object2_.Set(FindFromTrack(object2_path_.c_str(), this));
}

void JSwapProp::OnPlay() {
  // If either handle is empty, both paths are looked up again.
  if (object1_.IsEmpty() || object2_.IsEmpty()) Init();
  JObject* first = object1_.Get();
  JObject* second = object2_.Get();
  if (!first || !second) return;
  InlineString a;
  InlineString b;
  // A side that cannot be read would hand the other side an empty text: swap both or none.
  if (!first->GetMemberText(prop1_.c_str(), a, GetTag()) || !second->GetMemberText(prop2_.c_str(), b, GetTag())) {
    return;
  }
  // Both texts were copied before either write, so the second write still gets the first
  // property's old text.
  first->SetMemberText(prop1_.c_str(), b.c_str(), GetTag());
  second->SetMemberText(prop2_.c_str(), a.c_str(), GetTag());
}

void JCall::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindString(info, "Object", &JCall::object_path_);
  BindString(info, "Method", &JCall::method_);
}

void JCall::Init() {
  object_.Set(FindFromTrack(object_path_.c_str(), this));
  JObject* object = Target();
  if (!object) {
    LogError("JCall at path <%s>: Could not find object <%s>", TrackPath(this).c_str(), object_path_.c_str());
  } else if (!ClassRegistry::Instance().FindMember(object->GetClassName(), method_.c_str())) {
    LogError("JCall at path <%s>: Could not find method <%s> for object <%s>.", TrackPath(this).c_str(),
             method_.c_str(), object_path_.c_str());
  }
}

void JCall::OnPlay() {
  JObject* object = Resolve(object_, object_path_, this);
  // The result of the invocation is not checked, and nothing is logged here.
  if (object) object->InvokeMember(method_.c_str(), GetTag());
}
