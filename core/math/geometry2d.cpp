/*
 * 2-D geometry: vector helpers, Hermite interpolation, point and segment distances, rectangle
 * overlap, segment crossing, polylines over a point list, and a square-to-quad projective matrix.
 * Polyline queries share Edge, which wraps indices so the last edge can close back to the first
 * point, and EdgeCount, which says whether that closing edge counts. Length, PointAt and
 * ClosestFraction walk the edges in the same order, so their fractions of the total length agree.
 */
#include "core/math/geometry2d.h"

#include <algorithm>

namespace {

// Index modulo a positive count, also for negative indices.
int32_t Wrap(int32_t index, int32_t count) {
  // count must be positive; % keeps the sign of index, so -1 with count 5 gives -1, which is
  // lifted to 4.
  const int32_t r = index % count;
  return r < 0 ? r + count : r;
}

// Number of edges walked by the open or closed outline of count points.
int32_t EdgeCount(int32_t count, bool closed) { return closed ? count : count - 1; }

}  // namespace

// ---- Vec2 ------------------------------------------------------------------------------

float Vec2::Normalize() {
  const float length = Length();
  // A near-zero vector stays unchanged and 0 is returned.
  if (IsNearZero(length)) return 0.0f;
  x /= length;
  y /= length;
  return length;
}

void Vec2::Rotate(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  // The copy is needed because x is overwritten before y is computed from it.
  const Vec2 in = *this;
  x = c * in.x - s * in.y;
  y = c * in.y + s * in.x;
}

Vec2 Vec2Hermite(const Vec2& p0, const Vec2& t0, const Vec2& p1, const Vec2& t1, float s) {
  const float s2 = s * s, s3 = s2 * s;
  // Cubic Hermite basis weights: at s = 0 only p0's weight is 1, at s = 1 only p1's.
  return p0 * (2.0f * s3 - 3.0f * s2 + 1.0f) + t0 * (s3 - 2.0f * s2 + s) +
         p1 * (-2.0f * s3 + 3.0f * s2) + t1 * (s3 - s2);
}

float PointSegmentDistance(const Vec2& p, const Vec2& a, const Vec2& b) {
  const Vec2 ab = b - a;
  const Vec2 ap = p - a;
  const float length_sq = ab.LengthSq();
  if (IsNearZero(length_sq)) return ap.Length();
  const float t = ap.Dot(ab) / length_sq;
  if (t <= 0.0f) return ap.Length();
  if (t >= 1.0f) return Vec2::Distance(p, b);
  // t is p's projection as a fraction of ab; inside the segment |cross| over the length is the
  // distance: p (1,1), a (0,0), b (2,0) gives t 0.5 and 2 / 2 = 1.
  return AbsFloat(ab.Cross(ap)) / std::sqrt(length_sq);
}

// ---- Rect ------------------------------------------------------------------------------

bool Rect::Contains(float x, float y) const {
  return Left <= x && x <= Left + Width && Top <= y && y <= Top + Height;
}

void Rect::Intersect(const Rect& other) {
  // std::trunc rather than an int cast: same result, and no overflow for huge edges.
  const float right = std::trunc(std::min(Right(), other.Right()));
  const float bottom = std::trunc(std::min(Bottom(), other.Bottom()));
  Left = MaxFloat(Left, other.Left);
  Top = MaxFloat(Top, other.Top);
  Width = MaxFloat(right - Left, 0.0f);
  Height = MaxFloat(bottom - Top, 0.0f);
}

// ---- Segment2 --------------------------------------------------------------------------

bool Segment2::Intersect(const Segment2& s1, const Segment2& s2, bool inclusive, Vec2* point) {
  const Vec2 d1 = s1.b - s1.a;
  const Vec2 d2 = s2.b - s2.a;
  const float denominator = d1.Cross(d2);
  // Parallel segments, overlapping collinear ones included, report no crossing.
  if (IsNearZero(denominator)) return false;
  const Vec2 r = s2.a - s1.a;
  const float t = r.Cross(d2) / denominator;  // along s1
  const float u = r.Cross(d1) / denominator;  // along s2
  const bool hit = inclusive ? (t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)
                             : (t > 0.0f && t < 1.0f && u > 0.0f && u < 1.0f);
  if (!hit) return false;
  if (point != nullptr) *point = s1.a + d1 * t;
  return true;
}

float Segment2::DistanceSq(const Segment2& segment, const Vec2& p) {
  const Vec2 ab = segment.b - segment.a;
  const float length_sq = ab.LengthSq();
  if (IsNearZero(length_sq)) return (p - segment.b).LengthSq();
  const float t = ClampFloat((p - segment.a).Dot(ab) / length_sq, 0.0f, 1.0f);
  return (p - (segment.a + ab * t)).LengthSq();
}

// ---- PolyLine2 -------------------------------------------------------------------------

Segment2 PolyLine2::Edge(int32_t i) const {
  const int32_t n = Count();
  if (n == 0) return {};
  return {(*this)[Wrap(i, n)], (*this)[Wrap(i + 1, n)]};
}

