// The draw server's debug shapes and the thick poly-line, built from its queued primitives.
#include <cmath>

#include "render/draw/draw_server.h"

namespace {

constexpr float kTwoPi = 2.0f * kPi;
constexpr int32_t kMinSegments = 3;  // fewer make no shape (and none loop forever or divide by 0)

// A box's corners numbered as the frustum's: bit 0 right, bit 1 bottom (or +y), bit 2 far (or
// +z); its twelve edges and six faces as corner indices.
constexpr int32_t kBoxEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                      {7, 6}, {6, 4}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
constexpr int32_t kBoxFaces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 5, 0, 1},
                                     {7, 6, 3, 2}, {4, 0, 6, 2}, {1, 5, 3, 7}};

Vec3 SpherePoint(const Vec3& centre, float radius, float theta, float phi) {
  const float s = std::sin(phi);
  return centre + Vec3{std::cos(theta) * s, std::sin(theta) * s, std::cos(phi)} * radius;
}

}  // namespace

void JDrawServer::DrawAABB(const Aabb& box, uint32_t line, uint32_t fill) {
  Vec3 c[8];
  for (int32_t i = 0; i < 8; ++i) {
    c[i] = Vec3{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y, (i & 4) ? box.max.z : box.min.z};
  }
  if (line) {
    for (const auto& e : kBoxEdges) DrawLine3D(c[e[0]], c[e[1]], line, line);
  }
  if (fill) {
    for (const auto& f : kBoxFaces) FillQuad3D(c[f[0]], c[f[1]], c[f[2]], c[f[3]], fill);
  }
}

void JDrawServer::DrawBox(const Frustum& frustum, uint32_t line, uint32_t fill) {
  const Vec3* c = frustum.corners;
  for (const auto& e : kBoxEdges) DrawLine3D(c[e[0]], c[e[1]], line, line);  // whatever the colour
  if (!fill) return;
  for (const auto& f : kBoxFaces) FillQuad3D(c[f[0]], c[f[1]], c[f[2]], c[f[3]], fill);
}

void JDrawServer::SphereCell(const Vec3& centre, float radius, float theta0, float theta1, float phi0, float phi1,
                             uint32_t line, uint32_t fill) {
  const Vec3 a = SpherePoint(centre, radius, theta0, phi0), b = SpherePoint(centre, radius, theta1, phi0);
  const Vec3 c = SpherePoint(centre, radius, theta0, phi1), d = SpherePoint(centre, radius, theta1, phi1);
  if (line) {
    DrawLine3D(a, b, line, line);
    DrawLine3D(a, c, line, line);
  }
  if (fill) FillQuad3D(a, b, c, d, fill);
}

// Cells run by whole steps from the start; the last cell of each run ends at the run's end, so
// the shape closes at the +z pole and a sector stops where it was asked to.
void JDrawServer::DrawSphere(const Vec3& centre, float radius, uint32_t line, uint32_t fill, int32_t segments) {
  if (segments < kMinSegments) return;
  DrawSphereSector(centre, radius, 0.0f, 360.0f, 0.0f, 180.0f, line, fill, segments);
}

void JDrawServer::DrawSphereSector(const Vec3& centre, float radius, float yaw_start, float yaw_span,
                                   float pitch_start, float pitch_span, uint32_t line, uint32_t fill,
                                   int32_t segments) {
  if (segments < kMinSegments || !(yaw_span > 0.0f) || !(pitch_span > 0.0f)) return;
  const float step = kTwoPi / static_cast<float>(segments);
  const float yaw0 = DegToRad(yaw_start), yaw_end = DegToRad(yaw_start + yaw_span);
  const float pitch0 = DegToRad(pitch_start), pitch_top = DegToRad(pitch_start + pitch_span);
  // Counted in whole cells, so rounding never adds a sliver cell or loops without end.
  const auto yaw_cells = static_cast<int32_t>(std::ceil((yaw_end - yaw0) / step - 1e-4f));
  const auto pitch_cells = static_cast<int32_t>(std::ceil((pitch_top - pitch0) / step - 1e-4f));
  for (int32_t i = 0; i < yaw_cells; ++i) {
    const float theta0 = yaw0 + step * static_cast<float>(i);
    const float theta1 = i + 1 == yaw_cells ? yaw_end : theta0 + step;
    for (int32_t j = 0; j < pitch_cells; ++j) {
      const float phi0 = pitch_top - step * static_cast<float>(j);
      const float phi1 = j + 1 == pitch_cells ? pitch0 : phi0 - step;
      SphereCell(centre, radius, theta0, theta1, phi0, phi1, line, fill);
    }
  }
}

void JDrawServer::DrawCylinder(const Vec3& centre, float radius, float height, uint32_t line, uint32_t fill,
                               bool caps, int32_t segments) {
  if (segments < kMinSegments) return;
  const float step = kTwoPi / static_cast<float>(segments);
  const Vec3 up{0.0f, 0.0f, height};
  const Vec3 top_centre = centre + up;
  for (int32_t i = 0; i < segments; ++i) {
    const float t0 = step * static_cast<float>(i), t1 = step * static_cast<float>(i + 1);
    const Vec3 b0 = centre + Vec3{std::cos(t0), std::sin(t0), 0.0f} * radius;
    const Vec3 b1 = centre + Vec3{std::cos(t1), std::sin(t1), 0.0f} * radius;
    const Vec3 u0 = b0 + up, u1 = b1 + up;
    if (line) {
      DrawLine3D(b0, b1, line, line);
      DrawLine3D(b1, u1, line, line);
      DrawLine3D(b0, u0, line, line);
      DrawLine3D(u0, u1, line, line);
      if (caps) {
        DrawLine3D(b0, centre, line, line);
        DrawLine3D(u0, top_centre, line, line);
      }
    }
    if (fill) {
      FillQuad3D(b0, b1, u0, u1, fill);
      if (caps) {
        FillTriangle3D(b0, b1, centre, fill, fill, fill);
        FillTriangle3D(u0, u1, top_centre, fill, fill, fill);
      }
    }
  }
}

