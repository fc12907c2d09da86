/*
 * ClassKey builds the key that class names are stored and looked up by. The lookups (FindMember,
 * NumMembersDeep, MemberAt, TakesUnboundCalls, IsKindOf) start at this descriptor and follow
 * base_class_ until it is null, so a base that is not yet linked ends the walk. MemberAt numbers
 * members in the same order that NumMembersDeep counts them.
 */
#include "core/objects/class_info.h"

#include "core/members/member.h"

// Only one leading J is dropped: "JGroup" gives "group" and "JJx" gives "jx". A null name gives an
// empty key.
InlineString ClassKey(const char* name) {
  if (!name) return {};
  if (*name == 'J' || *name == 'j') ++name;
  InlineString key(name);
  key.ToLower();
  return key;
}

ClassInfo::ClassInfo() = default;
ClassInfo::~ClassInfo() = default;
ClassInfo::ClassInfo(ClassInfo&&) noexcept = default;
ClassInfo& ClassInfo::operator=(ClassInfo&&) noexcept = default;

void ClassInfo::SetBaseClassName(const char* name) { base_class_name_ = ClassKey(name); }

Member* ClassInfo::AddMember(std::unique_ptr<Member> member) {
  if (!member) return nullptr;
  members_.push_back(std::move(member));
  return members_.back().get();
}

// Own members are searched before the base's, so an own member hides a base member of the same
// name.
Member* ClassInfo::FindMember(const char* name) const {
  if (!name) return nullptr;
  for (const ClassInfo* info = this; info; info = info->base_class_) {
    for (const auto& member : info->members_) {
      if (member->Name().EqualsNoCase(name)) return member.get();
    }
  }
  return nullptr;
}

int32_t ClassInfo::NumMembersDeep() const {
  int32_t count = 0;
  for (const ClassInfo* info = this; info; info = info->base_class_) count += static_cast<int32_t>(info->members_.size());
  return count;
}

// With three own members and two in the base, index 4 becomes 4-3=1, the base's second member, and
// index 5 gives null.
Member* ClassInfo::MemberAt(int32_t index) const {
  if (index < 0) return nullptr;
  for (const ClassInfo* info = this; info; info = info->base_class_) {
    const int32_t own = static_cast<int32_t>(info->members_.size());
    if (index < own) return info->members_[static_cast<size_t>(index)].get();
    index -= own;
  }
  return nullptr;
}

bool ClassInfo::TakesUnboundCalls() const {
  for (const ClassInfo* info = this; info; info = info->base_class_) {
    if (info->takes_unbound_calls_) return true;
  }
  return false;
}

bool ClassInfo::IsKindOf(const ClassInfo* other) const {
  if (!other) return false;
  for (const ClassInfo* info = this; info; info = info->base_class_) {
    if (info == other) return true;
  }
  return false;
}
