#pragma once
// Conditions for game logic written without scripts. CompareValues compares two texts as
// numbers when both start with one, else as texts. JIfVar compares a JVar with its Value on
// every visit and shows or hides its children that are not tracks accordingly; it is visible
// from construction, so it works without being played. JIfProp compares a property of any
// object (the track's Tag is the element index); with Static it shows or hides itself on every
// visit. JElse is a plain container track.
//
// Played, JIfVar and JIfProp act on their comparison: when it holds (or AlwaysTrue is set)
// their child tracks run as in any track; when it fails, or the variable or object is
// missing, the run ends at once without starting them, so the parent goes on with its next
// child. A sequence of such tracks is a chain of conditions.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/members/enum_table.h"
#include "core/objects/weak_handle.h"
#include "scene/timeline/animation.h"

class JVar;

// Comparison operators (the values of "enum_JCmp").
enum CompareOp : int32_t {
  kCmpEqual = 0,
  kCmpNotEqual = 1,
  kCmpLess = 2,
  kCmpGreater = 3,
  kCmpLEqual = 4,
  kCmpGEqual = 5,
};

struct CompareOpEnum {
  static constexpr const char* kName = "enum_JCmp";
  static constexpr EnumEntry kTable[] = {{"Equal", kCmpEqual}, {"NotEqual", kCmpNotEqual}, {"Less", kCmpLess},
                                         {"Greater", kCmpGreater}, {"LEqual", kCmpLEqual}, {"GEqual", kCmpGEqual},
                                         {"", -1}};
};

// left cmp right. When both texts start with a plain decimal number (after blanks; "inf",
// "nan" and "0x" forms are not numbers) the numbers are compared; otherwise only Equal (the
// texts equal without regard to case) and NotEqual hold, every other operator is false.
bool CompareValues(const char* left, const char* right, int32_t cmp);

class JIfVar : public JAnimation {
  ENGINE_CLASS(JIfVar)

  JIfVar();  // visible, unlike other tracks
  void Describe(ClassInfo& info) override;
  void Init() override;       // finds Var; logs when there is none
  void PreRender() override;  // the timeline's hook, then the children's visibility
  void OnPlay() override;     // a failing comparison ends the run at once

  JVar* Target() const;

  bool always_true_ = false;
  int32_t cmp_ = kCmpEqual;
  InlineString var_;    // path of a JVar, relative to the track
  InlineString value_;  // the right-hand side

 private:
  JVar* Resolve();  // the variable, looked up again while the handle is empty
  bool Holds();     // AlwaysTrue or the comparison; false without a variable

  WeakHandle var_object_;
};

class JIfProp : public JAnimation {
  ENGINE_CLASS(JIfProp)

  void Describe(ClassInfo& info) override;
  void Init() override;       // finds Object; logs a missing object or property
  void PreRender() override;  // the timeline's hook, then with Static its own visibility
  void OnPlay() override;     // a failing comparison ends the run at once

  JObject* Target() const { return object_.Get(); }

  bool always_true_ = false;
  bool static_ = false;  // shows or hides itself on every visit
  int32_t cmp_ = kCmpEqual;
  InlineString prop_;    // member of the object, read as text
  InlineString value_;   // the right-hand side
  InlineString object_path_;

 private:
  JObject* Resolve();  // the object, looked up again while the handle is empty
  // Reads the property and compares it; false when there is no object or it cannot be read.
  bool Compare(bool& result);

  WeakHandle object_;
};

class JElse : public JAnimation {
  ENGINE_CLASS(JElse)

  void Describe(ClassInfo& info) override;
};