void JDrawServer::DrawPolygon2D(const int32_t* indices, int32_t index_count, const PolyLine2& points,
                                uint32_t argb, bool screen) {
  if (!indices) return;
  const int32_t n = points.Count();
  for (int32_t i = 0; i + 2 < index_count; i += 3) {
    const int32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;  // a triple naming no point
    if (screen) {
      FillTriangle2D(points[a], points[b], points[c], argb, argb, argb);
    } else {
      FillTriangle3D(Vec3{points[a].x, points[a].y, 0.0f}, Vec3{points[b].x, points[b].y, 0.0f},
                     Vec3{points[c].x, points[c].y, 0.0f}, argb, argb, argb);
    }
  }
}

void JDrawServer::PolyLineTriangle(const Vec2& a, const Vec2& b, const Vec2& c, uint32_t argb, bool in_3d) {
  if (in_3d) {
    FillTriangle3D(Vec3{a.x, a.y, 0.0f}, Vec3{b.x, b.y, 0.0f}, Vec3{c.x, c.y, 0.0f}, argb, argb, argb);
  } else {
    FillTriangle2D(a, b, c, argb, argb, argb);
  }
}

// Each segment is a quad `width` wide, shortened at its end by the room the join takes (the
// "carry", taken off the start of the next segment); the join is a fan of triangles turning
// the segment's end about a pivot by the turn's angle, in steps of at most 9 degrees. Repeated
// points are passed over. Where the join's inner corner would lie beyond either segment (sharp
// turns, the 180-degree turn among them) the segment runs to the point itself and the fan
// turns about it, a round join of the line's own width. An open line ends square.
void JDrawServer::DrawPolyLine(float width, const PolyLine2& line, uint32_t argb, bool closed, bool in_3d) {
  std::vector<Vec2>& points = polyline_points_;  // kept between calls: no allocation a line
  points.clear();
  for (const Vec2& p : line.points) {
    if (points.empty() || !(Vec2::Distance(points.back(), p) <= 1e-6f)) points.push_back(p);
  }
  while (closed && points.size() > 1 && Vec2::Distance(points.back(), points.front()) <= 1e-6f) points.pop_back();
  const auto count = static_cast<int32_t>(points.size());
  const int32_t n = count + (closed ? 1 : 0);
  if (count <= 1 || n <= 1) return;
  const float half = width * 0.5f;
  float carry = 0.0f;
  for (int32_t i = 1; i < n; ++i) {
    const Vec2 a = points[static_cast<size_t>((i - 1) % count)];
    const Vec2 b = points[static_cast<size_t>(i % count)];
    const Vec2 c = points[static_cast<size_t>((i + 1) % count)];
    Vec2 d0 = b - a;
    Vec2 d1 = c - b;
    const float length0 = d0.Normalize();
    const float length1 = d1.Normalize();
    const bool joined = closed || i + 1 < n;
    const float turn_cos = ClampFloat(d0.Dot(d1), -1.0f, 1.0f);
    float turn = std::acos(turn_cos);
    const float h = (kPi - turn) * 0.5f;
    const Vec2 normal = Vec2{-d0.y, d0.x} * half;
    const Vec2 start = a + d0 * carry;
    const Vec2 p0 = start + normal, p1 = start - normal;
    float next_carry = 0.0f;
    Vec2 pivot = b;
    if (joined) {
      next_carry = half / std::tan(h);
      if (!(next_carry <= length0 - carry && next_carry <= length1)) {
        next_carry = 0.0f;  // the inner corner lies beyond a segment: turn about the point
      } else {
        Vec2 inward = d1 - d0;
        inward.Normalize();
        pivot = b + inward * (half / std::sin(h));
      }
    }
    const float run = length0 - carry - next_carry;
    Vec2 p2 = p0 + d0 * run, p3 = p1 + d0 * run;
    PolyLineTriangle(p0, p1, p2, argb, in_3d);
    PolyLineTriangle(p1, p2, p3, argb, in_3d);
    carry = next_carry;
    if (!joined) continue;
    if (d0.Cross(d1) < 0.0f) turn = -turn;
    const auto steps = static_cast<int32_t>(std::fabs(turn / (kPi / 20.0f)));
    if (steps <= 0) continue;
    const float angle = turn / static_cast<float>(steps);
    for (int32_t s = 0; s < steps; ++s) {
      Vec2 q2 = p2 - pivot, q3 = p3 - pivot;
      q2.Rotate(angle);
      q3.Rotate(angle);
      q2 += pivot;
      q3 += pivot;
      PolyLineTriangle(p2, p3, q2, argb, in_3d);
      PolyLineTriangle(p3, q2, q3, argb, in_3d);
      p2 = q2;
      p3 = q3;
    }
  }
}
