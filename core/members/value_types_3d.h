#pragma once
// The 3-D and poly-line value types of reflected members: "Vec3", "Mat3", "Mat4" and
// "PolyLine2", with their text forms (numbers as value_types.h writes and reads them) and
// their little-endian binary forms, and their binders. Reading a poly-line, from text or
// binary, appends every point with the crossing check, so a point whose edge would cross an
// earlier edge is dropped and reading goes on with the next one.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/geometry2d.h"
#include "core/math/math3d.h"
#include "core/members/member_binders.h"
#include "core/members/value_traits.h"
#include "core/members/value_types.h"

class InStream;
class OutStream;

// "{}" without points; else "{{x, y}, {x, y}}".
void PolyLine2ToText(const PolyLine2& line, InlineString& out);
// Empties the line, then reads "{{x, y}, ...}" appending with the crossing check; "" and "{}"
// are the empty line. The whole text or nothing (ScanNumberList, in twos): false, and the
// line left empty, otherwise.
bool TextToPolyLine2(const char* text, PolyLine2& line);
// i32 count, then each point as 2 x f32.
bool WritePolyLine2(OutStream& out, const PolyLine2& line);
// Reads what WritePolyLine2 wrote, appending with the crossing check; false for a short
// stream or a lying count.
bool ReadPolyLine2(InStream& in, PolyLine2& line);

// "Vec3": "{ x, y, z }"; the first number required, a missing second or third one is 0.
template <>
struct ValueTraits<Vec3> {
  using Type = Vec3;
  static constexpr const char* kName = "Vec3";
  static bool ToText(const Vec3& value, InlineString& out);
  static bool FromText(const char* text, Vec3& out);
  static bool ReadsWhole(const char* text) { return NumbersFillText(text, 1, 3); }
  static int32_t Write(OutStream& out, const Vec3& value);
  static int32_t Read(InStream& in, Vec3& value);
};

// "Mat3": nine numbers row by row, six decimals each, three blanks between rows; all nine
// required; 9 x f32.
template <>
struct ValueTraits<Mat3> {
  using Type = Mat3;
  static constexpr const char* kName = "Mat3";
  static bool ToText(const Mat3& value, InlineString& out);
  static bool FromText(const char* text, Mat3& out);
  static bool ReadsWhole(const char* text) { return NumbersFillText(text, 9, 9); }
  static int32_t Write(OutStream& out, const Mat3& value);
  static int32_t Read(InStream& in, Mat3& value);
};

// "Mat4": as "Mat3" with sixteen numbers; 16 x f32.
template <>
struct ValueTraits<Mat4> {
  using Type = Mat4;
  static constexpr const char* kName = "Mat4";
  static bool ToText(const Mat4& value, InlineString& out);
  static bool FromText(const char* text, Mat4& out);
  static bool ReadsWhole(const char* text) { return NumbersFillText(text, 16, 16); }
  static int32_t Write(OutStream& out, const Mat4& value);
  static int32_t Read(InStream& in, Mat4& value);
};

// "PolyLine2": PolyLine2ToText / TextToPolyLine2; binary WritePolyLine2.
template <>
struct ValueTraits<PolyLine2> {
  using Type = PolyLine2;
  static constexpr const char* kName = "PolyLine2";
  static bool ToText(const PolyLine2& value, InlineString& out);
  static bool FromText(const char* text, PolyLine2& out);
  static int32_t Write(OutStream& out, const PolyLine2& value);
  static int32_t Read(InStream& in, PolyLine2& value);
};

template <class Owner = void, class Field>
Member* BindVec3(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<Vec3>, Owner>(info, name, field);
}
template <class Owner = void, class Getter, class Setter>
Member* BindVec3Accessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  return BindAccessor<ValueTraits<Vec3>, Owner>(info, name, getter, setter);
}
template <class Owner = void, class Getter, class Setter>
Member* BindMat3Accessor(ClassInfo& info, const char* name, Getter getter, Setter setter) {
  return BindAccessor<ValueTraits<Mat3>, Owner>(info, name, getter, setter);
}
template <class Owner = void, class Field>
Member* BindMat4(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<Mat4>, Owner>(info, name, field);
}
template <class Owner = void, class Field>
Member* BindPolyLine2(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<PolyLine2>, Owner>(info, name, field);
}
