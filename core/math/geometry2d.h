#pragma once
// The engine's 2-D value types and their geometry: points, rectangles (widget extents, clip
// rectangles, sprite frames), segments, and poly-lines that serve as open paths or closed
// outlines (walkable areas, hot-spot contours, movement paths). Single precision; magnitudes
// below kZeroThreshold count as zero. Whether a poly-line is closed is not stored: the
// operations that care take a closed flag. Degenerate input (no points, zero length) gives
// zero results, never a division by zero. Nothing here logs or throws.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/math/math3d.h"

struct Vec2 {
  float x = 0.0f, y = 0.0f;

  bool operator==(const Vec2&) const = default;
  Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
  Vec2 operator-() const { return {-x, -y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
  Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
  Vec2& operator*=(float s) { x *= s; y *= s; return *this; }

  float Dot(const Vec2& o) const { return x * o.x + y * o.y; }
  float Cross(const Vec2& o) const { return x * o.y - y * o.x; }  // z of the 3-D cross product
  float LengthSq() const { return Dot(*this); }
  float Length() const { return std::sqrt(LengthSq()); }
  // Divides by the length and returns it; a length below the threshold returns 0, vector kept.
  float Normalize();
  void Rotate(float angle);  // by the angle in radians: (cos x - sin y, cos y + sin x)

  static float Distance(const Vec2& a, const Vec2& b) { return (a - b).Length(); }
};
inline Vec2 operator*(float s, const Vec2& v) { return v * s; }

// Cubic Hermite point between p0 and p1 with tangents t0 and t1, s in [0, 1].
Vec2 Vec2Hermite(const Vec2& p0, const Vec2& t0, const Vec2& p1, const Vec2& t1, float s);

// Distance from p to the segment a-b; a segment shorter than the threshold measures to a.
float PointSegmentDistance(const Vec2& p, const Vec2& a, const Vec2& b);

// Axis-aligned rectangle; right = Left + Width, bottom = Top + Height.
struct Rect {
  float Left = 0.0f, Top = 0.0f, Width = 0.0f, Height = 0.0f;

  bool operator==(const Rect&) const = default;
  float Right() const { return Left + Width; }
  float Bottom() const { return Top + Height; }
  bool Contains(float x, float y) const;  // edges included
  // Clips this rectangle to the other; the right and bottom edges are truncated to whole
  // numbers, and an empty overlap gives a zero width or height, never a negative one.
  void Intersect(const Rect& other);
};

// Segment from a to b.
struct Segment2 {
  Vec2 a;
  Vec2 b;

  bool operator==(const Segment2&) const = default;
  // Whether s1 and s2 cross (inclusive: end points count); the crossing into point when
  // given. Parallel segments never cross.
  static bool Intersect(const Segment2& s1, const Segment2& s2, bool inclusive, Vec2* point);
  // Squared distance from p to the segment; a segment shorter than the threshold measures to b.
  static float DistanceSq(const Segment2& segment, const Vec2& p);
};

// Ordered list of points. Edge i runs from point i to point (i + 1) modulo the count; a
// closed outline also has the edge from the last point to the first.
struct PolyLine2 {
  std::vector<Vec2> points;

  bool operator==(const PolyLine2&) const = default;
  int32_t Count() const { return static_cast<int32_t>(points.size()); }
  bool Empty() const { return points.empty(); }
  void Clear() { points.clear(); }
  Vec2& operator[](int32_t i) { return points[static_cast<size_t>(i)]; }
  const Vec2& operator[](int32_t i) const { return points[static_cast<size_t>(i)]; }

  Segment2 Edge(int32_t i) const;   // point i to point i + 1 (wrapping); zero without points
  Vec2 Centroid() const;            // mean of the points; (0, 0) without points
  // Index of the last point within radius of the position, or -1.
  int32_t FindPoint(const Vec2& position, float radius) const;
  // Index of the edge nearest to the position (first on ties), or -1 without edges.
  int32_t NearestEdge(const Vec2& position, bool closed) const;
  bool Contains(const Vec2& point) const;  // nonzero winding; false below 3 points
  Rect Bounds() const;                     // zero without points
  void Translate(const Vec2& offset);
  float Length(bool closed) const;         // sum of edge lengths; 0 without points
  // The point at fraction (0..1) of the length, and the unit direction of its edge.
  Vec2 PointAt(float fraction, bool closed, Vec2* direction) const;
  // Fraction of the length at which the outline passes nearest to the position;
  // 0 for fewer than two points or a zero length.
  float ClosestFraction(const Vec2& position, bool closed) const;

  void RemovePoint(int32_t index);                      // out of range: no change
  void InsertPoint(int32_t index, const Vec2& point);   // before index, clamped to [0, count]
  // Appends the point; with check, refuses it (false) when its edge to the last point would
  // cross or touch an earlier edge.
  bool AppendPoint(const Vec2& point, bool check);
  // out := points n, n +/- 1, ..., m (indices modulo the count, wrapping once); false when n
  // or m is negative or there are no points.
  bool CopyRun(int32_t n, int32_t m, PolyLine2& out, bool forward) const;
  // out := the shorter route from segment.a to segment.b along this polygon's boundary that
  // stays inside it; false when an end lies outside.
  bool RouteAround(const Segment2& segment, PolyLine2& out) const;
};

// The projective mapping of the unit square onto the quadrilateral p0 p1 p2 p3, for row
// vectors: [u v 1] * out = [x y w] with (x / w, y / w) the image of (u, v), and (0, 0),
// (1, 0), (1, 1), (0, 1) going to p0, p1, p2, p3. A parallelogram gives an affine matrix
// (third column 0, 0, 1). False, out unchanged, when the corners admit no such mapping
// (three of them on one line, or a zero determinant on the way).
bool SquareToQuad(Mat3& out, const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3);
