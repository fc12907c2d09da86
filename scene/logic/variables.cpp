/*
 * Keeps JVar's value and default as text behind accessors, so values written through the bound
 * members emit their signal. Also applies JSetVar's operation to the variable it finds by a
 * class-qualified path.
 */
#include "scene/logic/variables.h"

#include "core/members/value_types.h"
#include "core/objects/class_registry.h"

void JVar::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindStringAccessor(info, "Value", &JVar::GetValue, &JVar::SetValue);
  BindStringAccessor(info, "Default", &JVar::GetDefault, &JVar::SetDefault);
}

void JVar::Init() {
  if (value_.Empty()) value_ = default_;
}

void JVar::SetValue(const char* text) {
  value_ = text;
  Emit("Value");
}

void JVar::SetDefault(const char* text) {
  default_ = text;
  Emit("Default");
}

bool JVar::GetFloat(float& out) const { return TextToFloat(value_.c_str(), out); }

JVar* FindVar(const char* path, JObject* context) {
  // The query is the class's registered name, a colon and the path, with "JVar" used when
  // class_info_ is null. ObjectCast gives null for a match that is not a JVar.
  InlineString query(JVar::class_info_ ? JVar::class_info_->RegisteredName().c_str() : "JVar");
  query.Append(":");
  query.Append(path);
  return ObjectCast<JVar>(ClassRegistry::Instance().FindObject(query.c_str(), nullptr, context));
}

void JSetVar::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindString(info, "Var", &JSetVar::var_);
  BindEnum<SetOperationEnum>(info, "Operation", &JSetVar::operation_);
  BindString(info, "Value", &JSetVar::value_);
}

void JSetVar::Init() { var_object_.Set(FindVar(var_.c_str(), this)); }

namespace {

float Apply(int32_t operation, float x, float y) {
  switch (operation) {
    case kSetAssign: return y;
    case kSetAdd: return x + y;
    case kSetSubtract: return x - y;
    case kSetMultiply: return x * y;
    case kSetIfGreater: return y < x ? y : x;
    case kSetIfLess: return y > x ? y : x;
    // An unknown operation keeps the variable's number, which is still written back and signalled.
    default: return x;
  }
}

}  // namespace

void JSetVar::OnPlay() {
  if (var_object_.IsEmpty()) Init();
  JVar* var = Target();
  if (!var) return;
  float x = 0.0f;
  float y = 0.0f;
  // For example, variable "5" with Add and Value "2" writes 7 as text. Variable "abc" with Value
  // "2" becomes "2" whatever the operation.
  if (!var->GetFloat(x) || !TextToFloat(value_.c_str(), y)) {
    var->SetValue(value_.c_str());
    return;
  }
  InlineString text;
  FloatToText(Apply(operation_, x, y), text);
  var->SetValue(text.c_str());
}
