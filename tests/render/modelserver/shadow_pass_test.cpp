// The model server's planar shadows and the light its models are drawn in, on a real device:
// a camera looks down at the ground z = 0 over a box (or bars) held above it; the frame is
// read back and every pixel's ground point is checked against where the light's geometry
// puts the shadow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "render/model_server_fixture.h"
#include "support/gpu_fixture.h"
#include "support/log_capture.h"
#include "support/model_fixture.h"

namespace {

constexpr uint32_t kWhite = 0xffffffff;
constexpr uint32_t kUnlit = 0xff336699;  // a frame the pass must leave alone
constexpr float kMargin = 0.2f;          // ground units kept clear of a shadow's edge

struct XyzNuv {
  float x, y, z, nx, ny, nz, u, v;
};

// A box of unit edge centred on the origin, each face with its own outward normal; one bone.
std::string BoxFile() {
  std::vector<XyzNuv> vertices;
  std::vector<uint16_t> indices;
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {-1.0f, 1.0f}) {
      const auto base = static_cast<uint16_t>(vertices.size());
      for (int corner = 0; corner < 4; ++corner) {
        float p[3];
        p[axis] = 0.5f * side;
        p[(axis + 1) % 3] = (corner & 1) ? 0.5f : -0.5f;
        p[(axis + 2) % 3] = (corner & 2) ? 0.5f : -0.5f;
        float n[3] = {0, 0, 0};
        n[axis] = side;
        vertices.push_back({p[0], p[1], p[2], n[0], n[1], n[2], 0, 0});
      }
      for (uint16_t k : {0, 1, 3, 0, 3, 2}) indices.push_back(static_cast<uint16_t>(base + k));
    }
  }
  const std::string text = R"(JModel "box"
{
    JBone "root" { }
    JMesh "faces" { FirstVByte = 0; NumVertices = 24; FirstIndex = 0; NumIndices = 36; }
}
)";
  return WithTail(text, "box", GeometryRecord(indices, VertexBytes(vertices)));
}

// A bar along +x from the origin, 0.8 long and 0.2 wide, at height 0.5, skinned to the bone
// "arm" below "root".
std::string BarFile() {
  const std::vector<SkinVertex> vertices = {
      {0.0f, -0.1f, 0.5f}, {0.8f, -0.1f, 0.5f}, {0.8f, 0.1f, 0.5f}, {0.0f, 0.1f, 0.5f}};
  const std::string text = R"(JModel "bar"
{
    JBone "root" { JBone "arm" { } }
    JMesh "bar" { FirstVByte = 0; NumVertices = 4; FirstIndex = 0; NumIndices = 6;
                  VertexType = "XYZNUVW4"; BoneList = {"arm"}; }
}
)";
  return WithTail(text, "bar", GeometryRecord({0, 1, 2, 0, 2, 3}, VertexBytes(vertices)));
}

Mat4 Placed(float scale, const Vec3& at) { return Mat4::Compose(Vec3{scale, scale, scale}, Mat3::Identity(), at); }

// The view of an eye looking at a point, z up (left-handed, row vectors).
Mat4 LookAt(const Vec3& eye, const Vec3& at) {
  Vec3 forward = at - eye;
  forward.Normalize();
  Vec3 right = Vec3{0, 0, 1}.Cross(forward);
  right.Normalize();
  const Vec3 up = forward.Cross(right);
  Mat4 view;
  view.Invert(Mat4::FromAxes(right, up, forward, eye));
  return view;
}

class ShadowPassTest : public ModelServerRenderTest {
 protected:
  void SetUp() override {
    ModelServerRenderTest::SetUp();
    box_ = GiveModel("box", BoxFile());
    ASSERT_GE(box_, 0);
    box_pose_ = models_->CreatePose(box_);
    Look(Vec3{0.5f, -4.0f, 5.0f}, Vec3{0.8f, 0.0f, 0.0f});
  }

