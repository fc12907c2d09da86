/*
 * Converts the particle value types between their member text form, their binary stream form and
 * evaluated values. Text is parsed into a local value that replaces the member only once the whole
 * text has read; printing goes through ListToText. A binary form is an i32 count, checked against
 * the bytes left before any entry is read, followed by 4-byte entries or 8-byte pairs.
 * Ramp::Evaluate interpolates between keys, and ColorRamp keeps three such ramps that are filled
 * from and packed back into ARGB words through UnitToByte and PackOpaque.
 */
#include "sim/particles/values/particle_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/files/stream.h"
#include "core/members/value_types.h"

namespace {

// Reads key/entry pairs, the entry by read_entry (text, entry, end); false unless the text
// reads whole.
template <class Entry, class ReadEntry, class Add>
bool ScanPairs(const char* text, ReadEntry read_entry, Add add) {
  // The key read in slot 0 is held here until slot 1 reads its entry, so add sees only complete
  // pairs.
  float key = 0.0f;
  return ScanNumberList(text, 2, [&](const char* at, int32_t slot, const char*& end) {
    if (slot == 0) return ParseListFloat(at, key, end);
    Entry entry{};
    if (!read_entry(at, entry, end)) return false;
    add(key, entry);
    return true;
  });
}

// "{}" for none, else "{" + items joined by ", " + "}"; item(i, text) appends item i.
template <class Item>
void ListToText(int32_t count, InlineString& out, Item item) {
  // An empty list prints as "{}", which FromText reads back as the empty value.
  if (count == 0) {
    out = "{}";
    return;
  }
  std::string text("{");
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    item(i, text);
  }
  text += '}';
  out.Assign(text.data(), static_cast<int32_t>(text.size()));
}

void AppendFloat(float value, std::string& text) {
  InlineString number;
  FloatToText(value, number);
  text += number.View();
}

bool ReadEntry(InStream& in, float& value) { return ReadFloat(in, value); }
bool ReadEntry(InStream& in, uint32_t& value) { return ReadU32(in, value); }

// An i32 count checked against the bytes left, then (f32 key, entry) pairs handed to add.
template <class Entry, class Add>
int32_t ReadPairs(InStream& in, Add add) {
  const int32_t start = in.Position();
  int32_t count = 0;
  // Each pair is 8 bytes: an f32 key and a 4-byte entry (float or u32). That is the size
  // ReadListCount checks the count against.
  bool ok = ReadListCount(in, 8, count);
  // Pairs are added as they read, so a read that fails part way leaves the earlier pairs in the
  // target.
  for (int32_t i = 0; ok && i < count; ++i) {
    float key = 0.0f;
    Entry entry{};
    ok = ReadFloat(in, key) && ReadEntry(in, entry);
    if (ok) add(key, entry);
  }
  return BytesRead(ok, in, start);
}

}  // namespace

uint8_t UnitToByte(float value) {
  // The negated test sends NaN as well as zero and negatives to 0. Values inside the range
  // truncate, so 0.5 gives 127 (127.5 cut).
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  return static_cast<uint8_t>(value * 255.0f);
}

void Ramp::Clear() {
  keys.clear();
  values.clear();
}

void Ramp::Add(float key, float value) {
  keys.push_back(key);
  values.push_back(value);
}

float Ramp::Evaluate(float x) const {
  if (keys.empty()) return 0.0f;
  // NaN fails every comparison, so it is caught here rather than handed to lower_bound.
  if (std::isnan(x) || x <= keys.front()) return values.front();
  // lower_bound gives the first key not below x. With keys {0, 0.5, 1}, values {1, 0.25, 0} and x
  // = 0.75 it finds index 2, so k0 = 0.5, k1 = 1, and the result is 0.25 + 0.5 * (0 - 0.25) =
  // 0.125.
  const auto found = std::lower_bound(keys.begin(), keys.end(), x);
  if (found == keys.end()) return values.back();
  const size_t i = static_cast<size_t>(found - keys.begin());
  if (i == 0) return values.front();  // keys out of order
  const float k0 = keys[i - 1], k1 = keys[i];
  // Equal neighbouring keys would divide by zero, so the later key's value is taken instead,
  // giving a step at that key.
  if (!(k1 > k0)) return values[i];
  return values[i - 1] + (x - k0) / (k1 - k0) * (values[i] - values[i - 1]);
}

void ColorRamp::Clear() {
  red.Clear();
  green.Clear();
  blue.Clear();
}

void ColorRamp::Add(float key, uint32_t argb) {
  // Each channel byte is scaled to [0, 1]. The top byte is not read, so KeyColor and Evaluate
  // always return alpha 0xff.
  red.Add(key, static_cast<float>((argb >> 16) & 0xff) / 255.0f);
  green.Add(key, static_cast<float>((argb >> 8) & 0xff) / 255.0f);
  blue.Add(key, static_cast<float>(argb & 0xff) / 255.0f);
}

namespace {
uint32_t PackOpaque(float r, float g, float b) {
  return 0xff000000u | (uint32_t{UnitToByte(r)} << 16) | (uint32_t{UnitToByte(g)} << 8) | UnitToByte(b);
}
}  // namespace

