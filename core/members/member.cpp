/*
 * Holds what every reflected member shares: a name and a derived flag parsed from the bound text,
 * and value-type numbers from one counter. Every base operation answers failure, zero or -1 until
 * a member form overrides it.
 */
#include "core/members/member.h"

#include <cstring>

namespace {

int32_t g_member_type_counter = 0;

}  // namespace

int32_t NextMemberTypeId() { return ++g_member_type_counter; }

Member::Member(const char* bound_name, const char* type_name) : type_name_(type_name) {
  ParseName(bound_name);
}

Member::~Member() = default;

void Member::ParseName(const char* text) {
  // Cleared first, so parsing a new text never keeps the derived flag of an earlier one.
  derived_ = false;
  if (!text) {
    name_.Assign(nullptr);
    return;
  }
  const char* colon = std::strchr(text, ':');
  if (!colon) {
    name_.Assign(text);
    return;
  }
  // Example: "Width:rD" gives the name "Width" and, from the 'D', a derived member; the 'r'
  // changes nothing.
  name_.Assign(text, static_cast<int32_t>(colon - text));
  for (const char* flag = colon + 1; *flag; ++flag) {
    if (*flag == 'd' || *flag == 'D') derived_ = true;
  }
}

bool Member::ToString(JObject*, InlineString&, int32_t) const { return false; }
bool Member::GetValue(JObject*, MemberValue&, int32_t) const { return false; }
bool Member::FromString(JObject*, const char*, int32_t) const { return false; }
bool Member::SetValue(JObject*, const MemberValue&, int32_t) const { return false; }
int32_t Member::WriteBinary(JObject*, OutStream&) const { return 0; }
int32_t Member::ReadBinary(JObject*, InStream&) const { return 0; }
bool Member::GetValueNames(StringList&) const { return false; }
bool Member::Invoke(JObject*, int32_t) const { return false; }
// IsMethod tests for exactly this -1, so any value member must override it with a counter number,
// which starts at 1.
int32_t Member::TypeId() const { return -1; }
int32_t Member::ValueSize() const { return 0; }
bool Member::ReadsWhole(const char*) const { return true; }
bool Member::TookWhole(const char*) const { return true; }