  void Look(const Vec3& eye, const Vec3& at) {
    view_ = LookAt(eye, at);
    projection_.SetPerspectiveFov(DegToRad(70.0f), 0.5f, 100.0f, static_cast<float>(kWidth) / kHeight);
    server_->SetView(view_);
    server_->SetProjection(projection_);
  }
  // Where the pixel's centre sees the ground; false above the horizon.
  bool GroundAt(int x, int y, Vec2* out) const {
    Mat4 unproject;
    unproject.Invert(Mat4::Multiply(view_, projection_));
    const float nx = (static_cast<float>(x) + 0.5f) / kWidth * 2.0f - 1.0f;
    const float ny = 1.0f - (static_cast<float>(y) + 0.5f) / kHeight * 2.0f;
    auto at_depth = [&](float z) {
      Vec4 v{nx, ny, z, 1.0f};
      unproject.TransformVec4(v);
      return Vec3{v.x / v.w, v.y / v.w, v.z / v.w};
    };
    const Vec3 from = at_depth(0.0f), to = at_depth(1.0f);
    Vec3 hit;
    if (!Plane{0, 0, 1, 0}.IntersectRay(from, to - from, hit)) return false;
    *out = Vec2{hit.x, hit.y};
    return true;
  }
  static bool Shadowed(uint32_t pixel) { return ((pixel >> 16) & 255) < 0xd0; }
  // Each pixel whose ground point lies inside the shadow (by `inside`, more than the margin)
  // must be dark, each one clearly outside light; some must be dark.
  void ExpectShadow(const std::function<float(const Vec2&)>& inside, const std::string& what) {
    int dark = 0;
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        Vec2 g;
        if (!GroundAt(x, y, &g)) continue;
        const float depth = inside(g);  // > 0 inside, < 0 outside, in ground units
        const bool shadowed = Shadowed(ReadPixel(x, y));
        const bool light_inside = depth > kMargin && !shadowed;
        const bool dark_outside = depth < -kMargin && shadowed;
        if (light_inside || dark_outside) {
          ADD_FAILURE() << what << ": " << (light_inside ? "light" : "dark") << " at " << x << "," << y;
          if (++wrong > 5) return;
        }
        dark += depth > kMargin;
      }
    }
    EXPECT_GT(dark, 8) << what << ": a shadow of some size";
  }
  // Draws the casters' shadows over a white frame.
  void Pass(const std::vector<std::pair<int32_t, Mat4>>& casters) {
    server_->Clear(kWhite);
    for (const auto& [pose, world] : casters) models_->AddShadowCaster(pose, world);
    models_->RenderShadows();
  }
  bool FrameIs(uint32_t colour) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (ReadPixel(x, y) != colour) return false;
      }
    }
    return true;
  }

  int32_t box_ = -1;
  int32_t box_pose_ = -1;
  Mat4 view_, projection_;
};

// How deep a ground point lies in the shadow of the unit box centred at height `centre`
// (positive inside, in ground units): the box's horizontal squares at every height, moved
// along the light onto the ground.
float InBoxShadow(const Vec2& g, const Vec3& light, const Vec3& centre) {
  float best = -1e9f;
  for (int step = 0; step <= 100; ++step) {
    const float z = centre.z - 0.5f + static_cast<float>(step) / 100.0f;
    const float ox = centre.x - z * light.x / light.z;
    const float oy = centre.y - z * light.y / light.z;
    best = std::max(best, 0.5f - std::max(std::fabs(g.x - ox), std::fabs(g.y - oy)));
  }
  return best;
}

