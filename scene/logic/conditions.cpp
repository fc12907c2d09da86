/*
 * Evaluates text comparisons for the condition tracks and acts on them. JIfVar and JIfProp find
 * their target by path in Init, look it up again whenever the handle is empty, and compare on each
 * PreRender and OnPlay. PreRender always runs the JAnimation hook first and then sets visibility:
 * JIfVar sets it on its children that are not tracks, JIfProp with Static sets its own. OnPlay
 * calls Stop when the condition fails, so the child tracks never start.
 */
#include "scene/logic/conditions.h"

#include <cctype>

#include "core/base/log.h"
#include "core/members/value_types.h"
#include "scene/logic/logic_lookup.h"
#include "scene/logic/variables.h"

namespace {

// The number a text starts with, after blanks, in the plain decimal form of the object files.
bool LeadingNumber(const char* text, float& out) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  const char* end = nullptr;
  return ParseFloatPrefix(text, out, end);
}

// Any value outside kCmpEqual to kCmpGEqual gives false.
bool CompareNumbers(float x, float y, int32_t cmp) {
  switch (cmp) {
    case kCmpEqual: return x == y;
    case kCmpNotEqual: return x != y;
    case kCmpLess: return x < y;
    case kCmpGreater: return x > y;
    case kCmpLEqual: return x <= y;
    case kCmpGEqual: return x >= y;
    default: return false;
  }
}

}  // namespace

bool CompareValues(const char* left, const char* right, int32_t cmp) {
  float x = 0.0f;
  float y = 0.0f;
  // Both sides must read as numbers, and a left side that does not skips parsing the right. For
  // example, "10" Less "9" is false as numbers, and "3 apples" Equal "3" is true because only the
  // leading number counts.
  if (LeadingNumber(left, x) && LeadingNumber(right, y)) return CompareNumbers(x, y, cmp);
  if (cmp == kCmpEqual) return TextEqualsNoCase(left, right);
  if (cmp == kCmpNotEqual) return !TextEqualsNoCase(left, right);
  // A text comparison such as "abc" Less "b" ends here as false.
  return false;
}

JIfVar::JIfVar() { SetVisible(true); }

void JIfVar::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindBool(info, "AlwaysTrue", &JIfVar::always_true_);
  BindEnum<CompareOpEnum>(info, "Cmp", &JIfVar::cmp_);
  BindString(info, "Var", &JIfVar::var_);
  BindString(info, "Value", &JIfVar::value_);
}

JVar* JIfVar::Target() const { return static_cast<JVar*>(var_object_.Get()); }

void JIfVar::Init() {
  var_object_.Set(FindVar(var_.c_str(), this));
  if (!var_object_.IsEmpty()) return;
  LogError("JIfVar at path <%s>: Could not find variable <%s>", TrackPath(this).c_str(), var_.c_str());
}

JVar* JIfVar::Resolve() {
  if (var_object_.IsEmpty()) var_object_.Set(FindVar(var_.c_str(), this));
  return Target();
}

bool JIfVar::Holds() {
  const JVar* var = Resolve();
  // A missing variable gives false even when AlwaysTrue is set.
  return var && (always_true_ || CompareValues(var->GetValue(), value_.c_str(), cmp_));
}

void JIfVar::PreRender() {
  JAnimation::PreRender();
  if (!Resolve()) return;  // a missing variable leaves the children as they are
  const bool shown = Holds();
  for (int32_t i = 0; i < NumChildren(); ++i) {
    JObject* child = GetChild(i);
    // Null children and tracks are left alone, so nested condition tracks keep their own
    // visibility.
    if (child && !ObjectCast<JAnimation>(child)) child->SetVisible(shown);
  }
}

void JIfVar::OnPlay() {
  if (!Holds()) Stop();
}

void JIfProp::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindBool(info, "AlwaysTrue", &JIfProp::always_true_);
  BindBool(info, "Static", &JIfProp::static_);
  BindEnum<CompareOpEnum>(info, "Cmp", &JIfProp::cmp_);
  BindString(info, "Prop", &JIfProp::prop_);
  BindString(info, "Value", &JIfProp::value_);
  BindString(info, "Object", &JIfProp::object_path_);
}

void JIfProp::Init() {
  object_.Set(FindFromTrack(object_path_.c_str(), this));
  JObject* object = Target();
  if (!object) {
    LogError("JIfProp at path <%s>: Could not find object <%s>", TrackPath(this).c_str(), object_path_.c_str());
    return;
  }
  InlineString text;
  // The property is read here only to check that it can be read; the text is dropped.
  if (!object->GetMemberText(prop_.c_str(), text, GetTag())) {
    LogError("JIfProp at path <%s>: Could not find property <%s> for object <%s>.", TrackPath(this).c_str(),
             prop_.c_str(), object_path_.c_str());
  }
}

JObject* JIfProp::Resolve() {
  if (object_.IsEmpty()) object_.Set(FindFromTrack(object_path_.c_str(), this));
  return Target();
}

bool JIfProp::Compare(bool& result) {
  JObject* object = Resolve();
  InlineString text;
  // result is left untouched whenever this returns false.
  if (!object || !object->GetMemberText(prop_.c_str(), text, GetTag())) return false;
  result = CompareValues(text.c_str(), value_.c_str(), cmp_);
  return true;
}

void JIfProp::PreRender() {
  JAnimation::PreRender();
  // Visibility is not touched with AlwaysTrue, without Static or without the object; a property
  // that cannot be read also leaves it as it is.
  if (!Resolve() || !static_ || always_true_) return;
  bool holds = false;
  if (Compare(holds)) SetVisible(holds);
}

void JIfProp::OnPlay() {
  bool holds = false;  // stays false when the property cannot be read
  Compare(holds);
  // Target is checked after Compare has resolved it. AlwaysTrue lets the run go on even when the
  // property cannot be read, as long as the object exists.
  if (!Target() || !(always_true_ || holds)) Stop();
}

void JElse::Describe(ClassInfo& info) { info.SetBaseClassName("animation"); }