// i must lie in [0, Count()). The three ramps share one index because Add fills them together.
uint32_t ColorRamp::KeyColor(int32_t i) const {
  const auto k = static_cast<size_t>(i);
  return PackOpaque(red.values[k], green.values[k], blue.values[k]);
}

uint32_t ColorRamp::Evaluate(float x) const { return PackOpaque(red.Evaluate(x), green.Evaluate(x), blue.Evaluate(x)); }

bool ValueTraits<Ramp>::ToText(const Ramp& value, InlineString& out) {
  ListToText(value.Count(), out, [&](int32_t i, std::string& text) {
    text += '{';
    AppendFloat(value.keys[static_cast<size_t>(i)], text);
    text += ", ";
    AppendFloat(value.values[static_cast<size_t>(i)], text);
    text += '}';
  });
  return true;
}

bool ValueTraits<Ramp>::FromText(const char* text, Ramp& out) {
  Ramp ramp;
  if (!ScanPairs<float>(text, ParseListFloat, [&](float key, float value) { ramp.Add(key, value); })) return false;
  out = std::move(ramp);
  return true;
}

int32_t ValueTraits<Ramp>::Write(OutStream& out, const Ramp& value) {
  bool ok = out.WriteI32(value.Count());
  for (int32_t i = 0; ok && i < value.Count(); ++i) {
    ok = out.WriteFloat(value.keys[static_cast<size_t>(i)]) && out.WriteFloat(value.values[static_cast<size_t>(i)]);
  }
  // The reported size is the bytes written: 4 for the count and 8 per pair. A failed write ends
  // the loop and reports 0.
  return ok ? 4 + 8 * value.Count() : 0;
}

int32_t ValueTraits<Ramp>::Read(InStream& in, Ramp& value) {
  // Cleared first, so the ramp holds only what this read adds.
  value.Clear();
  return ReadPairs<float>(in, [&](float key, float entry) { value.Add(key, entry); });
}

bool ValueTraits<ColorRamp>::ToText(const ColorRamp& value, InlineString& out) {
  ListToText(value.Count(), out, [&](int32_t i, std::string& text) {
    text += '{';
    // Only the red ramp's keys are printed, since all three share them. %#x prints the opaque
    // colour in hex with its 0x prefix.
    AppendFloat(value.red.keys[static_cast<size_t>(i)], text);
    char colour[16];
    std::snprintf(colour, sizeof colour, ", %#x}", value.KeyColor(i));
    text += colour;
  });
  return true;
}

bool ValueTraits<ColorRamp>::FromText(const char* text, ColorRamp& out) {
  ColorRamp ramp;
  if (!ScanPairs<uint32_t>(text, ParseDwordPrefix, [&](float key, uint32_t argb) { ramp.Add(key, argb); })) return false;
  out = std::move(ramp);
  return true;
}

int32_t ValueTraits<ColorRamp>::Write(OutStream& out, const ColorRamp& value) {
  bool ok = out.WriteI32(value.Count());
  for (int32_t i = 0; ok && i < value.Count(); ++i) {
    // Each pair is the red key followed by the repacked colour, the same 8-byte layout that Read
    // takes back through ReadPairs.
    ok = out.WriteFloat(value.red.keys[static_cast<size_t>(i)]) && out.WriteU32(value.KeyColor(i));
  }
  return ok ? 4 + 8 * value.Count() : 0;
}

int32_t ValueTraits<ColorRamp>::Read(InStream& in, ColorRamp& value) {
  value.Clear();
  return ReadPairs<uint32_t>(in, [&](float key, uint32_t argb) { value.Add(key, argb); });
}

bool ValueTraits<JFloatList>::ToText(const JFloatList& value, InlineString& out) {
  ListToText(static_cast<int32_t>(value.values.size()), out,
             [&](int32_t i, std::string& text) { AppendFloat(value.values[static_cast<size_t>(i)], text); });
  return true;
}

bool ValueTraits<JFloatList>::FromText(const char* text, JFloatList& out) {
  JFloatList list;
  // One number per group: every float in the text is appended in order, however the braces group
  // them.
  if (!ScanNumberList(text, 1, [&](const char* at, int32_t, const char*& end) {
        float value = 0.0f;
        if (!ParseListFloat(at, value, end)) return false;
        list.values.push_back(value);
        return true;
      }))
    return false;
  out = std::move(list);
  return true;
}

int32_t ValueTraits<JFloatList>::Write(OutStream& out, const JFloatList& value) {
  const auto count = static_cast<int32_t>(value.values.size());
  bool ok = out.WriteI32(count);
  // After a failed write, ok stays false and the short-circuit skips the remaining writes.
  for (float v : value.values) ok = ok && out.WriteFloat(v);
  return ok ? 4 + 4 * count : 0;
}

int32_t ValueTraits<JFloatList>::Read(InStream& in, JFloatList& value) {
  const int32_t start = in.Position();
  value.values.clear();
  int32_t count = 0;
  // Each entry is a 4-byte float, the size the count is checked against.
  bool ok = ReadListCount(in, 4, count);
  for (int32_t i = 0; ok && i < count; ++i) {
    float v = 0.0f;
    ok = ReadFloat(in, v);
    if (ok) value.values.push_back(v);
  }
  return BytesRead(ok, in, start);
}
