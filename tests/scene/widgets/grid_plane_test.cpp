#include <cmath>
#include <limits>

#include "scene_widgets_fixture.h"

using GridPlaneTest = SceneWidgetTest;

TEST_F(GridPlaneTest, DrawsTheCellLinesAndTheAxesButNoCellLineThroughTheCentre) {
  JGridPlane* grid = Add(new JGridPlane, "grid");
  grid->cells_w_ = 2;
  grid->cells_h_ = 2;
  grid->cell_side_ = 100.0f;
  draw_.transform.m[3][0] = 9.0f;  // whatever was set before
  grid->PreRender();
  const CallList expected = {
      "Flush",
      "SetZTest 1",
      "SetTransform",
      "DrawLine3D -100 -100 0 -100 100 0 ff666666 ff666666",
      "DrawLine3D 100 -100 0 100 100 0 ff666666 ff666666",
      "DrawLine3D -100 -100 0 100 -100 0 ff666666 ff666666",
      "DrawLine3D -100 100 0 100 100 0 ff666666 ff666666",
      "DrawLine3D -100 0 0 100 0 0 ffff0000 ffff0000",
      "DrawLine3D 0 -100 0 0 100 0 ff00ff00 ff00ff00",
      "Flush",
      "SetTransform",
  };
  EXPECT_EQ(draw_.Calls(), expected);
  EXPECT_EQ(draw_.transform, Mat4::Identity());  // put back for whoever draws next
}

TEST_F(GridPlaneTest, CellSideThatIsNotPositiveDrawsNothing) {
  JGridPlane* grid = Add(new JGridPlane, "grid");
  for (float side : {0.0f, -5.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
    grid->cell_side_ = side;
    grid->PreRender();
  }
  EXPECT_TRUE(draw_.Calls().empty());
  // Steps too small to move a float at the grid's edge end the walk instead of looping.
  grid->cell_side_ = 1e-3f;
  grid->cells_w_ = grid->cells_h_ = 1 << 30;
  grid->PreRender();
  EXPECT_EQ(draw_.Calls().back(), "SetTransform");
}

TEST_F(GridPlaneTest, AFilesCellCountsAreBoundedOnEachSide) {
  JGridPlane* grid = Add(new JGridPlane, "grid");
  grid->cell_side_ = 1.0f;
  grid->cells_w_ = grid->cells_h_ = 100000;
  grid->PreRender();
  int lines = 0;
  for (const std::string& call : draw_.Calls()) lines += call.rfind("DrawLine3D", 0) == 0;
  // kMaxCells + 1 lines a side less the one through the centre, and the two axes.
  EXPECT_EQ(lines, 2 * JGridPlane::kMaxCells + 2);
  EXPECT_EQ(draw_.Count("DrawLine3D -512 0 0 512 0 0 ffff0000 ffff0000"), 1) << "the axis spans the bounded grid";
}

TEST_F(GridPlaneTest, PlaneMatrixTakesItsFirstAxisAcrossTheNormal) {
  JGridPlane* grid = Add(new JGridPlane, "grid");
  grid->center_ = {1, 2, 3};
  grid->normal_ = {1, 0, 0};  // along the first choice: the second is taken
  const Mat4 m = grid->PlaneMatrix();
  ExpectNear(m.Row(0), {0, 1, 0});
  ExpectNear(m.Row(1), {0, 0, 1});
  ExpectNear(m.Row(2), {1, 0, 0});
  ExpectNear(m.Translation(), {1, 2, 3});
  EXPECT_EQ(OwnMemberNames("JGridPlane"),
            (std::vector<std::string>{"LinesColor", "XColor", "YColor", "RulersColor", "AxisLineWidth", "CellSide",
                                      "CellsW", "CellsH", "Center", "Normal"}));
}
