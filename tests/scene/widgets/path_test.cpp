/*
 * Tests a path widget holding a 2D polyline: its open length, and a marker placed by a fraction of
 * that length clamped to 0..1. It also checks the marker snapping to the nearest point on the
 * path, the marker keeping its fraction when the path is replaced, and how the members appear
 * through the class registry.
 */
#include <cmath>
#include <limits>

#include "scene_widgets_fixture.h"

namespace {

// An L: 30 along x, then 40 along y; 70 long.
PolyLine2 LPath() { return PolyLine2{{{0, 0}, {30, 0}, {30, 40}}}; }

}  // namespace

using PathTest = SceneWidgetTest;

TEST_F(PathTest, KeepsItsPointsAndMeasuresTheOpenLength) {
  JPath* path = Add(new JPath, "path");
  // An empty path has length 0, its marker sits at the origin, and the marker points along (0, 1).
  EXPECT_EQ(path->GetLength(), 0.0f);
  ExpectNear(path->GetMarkerPos(), {0, 0});
  ExpectNear(path->GetMarkerDir(), {0, 1});
  path->SetPath(LPath());
  EXPECT_EQ(path->GetPath(), LPath());
  EXPECT_FLOAT_EQ(path->GetLength(), 70.0f);  // not closed: the edge back to the start is left out
  EXPECT_EQ(OwnMemberNames("JPath"), (std::vector<std::string>{"Path", "Smooth", "MarkerT", "MarkerPos", "MarkerDir",
                                                               "Length", "MarkerPosX", "MarkerPosY"}));
}

TEST_F(PathTest, PlacesTheMarkerByFraction) {
  JPath* path = Add(new JPath, "path");
  path->SetPath(LPath());
  struct Case {
    float t;
    float stored;  // what MarkerT reads back
    Vec2 pos, dir;
  };
  // On the 70-long L, t 0.25 is 17.5 along, which is on the first edge at (17.5, 0) heading (1,
  // 0). t 0.5 is 35 along, 5 past the corner, so (30, 5) heading (0, 1). Values outside 0..1 are
  // stored clamped.
  const Case cases[] = {
      {0.0f, 0.0f, {0, 0}, {1, 0}},
      {0.25f, 0.25f, {17.5f, 0}, {1, 0}},
      {0.5f, 0.5f, {30, 5}, {0, 1}},
      {1.0f, 1.0f, {30, 40}, {0, 1}},
      {1.5f, 1.0f, {30, 40}, {0, 1}},  // clamped: the last point
      {-2.0f, 0.0f, {0, 0}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    path->SetMarkerT(c.t);
    EXPECT_EQ(path->GetMarkerT(), c.stored);
    ExpectNear(path->GetMarkerPos(), c.pos, 1e-3f);
    ExpectNear(path->GetMarkerDir(), c.dir);
    EXPECT_EQ(path->GetMarkerPosX(), path->GetMarkerPos().x);
    EXPECT_EQ(path->GetMarkerPosY(), path->GetMarkerPos().y);
  }
}

TEST_F(PathTest, SnapsTheMarkerToTheNearestPointAndKeepsItsFractionOnANewPath) {
  JPath* path = Add(new JPath, "path");
  path->SetPath(LPath());
  // The nearest point is (30, 20) on the second edge. That is 30 + 20 = 50 along the path, so t
  // becomes 50/70.
  path->SetMarkerPos({40, 20});  // beside the second edge
  ExpectNear(path->GetMarkerPos(), {30, 20}, 1e-3f);
  EXPECT_NEAR(path->GetMarkerT(), 50.0f / 70.0f, 1e-5f);
  // The new path is also 70 long, so the fraction 50/70 lands 50 up the vertical edge.
  path->SetPath(PolyLine2{{{0, 0}, {0, 70}}});  // the marker stays at its fraction
  ExpectNear(path->GetMarkerPos(), {0, 50}, 1e-3f);
  path->SetPath(PolyLine2{});
  ExpectNear(path->GetMarkerPos(), {0, 0});
  EXPECT_EQ(path->GetLength(), 0.0f);
}

TEST_F(PathTest, MembersReachTheSettersAndTheReadOnlyOnesAreNotSaved) {
  JPath* path = Add(new JPath, "path");
  path->SetPath(LPath());
  const ClassInfo* info = Registry().FindClass("JPath");
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->FindMember("Path")->TypeName().c_str(), "PolyLine2");
  // FromString goes through SetMarkerT, so "1.5" is clamped to 1 and the marker moves to the last
  // point (30, 40).
  ASSERT_TRUE(info->FindMember("MarkerT")->FromString(path, "1.5", -1));
  EXPECT_EQ(path->GetMarkerT(), 1.0f);
  ExpectNear(path->GetMarkerPos(), {30, 40});
  // The derived members are the ones the test title says are not saved.
  for (const char* name : {"Length", "MarkerPosX", "MarkerPosY"}) EXPECT_TRUE(info->FindMember(name)->IsDerived());
  // MarkerDir has no setter, so writing it through the registry fails.
  EXPECT_FALSE(info->FindMember("MarkerDir")->FromString(path, "1 0", -1));  // no setter: read only
}
