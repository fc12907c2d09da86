#pragma once
// Text variables for game logic written without scripts. JVar holds one named value as text
// (with a default it takes at initialisation when empty); JSetVar is a one-shot track that
// does arithmetic on a JVar found by path: when both the variable and the track's Value read
// as numbers it sets, adds, subtracts, multiplies or keeps the smaller or larger one, else it
// assigns the track's text. Every change goes through the variable's setter, so "Value" is
// emitted to whatever is connected to it.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/members/enum_table.h"
#include "core/objects/weak_handle.h"
#include "scene/timeline/animation.h"

class JVar : public JObject {
  ENGINE_CLASS(JVar)

  void Describe(ClassInfo& info) override;
  void Init() override;  // an empty Value becomes Default, without a signal

  const char* GetValue() const { return value_.c_str(); }
  void SetValue(const char* text);  // assigns, then emits "Value"
  const char* GetDefault() const { return default_.c_str(); }
  void SetDefault(const char* text);  // assigns, then emits "Default"
  bool GetFloat(float& out) const;    // Value as a number; false when it is not one

 private:
  InlineString value_;
  InlineString default_;
};

// The JVar at the path, relative to the context object; null when there is none.
JVar* FindVar(const char* path, JObject* context);

// What JSetVar does with a number (the values of "enum_JSetOperation").
enum SetOperation : int32_t {
  kSetAssign = 0,
  kSetAdd = 1,
  kSetSubtract = 2,
  kSetMultiply = 3,
  kSetIfGreater = 4,  // takes Value when the variable is greater than it
  kSetIfLess = 5,     // takes Value when the variable is less than it
};

struct SetOperationEnum {
  static constexpr const char* kName = "enum_JSetOperation";
  static constexpr EnumEntry kTable[] = {{"Set", kSetAssign},       {"Add", kSetAdd},
                                         {"Subtract", kSetSubtract}, {"Multiply", kSetMultiply},
                                         {"SetIfGreater", kSetIfGreater}, {"SetIfLess", kSetIfLess},
                                         {"", -1}};
};

class JSetVar : public JAnimation {
  ENGINE_CLASS(JSetVar)

  void Describe(ClassInfo& info) override;
  void Init() override;    // finds Var
  void OnPlay() override;  // applies Operation; done within its Play when it has no children

  JVar* Target() const { return static_cast<JVar*>(var_object_.Get()); }

  InlineString var_;             // path of a JVar, relative to the track
  int32_t operation_ = kSetAssign;
  InlineString value_;

 private:
  WeakHandle var_object_;
};
