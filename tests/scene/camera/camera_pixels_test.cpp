// A small scene drawn for real: a box model placed by a model instance under a camera widget,
// rendered offscreen on the real render and model servers and read back. The box lands in the
// rectangle that the camera's projection of its bounds gives; every pixel outside it keeps the
// clear colour. Drawn through the camera its model file holds, it lands where that camera
// puts it instead.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render/modelserver/model_server.h"
#include "render/render_fixture.h"
#include "scene/camera/camera.h"
#include "scene/clock/traversal_context.h"
#include "scene/instances/model_instance.h"
#include "scene/scene_module.h"
#include "support/gpu_fixture.h"
#include "support/model_fixture.h"

namespace {

constexpr uint32_t kClear = 0xff203040;
constexpr uint32_t kModelColour = 0xffffffff;  // the white fallback texture, lit by a white ambient

// The box's bounds in its own space.
constexpr Vec3 kBoxMin{-0.5f, -0.25f, 0.0f};
constexpr Vec3 kBoxMax{0.5f, 0.25f, 1.0f};

Vec3 Corner(int32_t i) {
  return {i & 1 ? kBoxMax.x : kBoxMin.x, i & 2 ? kBoxMax.y : kBoxMin.y, i & 4 ? kBoxMax.z : kBoxMin.z};
}

// A box model file: eight XYZNUV corners, twelve triangles; with a camera child when asked.
std::string BoxFile(const std::string& name, const std::string& camera) {
  struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
  };
  std::vector<Vertex> vertices;
  for (int32_t i = 0; i < 8; ++i) {
    const Vec3 c = Corner(i);
    vertices.push_back({c.x, c.y, c.z, 0, 0, 1, 0, 0});
  }
  const std::vector<uint16_t> indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                         2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  const std::string text = "JModel \"" + name + "\" { " + camera +
                           " JMesh \"box\" { FirstVByte = 0; NumVertices = 8; FirstIndex = 0; NumIndices = 36; } }";
  return WithTail(text, name, GeometryRecord(indices, VertexBytes(vertices)));
}

// The stored camera: ten units before the box, looking along +y, a narrow field.
constexpr const char* kStoredCamera =
    R"(JCamera "shot" { ZNear = 1; FOVx = 30; Pos = {0, -10, 0.5}; ViewDir = {0, 1, 0}; ViewUp = {0, 0, 1}; })";

// Drawn pixels: their bounding rectangle in whole pixels (empty when none).
struct Coverage {
  int left = kWidth, top = kHeight, right = -1, bottom = -1;
  int count = 0;
  bool all_model_colour = true;
};

class CameraPixelsTest : public MediaRenderTest {
 protected:
  void SetUp() override {
    MediaRenderTest::SetUp();
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));  // the white fallback texture
    RegisterModelClasses();
    RegisterClassOf<JWidget>("JWidget");
    RegisterSceneModule();
    TraversalStack::Instance().Base().Reset();
    Keep(models_ = new JModelServer);
    models_->Init();
    server_->SetAmbient(0xffffffff);
    Device().SetRenderState(platform::RenderState::CullMode, platform::CullMode::None);
    stage_ = Keep(new JWidget);
    stage_->SetExtents({0, 0, kWidth, kHeight});
    camera_ = new JCamera;
    camera_->SetExtents({0, 0, kWidth, kHeight});
    camera_->SetZNear(0.5f);
    camera_->SetFOVx(40.0f);
    stage_->AddChild(camera_);
  }
  void TearDown() override {
    TraversalStack::Instance().Base().Reset();
    MediaRenderTest::TearDown();
  }
  void WriteMedia() override {
    folder_.WriteFile("media/box.tmdl", BoxFile("box", ""));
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
    Coverage c;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t pixel = ReadPixel(x, y);
        if (ColourNear(pixel, kClear, 8)) continue;
        ++c.count;
        c.all_model_colour = c.all_model_colour && ColourNear(pixel, kModelColour, 8);
        c.left = std::min(c.left, x);
        c.right = std::max(c.right, x);
        c.top = std::min(c.top, y);
        c.bottom = std::max(c.bottom, y);
      }
    }
    return c;
  }

  JModelServer* models_ = nullptr;
  JWidget* stage_ = nullptr;
  JCamera* camera_ = nullptr;
};

// The screen rectangle of the box's corners placed by the world matrix and taken to the
// screen by the matrix (divided by w).
Rect ProjectedBounds(const Mat4& world, const Mat4& to_screen) {
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  for (int32_t i = 0; i < 8; ++i) {
    const Vec3 p = world.TransformPoint(Corner(i));
    Vec4 v{p.x, p.y, p.z, 1.0f};
    to_screen.TransformVec4(v);
    left = std::min(left, v.x / v.w);
    right = std::max(right, v.x / v.w);
    top = std::min(top, v.y / v.w);
    bottom = std::max(bottom, v.y / v.w);
  }
  return {left, top, right - left, bottom - top};
}

// The drawn pixels fill the rectangle: the first and last drawn column and row are those
// whose centres (on whole coordinates, as on the original device) lie just inside its edges;
// a pixel of slack for an edge that falls on a centre.
void ExpectCovers(const Coverage& c, const Rect& r) {
  ASSERT_GT(c.count, 0) << "nothing drawn";
  EXPECT_TRUE(c.all_model_colour);
  EXPECT_NEAR(c.left, std::ceil(r.Left), 1.0);
  EXPECT_NEAR(c.right, std::floor(r.Left + r.Width), 1.0);
  EXPECT_NEAR(c.top, std::ceil(r.Top), 1.0);
  EXPECT_NEAR(c.bottom, std::floor(r.Top + r.Height), 1.0);
  // Well inside the frame, so the clear colour around it was checked on every side.
  EXPECT_GT(c.left, 2);
  EXPECT_GT(c.top, 2);
  EXPECT_LT(c.right, kWidth - 3);
  EXPECT_LT(c.bottom, kHeight - 3);
}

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