Vec2 PolyLine2::Centroid() const {
  if (points.empty()) return {};
  Vec2 sum;
  for (const Vec2& p : points) sum += p;
  return sum / static_cast<float>(points.size());
}

int32_t PolyLine2::FindPoint(const Vec2& position, float radius) const {
  int32_t found = -1;
  for (int32_t i = 0; i < Count(); ++i) {
    // Later matches overwrite earlier ones, so the highest index within the inclusive radius wins.
    if ((points[static_cast<size_t>(i)] - position).LengthSq() <= radius * radius) found = i;
  }
  return found;
}

int32_t PolyLine2::NearestEdge(const Vec2& position, bool closed) const {
  int32_t nearest = -1;
  float best = 0.0f;
  for (int32_t i = 0; i < EdgeCount(Count(), closed); ++i) {
    const Segment2 edge = Edge(i);
    const float distance = PointSegmentDistance(position, edge.a, edge.b);
    // Strict < keeps the first of equally near edges; the result stays -1 when there is no edge.
    if (nearest < 0 || distance < best) {
      nearest = i;
      best = distance;
    }
  }
  return nearest;
}

bool PolyLine2::Contains(const Vec2& p) const {
  const int32_t n = Count();
  if (n < 3) return false;
  int32_t winding = 0;
  for (int32_t i = 0; i < n; ++i) {
    const Segment2 e = Edge(i);
    const float c = (e.b.x - e.a.x) * (p.y - e.a.y) - (p.x - e.a.x) * (e.b.y - e.a.y);
    // Nonzero winding over the closed outline: an upward edge counts +1 when c > 0, a downward one
    // -1 when c < 0. The half-open y tests count a vertex at p's height for one edge only, and
    // horizontal edges never count.
    if (e.a.y <= p.y && p.y < e.b.y) {
      if (c > 0.0f) ++winding;
    } else if (e.b.y <= p.y && p.y < e.a.y) {
      if (c < 0.0f) --winding;
    }
  }
  return winding != 0;
}

Rect PolyLine2::Bounds() const {
  if (points.empty()) return {};
  Vec2 low = points[0], high = points[0];
  for (const Vec2& p : points) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  return {low.x, low.y, high.x - low.x, high.y - low.y};
}

void PolyLine2::Translate(const Vec2& offset) {
  for (Vec2& p : points) p += offset;
}

float PolyLine2::Length(bool closed) const {
  float length = 0.0f;
  for (int32_t i = 0; i < EdgeCount(Count(), closed); ++i) {
    const Segment2 edge = Edge(i);
    length += Vec2::Distance(edge.a, edge.b);
  }
  return length;
}

Vec2 PolyLine2::PointAt(float fraction, bool closed, Vec2* direction) const {
  // fraction is not clamped: below 0 the point lies before the first edge's start, above 1 the
  // loop ends and the last edge's end is returned.
  const float target = fraction * Length(closed);
  const int32_t n = Count();
  if (n < 2) {
    if (direction != nullptr) *direction = {};
    return n == 0 ? Vec2{} : points[0];
  }
  float sum = 0.0f;
  Vec2 dir;
  const int32_t edges = EdgeCount(n, closed);
  // The edges in the order Length sums them, so a fraction of 1 ends exactly on the last one.
  for (int32_t k = 0; k < edges; ++k) {
    const Segment2 edge = Edge(k);
    const float before = sum;
    sum += Vec2::Distance(edge.a, edge.b);
    dir = edge.b - edge.a;
    dir.Normalize();
    // Open (0,0), (10,0), (10,10) at 0.75: target 15; edge 0 ends at sum 10, edge 1 at 20, giving
    // (10,0) + (0,1) × 5 = (10,5). A zero-length edge leaves dir zero and returns its start.
    if (target <= sum) {
      if (direction != nullptr) *direction = dir;
      return edge.a + dir * (target - before);
    }
  }
  if (direction != nullptr) *direction = dir;
  return Edge(edges - 1).b;
}

float PolyLine2::ClosestFraction(const Vec2& position, bool closed) const {
  const int32_t nearest = NearestEdge(position, closed);
  const float total = Length(closed);
  if (Count() < 2 || nearest < 0 || IsNearZero(total)) return 0.0f;
  float before = 0.0f;
  for (int32_t i = 0; i < nearest; ++i) {
    const Segment2 edge = Edge(i);
    before += Vec2::Distance(edge.a, edge.b);
  }
  const Segment2 edge = Edge(nearest);
  Vec2 dir = edge.b - edge.a;
  dir.Normalize();
  // The projection is not clamped, so positions past an open line's ends give fractions outside
  // 0..1. On the line above, (12,5) is nearest edge 1: (10 + 5) / 20 = 0.75.
  return (before + (position - edge.a).Dot(dir)) / total;
}

void PolyLine2::RemovePoint(int32_t index) {
  if (index < 0 || index >= Count()) return;
  points.erase(points.begin() + index);
}

void PolyLine2::InsertPoint(int32_t index, const Vec2& point) {
  // A negative index inserts at the front, one too large appends.
  const int32_t at = std::clamp(index, 0, Count());
  points.insert(points.begin() + at, point);
}

