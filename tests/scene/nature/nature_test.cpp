// The nature module on recording fakes of the render and model servers: its classes in order
// with their members and defaults as object files see them, what the sky objects load and
// draw, where a celestial body stands against the eye, and the classes that do nothing.
#include "scene/nature/nature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/stream.h"
#include "core/members/member.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "scene/nature/nature_module.h"
#include "support/fake_model.h"
#include "support/fake_render.h"
#include "support/registry_fixture.h"

namespace {

using Texts = std::vector<std::string>;

// Fixture whose fake render and model servers append to one shared call list, so a test can check
// the order of model loads, shader applications and draws across both servers.
class NatureTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // The server classes and the nature module are registered before any server object is created;
    // persist_ is kept so that Load can parse JML.
    RegisterServerClasses();
    RegisterNatureModule();
    Keep(new JSignalServer);
    persist_ = Keep(new JPersistServer);
    // The model fake resolves these names to the handles the expectations use: skydome 3, skyplane
    // 4, sun 5, moon 6; any other name loads as -1.
    models_.models = {{"skydome", 3}, {"skyplane", 4}, {"sun", 5}, {"moon", 6}};
  }

  // A tree built from JML text and initialised, kept until the test ends.
  JObject* Load(const std::string& text) {
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    // The root is kept for the rest of the test, and InitTree runs only when parsing succeeded;
    // the sky objects load their models during InitTree.
    JObject* root = Keep(persist_->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr));
    if (root) root->InitTree();
    return root;
  }
  template <class C>
  static C* Find(const char* name) {
    return ObjectCast<C>(ClassRegistry::Instance().FindObject(name, nullptr, nullptr));
  }
  static std::string Text(JObject* object, const char* member) {
    InlineString text;
    return object && object->GetMemberText(member, text) ? std::string(text.c_str()) : "<none>";
  }

  CallList calls_;  // both servers' calls, in order
  FakeRender render_{&calls_};
  FakeModel models_{&calls_};
  JPersistServer* persist_ = nullptr;
};

TEST_F(NatureTest, ClassesRegisterInOrderWithTheirMembersInBindingOrder) {
  struct Case {
    const char* name;
    Texts members;
  };
  const Case cases[] = {
      {"JProcTree", {}}, {"JTreeTrunk", {}}, {"JTreeFrond", {}},     {"JTreeLeaf", {}},
      {"JSky", {"DomeModel"}},             {"JSkyPlane", {"PlaneModel"}},
      {"JCelestialBody", {"Model", "Latitude", "Longitude", "Color", "Scale"}}, {"JTerrain", {}},
  };
  // Finds the index of the module's first class; the assertion below requires the module's eight
  // classes to be the last ones registered, so that index plus 8 equals the class count.
  const ClassInfo* first = Registry().FindClass("proctree");
  ASSERT_NE(first, nullptr);
  int32_t at = -1;
  for (int32_t i = 0; i < Registry().NumClasses(); ++i) {
    if (Registry().ClassAt(i) == first) at = i;
  }
  ASSERT_EQ(at + static_cast<int32_t>(std::size(cases)), Registry().NumClasses());  // the module's last
  for (size_t k = 0; k < std::size(cases); ++k) {
    const ClassInfo* info = Registry().ClassAt(at + static_cast<int32_t>(k));
    EXPECT_EQ(info->RegisteredName(), cases[k].name);
    EXPECT_EQ(info->BaseClassName(), "object") << cases[k].name;
    // An empty list means the class binds no members of its own; members are compared in binding
    // order.
    EXPECT_EQ(OwnMemberNames(info->ClassName().c_str()), cases[k].members) << cases[k].name;
  }
}

TEST_F(NatureTest, DefaultsReadAsObjectFilesWriteThem) {
  JObject* root = Load(R"(object "root" { sky "sky" {} skyplane "plane" {} celestialbody "sun" {} })");
  ASSERT_NE(root, nullptr);
  struct Case {
    const char* object;
    const char* member;
    const char* text;
  } cases[] = {{"sky", "DomeModel", "skydome"}, {"plane", "PlaneModel", "skyplane"}, {"sun", "Model", "sun"},
               {"sun", "Latitude", "10"},       {"sun", "Longitude", "10"},         {"sun", "Color", "0xffffffff"},
               {"sun", "Scale", "1"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Text(ClassRegistry::Instance().FindObject(c.object, nullptr, nullptr), c.member), c.text)
        << c.object << "." << c.member;
  }
}

