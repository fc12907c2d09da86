// The bundled sky models and shaders drawn for real on the model and render servers and read
// back pixel by pixel: the sky lies behind what follows it and leaves the depth buffer alone,
// the sun shines on it where its angles put it, and the clouds lighten it.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/stream.h"
#include "mediasrc/models/sky_export.h"
#include "render/modelserver/model_server.h"
#include "render/render_fixture.h"
#include "render/shaders/shader.h"
#include "scene/nature/nature.h"
#include "scene/nature/nature_module.h"
#include "scene/scene_module.h"
#include "support/call_recorder.h"
#include "support/gpu_fixture.h"
#include "support/log_capture.h"
#include "support/model_fixture.h"

namespace {

constexpr uint32_t kClear = 0xff000000;
constexpr uint32_t kRed = 0xffff0000;

// Every channel between the horizon's and the zenith's colours.
bool IsSky(uint32_t argb) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int value = static_cast<int>((argb >> shift) & 255);
    const int a = static_cast<int>((mediasrc::kSkyHorizonColor >> shift) & 255);
    const int b = static_cast<int>((mediasrc::kSkyZenithColor >> shift) & 255);
    if (value < std::min(a, b) - 3 || value > std::max(a, b) + 3) return false;
  }
  return true;
}

// A camera at the point looking along the direction, Z up and no roll, as a camera widget
// builds it: rows right = (0, 0, 1) x direction, up, direction and the point.
Mat4 CameraAt(const Vec3& eye, Vec3 direction) {
  direction.Normalize();
  Vec3 right = Vec3{0, 0, 1}.Cross(direction);
  right.Normalize();
  return Mat4::FromAxes(right, direction.Cross(right), direction, eye);
}

Mat4 ViewFrom(const Vec3& eye, const Vec3& direction) {
  Mat4 view;
  view.Invert(CameraAt(eye, direction));
  return view;
}

// A red square 240 wide facing the eye, 500 in front of it along the direction.
std::string BlockFile(const Vec3& eye, const Vec3& direction) {
  const Mat4 camera = CameraAt(eye, direction);
  const Vec3 right = camera.Row(0), up = camera.Row(1);
  const Vec3 centre = eye + camera.Row(2) * 500.0f;
  struct XyzDuv {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
  };
  std::vector<XyzDuv> quad;
  for (const auto& [a, b] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
    const Vec3 p = centre + right * (120.0f * a) + up * (120.0f * b);
    quad.push_back({p.x, p.y, p.z, kRed, 0, 0});
  }
  const std::string text = R"(JModel "block" {
      JMaterial "paint" { }
      JMesh "square" { Material = "paint"; VertexType = "XYZDUV"; FirstVByte = 0; NumVertices = 4; FirstIndex = 0; NumIndices = 6 } })";
  return WithTail(text, "block", GeometryRecord({0, 1, 2, 0, 2, 3}, VertexBytes(quad)));
}

class SkyDrawingTest : public MediaRenderTest {
 protected:
  void SetUp() override {
    MediaRenderTest::SetUp();
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
    RegisterModelClasses();
    RegisterNatureModule();
    RegisterSceneModule();
    Keep(models_ = new JModelServer);
    models_->Init();
    Mat4 projection;
    ASSERT_TRUE(projection.SetPerspectiveFov(DegToRad(90.0f), 10.0f, 50000.0f, float(kWidth) / kHeight));
    server_->SetProjection(projection);
  }

  // Builds the scene from JML text and draws it once from the eye, after clearing to black.
  void Draw(const std::string& text, const Vec3& eye, const Vec3& direction) {
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    JObject* scene = Keep(persist_->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr));
    ASSERT_NE(scene, nullptr);
    scene->InitTree();
    server_->SetView(ViewFrom(eye, direction));
    server_->SetWorld(Mat4::Identity());
    server_->Clear(kClear);
    server_->ClearDepth(true, false);
    scene->RenderTree();
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> out;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) out.push_back(ReadPixel(x, y));
    }
    return out;
  }
  float Depth(int x, int y) {
    float depth = 0.0f;
    glReadPixels(x, kHeight - 1 - y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
  }

  JModelServer* models_ = nullptr;
};