TEST_F(ShadowPassTest, TheShadowLandsWhereTheLightPutsIt) {
  struct Case {
    const char* what;
    Vec3 light;  // as given: any length
  };
  const Vec3 centre{0.0f, 0.0f, 1.5f};
  for (const Case& c : {Case{"straight down", {0, 0, -5}}, Case{"slanting along x", {2, 0, -2}},
                        Case{"slanting across", {1, 1, -2}}, Case{"slanting back", {-0.4f, 0.6f, -1.5f}}}) {
    SCOPED_TRACE(c.what);
    models_->SetLightDirection(c.light);
    Vec3 unit = c.light;
    unit.Normalize();
    EXPECT_TRUE(Vec3::NearEqual(models_->LightDirection(), unit, 1e-6f));
    // Frames with no shadow pass, the box elsewhere: it casts once, where it was placed last.
    for (int frame = 0; frame < 1000; ++frame) models_->AddShadowCaster(box_pose_, Placed(1.0f, Vec3{3, 3, 1.5f}));
    EXPECT_EQ(models_->ShadowCasters().size(), 1u);
    Pass({{box_pose_, Placed(1.0f, centre)}});
    EXPECT_TRUE(models_->ShadowCasters().empty());
    ExpectShadow([&](const Vec2& g) { return InBoxShadow(g, unit, centre); }, c.what);
    if (InBoxShadow(Vec2{0, 0}, unit, centre) < -kMargin) {
      Vec2 g;
      bool below = false;  // the ground under the box is lit when the light slants
      for (int y = 0; y < kHeight && !below; ++y) {
        for (int x = 0; x < kWidth && !below; ++x) {
          if (GroundAt(x, y, &g) && std::fabs(g.x) < 0.1f && std::fabs(g.y) < 0.1f) {
            below = true;
            EXPECT_FALSE(Shadowed(ReadPixel(x, y))) << x << "," << y;
          }
        }
      }
      EXPECT_TRUE(below);
    }
  }
  // The camera, viewport and transforms are given back; the texture transform is the identity.
  EXPECT_EQ(server_->GetView(), view_);
  EXPECT_EQ(server_->GetProjection(), projection_);
  EXPECT_EQ(server_->GetTextureTransform(), Mat4::Identity());
  EXPECT_EQ(server_->GetViewport(), (Rect{0, 0, kWidth, kHeight}));
  int32_t depth = 0;
  EXPECT_EQ(server_->GetRenderTarget(&depth), -1);
  // A box placed frames ago (on a page shown without a pass of its own) casts nothing at a
  // later pass.
  models_->AddShadowCaster(box_pose_, Placed(1.0f, centre));
  server_->Present();
  server_->Present();
  server_->Clear(kWhite);
  models_->RenderShadows();
  EXPECT_TRUE(FrameIs(kWhite));
}

// A ground of its own triangles in the plane z = 0 (the bundled "ground" model, lit and
// depth-written) takes the whole shadow: the shadow's quad lies in the same plane, and where
// its depth came out a little farther than the ground's it would be lost in bands.
TEST_F(ShadowPassTest, TheShadowDarkensAGroundDrawnInItsPlaneWithOtherTriangles) {
  const int32_t ground = models_->LoadModel("ground", nullptr);
  ASSERT_GE(ground, 0);
  server_->SetAmbient(kWhite);
  const Vec3 centre{0.0f, 0.0f, 1.5f};
  Vec3 light{1, 1, -2};
  models_->SetLightDirection(light);
  light.Normalize();
  auto frame = [&](bool cast) {
    server_->Clear(kWhite);
    server_->ClearDepth(true, false);
    models_->DrawModel(ground, Mat4::Identity(), -1);
    if (cast) models_->AddShadowCaster(box_pose_, Placed(1.0f, centre));
    models_->RenderShadows();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels.push_back(ReadPixel(x, y));
    }
    return pixels;
  };
  const std::vector<uint32_t> plain = frame(false), shadowed = frame(true);
  int dark = 0, wrong = 0;
  for (int y = 0; y < kHeight && wrong < 5; ++y) {
    for (int x = 0; x < kWidth && wrong < 5; ++x) {
      Vec2 g;
      if (!GroundAt(x, y, &g)) continue;
      const float depth = InBoxShadow(g, light, centre);
      const uint32_t before = plain[static_cast<size_t>(y * kWidth + x)];
      const uint32_t after = shadowed[static_cast<size_t>(y * kWidth + x)];
      const uint32_t green_before = (before >> 8) & 255, green_after = (after >> 8) & 255;
      ASSERT_GT(green_before, 0x30u) << "the ground is drawn and lit at " << x << "," << y;
      const bool light_inside = depth > kMargin && green_after * 10 > green_before * 8;
      const bool dark_outside = depth < -kMargin && after != before;
      if (light_inside || dark_outside) {
        ADD_FAILURE() << (light_inside ? "light" : "dark") << " at " << x << "," << y;
        ++wrong;
      }
      dark += depth > kMargin;
    }
  }
  EXPECT_GT(dark, 8) << "a shadow of some size";
}

