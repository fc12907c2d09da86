// A location page draws its 3-D children through its own camera: a box placed in a page,
// rendered offscreen on the real render and model servers and read back, lands in the
// rectangle that the page's view and projection give its bounds, for several cameras.
#include <string>

#include "game/game_module.h"
#include "game/locations/location.h"
#include "render/box_pixels.h"
#include "scene/instances/model_instance.h"
#include "scene/scene_module.h"
#include "window/window_module.h"

namespace {

using namespace box_pixels;

constexpr uint32_t kClear = 0xff302010;

class LocationPixelsTest : public BoxStageTest {
 protected:
  void RegisterStageClasses() override {
    RegisterGameModule();
    RegisterSceneModule();
    RegisterWindowClasses();
  }
  void SetUp() override {
    BoxStageTest::SetUp();
    if (HasFatalFailure()) return;
    page_ = new JLocation;
    stage_->AddChild(page_);
    page_->Init();  // covers the stage
    box_ = new JModelInstance;
    box_->model_ = "box";
    page_->AddChild(box_);
  }

  JLocation* page_ = nullptr;
  JModelInstance* box_ = nullptr;
};

TEST_F(LocationPixelsTest, AModelLandsWhereThePageCameraPutsIt) {
  struct Case {
    float fov, tilt, dist;
    Vec3 position;
    float heading;
  };
  const Case cases[] = {
      {40, 10, 6, {0, 0, -0.5f}, 0},      // the defaults' angles, closer
      {40, 30, 5, {0.4f, 0.3f, 0}, 30},   // steeper, turned and aside
      {60, -5, 4, {-0.3f, 0, 0.2f}, -60},  // from below the ground plane, a wider field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tilt " << c.tilt << " dist " << c.dist);
    page_->camera_fov_ = c.fov;
    page_->camera_tilt_ = c.tilt;
    page_->camera_dist_ = c.dist;
    page_->shadow_color_ = 0xff112233;
    box_->position_ = c.position;
    box_->rotation_ = {0, 0, c.heading};
    server_->Clear(kClear);
    server_->ClearDepth(true, true);
    stage_->RenderTree();
    const Coverage drawn = ReadCoverage(kClear);
    const Rect r = page_->GetAbsoluteExtents();
    Mat4 viewport;
    viewport.SetViewport(r.Left, r.Top, r.Width, r.Height);
    const Mat4 to_screen = Mat4::Multiply(Mat4::Multiply(page_->ViewMatrix(), page_->ProjectionMatrix()), viewport);
    ExpectCovers(drawn, ProjectedBounds(box_->ComputeWorldMatrix(), to_screen));
    EXPECT_EQ(models_->shadow_color, 0xff112233u) << "the page's shadow colour";
  }
}

}  // namespace
