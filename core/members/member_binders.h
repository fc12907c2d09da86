#pragma once
// The member forms and the binder functions that a class's Describe calls. Every binder
// appends one new member to the descriptor being described (binding order = call order) and
// returns it. Values move through MemberValue as the traits' Type, never as raw bytes.
//
// Forms: a field of the object (FieldMember); a getter and a setter, either of which may be
// nullptr (AccessorMember); a getter and a setter that also take the index (indexed accessor);
// a method without arguments (MethodMember) or with one int argument (ArgMethodMember).
//
// The object is cast to the class the binding was made for; it is deduced from the member
// pointer. A class that binds a member function of a second base names itself explicitly,
// BindMethod<JMyServer>(info, "Name", &OtherBase::Function), and the cast then finds the
// right part of the object. Getters may return the value, a reference to it, or (for text) a
// zero-terminated text; setters may take the value, a reference, or a zero-terminated text.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/members/member.h"
#include "core/members/member_value.h"
#include "core/members/value_traits.h"
#include "core/objects/class_info.h"

class JObject;

namespace member_detail {

// The class of a pointer to member (data or function); void for nullptr.
template <class P>
struct MemberPointerClass;
template <class M, class C>
struct MemberPointerClass<M C::*> { using type = C; };
template <>
struct MemberPointerClass<std::nullptr_t> { using type = void; };

template <class P>
using ClassOf = typename MemberPointerClass<P>::type;

// The class a binding casts its object to: the one named, else the getter's, else the setter's.
template <class Owner, class Getter, class Setter>
using BindingClass = std::conditional_t<!std::is_void_v<Owner>, Owner,
                                        std::conditional_t<!std::is_void_v<ClassOf<Getter>>, ClassOf<Getter>,
                                                           ClassOf<Setter>>>;

template <class P>
constexpr bool IsBound(const P& pointer) {
  if constexpr (std::is_null_pointer_v<P>) {
    return false;
  } else {
    return pointer != nullptr;
  }
}

// Calls a setter with the value, or with its characters when the setter takes a text.
template <class Setter, class C, class T, class... Extra>
void CallSetter(Setter setter, C* object, const T& value, Extra... extra) {
  if constexpr (std::is_invocable_v<Setter, C*, const T&, Extra...>) {
    std::invoke(setter, object, value, extra...);
  } else {
    std::invoke(setter, object, value.c_str(), extra...);
  }
}

}  // namespace member_detail

// A member with a value of the traits' type: the text, box and binary forms are built on two
// typed steps, Load and Store, that each form supplies. A null object fails everywhere.
template <class Traits>
class ValueMember : public Member {
 public:
  using Type = typename Traits::Type;

  ValueMember(const char* name, const char* type_name) : Member(name, type_name) {}

  bool ToString(JObject* object, InlineString& out, int32_t index) const override {
    Type value{};
    return object && Load(object, value, index) && Traits::ToText(value, out);
  }
  bool GetValue(JObject* object, MemberValue& out, int32_t index) const override {
    Type value{};
    if (!object || !Load(object, value, index)) return false;
    out.Set(std::move(value));
    return true;
  }
  bool FromString(JObject* object, const char* text, int32_t index) const override {
    Type value{};
    return object && Traits::FromText(text ? text : "", value) && Store(object, value, index);
  }
  bool SetValue(JObject* object, const MemberValue& value, int32_t index) const override {
    const Type* typed = value.Get<Type>();
    return object && typed && Store(object, *typed, index);
  }
  int32_t WriteBinary(JObject* object, OutStream& out) const override {
    Type value{};
    if (!object || !Persists() || !Load(object, value, -1)) return 0;
    return Traits::Write(out, value);
  }
  int32_t ReadBinary(JObject* object, InStream& in) const override { return ReadBinaryAs(*this, object, in); }
  bool GetValueNames(StringList& out) const override {
    if constexpr (requires { Traits::ValueNames(out); }) {
      return Traits::ValueNames(out);
    } else {
      return false;
    }
  }
  bool ReadsWhole(const char* text) const override {
    Type value{};
    if (!Traits::FromText(text ? text : "", value)) return false;
    if constexpr (requires { Traits::ReadsWhole(text); }) {
      return Traits::ReadsWhole(text ? text : "");
    } else {
      return true;
    }
  }
  bool TookWhole(const char* text) const override {
    if constexpr (requires { Traits::ReadsWhole(text); }) {
      return Traits::ReadsWhole(text ? text : "");
    } else {
      return true;
    }
  }
  int32_t TypeId() const override { return MemberTypeId<Traits>(); }
  int32_t ValueSize() const override { return static_cast<int32_t>(sizeof(Type)); }

