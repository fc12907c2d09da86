/*
 * A base fixture for the scene widget tests. It registers the object, widget, switch and scene
 * module classes and builds an 800 x 600 root named "stage". Tests add widgets under that root and
 * compare vectors component by component.
 */
#pragma once
// Scene widgets under a root widget of 800 x 600, with recording render, draw and window
// servers.
#include <gtest/gtest.h>

#include "scene/scene_module.h"
#include "scene/widgets/game_cursor.h"
#include "scene/widgets/grid_plane.h"
#include "scene/widgets/markers.h"
#include "scene/widgets/path.h"
#include "support/fake_draw.h"
#include "support/fake_render.h"
#include "support/fake_window.h"
#include "support/registry_fixture.h"

class SceneWidgetTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterClassOf<JWidget>("JWidget");
    RegisterClassOf<JSwitch>("JSwitch");
    RegisterSceneModule();
    root_ = Keep(new JWidget);
    root_->SetName("stage");
    root_->SetExtents({0.0f, 0.0f, 800.0f, 600.0f});
  }

  template <class C>
  C* Add(C* object, const char* name, JObject* parent = nullptr) {
    object->SetName(name);
    (parent ? parent : root_)->AddChild(object);
    return object;
  }

  // The default tolerance is 1e-3 for Vec3 and 1e-4 for Vec2.
  static void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
  }
  static void ExpectNear(const Vec2& actual, const Vec2& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
  }

  FakeRender render_;
  FakeDraw draw_;
  FakeWindow window_;
  JWidget* root_ = nullptr;
};
