// The physics tracks in a scene: binding a model instance to its physics object once, the
// debug shapes, and the force control pushing the body with the keys held, fed through the
// window server's message pump, relative to the camera.
#include <SDL2/SDL.h>

#include <string>

#include "physics_fixture.h"
#include "platform/window/messages.h"
#include "scene/instances/model_instance.h"
#include "sim/physics/tracks/physics_tracks.h"
#include "support/fake_draw.h"
#include "support/fake_render.h"

namespace {

// A view whose third column, the way the camera looks, is that direction.
Mat4 LookingAlong(const Vec3& direction) {
  // Only the third column is written; directions such as (0, 3, -4) and (1, 1, 0) go in
  // unnormalized.
  Mat4 view;
  view.m[0][2] = direction.x;
  view.m[1][2] = direction.y;
  view.m[2][2] = direction.z;
  return view;
}

}  // namespace

// One scene per test: a crate whose body has AutoDisable off and a box collider of Extents 100, an
// instance of it, a debug track, and two force controls, the second bound to an instance name that
// does not exist.
class PhysicsTrackTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    // Keys held in the tests reach the track through the message pump, which needs the event
    // subsystem; messages left over from earlier are discarded first.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    platform::DiscardMessages();
    auto* model = ObjectCast<JModel>(Load(R"(model "crate" {
      physbody "body" { AutoDisable = false; }
      colbox "box" { Host = "body"; Extents = { 100, 100, 100 }; } })"));
    ASSERT_NE(model, nullptr);
    model->InitTree();
    models_->LoadModel("crate", model);
    scene_ = Load(R"(object "scene" {
      modelinstance "box" { Model = "crate"; }
      anmphysics "debug" { ModelInstance = "box"; }
      forcecontrol "push" { ModelInstance = "box"; Magnitude = 2; }
      forcecontrol "lost" { ModelInstance = "nothing"; } })");
    scene_->InitTree();
    push_ = ObjectCast<JForceControl>(Registry().FindObject("push", scene_, scene_));
    ASSERT_NE(push_, nullptr);
  }
  void TearDown() override {
    platform::DiscardMessages();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    PhysicsTest::TearDown();
  }
  // One frame of the track alone with that step.
  void TrackFrame(JObject* track, double step) {
    // The step goes into the traversal stack's base before only the track's tree renders, so the
    // physics world itself does not advance here.
    TraversalStack::Instance().Base().DeltaTime = step;
    track->RenderTree();
  }

  FakeRender render_;
  JObject* scene_ = nullptr;
  JForceControl* push_ = nullptr;
};

TEST_F(PhysicsTrackTest, TheKeysPushRelativeToTheCamera) {
  struct Case {
    const char* keys;
    Vec3 looking;
    Vec3 force;  // with Magnitude 2 and a step of 0.02
  };
  // Each force is Magnitude times step, 2 x 0.02 = 0.04, along the look for W and reversed for S;
  // A gives +x when looking along +y; opposite keys cancel; space pushes up with 0.4. Looking
  // along (0, 3, -4) is expected to push like (0, 1, 0), so z is dropped and the rest made unit
  // length, and looking straight down leaves nothing to push along.
  const Case cases[] = {
      {"W", {0, 1, 0}, {0, 0.04f, 0}},    {"S", {0, 1, 0}, {0, -0.04f, 0}},  {"A", {0, 1, 0}, {0.04f, 0, 0}},
      {"D", {0, 1, 0}, {-0.04f, 0, 0}},   {"WS", {0, 1, 0}, {0, 0, 0}},      {" ", {0, 1, 0}, {0, 0, 0.4f}},
      {"", {0, 1, 0}, {0, 0, 0}},         {"W", {0, 3, -4}, {0, 0.04f, 0}},  {"WASD", {0, 0, -1}, {0, 0, 0}},
  };
  ASSERT_TRUE(push_->InvokeMember("Play", -1));
  const int32_t object = push_->ObjectIndex();
  ASSERT_GE(object, 0);
  for (const Case& c : cases) {
    render_.view = LookingAlong(c.looking);
    HoldKeys(c.keys, true);
    TrackFrame(push_, 0.02);
    const Vec3 force = physics_->GetForce(object);
    EXPECT_NEAR(force.x, c.force.x, 1e-6f) << "keys \"" << c.keys << "\"";
    EXPECT_NEAR(force.y, c.force.y, 1e-6f) << "keys \"" << c.keys << "\"";
    EXPECT_NEAR(force.z, c.force.z, 1e-6f) << "keys \"" << c.keys << "\"";
    // Released each time so that no key carries over into the next case.
    HoldKeys(c.keys, false);
  }
}

TEST_F(PhysicsTrackTest, WithWHeldTheBodyMovesTheWayTheCameraLooks) {
  // With gravity off and a large magnitude, ten pushed and stepped frames must reach a speed over
  // 1 with x equal to y.
  physics_->SetGravity({0, 0, 0});
  push_->magnitude_ = 50000.0f;
  ASSERT_TRUE(push_->InvokeMember("Play", -1));
  render_.view = LookingAlong({1, 1, 0});
  HoldKeys("W", true);
  for (int32_t i = 0; i < 10; ++i) {
    TrackFrame(push_, 0.02);
    Frame(0.02);
  }
  const Vec3 velocity = physics_->GetVelocity(push_->ObjectIndex());
  EXPECT_GT(velocity.x, 1.0f);
  EXPECT_NEAR(velocity.x, velocity.y, 1e-3f * velocity.x);
  EXPECT_NEAR(velocity.z, 0.0f, 1e-4f);
  HoldKeys("W", false);
}

TEST_F(PhysicsTrackTest, ATrackBindsOnceAndAStillFrameSendsNothing) {
  ASSERT_TRUE(push_->InvokeMember("Play", -1));
  const int32_t object = push_->ObjectIndex();
  const int32_t objects = physics_->NumObjects();
  // Playing again after Stop, and the debug track on the same instance, must both reuse the bound
  // object, so the object count is unchanged.
  push_->Stop();
  ASSERT_TRUE(push_->InvokeMember("Play", -1));
  EXPECT_EQ(push_->ObjectIndex(), object);
  auto* debug = ObjectCast<JAnmPhysics>(Registry().FindObject("debug", scene_, scene_));
  ASSERT_TRUE(debug->InvokeMember("Play", -1));
  EXPECT_EQ(debug->PhysObjInstID(), object) << "the same instance, the same object";
  EXPECT_EQ(physics_->NumObjects(), objects);

  const Vec3 kept{7, 8, 9};
  physics_->SetForce(object, &kept);
  HoldKeys("W", true);
  // A step of 0 must leave the force set just before untouched, even with W held.
  TrackFrame(push_, 0.0);
  EXPECT_EQ(physics_->GetForce(object), kept);
  HoldKeys("W", false);

  auto* lost = ObjectCast<JForceControl>(Registry().FindObject("lost", scene_, scene_));
  ASSERT_TRUE(lost->InvokeMember("Play", -1));
  EXPECT_EQ(lost->ObjectIndex(), -1);
  TrackFrame(lost, 0.02);  // nothing to push

  // The box's Extents of 100 appear as a box from -50 to 50 around the origin.
  FakeDraw draw;
  debug->RenderBounds();
  EXPECT_EQ(draw.Count("DrawSphere 0 0 0 0.15 00000000 50ff7777 16"), 1) << ::testing::PrintToString(draw.Calls());
  EXPECT_EQ(draw.Count("DrawAABB -50 -50 -50 50 50 50 227102a0 207102a0"), 1) << "the box in the server's colours";
}
