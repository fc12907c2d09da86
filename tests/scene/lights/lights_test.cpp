// Lights hand their parameters to the render server before their subtree is drawn and hold
// the server's id only while it is drawn.
#include "scene/lights/lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/objects/class_registry.h"
#include "scene/scene_module.h"
#include "support/fake_render.h"
#include "support/registry_fixture.h"

namespace {

// Fixture with the object class and the scene module registered and a render fake that records
// what lights send it.
class LightsTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterSceneModule();
  }
  FakeRender render_;
};

// With h = 1/√2, latitude 90 tilts the (0,0) direction -x halfway toward -z, longitude 90 turns it
// to -y, and (-90,180) gives the opposite of the latitude 90 case.
TEST_F(LightsTest, DirectionFollowsLatitudeAndLongitude) {
  const float h = 1.0f / std::sqrt(2.0f);
  struct Case {
    float latitude, longitude;
    Vec3 direction;
  } cases[] = {{0, 0, {-1, 0, 0}}, {90, 0, {-h, 0, -h}}, {0, 90, {0, -1, 0}}, {-90, 180, {h, 0, h}}};
  for (const Case& c : cases) {
    JDirLight light;
    light.latitude_ = c.latitude;
    light.longitude_ = c.longitude;
    const Vec3 d = light.Direction();
    EXPECT_NEAR(d.x, c.direction.x, 1e-5f) << c.latitude << " " << c.longitude;
    EXPECT_NEAR(d.y, c.direction.y, 1e-5f) << c.latitude << " " << c.longitude;
    EXPECT_NEAR(d.z, c.direction.z, 1e-5f) << c.latitude << " " << c.longitude;
  }
}

// A probe below the lights notes the IDs it sees while it is drawn.
class IdProbe : public JObject {
 public:
  // Records each watched light's id at the moment the probe is drawn, inside its parent's subtree.
  void PreRender() override {
    for (JLight* light : lights) seen += std::to_string(light->id_) + " ";
  }
  std::vector<JLight*> lights;
  std::string seen;
};

TEST_F(LightsTest, LightsAreSetBeforeTheirSubtreeAndForgetTheirIdAfter) {
  auto* root = new JObject;
  // The test holds the root and releases it at the end.
  root->AddRef();
  auto* ambient = new JAmbient;
  auto* sun = new JDirLight;
  sun->latitude_ = 0.0f;
  sun->longitude_ = 0.0f;
  sun->diffuse_ = 0xffff8000;
  auto* lamp = new JPointLight;
  lamp->position_ = {1, 2, 3};
  lamp->per_pixel_ = true;
  auto* probe = new IdProbe;
  probe->lights = {sun, lamp};
  root->AddChild(ambient);
  root->AddChild(sun);
  root->AddChild(lamp);
  sun->AddChild(probe);
  root->RenderTree();
  // Signed zeros are written as -0; the point light's call is last because it is set only after
  // the sun's subtree, probe included.
  EXPECT_EQ(render_.Calls(), (CallList{"SetAmbient ff333333", "SetDirectionalLight -1 -0 -0 ffff8000 ffffffff",
                                       "AddPointLight 1 2 3 10 1 ffffffff ffffffff 1"}));
  EXPECT_EQ(probe->seen, "0 -1 ");  // the point light is not set yet; the server has no point lights
  // After its subtree is drawn each light returns to -1.
  EXPECT_EQ(sun->id_, -1);
  EXPECT_EQ(lamp->id_, -1);
  root->Release();
}

// Creating each class by name and finding one of its members checks the registration; shadowpass
// is only created.
TEST_F(LightsTest, ClassesAndMembersByName) {
  struct Case {
    const char* class_name;
    const char* member;
  } cases[] = {{"dirlight", "Longitude"}, {"pointlight", "Falloff"}, {"ambient", "Color"},
               {"rendertarget", "ClearColor"}, {"shadowpass", nullptr}, {"light", "PerPixel"}};
  for (const Case& c : cases) {
    JObject* object = ClassRegistry::Instance().CreateObject(c.class_name);
    ASSERT_NE(object, nullptr) << c.class_name;
    if (c.member) {
      EXPECT_NE(object->GetClassInfo()->FindMember(c.member), nullptr) << c.class_name;
    }
    // Every created object is released so none outlives its case.
    object->Release();
  }
}

}  // namespace
