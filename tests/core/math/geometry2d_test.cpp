/*
 * Checks the 2D geometry helpers: vectors, segments, rectangles, polylines used either as open
 * paths or as closed polygons, and the square-to-quad projective mapping. Two shared shapes, a
 * 10-unit square and an L-shaped polygon, feed the containment, measuring and routing tests. Many
 * PolyLine2 methods take a closed flag that decides whether the edge from the last point back to
 * the first counts, and this changes lengths, fractions and nearest edges. Separate cases pin down
 * what empty, single-point and zero-length inputs return, and show that a refused call leaves its
 * output untouched or empties it.
 */
#include "core/math/geometry2d.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Absolute tolerance, small enough to tell apart results that differ in the fifth decimal place of
// values around 10.
constexpr float kTol = 1e-5f;

void ExpectVec2Near(const Vec2& actual, const Vec2& expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
}

// Wraps a point list into a PolyLine2 so that cases can write their shapes inline.
PolyLine2 Line(std::vector<Vec2> points) { return PolyLine2{std::move(points)}; }

// Runs (0,0), (10,0), (10,10), (0,10), so as an open path it is 30 long and as a closed polygon 40
// long; several later expectations rest on these two numbers.
const PolyLine2 kSquare = Line({{0, 0}, {10, 0}, {10, 10}, {0, 10}});

// An L: the square (0,0)-(20,20) without its upper-right quarter; the inner corner is point 3.
const PolyLine2 kEll = Line({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});

}  // namespace

// Normalize returns the length it had, 5 for (3,4), and leaves a zero vector at zero while
// returning 0. Rotate by +pi/2 takes (1,0) to (0,1). The Hermite blend must pass exactly through
// p0 at t = 0 and through p1 at t = 1, whatever the tangents.
TEST(Vec2, NormalizeRotateHermite) {
  Vec2 v{3, 4};
  EXPECT_FLOAT_EQ(v.Normalize(), 5.0f);
  EXPECT_EQ(v, (Vec2{0.6f, 0.8f}));
  Vec2 zero;
  EXPECT_EQ(zero.Normalize(), 0.0f);
  EXPECT_EQ(zero, Vec2{});

  Vec2 r{1, 0};
  r.Rotate(kPi / 2);
  ExpectVec2Near(r, {0, 1});
  r.Rotate(kPi / 2);
  ExpectVec2Near(r, {-1, 0});
  EXPECT_FLOAT_EQ(Vec2::Distance({1, 1}, {4, 5}), 5.0f);

  const Vec2 p0{0, 0}, p1{10, 0};
  EXPECT_EQ(Vec2Hermite(p0, {5, 5}, p1, {5, -5}, 0.0f), p0);
  EXPECT_EQ(Vec2Hermite(p0, {5, 5}, p1, {5, -5}, 1.0f), p1);
  // Tangents matching the chord give the straight line at even speed.
  ExpectVec2Near(Vec2Hermite(p0, {10, 0}, p1, {10, 0}, 0.25f), {2.5f, 0});
}

// The cases cover each region of the projection: beside the segment the distance is perpendicular,
// and before a or beyond b it is measured to that end. A zero-length segment measures to the point
// itself, and both functions must agree, one as a distance and the other squared.
TEST(Segment2, DistanceToPoint) {
  struct Case { Vec2 p, a, b; float distance; };
  const std::vector<Case> cases = {
      {{5, 3}, {0, 0}, {10, 0}, 3},     // beside
      {{-3, 4}, {0, 0}, {10, 0}, 5},    // before a
      {{13, -4}, {0, 0}, {10, 0}, 5},   // beyond b
      {{3, 4}, {0, 0}, {0, 0}, 5},      // a point
      {{5, 5}, {0, 0}, {10, 10}, 0},    // on it
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(PointSegmentDistance(c.p, c.a, c.b), c.distance);
    EXPECT_NEAR(Segment2::DistanceSq({c.a, c.b}, c.p), c.distance * c.distance, 1e-4f);
  }
  // A segment too short to have a direction: PointSegmentDistance measures to a, DistanceSq to b.
  const Vec2 a{0, 0}, b{1e-6f, 0};
  EXPECT_FLOAT_EQ(PointSegmentDistance({0, 2}, a, b), 2.0f);
  EXPECT_FLOAT_EQ(Segment2::DistanceSq({a, b}, {b.x, 2}), 4.0f);
}

