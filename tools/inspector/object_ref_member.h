#pragma once
// A member whose value is another object, reached through a getter and a setter: the
// inspector's "Object" and the object tree's "Selected". Its text form is the object's full
// path (empty for none); reading text looks the object up relative to the member's owner and
// calls the setter only when one was found. Between two such members a signal carries the
// object itself, held weakly. The binary form is the path text as well, looked up again when
// read: nothing read from a file is ever taken as an object's address.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/members/member.h"
#include "core/members/member_value.h"
#include "core/members/value_types_text.h"
#include "core/objects/class_registry.h"
#include "core/objects/object.h"
#include "core/objects/weak_handle.h"

// The tag type that gives object references their own type number.
struct ObjectRefTag {};

template <class C>
class ObjectRefMember final : public Member {
 public:
  using Getter = JObject* (C::*)() const;
  using Setter = void (C::*)(JObject*);

  ObjectRefMember(const char* name, Getter getter, Setter setter)
      : Member(name, "unknown"), getter_(getter), setter_(setter) {}

  bool ToString(JObject* object, InlineString& out, int32_t) const override {
    if (!object) return false;
    out = "";
    if (JObject* value = (static_cast<C*>(object)->*getter_)()) value->GetFullPath(out);
    return true;
  }
  bool FromString(JObject* object, const char* text, int32_t) const override {
    if (!object || !text || !*text) return false;
    JObject* found = ClassRegistry::Instance().FindObject(text, nullptr, object);
    if (!found) return false;
    (static_cast<C*>(object)->*setter_)(found);
    return true;
  }
  bool GetValue(JObject* object, MemberValue& out, int32_t) const override {
    if (!object) return false;
    out.Set(WeakHandle((static_cast<C*>(object)->*getter_)()));
    return true;
  }
  bool SetValue(JObject* object, const MemberValue& value, int32_t) const override {
    const WeakHandle* handle = value.Get<WeakHandle>();
    if (!object || !handle) return false;
    (static_cast<C*>(object)->*setter_)(handle->Get());
    return true;
  }
  int32_t WriteBinary(JObject* object, OutStream& out) const override {
    InlineString path;
    if (!ToString(object, path, -1)) return 0;
    return ValueTraits<std::string>::Write(out, std::string(path.c_str()));
  }
  int32_t ReadBinary(JObject* object, InStream& in) const override {
    std::string path;
    const int32_t count = ValueTraits<std::string>::Read(in, path);
    if (count > 0) FromString(object, path.c_str(), -1);
    return count;
  }
  int32_t TypeId() const override { return MemberTypeId<ObjectRefTag>(); }
  int32_t ValueSize() const override { return 4; }

 private:
  Getter getter_;
  Setter setter_;
};

template <class C>
Member* BindObjectRef(ClassInfo& info, const char* name, typename ObjectRefMember<C>::Getter getter,
                      typename ObjectRefMember<C>::Setter setter) {
  return info.AddMember(std::make_unique<ObjectRefMember<C>>(name, getter, setter));
}
