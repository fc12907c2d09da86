/*
 * Converts the Plane member type to and from text as four floats a, b, c, d, and to and from a
 * binary stream as four floats that count as 16 bytes.
 */
#include "sim/physics/geometries/plane_value.h"

#include "core/files/stream.h"
#include "core/members/value_types.h"

bool ValueTraits<Plane>::ToText(const Plane& value, InlineString& out) {
  const float v[4] = {value.a, value.b, value.c, value.d};
  FloatsToText(v, 4, out);
  return true;
}

bool ValueTraits<Plane>::FromText(const char* text, Plane& out) {
  float v[4];
  const char* cursor = text;
  for (float& number : v) {
    // The cursor moves past each number it reads. A missing number fails the call with out
    // untouched.
    if (!ScanNextFloat(cursor, number)) return false;
  }
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

int32_t ValueTraits<Plane>::Write(OutStream& out, const Plane& value) {
  const bool ok = out.WriteFloat(value.a) && out.WriteFloat(value.b) && out.WriteFloat(value.c) && out.WriteFloat(value.d);
  return ok ? 16 : 0;
}

int32_t ValueTraits<Plane>::Read(InStream& in, Plane& value) {
  bool ok = true;
  // Reading stops at the first float that fails, but the fields already read keep their new
  // values.
  for (float* field : {&value.a, &value.b, &value.c, &value.d}) ok = ok && ReadFloat(in, *field);
  return ok ? 16 : 0;
}