// Intersect's inclusive flag decides whether contact at a segment's end counts. Touching ends and
// a T whose foot rests on the first segment both miss when the flag is false. Collinear overlap is
// treated as parallel and always misses, and the crossing point can be passed as nullptr.
TEST(Segment2, Intersect) {
  struct Case { Segment2 s1, s2; bool inclusive, hit; Vec2 point; };
  const std::vector<Case> cases = {
      {{{0, 0}, {10, 0}}, {{3, 15}, {3, -5}}, false, true, {3, 0}},
      {{{0, 0}, {10, 0}}, {{3, 15}, {3, -5}}, true, true, {3, 0}},
      {{{0, 0}, {10, 0}}, {{10, 0}, {10, 5}}, true, true, {10, 0}},   // touching at ends
      {{{0, 0}, {10, 0}}, {{10, 0}, {10, 5}}, false, false, {}},
      {{{0, 0}, {10, 0}}, {{5, 0}, {5, 5}}, false, false, {}},        // T on the first
      {{{0, 0}, {10, 0}}, {{0, 1}, {10, 1}}, true, false, {}},        // parallel
      {{{0, 0}, {10, 0}}, {{2, 0}, {8, 0}}, true, false, {}},         // overlapping: parallel
      {{{0, 0}, {10, 0}}, {{12, 5}, {12, -5}}, true, false, {}},      // beyond the end
      {{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, false, true, {5, 5}},
  };
  for (const Case& c : cases) {
    // The -99 sentinel shows that the point is written only on a hit.
    Vec2 point{-99, -99};
    EXPECT_EQ(Segment2::Intersect(c.s1, c.s2, c.inclusive, &point), c.hit);
    ExpectVec2Near(point, c.hit ? c.point : Vec2{-99, -99});
    EXPECT_EQ(Segment2::Intersect(c.s1, c.s2, c.inclusive, nullptr), c.hit);
  }
}

// Rect is Left, Top, Width, Height, and Contains includes both edges: (10,20) and (40,60) are
// inside the rectangle 10,20,30,40.
TEST(Rect, ContainsAndIntersect) {
  const Rect r{10, 20, 30, 40};
  struct Point { float x, y; bool inside; };
  for (const Point& p : std::vector<Point>{{10, 20, true}, {40, 60, true}, {25, 30, true},
                                           {9.9f, 30, false}, {25, 60.1f, false}}) {
    EXPECT_EQ(r.Contains(p.x, p.y), p.inside) << p.x << "," << p.y;
  }
  // In the first case the left edge stays 0.5 while the right edge 0.5 + 10.7 = 11.2 comes out as
  // 11, so the width is 10.5. Disjoint rectangles give zero size placed at b's corner, and edges
  // near the float limit stay finite.
  struct Case { Rect a, b, expected; };
  const std::vector<Case> cases = {
      {{0.5f, 0.5f, 10.7f, 10.7f}, {0, 0, 100, 100}, {0.5f, 0.5f, 10.5f, 10.5f}},  // 11.2 -> 11
      {{0, 0, 100, 100}, {20, 30, 10, 10}, {20, 30, 10, 10}},
      {{0, 0, 10, 10}, {50, 50, 10, 10}, {50, 50, 0, 0}},   // apart: never negative
      {{0, 0, 10, 10}, {5, -5, 10, 10}, {5, 0, 5, 5}},
      {{0, 0, 1e30f, 1e30f}, {0, 0, 3e38f, 3e38f}, {0, 0, 1e30f, 1e30f}},  // huge edges
  };
  for (const Case& c : cases) {
    Rect out = c.a;
    out.Intersect(c.b);
    EXPECT_FLOAT_EQ(out.Left, c.expected.Left);
    EXPECT_FLOAT_EQ(out.Top, c.expected.Top);
    EXPECT_FLOAT_EQ(out.Width, c.expected.Width);
    EXPECT_FLOAT_EQ(out.Height, c.expected.Height);
  }
  // Intersecting a rectangle with itself must not change it, even though the argument aliases the
  // target.
  Rect self{1, 2, 3, 4};
  self.Intersect(self);
  EXPECT_EQ(self, (Rect{1, 2, 3, 4}));
}

// Contains uses nonzero winding. Left and bottom edges count as inside while right edges do not,
// so a point shared by two neighbouring squares belongs to only one of them.
TEST(PolyLine2, ContainsNonzeroWinding) {
  // A pentagram: its centre is wound twice, so it is inside (an even-odd test would say outside).
  PolyLine2 star;
  for (int k = 0; k < 5; ++k) {
    // Stepping 144 degrees five times from 90 degrees draws the star's points in star order, so
    // the edges cross and wind the centre twice.
    const float angle = DegToRad(90.0f + 144.0f * static_cast<float>(k));
    star.points.push_back({10.0f * std::cos(angle), 10.0f * std::sin(angle)});
  }
  // The same star walked the other way winds with the opposite sign, and its centre must still be
  // inside.
  PolyLine2 reversed = Line({star.points.rbegin(), star.points.rend()});
  // A U: concave, with the notch (4..6, 2..10) outside.
  const PolyLine2 u = Line({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 2}, {4, 2}, {4, 10}, {0, 10}});
  struct Case { const PolyLine2* shape; Vec2 p; bool inside; };
  const std::vector<Case> cases = {
      {&kSquare, {5, 5}, true},  {&kSquare, {15, 5}, false}, {&kSquare, {0, 5}, true},
      {&kSquare, {10, 5}, false},  // the right edge belongs to the neighbour
      {&star, {0, 0}, true},     {&star, {0, 8}, true},      {&star, {0, -9}, false},
      {&reversed, {0, 0}, true}, {&reversed, {20, 0}, false},
      {&u, {2, 5}, true},        {&u, {5, 5}, false},        {&u, {5, 1}, true},
      {&kEll, {15, 15}, false},  {&kEll, {15, 5}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.shape->Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
  }
  // Two points enclose no area, and an empty polygon contains nothing.
  EXPECT_FALSE(Line({{0, 0}, {10, 10}}).Contains({5, 5}));
  EXPECT_FALSE(PolyLine2{}.Contains({0, 0}));
}

// Bounds of (3,-2), (-1,5) and (0,0) span x from -1 to 3 and y from -2 to 5, giving the rectangle
// -1, -2, 4, 7. FindPoint returns the last point within the radius, the radius itself included, or
// -1 when no point is in range. Edge i runs from point i to point i+1.
TEST(PolyLine2, MeasuresAndQueries) {
  EXPECT_FLOAT_EQ(kSquare.Length(false), 30.0f);
  EXPECT_FLOAT_EQ(kSquare.Length(true), 40.0f);
  EXPECT_EQ(PolyLine2{}.Length(true), 0.0f);
  EXPECT_EQ(Line({{4, 4}}).Length(true), 0.0f);

  EXPECT_EQ(kSquare.Bounds(), (Rect{0, 0, 10, 10}));
  EXPECT_EQ(Line({{3, -2}, {-1, 5}, {0, 0}}).Bounds(), (Rect{-1, -2, 4, 7}));
  EXPECT_EQ(PolyLine2{}.Bounds(), Rect{});
  EXPECT_EQ(kSquare.Centroid(), (Vec2{5, 5}));

  const PolyLine2 pair = Line({{0, 0}, {1, 0}, {5, 5}});
  EXPECT_EQ(pair.FindPoint({0.5f, 0}, 1.0f), 1);  // both within: the later one
  EXPECT_EQ(pair.FindPoint({5, 4}, 1.0f), 2);     // on the radius counts
  EXPECT_EQ(pair.FindPoint({9, 9}, 1.0f), -1);

  // (5, 5) is equally near all four sides: the first edge wins.
  EXPECT_EQ(kSquare.NearestEdge({5, 5}, true), 0);
  // From (1,6) the closing edge x = 0 is 1 away, the top edge 4 away and the bottom edge 6 away.
  // When the path is open the closing edge is not a candidate, so the top edge, index 2, wins.
  EXPECT_EQ(kSquare.NearestEdge({1, 6}, true), 3);   // the closing edge
  EXPECT_EQ(kSquare.NearestEdge({1, 6}, false), 2);  // open: no closing edge, the top is next
  EXPECT_EQ(Line({{1, 1}}).NearestEdge({0, 0}, false), -1);
  EXPECT_EQ(PolyLine2{}.NearestEdge({0, 0}, true), -1);

  // Translate moves every point: point 2, (10,10), moved by (1,-1) becomes (11,9). Edge(3) is the
  // closing edge, from the last point back to point 0.
  PolyLine2 moved = kSquare;
  moved.Translate({1, -1});
  EXPECT_EQ(moved[2], (Vec2{11, 9}));
  EXPECT_EQ(kSquare.Edge(3), (Segment2{{0, 10}, {0, 0}}));
}

// Empty, single-point and zero-length lines give zero results instead of dividing by a zero
// length. A refused CopyRun empties its output, and PointAt writes a zero direction when there is
// no edge to take one from.
TEST(PolyLine2, EmptyAndZeroLengthGiveZero) {
  const PolyLine2 empty;
  const PolyLine2 dot = Line({{3, 3}, {3, 3}, {3, 3}});
  EXPECT_EQ(empty.Edge(0), Segment2{});
  EXPECT_EQ(empty.Centroid(), Vec2{});
  EXPECT_EQ(empty.ClosestFraction({1, 1}, true), 0.0f);
  EXPECT_EQ(dot.ClosestFraction({5, 5}, false), 0.0f);
  EXPECT_EQ(dot.ClosestFraction({5, 5}, true), 0.0f);
  EXPECT_EQ(Line({{3, 3}}).ClosestFraction({5, 5}, true), 0.0f);
  PolyLine2 out = kSquare;
  EXPECT_FALSE(empty.CopyRun(0, 0, out, true));
  EXPECT_TRUE(out.Empty());
  Vec2 dir{9, 9};
  EXPECT_EQ(empty.PointAt(0.5f, true, &dir), Vec2{});
  EXPECT_EQ(dir, Vec2{});
  dir = {9, 9};
  EXPECT_EQ(Line({{3, 4}}).PointAt(0.5f, false, &dir), (Vec2{3, 4}));
  EXPECT_EQ(dir, Vec2{});
  EXPECT_EQ(dot.PointAt(0.5f, false, &dir), (Vec2{3, 3}));
}

// The fraction is measured along the total length. On the closed square, 0.625 * 40 = 25 is 10
// along the bottom, 10 up the right side and 5 along the top, which lands on (5,10) heading
// (-1,0). A corner takes the direction of the edge before it, and fractions above 1 stop at the
// end.
TEST(PolyLine2, PointAt) {
  const PolyLine2 chain = Line({{0, 0}, {10, 0}, {10, 10}});
  struct Case { const PolyLine2* line; float fraction; bool closed; Vec2 point, direction; };
  const std::vector<Case> cases = {
      {&kSquare, 1.0f, true, {0, 0}, {0, -1}},      // ends on point 0
      {&kSquare, 0.0f, true, {0, 0}, {1, 0}},
      {&kSquare, 0.625f, true, {5, 10}, {-1, 0}},
      {&chain, 0.5f, false, {10, 0}, {1, 0}},       // a corner belongs to the edge before it
      {&chain, 0.75f, false, {10, 5}, {0, 1}},
      {&chain, 1.5f, false, {10, 10}, {0, 1}},      // beyond the end
      {&kSquare, 2.0f, true, {0, 0}, {0, -1}},
  };
  for (const Case& c : cases) {
    Vec2 direction;
    ExpectVec2Near(c.line->PointAt(c.fraction, c.closed, &direction), c.point);
    ExpectVec2Near(direction, c.direction);
    ExpectVec2Near(c.line->PointAt(c.fraction, c.closed, nullptr), c.point);
  }
}

// ClosestFraction projects the point onto its nearest edge and divides the length walked up to
// that foot by the total length. (5,-1) lands on (5,0), giving 5/20 = 0.25. When closed, (4,6) is
// nearest the closing diagonal from (10,10) to (0,0) and projects onto its midpoint (5,5), so half
// the diagonal is added to the 20.
TEST(PolyLine2, ClosestFraction) {
  const PolyLine2 chain = Line({{0, 0}, {10, 0}, {10, 10}});
  struct Case { Vec2 position; bool closed; float fraction; };
  const std::vector<Case> cases = {
      {{5, -1}, false, 0.25f},
      {{11, 5}, false, 0.75f},
      {{0, 0}, false, 0.0f},
      {{10, 10}, false, 1.0f},
      {{4, 6}, true, (20.0f + std::sqrt(200.0f) * 0.5f) / (20.0f + std::sqrt(200.0f))},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(chain.ClosestFraction(c.position, c.closed), c.fraction, kTol);
  }
  // PointAt of the fraction lands on the projection onto the path.
  ExpectVec2Near(chain.PointAt(chain.ClosestFraction({7, 3}, false), false, nullptr), {7, 0});
}

// RemovePoint ignores an index outside 0..Count-1. InsertPoint puts the new point before the
// index, a negative index inserts at the front, and an index of Count or more appends.
TEST(PolyLine2, EditPoints) {
  struct Case { int32_t index; std::vector<Vec2> after_remove, after_insert; };
  const std::vector<Case> cases = {
      {-1, {{0, 0}, {1, 0}, {2, 0}}, {{9, 9}, {0, 0}, {1, 0}, {2, 0}}},
      {0, {{1, 0}, {2, 0}}, {{9, 9}, {0, 0}, {1, 0}, {2, 0}}},
      {2, {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}, {9, 9}, {2, 0}}},
      {3, {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}, {9, 9}}},
      {7, {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}, {9, 9}}},
  };
  const PolyLine2 start = Line({{0, 0}, {1, 0}, {2, 0}});
  for (const Case& c : cases) {
    PolyLine2 removed = start;
    removed.RemovePoint(c.index);
    EXPECT_EQ(removed.points, c.after_remove) << c.index;
    PolyLine2 inserted = start;
    inserted.InsertPoint(c.index, {9, 9});
    EXPECT_EQ(inserted.points, c.after_insert) << c.index;
  }
}

