/*
 * Converts a list of 3D points to and from its nested-brace text form and its binary stream form,
 * and supplies the traits a member binder uses to treat such a list as a field value. Parsing
 * fills a local list and moves it into the output only after the whole text is accepted.
 */
#include "game/character/vec3_list.h"

#include <string>

#include "core/files/stream.h"
#include "core/members/value_types.h"

void Vec3ListToText(const Vec3List& list, InlineString& out) {
  // Gathered in a growing buffer: appending to the value itself copies it every time.
  std::string text("{");
  InlineString number;
  for (size_t i = 0; i < list.size(); ++i) {
    const float values[3] = {list[i].x, list[i].y, list[i].z};
    text += '{';
    for (int32_t k = 0; k < 3; ++k) {
      FloatToText(values[k], number);
      text += number.View();
      text += k < 2 ? ", " : "}";
    }
    if (i + 1 < list.size()) text += ", ";
  }
  text += '}';
  out.Assign(text.data(), static_cast<int32_t>(text.size()));
}

bool TextToVec3List(const char* text, Vec3List& out) {
  Vec3List list;
  float values[3] = {};
  if (!ScanNumberList(text, 3, [&](const char* at, int32_t slot, const char*& end) {
        if (!ParseListFloat(at, values[slot], end)) return false;
        // A point is appended only once its third coordinate has been parsed, so values gathers
        // one point's coordinates by slot.
        if (slot == 2) list.push_back({values[0], values[1], values[2]});
        return true;
      }))
    return false;
  out = std::move(list);
  return true;
}

bool Vec3ListTraits::ToText(const Vec3List& value, InlineString& out) {
  Vec3ListToText(value, out);
  return true;
}

int32_t Vec3ListTraits::Write(OutStream& out, const Vec3List& value) {
  // The byte count is a four-byte count plus twelve bytes a point: two points give 4 + 24 = 28. A
  // failed write reports 0.
  return WriteVec3Array(out, value) ? static_cast<int32_t>(4 + 12 * value.size()) : 0;
}

int32_t Vec3ListTraits::Read(InStream& in, Vec3List& value) {
  const int32_t start = in.Position();
  return BytesRead(ReadVec3Array(in, value), in, start);
}