 protected:
  virtual bool Load(JObject* object, Type& value, int32_t index) const = 0;         // object non-null
  virtual bool Store(JObject* object, const Type& value, int32_t index) const = 0;  // object non-null
  virtual bool Persists() const { return true; }  // has a binary form in object records

  // ReadBinary through the steps of Self: a final form passes itself, and its Persists and
  // Store are then called without a virtual call.
  template <class Self>
  static int32_t ReadBinaryAs(const Self& self, JObject* object, InStream& in) {
    if (!object || !self.Persists()) return 0;
    Type value{};
    const int32_t count = Traits::Read(in, value);
    if (count <= 0) return 0;  // short or lying input: the object keeps its value
    self.Store(object, value, -1);
    return count;
  }
};

// A field of the object: reading and writing always succeed.
template <class C, class Traits, class Field>
class FieldMember final : public ValueMember<Traits> {
 public:
  using Type = typename Traits::Type;
  FieldMember(const char* name, Field field) : ValueMember<Traits>(name, Traits::kName), field_(field) {}

  int32_t ReadBinary(JObject* object, InStream& in) const override {
    if constexpr (requires(Type& field) { Traits::ReadInPlace(in, field); }) {
      return object ? Traits::ReadInPlace(in, std::invoke(field_, static_cast<C*>(object))) : 0;
    } else {
      return ValueMember<Traits>::ReadBinaryAs(*this, object, in);
    }
  }

 protected:
  friend class ValueMember<Traits>;
  bool Load(JObject* object, Type& value, int32_t) const override {
    value = std::invoke(field_, static_cast<C*>(object));
    return true;
  }
  bool Store(JObject* object, const Type& value, int32_t) const override {
    std::invoke(field_, static_cast<C*>(object)) = value;
    return true;
  }

 private:
  Field field_;
};

// A getter and a setter. Without a getter nothing reads, without a setter nothing writes, and
// unless both exist the member has no binary form. Indexed accessors hand the index to both;
// their binary forms pass -1.
template <class C, class Traits, class Getter, class Setter, bool kIndexed>
class AccessorMember final : public ValueMember<Traits> {
 public:
  using Type = typename Traits::Type;
  AccessorMember(const char* name, Getter getter, Setter setter)
      : ValueMember<Traits>(name, kIndexed ? "" : Traits::kName), getter_(getter), setter_(setter) {}

  int32_t ReadBinary(JObject* object, InStream& in) const override {
    return ValueMember<Traits>::ReadBinaryAs(*this, object, in);
  }

 protected:
  friend class ValueMember<Traits>;
  bool Load(JObject* object, Type& value, int32_t index) const override {
    if constexpr (std::is_null_pointer_v<Getter>) {
      return false;
    } else {
      if (!getter_) return false;
      C* self = static_cast<C*>(object);
      if constexpr (kIndexed) {
        value = std::invoke(getter_, self, index);
      } else {
        value = std::invoke(getter_, self);
      }
      return true;
    }
  }
  bool Store(JObject* object, const Type& value, int32_t index) const override {
    if constexpr (std::is_null_pointer_v<Setter>) {
      return false;
    } else {
      if (!setter_) return false;
      C* self = static_cast<C*>(object);
      if constexpr (kIndexed) {
        member_detail::CallSetter(setter_, self, value, index);
      } else {
        member_detail::CallSetter(setter_, self, value);
      }
      return true;
    }
  }
  bool Persists() const override { return member_detail::IsBound(getter_) && member_detail::IsBound(setter_); }

 private:
  Getter getter_;
  Setter setter_;
};