TEST_F(NatureTest, SkyObjectsLoadAtInitialisationAndDrawAtTheOriginWithTheirShader) {
  JObject* root = Load(R"(object "root" { sky "sky" {} skyplane "plane" {} celestialbody "sun" {} })");
  ASSERT_NE(root, nullptr);
  // Each object loads its model once, in tree order, and its shader name is recorded in the same
  // order.
  EXPECT_EQ(calls_, (CallList{"LoadModel skydome", "LoadModel skyplane", "LoadModel sun"}));
  EXPECT_EQ(render_.shaders, (Texts{"skydome", "skyplane", "celestial"}));
  EXPECT_EQ(Find<JSky>("sky")->Dome().model, 3);
  EXPECT_EQ(Find<JSkyPlane>("plane")->Plane().model, 4);
  EXPECT_EQ(Find<JCelestialBody>("sun")->Body().model, 5);
  // The fake render server defines no constants, so the colour constant lookup yields -1.
  EXPECT_EQ(Find<JCelestialBody>("sun")->ColorConstant(), -1);  // the render server has no constants

  calls_.clear();
  // The body is hidden, so this render draws only the sky and the plane; an identity world matrix
  // means both are drawn at the origin.
  Find<JCelestialBody>("sun")->SetVisible(false);
  root->RenderTree();
  EXPECT_EQ(calls_, (CallList{"ApplyShader skydome", "DrawModel 3 -1", "ApplyShader skyplane", "DrawModel 4 -1"}));
  EXPECT_EQ(models_.last_world, Mat4::Identity());
}

TEST_F(NatureTest, SettingTheModelLoadsItAtOnceAndKeepsTheShader) {
  JObject* root = Load(R"(object "root" { sky "sky" {} celestialbody "body" {} })");
  ASSERT_NE(root, nullptr);
  Find<JCelestialBody>("body")->SetVisible(false);
  calls_.clear();
  ASSERT_TRUE(Find<JSky>("sky")->SetMemberText("DomeModel", "moon"));
  // Setting the member loads the model at once rather than waiting for the next render, and the
  // shader chosen at initialisation stays the same.
  EXPECT_EQ(calls_, CallList{"LoadModel moon"});
  root->RenderTree();
  EXPECT_EQ(calls_, (CallList{"LoadModel moon", "ApplyShader skydome", "DrawModel 6 -1"}));
  EXPECT_EQ(Text(Find<JSky>("sky"), "DomeModel"), "moon");

  calls_.clear();
  // An unknown model name still produces a load call, and the object is still drawn with handle
  // -1.
  ASSERT_TRUE(Find<JSky>("sky")->SetMemberText("DomeModel", "nowhere"));  // not found: -1, still asked to draw
  ASSERT_TRUE(Find<JCelestialBody>("body")->SetMemberText("Model", "moon"));
  Find<JCelestialBody>("body")->SetVisible(true);
  root->RenderTree();
  EXPECT_EQ(calls_, (CallList{"LoadModel nowhere", "LoadModel moon", "ApplyShader skydome", "DrawModel -1 -1",
                              "ApplyShader celestial", "DrawModel 6 -1"}));
}

