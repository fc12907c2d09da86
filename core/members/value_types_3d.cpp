/*
 * Gives Vec3, Mat3, Mat4 and PolyLine2 values their text and binary forms, using the float helpers
 * of value_types.h. Matrices are written row by row with six-decimal numbers and read back number
 * by number through ScanNextFloat. Poly-line text is read through ScanNumberList in twos, with a
 * callback that fills one shared point and appends it when the group is complete. Binary
 * poly-lines are an i32 count followed by the points, and any failed read leaves the line empty.
 */
#include "core/members/value_types_3d.h"

#include <string>

#include "core/files/stream.h"

namespace {

// "{ m00, m01, ...,   m10, ... }": six decimals a number, three blanks between rows.
template <int N, class Matrix>
void MatrixToText(const Matrix& value, InlineString& out) {
  InlineString text("{ ");
  InlineString number;
  for (int r = 0; r < N; ++r) {
    for (int c = 0; c < N; ++c) {
      FloatToFixedText(value.m[r][c], number);
      text.Append(number);
      // Within a row ", " follows a number; ",   " ends each row but the last; " }" ends the text.
      // For N = 3, m[0][2] is followed by ",   " and m[2][2] by " }".
      text.Append(c + 1 < N ? ", " : (r + 1 < N ? ",   " : " }"));
    }
  }
  out = text;
}

template <int N, class Matrix>
bool TextToMatrix(const char* text, Matrix& out) {
  // A scratch matrix: out changes only once all N x N numbers have been read, so a short text
  // leaves the caller's value as it was.
  Matrix value;
  const char* cursor = text;
  for (int r = 0; r < N; ++r) {
    for (int c = 0; c < N; ++c) {
      if (!ScanNextFloat(cursor, value.m[r][c])) return false;
    }
  }
  out = value;
  return true;
}

}  // namespace

void PolyLine2ToText(const PolyLine2& line, InlineString& out) {
  if (line.Empty()) {
    out = "{}";
    return;
  }
  // Gathered in a growing buffer: appending to the value itself copies it every time.
  std::string text("{");
  InlineString number;
  for (int32_t i = 0; i < line.Count(); ++i) {
    text += '{';
    FloatToText(line[i].x, number);
    text += number.View();
    text += ", ";
    FloatToText(line[i].y, number);
    text += number.View();
    // Two points (1, 2) and (3, 4) give "{{1, 2}, {3, 4}}".
    text += i + 1 < line.Count() ? "}, " : "}}";
  }
  out.Assign(text.data(), static_cast<int32_t>(text.size()));
}

bool TextToPolyLine2(const char* text, PolyLine2& line) {
  line.Clear();
  Vec2 point;
  // The callback sees slot 0 then slot 1 of each group: x goes into point first, and the point is
  // appended only when y arrives.
  const bool whole = ScanNumberList(text, 2, [&](const char* at, int32_t slot, const char*& end) {
    if (!ParseListFloat(at, slot == 0 ? point.x : point.y, end)) return false;
    if (slot == 1) line.AppendPoint(point, true);
    return true;
  });
  // ScanNumberList can fail after earlier points were appended, so the line is emptied to keep the
  // whole-or-nothing rule.
  if (!whole) line.Clear();
  return whole;
}

bool WritePolyLine2(OutStream& out, const PolyLine2& line) {
  if (!out.WriteI32(line.Count())) return false;
  for (const Vec2& point : line.points) {
    if (!WriteVec2(out, point)) return false;
  }
  return true;
}

bool ReadPolyLine2(InStream& in, PolyLine2& line) {
  line.Clear();
  int32_t count = 0;
  // 8 is the smallest size of one point (two f32), which lets ReadListCount refuse a count the
  // stream cannot hold.
  if (!ReadListCount(in, 8, count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    Vec2 point;
    if (!ReadVec2(in, point)) {
      line.Clear();
      return false;
    }
    line.AppendPoint(point, true);
  }
  return true;
}

bool ValueTraits<Vec3>::ToText(const Vec3& value, InlineString& out) {
  const float v[3] = {value.x, value.y, value.z};
  FloatsToText(v, 3, out);
  return true;
}

bool ValueTraits<Vec3>::FromText(const char* text, Vec3& out) {
  const char* cursor = text;
  Vec3 value;
  if (!ScanNextFloat(cursor, value.x)) return false;
  // z is scanned only when y was read.
  if (ScanNextFloat(cursor, value.y)) ScanNextFloat(cursor, value.z);  // missing ones stay 0
  out = value;
  return true;
}

int32_t ValueTraits<Vec3>::Write(OutStream& out, const Vec3& value) { return WriteVec3(out, value) ? 12 : 0; }
int32_t ValueTraits<Vec3>::Read(InStream& in, Vec3& value) { return ReadVec3(in, value) ? 12 : 0; }

bool ValueTraits<Mat3>::ToText(const Mat3& value, InlineString& out) {
  MatrixToText<3>(value, out);
  return true;
}
bool ValueTraits<Mat3>::FromText(const char* text, Mat3& out) { return TextToMatrix<3>(text, out); }
int32_t ValueTraits<Mat3>::Write(OutStream& out, const Mat3& value) { return WriteMat3(out, value) ? 36 : 0; }
int32_t ValueTraits<Mat3>::Read(InStream& in, Mat3& value) { return ReadMat3(in, value) ? 36 : 0; }

bool ValueTraits<Mat4>::ToText(const Mat4& value, InlineString& out) {
  MatrixToText<4>(value, out);
  return true;
}
bool ValueTraits<Mat4>::FromText(const char* text, Mat4& out) { return TextToMatrix<4>(text, out); }
int32_t ValueTraits<Mat4>::Write(OutStream& out, const Mat4& value) { return WriteMat4(out, value) ? 64 : 0; }
int32_t ValueTraits<Mat4>::Read(InStream& in, Mat4& value) { return ReadMat4(in, value) ? 64 : 0; }

bool ValueTraits<PolyLine2>::ToText(const PolyLine2& value, InlineString& out) {
  PolyLine2ToText(value, out);
  return true;
}
bool ValueTraits<PolyLine2>::FromText(const char* text, PolyLine2& out) {
  // A scratch line, because TextToPolyLine2 empties its line first; out keeps its value when the
  // text fails.
  PolyLine2 line;
  if (!TextToPolyLine2(text, line)) return false;
  out = std::move(line);
  return true;
}
int32_t ValueTraits<PolyLine2>::Write(OutStream& out, const PolyLine2& value) {
  // 4 bytes of count plus 8 per point: three points give 28.
  return WritePolyLine2(out, value) ? 4 + 8 * value.Count() : 0;
}
int32_t ValueTraits<PolyLine2>::Read(InStream& in, PolyLine2& value) {
  // The position before reading lets BytesRead answer the bytes consumed, or 0 on failure.
  const int32_t start = in.Position();
  return BytesRead(ReadPolyLine2(in, value), in, start);
}
