#pragma once
// A box model drawn for real and checked by its pixels: the box's model file, the rectangle
// of drawn pixels read back from the offscreen test window, the screen rectangle its corners
// project to, the check that the drawn pixels fill that rectangle, and the stage the scene and
// game tests place a box under.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/geometry2d.h"
#include "core/math/math3d.h"
#include "render/modelserver/model_server.h"
#include "render/render_fixture.h"
#include "render/test_window.h"
#include "scene/clock/traversal_context.h"
#include "support/gpu_fixture.h"
#include "support/model_fixture.h"
#include "window/base/widget.h"

namespace box_pixels {

constexpr uint32_t kModelColour = 0xffffffff;  // the white fallback texture, lit by a white ambient

// The box's bounds in its own space.
constexpr Vec3 kBoxMin{-0.5f, -0.25f, 0.0f};
constexpr Vec3 kBoxMax{0.5f, 0.25f, 1.0f};

inline Vec3 Corner(int32_t i) {
  return {i & 1 ? kBoxMax.x : kBoxMin.x, i & 2 ? kBoxMax.y : kBoxMin.y, i & 4 ? kBoxMax.z : kBoxMin.z};
}

// A box model file: eight XYZNUV corners, twelve triangles; with a camera child when asked.
inline std::string BoxFile(const std::string& name, const std::string& camera) {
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

// Drawn pixels: their bounding rectangle in whole pixels (empty when none).
struct Coverage {
  int left = kWidth, top = kHeight, right = -1, bottom = -1;
  int count = 0;
  bool all_model_colour = true;
};

// The pixels of the test window that differ from the clear colour.
inline Coverage ReadCoverage(uint32_t clear) {
  Coverage c;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t pixel = ReadBackPixel(x, y);
      if (ColourNear(pixel, clear, 8)) continue;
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

// The screen rectangle of the box's corners placed by the world matrix and taken to the
// screen by the matrix (divided by w).
inline Rect ProjectedBounds(const Mat4& world, const Mat4& to_screen) {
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
inline void ExpectCovers(const Coverage& c, const Rect& r) {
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

// A stage widget over the whole test window on the real model server, lit by a white ambient
// and drawn without culling, with "box" among the media; the classes a test's widgets need are
// registered by RegisterStageClasses, after the model classes. The traversal stack's base
// context is fresh at both ends.
class BoxStageTest : public MediaRenderTest {
 protected:
  void SetUp() override {
    MediaRenderTest::SetUp();
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));  // the white fallback texture
    RegisterModelClasses();
    RegisterStageClasses();
    TraversalStack::Instance().Base().Reset();
    Keep(models_ = new JModelServer);
    models_->Init();
    server_->SetAmbient(0xffffffff);
    Device().SetRenderState(platform::RenderState::CullMode, platform::CullMode::None);
    stage_ = Keep(new JWidget);
    stage_->SetExtents({0, 0, kWidth, kHeight});
  }
  void TearDown() override {
    TraversalStack::Instance().Base().Reset();
    MediaRenderTest::TearDown();
  }
  void WriteMedia() override { folder_.WriteFile("media/box.tmdl", BoxFile("box", "")); }
  virtual void RegisterStageClasses() = 0;

  JModelServer* models_ = nullptr;
  JWidget* stage_ = nullptr;
};

}  // namespace box_pixels
