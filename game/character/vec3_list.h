#pragma once
// The character's value types: "JVec3List", a list of points with the text form
// "{{1, 2, 0}, {3.5, 4, 0}}" ("{}" when empty) and the binary form of an int32 count followed
// by three f32 a point (a count that the bytes cannot hold is refused); and
// "enum_CharMoveState", what a character controller is doing.
#include <cstdint>
#include <vector>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"
#include "core/members/enum_table.h"
#include "core/members/member_binders.h"

class InStream;
class OutStream;

using Vec3List = std::vector<Vec3>;

void Vec3ListToText(const Vec3List& list, InlineString& out);
// The whole text or nothing (ScanNumberList, in threes): false, out unchanged, otherwise.
bool TextToVec3List(const char* text, Vec3List& out);

struct Vec3ListTraits {
  using Type = Vec3List;
  static constexpr const char* kName = "JVec3List";
  static bool ToText(const Vec3List& value, InlineString& out);
  static bool FromText(const char* text, Vec3List& out) { return TextToVec3List(text, out); }
  static int32_t Write(OutStream& out, const Vec3List& value);
  static int32_t Read(InStream& in, Vec3List& value);
};

template <class Owner = void, class Field>
Member* BindVec3List(ClassInfo& info, const char* name, Field field) {
  return BindField<Vec3ListTraits, Owner>(info, name, field);
}

enum CharMoveState : int32_t { kMoveIdle = 0, kMoveWalk = 1, kMoveRun = 2 };

struct CharMoveStateEnum {
  static constexpr const char* kName = "enum_CharMoveState";
  static constexpr EnumEntry kTable[] = {{"Idle", kMoveIdle}, {"Walk", kMoveWalk}, {"Run", kMoveRun}, {"", -1}};
};