TEST_F(SkyDrawingTest, TheSkyShadersLoadWithTheirStates) {
  LogCapture log;
  for (const char* name : {"skydome", "skyplane", "celestial"}) {
    const int32_t handle = server_->GetShader(name);
    ASSERT_GE(handle, 0) << name;
    EXPECT_NE(ObjectCast<Shader>(server_->ShaderAt(handle)), nullptr) << name;
    EXPECT_EQ(server_->ShaderAt(handle)->NumChildren(), 3) << name;
  }
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());  // every line read
}

TEST_F(SkyDrawingTest, TheSkyLiesBehindTheModelDrawnAfterIt) {
  const Vec3 eye{0, 0, 100}, up_and_ahead{1, 0, 1};
  const std::string block = BlockFile(eye, up_and_ahead);
  MemInStream in(block.data(), static_cast<int32_t>(block.size()));
  auto* model = ObjectCast<JModel>(Keep(persist_->LoadFromStream(in, ObjectFileKind::Model, nullptr, nullptr)));
  ASSERT_NE(model, nullptr);
  model->InitTree();
  ASSERT_GE(models_->LoadModel("block", model), 0);

  Draw(R"(object "scene" { sky "sky" {} modelinstance "block" { Model = "block" } })", eye, up_and_ahead);
  EXPECT_GE(ObjectCast<JSky>(ClassRegistry::Instance().FindObject("sky", nullptr, nullptr))->Dome().model, 0);
  EXPECT_TRUE(ColourNear(ReadPixel(32, 24), kRed)) << "the model over the sky";
  EXPECT_TRUE(ColourNear(ReadPixel(30, 22), kRed));
  for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 47}, {63, 47}, {32, 2}, {32, 45}, {4, 24}, {60, 24}}) {
    EXPECT_TRUE(IsSky(ReadPixel(x, y))) << x << "," << y << ": " << HexText(ReadPixel(x, y));
    EXPECT_EQ(Depth(x, y), 1.0f) << x << "," << y << ": the sky writes no depth";
  }
  // The gradient: deeper blue towards the zenith, at the top of the picture.
  EXPECT_LT((ReadPixel(32, 2) >> 16) & 255, (ReadPixel(32, 45) >> 16) & 255);
}

TEST_F(SkyDrawingTest, TheSunShinesOnTheSkyAlongItsAngles) {
  const Vec3 eye{0, 0, 100};
  Draw(R"(object "scene" { sky "sky" {} celestialbody "sun" { Latitude = 0; Longitude = 0; Scale = 5 } })", eye,
       {1, 0, 0});
  EXPECT_TRUE(ColourNear(ReadPixel(32, 23), 0xffffffff, 6)) << HexText(ReadPixel(32, 23));
  EXPECT_TRUE(IsSky(ReadPixel(12, 20)));  // beside it, the sky near the horizon
  EXPECT_TRUE(IsSky(ReadPixel(32, 5)));   // above it

  // Turned round, the sun stays behind the eye.
  Draw(R"(object "scene" { sky "sky" {} celestialbody "sun" { Latitude = 0; Longitude = 0; Scale = 5 } })", eye,
       {-1, 0, 0});
  EXPECT_TRUE(IsSky(ReadPixel(32, 23)));
}

TEST_F(SkyDrawingTest, TheCloudPlaneLightensTheSkyAbove) {
  const Vec3 eye{0, 0, 100}, zenith{0.05f, 0, 1};
  Draw(R"(object "scene" { sky "sky" {} })", eye, zenith);
  const std::vector<uint32_t> clear_sky = Pixels();
  Draw(R"(object "scene" { sky "sky" {} skyplane "clouds" {} })", eye, zenith);
  const std::vector<uint32_t> cloudy = Pixels();
  int lighter = 0, darker = 0;
  for (size_t i = 0; i < cloudy.size(); ++i) {
    const int before = static_cast<int>((clear_sky[i] >> 16) & 255), after = static_cast<int>((cloudy[i] >> 16) & 255);
    lighter += after > before + 8;
    darker += after + 2 < before;
  }
  EXPECT_GT(lighter, static_cast<int>(cloudy.size()) / 10) << "clouds";
  EXPECT_EQ(darker, 0);
}

}  // namespace
