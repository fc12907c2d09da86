#pragma once
// Cameras and their controllers under a root widget of 800 x 600, with recording render,
// draw and window servers, so tests read back the matrices and viewports a camera hands on.
#include <gtest/gtest.h>

#include "scene/camera/camera.h"
#include "scene/camera/camera_controllers.h"
#include "scene/scene_module.h"
#include "support/fake_draw.h"
#include "support/fake_render.h"
#include "support/fake_window.h"
#include "support/registry_fixture.h"

class CameraTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterClassOf<JWidget>("JWidget");
    RegisterSceneModule();
    root_ = Keep(new JWidget);
    root_->SetName("stage");
    root_->SetExtents({0.0f, 0.0f, 800.0f, 600.0f});
    camera_ = Add(new JCamera, "cam");
    camera_->SetExtents({0.0f, 0.0f, 800.0f, 600.0f});
  }

  template <class C>
  C* Add(C* object, const char* name) {
    object->SetName(name);
    root_->AddChild(object);
    return object;
  }

  // A camera at the position, looking along the direction with the up hint.
  void Place(const Vec3& position, const Vec3& direction, const Vec3& up) {
    camera_->SetPos(position);
    camera_->SetViewDir(direction);
    camera_->SetViewUp(up);
  }

  static void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
  }

  // The point through the matrix, divided by w.
  static Vec3 Through(const Mat4& m, const Vec3& p) {
    Vec4 v{p.x, p.y, p.z, 1.0f};
    m.TransformVec4(v);
    return {v.x / v.w, v.y / v.w, v.z / v.w};
  }

  FakeRender render_;
  FakeDraw draw_;
  FakeWindow window_;
  JWidget* root_ = nullptr;
  JCamera* camera_ = nullptr;
};
