#pragma once
// The descriptor of one registered class: its class key (lower case, without the leading J),
// its base class, its own members in binding order, its prototype and its factory. The
// registry fills it at registration (the prototype's Describe binds the members); afterwards
// it is read by every member lookup, the object files and the inspector. Descriptors are
// owned by the class registry and live as long as it does.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/inline_string.h"

class JObject;
class Member;

using ObjectFactory = JObject* (*)();  // makes a new object: count 0, no name, no parent

class ClassInfo {
 public:
  ClassInfo();
  ~ClassInfo();
  ClassInfo(ClassInfo&&) noexcept;
  ClassInfo& operator=(ClassInfo&&) noexcept;

  // Names the base class; stored as a class key (one leading J dropped, lower case).
  void SetBaseClassName(const char* name);

  // Appends a member: binding order is call order. Returns the member, now owned here.
  Member* AddMember(std::unique_ptr<Member> member);

  // The first own member of that name (case ignored) in binding order, then the base's.
  Member* FindMember(const char* name) const;
  int32_t NumMembersDeep() const;        // own members plus, recursively, the base's
  Member* MemberAt(int32_t index) const; // own members first, then the base's; null past the end

  // True when this class is the other one or derives from it.
  bool IsKindOf(const ClassInfo* other) const;

  // A class whose CallUnbound takes a name it has no member of (a script track runs the
  // function of that name) says so in its Describe; its subclasses take them too.
  void SetTakesUnboundCalls() { takes_unbound_calls_ = true; }
  bool TakesUnboundCalls() const;

  const InlineString& ClassName() const { return class_name_; }
  // The name the class was registered under, as written there ("JGroup"); binary records
  // carry it.
  const InlineString& RegisteredName() const { return registered_name_; }
  const InlineString& BaseClassName() const { return base_class_name_; }
  ClassInfo* BaseClass() const { return base_class_; }
  const std::vector<std::unique_ptr<Member>>& Members() const { return members_; }  // own ones
  JObject* Prototype() const { return prototype_; }
  ObjectFactory Factory() const { return factory_; }

 private:
  friend class ClassRegistry;

  InlineString base_class_name_;
  ClassInfo* base_class_ = nullptr;  // linked by name; null while the base is unregistered
  std::vector<std::unique_ptr<Member>> members_;
  InlineString class_name_;
  InlineString registered_name_;
  JObject* prototype_ = nullptr;     // made by the factory; the registry holds one count
  ObjectFactory factory_ = nullptr;
  ClassInfo** slot_ = nullptr;       // the class's own pointer to this descriptor
  bool takes_unbound_calls_ = false;
};

// Turns a class name as written into its key: one leading 'J' or 'j' dropped, lower case.
InlineString ClassKey(const char* name);