TEST_F(ShadowPassTest, TwoPosesOfOneSkinnedModelCastTwoShadows) {
  const int32_t bar = GiveModel("bar", BarFile());
  ASSERT_GE(bar, 0);
  const int32_t along_x = models_->CreatePose(bar);
  const int32_t along_y = models_->CreatePose(bar);
  ASSERT_TRUE(models_->SetBoneMatrix(along_y, 1, Mat4::Compose(Vec3{1, 1, 1}, Mat3::FromAxisAngle(Vec3{0, 0, 1}, kPi / 2), Vec3{}), true));
  const Mat4 left = Placed(3.0f, Vec3{-1.5f, -0.5f, 0.0f});
  const Mat4 right = Placed(3.0f, Vec3{1.5f, -0.5f, 0.0f});
  // Drawn in the frame first, one after the other, as a scene draws them.
  models_->DrawModel(bar, left, along_x);
  models_->DrawModel(bar, right, along_y);
  models_->SetLightDirection(Vec3{0, 0, -1});
  Pass({{along_x, left}, {along_y, right}});
  // Bar footprints: 2.4 long and 0.6 wide from each instance's origin.
  auto in_bar = [](const Vec2& g, const Vec2& origin, bool x_long) {
    const Vec2 d{g.x - origin.x, g.y - origin.y};
    const float along = x_long ? d.x : d.y, across = x_long ? d.y : -d.x;
    return std::min({along, 2.4f - along, 0.3f - std::fabs(across)});
  };
  ExpectShadow(
      [&](const Vec2& g) { return std::max(in_bar(g, {-1.5f, -0.5f}, true), in_bar(g, {1.5f, -0.5f}, false)); },
      "one along x, one along y");
}

