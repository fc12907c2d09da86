// The draw server on a real device with the bundled presets, read back pixel by pixel: each
// kind of primitive lands where it was put, and the thick poly-line covers its turns.
#include "render/draw/draw_server.h"

#include <gtest/gtest.h>

#include "render/render_fixture.h"
#include "support/gpu_fixture.h"

namespace {

constexpr uint32_t kBackground = 0xff000000;
constexpr uint32_t kRed = 0xffff0000;

class DrawPixels : public MediaRenderTest {
 protected:
  void SetUp() override {
    MediaRenderTest::SetUp();
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
    draw_ = std::make_unique<JDrawServer>();
    draw_->Init();
    // 3-D points are clip coordinates: x and y -1..1 across the target, depth 0..1.
    server_->SetView(Mat4::Identity());
    server_->SetProjection(Mat4::Identity());
    server_->Clear(kBackground);
  }
  void TearDown() override {
    draw_.reset();
    MediaRenderTest::TearDown();
  }
  // Drawn, or not, at each pixel.
  void ExpectPixels(std::initializer_list<std::pair<int, int>> on, std::initializer_list<std::pair<int, int>> off,
                    const char* what) {
    for (auto [x, y] : on) EXPECT_TRUE(ColourNear(ReadPixel(x, y), kRed)) << what << " at " << x << "," << y;
    for (auto [x, y] : off) EXPECT_TRUE(ColourNear(ReadPixel(x, y), kBackground)) << what << " at " << x << "," << y;
  }

  std::unique_ptr<JDrawServer> draw_;
};

TEST_F(DrawPixels, ScreenPrimitivesLandOnTheirPixels) {
  draw_->FillRect(Rect{8, 8, 8, 8}, kRed);
  draw_->Flush();
  ExpectPixels({{8, 8}, {15, 15}, {12, 10}}, {{7, 8}, {16, 16}, {8, 16}}, "rectangle");

  server_->Clear(kBackground);
  draw_->DrawLine2D(4, 30, 40, 30, kRed, kRed);
  draw_->Flush();
  ExpectPixels({{10, 30}, {39, 30}}, {{10, 28}, {10, 32}, {45, 30}}, "line");

  server_->Clear(kBackground);
  draw_->FillTriangle2D(Vec2{0, 0}, Vec2{40, 0}, Vec2{0, 40}, kRed, kRed, kRed);
  draw_->Flush();
  ExpectPixels({{5, 5}, {30, 2}, {2, 30}}, {{30, 30}, {50, 10}}, "triangle");

  server_->Clear(kBackground);
  draw_->DrawRect(Rect{10, 10, 20, 20}, kRed);
  draw_->Flush();
  ExpectPixels({{15, 10}, {10, 15}}, {{20, 20}, {5, 5}}, "outline");
}

TEST_F(DrawPixels, WorldPrimitivesLandOnTheirPixels) {
  // The lower left half of the target.
  draw_->FillTriangle3D(Vec3{-1, -1, 0.5f}, Vec3{1, -1, 0.5f}, Vec3{-1, 1, 0.5f}, kRed, kRed, kRed);
  draw_->Flush();
  ExpectPixels({{4, 44}, {20, 30}}, {{60, 4}, {50, 20}}, "triangle");

  server_->Clear(kBackground);
  draw_->DrawLine3D(Vec3{-1, 0, 0.5f}, Vec3{1, 0, 0.5f}, kRed, kRed);
  draw_->Flush();
  ExpectPixels({{10, 24}, {50, 24}}, {{10, 20}, {10, 28}}, "line");

  server_->Clear(kBackground);
  draw_->DrawAABB(Aabb{Vec3{-0.5f, -0.5f, 0.2f}, Vec3{0.5f, 0.5f, 0.8f}}, 0, kRed);
  draw_->Flush();
  ExpectPixels({{32, 24}, {20, 16}}, {{10, 24}, {32, 4}}, "box");
}

TEST_F(DrawPixels, SpheresSectorsAndCylindersFillTheirOutlines) {
  // Seen along z, each is a disc about the target's centre (32, 24) of radius 0.5 (16 x 12 pixels).
  draw_->DrawSphere(Vec3{0, 0, 0.5f}, 0.5f, 0, kRed, 16);
  draw_->Flush();
  ExpectPixels({{32, 24}, {24, 24}, {32, 30}, {40, 24}}, {{50, 24}, {32, 4}, {4, 4}}, "sphere");

  server_->Clear(kBackground);
  draw_->DrawCylinder(Vec3{0, 0, 0.3f}, 0.5f, 0.2f, 0, kRed, true, 16);
  draw_->Flush();
  ExpectPixels({{32, 24}, {26, 20}, {38, 28}}, {{50, 24}, {4, 4}}, "cylinder");

  // The quarter of positive x and y: right of and above the centre on the screen.
  server_->Clear(kBackground);
  draw_->DrawSphereSector(Vec3{0, 0, 0.5f}, 0.5f, 0.0f, 90.0f, 0.0f, 180.0f, 0, kRed, 16);
  draw_->Flush();
  ExpectPixels({{37, 19}}, {{27, 29}, {27, 19}, {37, 29}}, "sector");
}

TEST_F(DrawPixels, APolyLineCoversItsTurnsAndRepeatedPoints) {
  // Out and back along one row: the fold is a round cap beyond the turning point.
  draw_->DrawPolyLine(6.0f, PolyLine2{{{10, 24}, {40, 24}, {10, 24}}}, kRed, false, false);
  draw_->Flush();
  ExpectPixels({{20, 24}, {39, 24}, {41, 24}, {20, 26}}, {{46, 24}, {20, 29}, {20, 19}}, "fold");

  // An L with every point given twice: both legs and the corner's outside are drawn.
  server_->Clear(kBackground);
  draw_->DrawPolyLine(4.0f, PolyLine2{{{10, 10}, {10, 10}, {40, 10}, {40, 10}, {40, 40}, {40, 40}}}, kRed, false,
                      false);
  draw_->Flush();
  ExpectPixels({{20, 10}, {40, 30}, {41, 10}}, {{20, 20}, {30, 30}, {45, 10}}, "corner");
}

}  // namespace
