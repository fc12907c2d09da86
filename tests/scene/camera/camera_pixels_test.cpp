// A small scene drawn for real: a box model placed by a model instance under a camera widget,
// rendered offscreen on the real render and model servers and read back. The box lands in the
// rectangle that the camera's projection of its bounds gives; every pixel outside it keeps the
// clear colour. Drawn through the camera its model file holds, it lands where that camera
// puts it instead.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render/box_pixels.h"
#include "render/modelserver/model_server.h"
#include "render/render_fixture.h"
#include "scene/camera/camera.h"
#include "scene/clock/traversal_context.h"
#include "scene/instances/model_instance.h"
#include "scene/scene_module.h"
#include "support/gpu_fixture.h"
#include "support/model_fixture.h"

namespace {

using namespace box_pixels;

constexpr uint32_t kClear = 0xff203040;

// The stored camera: ten units before the box, looking along +y, a narrow field.
constexpr const char* kStoredCamera =
    R"(JCamera "shot" { ZNear = 1; FOVx = 30; Pos = {0, -10, 0.5}; ViewDir = {0, 1, 0}; ViewUp = {0, 0, 1}; })";

class CameraPixelsTest : public BoxStageTest {
 protected:
  void RegisterStageClasses() override {
    RegisterClassOf<JWidget>("JWidget");
    RegisterSceneModule();
  }
  void SetUp() override {
    BoxStageTest::SetUp();
    if (HasFatalFailure()) return;
    camera_ = new JCamera;
    camera_->SetExtents({0, 0, kWidth, kHeight});
    camera_->SetZNear(0.5f);
    camera_->SetFOVx(40.0f);
    stage_->AddChild(camera_);
  }
  void WriteMedia() override {
    BoxStageTest::WriteMedia();
    folder_.WriteFile("media/box_shot.tmdl", BoxFile("box_shot", kStoredCamera));
  }

  // The scene camera at the eye, looking at the point (Z up).
  void LookAt(const Vec3& eye, const Vec3& at) {
    Vec3 d = at - eye;
    d.Normalize();
    Vec3 right = Vec3{0, 0, 1}.Cross(d);
    right.Normalize();
    Vec3 up = d.Cross(right);
    up.Normalize();
    camera_->SetCameraMatrix(Mat4::FromAxes(right, up, d, eye));
  }

  JModelInstance* Place(const char* model, const Vec3& position, float heading) {
    auto* instance = new JModelInstance;
    instance->model_ = model;
    instance->position_ = position;
    instance->rotation_ = {0, 0, heading};
    camera_->AddChild(instance);
    return instance;
  }

  Coverage DrawFrame() {
    server_->Clear(kClear);
    stage_->RenderTree();
    return ReadCoverage(kClear);
  }

  JCamera* camera_ = nullptr;
};

TEST_F(CameraPixelsTest, TheModelLandsInTheRectangleOfItsProjectedBounds) {
  struct Case {
    Vec3 eye;
    Vec3 position;
    float heading;
  };
  const Case cases[] = {
      {{0, -6, 0.5f}, {0, 0, 0}, 0},           // straight on: a rectangle
      {{3, -6, 3}, {0.3f, 0.2f, 0}, 30},       // from above and aside, turned
      {{-4, -5, 1}, {-0.5f, 0, 0.2f}, -60},
  };
  JModelInstance* box = Place("box", {}, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "eye " << c.eye.x << "," << c.eye.y << "," << c.eye.z);
    LookAt(c.eye, {0, 0, 0.5f});
    box->position_ = c.position;
    box->rotation_ = {0, 0, c.heading};
    const Coverage drawn = DrawFrame();
    Mat4 to_screen;
    ASSERT_TRUE(camera_->GetSpaceTransform(kSpaceWorld, kSpaceScreen, to_screen));
    ExpectCovers(drawn, ProjectedBounds(box->ComputeWorldMatrix(), to_screen));
  }
}

TEST_F(CameraPixelsTest, AModelWithItsOwnCameraLandsWhereThatCameraPutsIt) {
  LookAt({5, -3, 4}, {0, 0, 0.5f});  // the scene's camera, which the stored one replaces
  JModelInstance* box = Place("box_shot", {}, 0);
  const Coverage drawn = DrawFrame();
  auto* stored = ObjectCast<JCamera>(ClassRegistry::Instance().FindObject("shot", nullptr, nullptr));
  ASSERT_NE(stored, nullptr);
  // Its projection and view, in the viewport of the scene's camera.
  Mat4 to_clip, viewport;
  ASSERT_TRUE(stored->GetSpaceTransform(kSpaceWorld, kSpaceClip, to_clip));
  viewport.SetViewport(0, 0, kWidth, kHeight);
  const Rect expected = ProjectedBounds(box->ComputeWorldMatrix(), Mat4::Multiply(to_clip, viewport));
  ExpectCovers(drawn, expected);
  EXPECT_LT(expected.Width, kWidth / 2.0f) << "the narrow stored camera, not the scene's";
}

}  // namespace
