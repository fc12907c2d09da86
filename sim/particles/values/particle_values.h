#pragma once
// The value types of particle members and the particle enumerations. A Ramp is a
// piecewise-linear function of one float given by ascending keys and their values; a ColorRamp
// is three such ramps (red, green, blue) on the same keys; a JFloatList is a list of floats
// (a selector's chances). Each is a member type with a text form ("{{0, 1}, {0.5, 0.25}}",
// "{{1, 0xff0000ff}}", "{0.5, 0.25}") and a little-endian binary form (an i32 count, then the
// entries). A text is read whole or refused, and a refused text leaves the member as it was
// (ScanNumberList): "" and "{}" give the empty value, and every number a text holds is read
// however its braces group it ("{0, 1}, {1, 0}" is two keys); a number that does not read, a
// key without its value or a list cut before its braces close are refused. A binary count is
// checked against the bytes the stream has left.
#include <cstdint>
#include <vector>

#include "core/base/inline_string.h"
#include "core/members/enum_table.h"
#include "core/members/member_binders.h"
#include "core/members/value_traits.h"

class InStream;
class OutStream;

struct Ramp {
  std::vector<float> keys;    // ascending
  std::vector<float> values;  // one a key

  bool operator==(const Ramp&) const = default;
  void Clear();
  void Add(float key, float value);
  int32_t Count() const { return static_cast<int32_t>(keys.size()); }
  // 0 without keys; the first value at or below the first key (and for NaN), the last value
  // above the last key, else linear between the two keys around x.
  float Evaluate(float x) const;
};

struct ColorRamp {
  Ramp red, green, blue;  // the same keys each

  bool operator==(const ColorRamp&) const = default;
  void Clear();
  void Add(float key, uint32_t argb);  // the alpha byte is dropped
  int32_t Count() const { return red.Count(); }
  uint32_t KeyColor(int32_t i) const;  // opaque ARGB of key i's three values
  // Opaque ARGB of the three ramps at x, each channel clamped to [0, 1].
  uint32_t Evaluate(float x) const;
};

struct JFloatList {
  std::vector<float> values;
  bool operator==(const JFloatList&) const = default;
};

// Channel value in [0, 1] (clamped; NaN reads 0) as a byte, truncated.
uint8_t UnitToByte(float value);

template <>
struct ValueTraits<Ramp> {
  using Type = Ramp;
  static constexpr const char* kName = "Ramp";
  static bool ToText(const Ramp& value, InlineString& out);
  static bool FromText(const char* text, Ramp& out);
  static int32_t Write(OutStream& out, const Ramp& value);
  static int32_t Read(InStream& in, Ramp& value);
};

template <>
struct ValueTraits<ColorRamp> {
  using Type = ColorRamp;
  static constexpr const char* kName = "ColorRamp";
  static bool ToText(const ColorRamp& value, InlineString& out);
  static bool FromText(const char* text, ColorRamp& out);
  static int32_t Write(OutStream& out, const ColorRamp& value);
  static int32_t Read(InStream& in, ColorRamp& value);
};

template <>
struct ValueTraits<JFloatList> {
  using Type = JFloatList;
  static constexpr const char* kName = "JFloatList";
  static bool ToText(const JFloatList& value, InlineString& out);
  static bool FromText(const char* text, JFloatList& out);
  static int32_t Write(OutStream& out, const JFloatList& value);
  static int32_t Read(InStream& in, JFloatList& value);
};

template <class Owner = void, class Field>
Member* BindRamp(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<Ramp>, Owner>(info, name, field);
}
template <class Owner = void, class Field>
Member* BindColorRamp(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<ColorRamp>, Owner>(info, name, field);
}
template <class Owner = void, class Field>
Member* BindFloatList(ClassInfo& info, const char* name, Field field) {
  return BindField<ValueTraits<JFloatList>, Owner>(info, name, field);
}

// The particle enumerations.
enum PSEmitMode : int32_t { kEmitStatic = 0, kEmitNormal = 1, kEmitBurst = 2 };
enum PSCreateMode : int32_t { kCreateOnBirth = 0, kCreateOnDeath = 1, kCreateOnHit = 2 };
enum PSRampUsage : int32_t { kUsageParticle = 0, kUsageEmitter = 1, kUsageInit = 2 };
enum PSTextMode : int32_t { kTextString = 0, kTextCharacter = 1 };

struct PSEmitModeEnum {
  static constexpr const char* kName = "enum_PSEmitMode";
  static constexpr EnumEntry kTable[] = {{"Static", 0}, {"Normal", 1}, {"Burst", 2}, {"", -1}};
};
struct PSCreateModeEnum {
  static constexpr const char* kName = "enum_PSCreateMode";
  static constexpr EnumEntry kTable[] = {{"OnBirth", 0}, {"OnDeath", 1}, {"OnHit", 2}, {"", -1}};
};
struct PSRampUsageEnum {
  static constexpr const char* kName = "enum_PSRampUsage";
  static constexpr EnumEntry kTable[] = {{"Particle", 0}, {"Emitter", 1}, {"Init", 2}, {"", -1}};
};
// The axes a name stands for, as bits: x 1, y 2, z 4.
struct PSAxisEnum {
  static constexpr const char* kName = "enum_PSAxis";
  static constexpr EnumEntry kTable[] = {{"X", 1},  {"Y", 2},  {"XY", 3},  {"Z", 4},
                                         {"YZ", 6}, {"XZ", 5}, {"XYZ", 7}, {"", -1}};
};
struct PSTextModeEnum {
  static constexpr const char* kName = "enum_PSTextMode";
  static constexpr EnumEntry kTable[] = {{"String", 0}, {"Character", 1}, {"", -1}};
};