// A method: Invoke calls it (with the int argument when kWithArgument) and answers true.
// Without an argument the text form is the index in decimal; with one there is none.
template <class C, class Method, bool kWithArgument>
class MethodMemberOf final : public Member {
 public:
  MethodMemberOf(const char* name, Method method) : Member(name, "method"), method_(method) {}

  bool ToString(JObject*, InlineString& out, int32_t index) const override {
    if constexpr (kWithArgument) {
      return false;
    } else {
      IntToText(index, out);
      return true;
    }
  }
  bool Invoke(JObject* object, int32_t argument) const override {
    if (!object || !method_) return false;
    C* self = static_cast<C*>(object);
    if constexpr (kWithArgument) {
      std::invoke(method_, self, argument);
    } else {
      std::invoke(method_, self);
    }
    return true;
  }

 private:
  Method method_;
};

template <class C, class Method>
using MethodMember = MethodMemberOf<C, Method, false>;
template <class C, class Method>
using ArgMethodMember = MethodMemberOf<C, Method, true>;

// Generic binders over a traits class; the named ones below are thin forms of these.
template <class Traits, class Owner = void, class Field>
Member* BindField(ClassInfo& info, const char* name, Field field) {
  using C = member_detail::BindingClass<Owner, Field, std::nullptr_t>;
  static_assert(std::is_same_v<std::remove_cvref_t<std::invoke_result_t<Field, C*>>, typename Traits::Type>,
                "the field's type must be the value type's Type");
  return info.AddMember(std::make_unique<FieldMember<C, Traits, Field>>(name, field));
}

template <class Traits, class Owner = void, class Getter, class Setter>
Member* BindAccessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  using C = member_detail::BindingClass<Owner, Getter, Setter>;
  return info.AddMember(std::make_unique<AccessorMember<C, Traits, Getter, Setter, false>>(name, getter, setter));
}

template <class Traits, class Owner = void, class Getter, class Setter>
Member* BindIndexedAccessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  using C = member_detail::BindingClass<Owner, Getter, Setter>;
  return info.AddMember(std::make_unique<AccessorMember<C, Traits, Getter, Setter, true>>(name, getter, setter));
}

template <class Owner = void, class Method>
Member* BindMethod(ClassInfo& info, const char* name, Method method) {
  using C = member_detail::BindingClass<Owner, Method, std::nullptr_t>;
  return info.AddMember(std::make_unique<MethodMember<C, Method>>(name, method));
}

template <class Owner = void, class Method>
Member* BindArgMethod(ClassInfo& info, const char* name, Method method) {
  using C = member_detail::BindingClass<Owner, Method, std::nullptr_t>;
  return info.AddMember(std::make_unique<ArgMethodMember<C, Method>>(name, method));
}

// "int", "bool" and "string" fields and accessors, and the indexed accessors.
template <class Owner = void, class Field>
Member* BindInt(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<int32_t>, Owner>(info, name, field);
}
template <class Owner = void, class Getter, class Setter>
Member* BindIntAccessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  return BindAccessor<ValueTraits<int32_t>, Owner>(info, name, getter, setter);
}
template <class Owner = void, class Field>
Member* BindBool(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<bool>, Owner>(info, name, field);
}
template <class Owner = void, class Getter, class Setter>
Member* BindBoolAccessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  return BindAccessor<ValueTraits<bool>, Owner>(info, name, getter, setter);
}
template <class Owner = void, class Field>
Member* BindString(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<InlineString>, Owner>(info, name, field);
}
template <class Owner = void, class Getter, class Setter>
Member* BindStringAccessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  return BindAccessor<StringAccessorTraits, Owner>(info, name, getter, setter);
}
// Indexed: getter(index) and setter(value, index). They share the numbers of "bool" and of
// the "string" field; their type name is empty.
template <class Owner = void, class Getter, class Setter>
Member* BindArgBoolAccessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  return BindIndexedAccessor<ValueTraits<bool>, Owner>(info, name, getter, setter);
}
template <class Owner = void, class Getter, class Setter>
Member* BindArgStringAccessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  return BindIndexedAccessor<ValueTraits<InlineString>, Owner>(info, name, getter, setter);
}