bool PolyLine2::AppendPoint(const Vec2& point, bool check) {
  const int32_t n = Count();
  if (check && n >= 2) {
    // Every edge but the last, which shares point n - 1 with the new edge.
    const Segment2 added{point, points[static_cast<size_t>(n - 1)]};
    // i stops at n - 3, so Edge never wraps and the closing edge back to point 0 is not tested.
    for (int32_t i = 0; i <= n - 3; ++i) {
      if (Segment2::Intersect(added, Edge(i), true, nullptr)) return false;
    }
  }
  points.push_back(point);
  return true;
}

bool PolyLine2::CopyRun(int32_t n, int32_t m, PolyLine2& out, bool forward) const {
  out.Clear();
  const int32_t count = Count();
  // Negative indices are refused and larger ones wrap; out stays empty on refusal.
  if (n < 0 || m < 0 || count == 0) return false;
  const int32_t last = Wrap(m, count);
  const int32_t step = forward ? 1 : -1;
  // At most one full turn: the run ends at m or after every point once.
  for (int32_t i = Wrap(n, count), taken = 0; taken < count; i = Wrap(i + step, count), ++taken) {
    out.points.push_back((*this)[i]);
    if (i == last) break;
  }
  return true;
}

bool PolyLine2::RouteAround(const Segment2& segment, PolyLine2& out) const {
  out.Clear();
  if (!Contains(segment.a) || !Contains(segment.b)) return false;
  int32_t nearest = -1, farthest = -1;
  float nearest_distance = 0.0f, farthest_distance = 0.0f;
  for (int32_t i = 0; i < Count(); ++i) {
    Vec2 crossing;
    if (!Segment2::Intersect(Edge(i), segment, false, &crossing)) continue;
    const float distance = Vec2::Distance(crossing, segment.a);
    if (nearest < 0 || distance < nearest_distance) {
      nearest = i;
      nearest_distance = distance;
    }
    if (farthest < 0 || distance > farthest_distance) {
      farthest = i;
      farthest_distance = distance;
    }
  }
  PolyLine2 backward, forward;
  if (nearest >= 0) {
    // Edge i joins points i and i + 1, so the backward run goes from the nearest crossed edge's
    // first point down to the farthest one's second, and the forward run between their other ends:
    // one side of the outline each.
    CopyRun(nearest, farthest + 1, backward, false);
    CopyRun(nearest + 1, farthest, forward, true);
  }
  // With no crossing both runs are empty and each route becomes just a then b.
  for (PolyLine2* route : {&backward, &forward}) {
    route->InsertPoint(0, segment.a);
    route->AppendPoint(segment.b, true);
  }
  // The shorter open length wins; a tie takes the forward route.
  out = backward.Length(false) < forward.Length(false) ? std::move(backward) : std::move(forward);
  return true;
}

bool SquareToQuad(Mat3& out, const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3) {
  // sx and sy vanish when p0 - p1 + p2 - p3 is zero, a parallelogram, and the map is then affine.
  const double sx = static_cast<double>(p0.x) - p1.x + p2.x - p3.x;
  const double sy = static_cast<double>(p0.y) - p1.y + p2.y - p3.y;
  Mat3 m;
  if (IsNearZero(sx) && IsNearZero(sy)) {
    // With row vectors (u, v, 1), (0,0) goes to p0, (1,0) to p1, (1,1) to p2 and (0,1) to p3; the
    // unit square's own corners give the identity.
    m.m[0][0] = p1.x - p0.x, m.m[0][1] = p1.y - p0.y, m.m[0][2] = 0.0f;
    m.m[1][0] = p2.x - p1.x, m.m[1][1] = p2.y - p1.y, m.m[1][2] = 0.0f;
  } else {
    const double dx1 = static_cast<double>(p1.x) - p2.x, dx2 = static_cast<double>(p3.x) - p2.x;
    const double dy1 = static_cast<double>(p1.y) - p2.y, dy2 = static_cast<double>(p3.y) - p2.y;
    const double det = dx1 * dy2 - dx2 * dy1;
    if (IsNearZero(det)) return false;
    const double g = (sx * dy2 - sy * dx2) / det;
    const double h = (sy * dx1 - sx * dy1) / det;
    // (1,0,1) times the matrix is ((1 + g)·p1, 1 + g), which divides back to p1; row 1 does the
    // same for p3 with h.
    m.m[0][0] = static_cast<float>(p1.x - p0.x + g * p1.x);
    m.m[0][1] = static_cast<float>(p1.y - p0.y + g * p1.y);
    m.m[0][2] = static_cast<float>(g);
    m.m[1][0] = static_cast<float>(p3.x - p0.x + h * p3.x);
    m.m[1][1] = static_cast<float>(p3.y - p0.y + h * p3.y);
    m.m[1][2] = static_cast<float>(h);
  }
  m.m[2][0] = p0.x, m.m[2][1] = p0.y, m.m[2][2] = 1.0f;
  if (IsNearZero(m.Determinant())) return false;  // the square would collapse onto a line
  out = m;
  return true;
}