// With the check on, a point is refused when its new edge from (0,10) crosses or touches the
// square's first edge from (0,0) to (10,0). A refused point leaves the count at 4.
TEST(PolyLine2, AppendPointCrossingCheck) {
  struct Case { Vec2 point; bool check, accepted; };
  const std::vector<Case> cases = {
      {{5, -5}, true, false},   // its edge from (0,10) crosses the first edge
      {{-5, 5}, true, true},
      {{5, -5}, false, true},   // no check: anything goes
      {{5, 0}, true, false},    // touching the first edge counts
      {{0, 0}, true, false},    // closing on point 0 touches the first edge
      {{0, 20}, true, true},
  };
  for (const Case& c : cases) {
    PolyLine2 chain = kSquare;
    EXPECT_EQ(chain.AppendPoint(c.point, c.check), c.accepted) << c.point.x << "," << c.point.y;
    EXPECT_EQ(chain.Count(), c.accepted ? 5 : 4);
    if (c.accepted) {
      EXPECT_EQ(chain[4], c.point);
    }
  }
  // With fewer than three points there is no earlier edge to cross.
  PolyLine2 two = Line({{0, 0}, {10, 0}});
  EXPECT_TRUE(two.AppendPoint({5, 0}, true));
}

// CopyRun replaces out with points n through m inclusive, walking forward or backward and wrapping
// past either end. With n equal to m one point is copied, m = 5 on five points wraps to point 0,
// and walking backward from 2 to 3 goes 2, 1, 0, 4, 3.
TEST(PolyLine2, CopyRun) {
  const PolyLine2 five = Line({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  struct Case { int32_t n, m; bool forward; std::vector<float> xs; };
  const std::vector<Case> cases = {
      {1, 3, true, {1, 2, 3}},
      {3, 1, true, {3, 4, 0, 1}},      // wraps once
      {3, 1, false, {3, 2, 1}},
      {1, 3, false, {1, 0, 4, 3}},
      {2, 2, true, {2}},
      {4, 5, true, {4, 0}},            // m taken modulo the count
      {2, 3, false, {2, 1, 0, 4, 3}},
  };
  for (const Case& c : cases) {
    // out starts with a stray point, which shows that the run replaces its contents rather than
    // adding to them.
    PolyLine2 out = Line({{7, 7}});
    ASSERT_TRUE(five.CopyRun(c.n, c.m, out, c.forward));
    std::vector<float> xs;
    for (const Vec2& p : out.points) xs.push_back(p.x);
    EXPECT_EQ(xs, c.xs) << c.n << "->" << c.m << (c.forward ? " forward" : " backward");
  }
  PolyLine2 out = Line({{7, 7}});
  EXPECT_FALSE(five.CopyRun(-1, 2, out, true));
  EXPECT_TRUE(out.Empty());
  // A negative m is refused as well, walking in either direction.
  EXPECT_FALSE(five.CopyRun(1, -2, out, false));
}

// RouteAround gives the path between the segment's ends that stays inside the polygon, bending at
// corners only where the straight line would leave it.
TEST(PolyLine2, RouteAroundInnerCorner) {
  struct Case { Vec2 a, b; std::vector<Vec2> route; };
  const std::vector<Case> cases = {
      // Across the missing quarter: the route bends at the inner corner (10, 10),
      // whichever way it is walked.
      {{18, 5}, {5, 18}, {{18, 5}, {10, 10}, {5, 18}}},
      {{5, 18}, {18, 5}, {{5, 18}, {10, 10}, {18, 5}}},
      // Inside all the way: straight.
      {{2, 2}, {18, 8}, {{2, 2}, {18, 8}}},
  };
  for (const Case& c : cases) {
    PolyLine2 out;
    ASSERT_TRUE(kEll.RouteAround({c.a, c.b}, out));
    ASSERT_EQ(out.Count(), static_cast<int32_t>(c.route.size()));
    for (int32_t i = 0; i < out.Count(); ++i) ExpectVec2Near(out[i], c.route[static_cast<size_t>(i)]);
  }
  // out starts non-empty, which shows that a refused route clears it.
  PolyLine2 out = Line({{1, 1}});
  EXPECT_FALSE(kEll.RouteAround({{5, 5}, {15, 15}}, out));  // b lies in the missing quarter
  EXPECT_TRUE(out.Empty());
  EXPECT_FALSE(PolyLine2{}.RouteAround({{0, 0}, {1, 1}}, out));
}

namespace {

// Where the mapping takes (u, v): [u v 1] * m, divided by its third component.
Vec2 MapThrough(const Mat3& m, float u, float v) {
  const Vec3 r = m.Transform(Vec3{u, v, 1.0f});
  return {r.x / r.z, r.y / r.z};
}

}  // namespace

// SquareToQuad sets m so that the unit-square corners (0,0), (1,0), (1,1), (0,1), taken as [u v 1]
// * m and divided by the third component, land on the four given points in that order. Quads whose
// corners coincide or lie on one line are refused, and m is left as it was.
TEST(SquareToQuad, MapsTheCornersOrRefuses) {
  struct Case {
    const char* what;
    Vec2 p[4];
    bool ok;
  };
  const Case cases[] = {
      {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
      {"parallelogram", {{1, 2}, {4, 2}, {5, 4}, {2, 4}}, true},
      {"general quad", {{-1, -1}, {1, -0.5f}, {0.5f, 0.8f}, {-0.7f, 1}}, true},
      {"trapezoid", {{-0.2f, 1}, {0.2f, 1}, {1, -1}, {-1, -1}}, true},
      {"three corners in one point", {{0, 0}, {1, 1}, {1, 1}, {1, 1}}, false},
      {"all on one line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, false},
      {"a collapsed parallelogram", {{0, 0}, {1, 0}, {2, 0}, {1, 0}}, false},
  };
  const Vec2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mat3 m;
    // A marker value, so that a refused call can be seen to have written nothing.
    m.m[0][0] = 7.0f;  // kept when refused
    const Mat3 before = m;
    ASSERT_EQ(SquareToQuad(m, c.p[0], c.p[1], c.p[2], c.p[3]), c.ok);
    if (!c.ok) {
      EXPECT_EQ(m, before);
      continue;
    }
    for (int i = 0; i < 4; ++i) ExpectVec2Near(MapThrough(m, square[i].x, square[i].y), c.p[i]);
  }
  // The unit square maps onto itself through the identity. A parallelogram needs no perspective,
  // so the divide is by 1, and the centre goes to the mean of the corners: x (1+4+5+2)/4 = 3, y
  // (2+2+4+4)/4 = 3.
  Mat3 m;
  ASSERT_TRUE(SquareToQuad(m, {0, 0}, {1, 0}, {1, 1}, {0, 1}));
  EXPECT_EQ(m, Mat3::Identity());
  ASSERT_TRUE(SquareToQuad(m, {1, 2}, {4, 2}, {5, 4}, {2, 4}));
  EXPECT_EQ(m.m[0][2], 0.0f);  // affine: third column (0, 0, 1)
  EXPECT_EQ(m.m[1][2], 0.0f);
  EXPECT_EQ(m.m[2][2], 1.0f);
  ExpectVec2Near(MapThrough(m, 0.5f, 0.5f), {3, 3});  // the centre goes to the centre
}
