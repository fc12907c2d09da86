#pragma once
// "Plane": the member type of a plane {a, b, c, d}, written "{ a, b, c, d }" with the numbers
// as every float text is written; all four required when read; binary four f32, 16 bytes.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"
#include "core/members/member_binders.h"
#include "core/members/value_traits.h"

template <>
struct ValueTraits<Plane> {
  using Type = Plane;
  static constexpr const char* kName = "Plane";
  static bool ToText(const Plane& value, InlineString& out);
  static bool FromText(const char* text, Plane& out);
  static int32_t Write(OutStream& out, const Plane& value);
  static int32_t Read(InStream& in, Plane& value);
};

template <class Owner = void, class Field>
Member* BindPlane(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<Plane>, Owner>(info, name, field);
}