// A view that looks from the eye along +x (Z up), as a camera widget there sets it.
Mat4 ViewFrom(const Vec3& eye) {
  Mat4 view;
  // Builds the camera's world matrix from three axes and the eye position; its inverse is the view
  // matrix the render fake hands to the body.
  view.Invert(Mat4::FromAxes({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, eye));
  return view;
}

// Compares one matrix row with a tolerance of 1e-3 per component.
void ExpectRow(const Mat4& m, int32_t row, const Vec3& expected, const char* what) {
  const Vec3 r = m.Row(row);
  EXPECT_NEAR(r.x, expected.x, 1e-3f) << what << " row " << row;
  EXPECT_NEAR(r.y, expected.y, 1e-3f) << what << " row " << row;
  EXPECT_NEAR(r.z, expected.z, 1e-3f) << what << " row " << row;
}

// With latitude and longitude at 0 and the eye looking along +x, the body stands 1000 units ahead
// of the eye. For example, eye (10, -20, 30) gives a translation of (1010, -20, 30), while the
// three axis rows stay scaled by 2 wherever the eye is.
TEST_F(NatureTest, ACelestialBodyStandsAtItsDistanceFromTheEyeFacingIt) {
  JObject* root = Load(R"(object "root" { celestialbody "sun" { Latitude = 0; Longitude = 0; Scale = 2 } })");
  ASSERT_NE(root, nullptr);
  auto* sun = Find<JCelestialBody>("sun");
  struct Case {
    const char* what;
    Vec3 eye;
  } cases[] = {{"at the origin", {0, 0, 0}}, {"moved", {10, -20, 30}}};
  for (const Case& c : cases) {
    render_.view = ViewFrom(c.eye);
    calls_.clear();
    root->RenderTree();
    EXPECT_EQ(calls_, (CallList{"ApplyShader celestial", "DrawModel 5 -1"})) << c.what;
    const Mat4& world = models_.last_world;
    ExpectRow(world, 0, {0, -2, 0}, c.what);  // Scale x right
    ExpectRow(world, 1, {0, 0, 2}, c.what);   // Scale x up
    ExpectRow(world, 2, {-2, 0, 0}, c.what);  // Scale x d
    ExpectRow(world, 3, c.eye + Vec3{1000, 0, 0}, c.what);
    EXPECT_EQ(world.m[3][3], 1.0f);
  }

  // Elsewhere on the sky: the rows stay square to each other, d points from the body to the
  // eye, and the body keeps its distance.
  sun->latitude_ = 30.0f;
  // Fields are set directly and ComputeWorldMatrix is called without rendering; it reads the view
  // from the render fake.
  sun->longitude_ = -120.0f;
  sun->scale_ = 1.0f;
  const Vec3 eye{5, 6, 7};
  render_.view = ViewFrom(eye);
  const Mat4 world = sun->ComputeWorldMatrix();
  const Vec3 right = world.Row(0), up = world.Row(1), d = world.Row(2);
  EXPECT_NEAR(right.Dot(up), 0.0f, 1e-5f);
  EXPECT_NEAR(right.Dot(d), 0.0f, 1e-5f);
  EXPECT_NEAR(up.Dot(d), 0.0f, 1e-5f);
  EXPECT_NEAR(right.z, 0.0f, 1e-6f);  // level with the horizon
  EXPECT_GT(up.z, 0.0f);              // and upright
  // The body must be exactly 1000 units from the eye, and row 2 must equal the unit vector
  // pointing from the body towards the eye.
  const Vec3 to_eye = eye - world.Translation();
  EXPECT_NEAR(to_eye.Length(), 1000.0f, 1e-2f);
  ExpectRow(world, 2, to_eye * (1.0f / 1000.0f), "towards the eye");
}

TEST_F(NatureTest, TreesAndTerrainLoadAndDrawNothing) {
  JObject* root = Load(R"(object "root" {
    proctree "tree" { treetrunk "trunk" { treefrond "frond" { treeleaf "leaf" {} } } }
    terrain "ground" {} })");
  ASSERT_NE(root, nullptr);
  // Every object in the tree, including the nested ones, must be created and findable by its name.
  for (const char* name : {"tree", "trunk", "frond", "leaf", "ground"}) {
    EXPECT_NE(ClassRegistry::Instance().FindObject(name, nullptr, nullptr), nullptr) << name;
  }
  EXPECT_NE(Find<JTreeLeaf>("leaf"), nullptr);
  EXPECT_NE(Find<JTerrain>("ground"), nullptr);
  root->RenderTree();
  // PrintToString lists any unexpected calls when this check fails.
  EXPECT_TRUE(calls_.empty()) << ::testing::PrintToString(calls_);
}

}  // namespace