TEST_F(ShadowPassTest, NothingIsDrawnAndTheCastersAreForgotten) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool logs;
  };
  const Case cases[] = {
      {"shadows off", [&] { models_->EnableShadows(false); }, false},
      {"no shadow map", [&] { models_->SetShadowMapSide(0); }, true},
      {"camera looking up", [&] { Look(Vec3{0, -4, 2}, Vec3{0, 6, 12}); }, false},
      {"light along the ground", [&] { models_->SetLightDirection(Vec3{1, 0, 0}); }, false},
      {"no light", [&] { models_->SetLightDirection(Vec3{0, 0, 0}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    models_->EnableShadows(true);
    models_->SetShadowMapSide(512);
    models_->SetLightDirection(Vec3{1, 0, -1});
    Look(Vec3{0.5f, -4.0f, 5.0f}, Vec3{0.8f, 0.0f, 0.0f});
    c.arrange();
    LogCapture log;
    server_->Clear(kUnlit);
    models_->AddShadowCaster(box_pose_, Placed(1.0f, Vec3{0, 0, 1.5f}));
    models_->AddShadowCaster(-1, Mat4::Identity());  // not taken
    EXPECT_EQ(models_->ShadowCasters().size(), 1u);
    models_->RenderShadows();
    EXPECT_TRUE(models_->ShadowCasters().empty());
    EXPECT_TRUE(FrameIs(kUnlit));
    EXPECT_EQ(models_->ShadowsEnabled(), c.what != std::string("shadows off"));
    EXPECT_EQ(!log.Messages().empty(), c.logs) << ::testing::PrintToString(log.Messages());
    models_->RenderShadows();  // a map that cannot be made is not asked for again
    EXPECT_TRUE(log.Messages().size() <= 1u);
  }
}

TEST_F(ShadowPassTest, TheShadowMapIsItsOwnAndFollowsItsSide) {
  // Another effect's copy of the frame, which the pass must leave alone.
  const int32_t copy = server_->CreateRenderTarget("BackBufferCopy", 16, 16, kPixelA8R8G8B8);
  ASSERT_GE(copy, 0);
  ASSERT_TRUE(server_->SetRenderTarget(copy, -1));
  server_->Clear(0xff000000);
  ASSERT_TRUE(server_->SetRenderTarget(-1, -1));
  models_->SetLightDirection(Vec3{1, 0, -1});
  const Vec3 centre{0.0f, 0.0f, 1.5f};
  int32_t map = -1;
  for (int32_t side : {512, 128, 256}) {
    SCOPED_TRACE(side);
    models_->SetShadowMapSide(side);
    EXPECT_EQ(models_->GetShadowMapSide(), side);
    Pass({{box_pose_, Placed(1.0f, centre)}});
    ExpectShadow([&](const Vec2& g) { return InBoxShadow(g, Vec3{0.70710678f, 0, -0.70710678f}, centre); }, "box");
    const int32_t found = server_->LoadTexture("shadowMap");
    ASSERT_GE(found, 0);
    if (map >= 0) {
      EXPECT_EQ(found, map);  // made again in its own entry
    }
    map = found;
    TextureDesc desc;
    ASSERT_TRUE(server_->GetTextureDesc(map, &desc));
    EXPECT_EQ(desc.width, static_cast<uint32_t>(side));
    EXPECT_EQ(desc.height, static_cast<uint32_t>(side));
  }
  ASSERT_TRUE(server_->SetRenderTarget(copy, -1));
  std::vector<uint8_t> texels;
  ASSERT_EQ(server_->Device()->RenderTarget()->ReadLevel(0, platform::CubeFace::PositiveX, &texels),
            platform::GpuResult::Ok);
  ASSERT_EQ(texels.size(), 16u * 16u * 4u);
  for (size_t i = 0; i < texels.size(); i += 4) {
    uint32_t texel = 0;
    std::memcpy(&texel, texels.data() + i, 4);
    ASSERT_EQ(texel, 0xff000000u) << i / 4;  // as it was cleared
  }
  server_->SetRenderTarget(-1, -1);
}

TEST_F(ShadowPassTest, ADirectionalLightLightsTheFacesTurnedToItAndPointLightsNothing) {
  platform::GpuDevice& device = Device();
  device.SetRenderState(platform::RenderState::Lighting, 1u);
  device.SetRenderState(platform::RenderState::ZEnable, 1u);
  device.SetRenderState(platform::RenderState::CullMode, platform::CullMode::None);
  server_->SetTexture(-1, 0);
  server_->SetAmbient(0xff202020);
  // The camera sees the box's top and its front (the face towards -y).
  const Mat4 world = Placed(1.0f, Vec3{0.8f, 0.0f, 1.0f});
  auto brightness = [&](const Vec3& point) {
    Vec4 clip{point.x, point.y, point.z, 1.0f};
    Mat4::Multiply(view_, projection_).TransformVec4(clip);
    const int x = static_cast<int>(std::lround((clip.x / clip.w + 1.0f) * 0.5f * kWidth - 0.5f));
    const int y = static_cast<int>(std::lround((1.0f - clip.y / clip.w) * 0.5f * kHeight - 0.5f));
    return static_cast<int>(ReadPixel(x, y) & 255);
  };
  auto frame = [&] {
    server_->Clear(0xff000000);
    models_->DrawModel(box_, world, box_pose_);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels.push_back(ReadPixel(x, y));
    }
    return pixels;
  };
  const Vec3 top{0.8f, 0.0f, 1.5f}, front{0.8f, -0.5f, 1.0f};
  struct Case {
    const char* what;
    Vec3 direction;  // the way the light travels
    bool top_lit;
  };
  for (const Case& c : {Case{"from above", {0, 0, -1}, true}, Case{"from the front", {0, 1, 0}, false}}) {
    SCOPED_TRACE(c.what);
    server_->SetDirectionalLight(c.direction, 0xffffffff, 0);
    const std::vector<uint32_t> before = frame();
    const int lit = brightness(c.top_lit ? top : front), away = brightness(c.top_lit ? front : top);
    EXPECT_GT(lit, 0xc0);
    EXPECT_LT(away, 0x40);  // the ambient light alone
    EXPECT_EQ(server_->AddPointLight(top + Vec3{0, 0, 0.5f}, 10.0f, 1.0f, 0xffff0000, 0, false), -1);
    EXPECT_EQ(frame(), before) << "a point light changes nothing";
  }
}

}  // namespace
