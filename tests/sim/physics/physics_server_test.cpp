// The physics server stepping the world: a body falling onto the ground as free fall predicts
// and coming to rest with the bone it drives, the fixed steps a frame runs, the contacts a step
// makes, and the object list behind the interface.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace {

// A ball of radius 50 on the bone "b" at height 200, above the ground plane z = 0.
constexpr const char* kDrop = R"(
  bone "b" { Pos = { 0, 0, 200 }; }
  physbody "body" { HostBone = "b"; }
  colsphere "ball" { Host = "body"; Radius = 50; }
  colplane "ground" { })";

std::string BallAt(float height) {
  return "bone \"b\" { Pos = { 0, 0, " + std::to_string(height) +
         " }; } physbody \"body\" { HostBone = \"b\"; } colsphere \"ball\" { Host = \"body\"; Radius = 50; } "
         "colplane \"ground\" { }";
}

}  // namespace

TEST_F(PhysicsTest, ADroppedBallFallsFreelyThenRestsOnTheGroundAndItsBoneFollows) {
  physics_->SetGravity({0.0f, 0.0f, -981.0f});  // centimetres, as WorldScale 0.01 reads them
  const int32_t pose = Pose("drop", kDrop);
  const int32_t object = physics_->Instantiate(pose);
  ASSERT_GE(object, 0);
  const int32_t bone = models_->FindBone(models_->LoadModel("drop", nullptr), "b");
  auto bone_height = [&] {
    Mat4 world;
    models_->GetBoneWorld(pose, bone, &world);
    return static_cast<double>(world.m[3][2]);
  };
  constexpr double g = 981.0, h = 0.01;
  int32_t n = 0;
  for (double closed = 200.0; closed > 60.0;) {
    Frame(h);
    ++n;
    const double t = n * h;
    closed = 200.0 - 0.5 * g * t * t;
    // Each fixed step moves the body by its velocity after the step: it leads free fall by g h t / 2.
    EXPECT_NEAR(bone_height(), closed - 0.5 * g * h * t, 0.02) << "t = " << t;
    EXPECT_NEAR(physics_->GetPosition(object).z, bone_height(), 1e-4);
  }
  EXPECT_GT(n, 40);
  for (int32_t i = 0; i < 400; ++i) Frame(h);
  const double rest = bone_height();
  EXPECT_NEAR(rest, 50.0, 2.0) << "on the ground";
  Frame(h);
  EXPECT_NEAR(bone_height(), rest, 1e-3) << "and still";
  EXPECT_NEAR(physics_->GetVelocity(object).z, 0.0f, 1e-2f);
}

TEST_F(PhysicsTest, FramesRunFixedStepsAndCarryTheRemainder) {
  struct Case {
    double step;
    int32_t steps;
    float carried;
  };
  const Case frames[] = {{0.025, 3, -0.005f}, {0.016, 2, -0.009f}, {0.0, 0, -0.009f}, {0.016, 1, -0.003f}};
  for (const Case& c : frames) {
    Frame(c.step);
    EXPECT_EQ(physics_->StepsPerFrame(), c.steps) << c.step;
    EXPECT_NEAR(physics_->Accumulator(), c.carried, 1e-6f) << c.step;
  }
}

TEST_F(PhysicsTest, ALongFrameRunsBoundedStepsAndSaysSoOnce) {
  LogCapture log;
  Frame(100.0);
  EXPECT_EQ(physics_->StepsPerFrame(), PhysicsServer::kMaxStepsPerFrame);
  EXPECT_EQ(physics_->Accumulator(), 0.0f);
  Frame(100.0);
  EXPECT_EQ(log.Lines().size(), 1u) << ::testing::PrintToString(log.Messages());
}

TEST_F(PhysicsTest, EachKindOfTheWorldsMessagesIsLoggedOnce) {
  LogCapture log;
  for (double s : {-1.5, -2.5, -3.5}) dMessage(3, "test stepper: s = %g", s);
  ASSERT_EQ(log.Messages().size(), 1u) << ::testing::PrintToString(log.Messages());
  EXPECT_NE(log.Messages()[0].find("ODE message 3: test stepper: s = -1.5"), std::string::npos) << log.Messages()[0];
}

TEST_F(PhysicsTest, AStepSizeThatIsNoPositiveNumberRunsNoStepAndIsLoggedOnce) {
  for (float step : {0.0f, -0.01f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    LogCapture log;
    physics_->step_size_ = step;
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(physics_->StepsPerFrame(), 0) << step;
    ASSERT_EQ(log.Messages().size(), 1u) << step;
    EXPECT_NE(log.Messages()[0].find("StepSize"), std::string::npos) << log.Messages()[0];
    physics_->step_size_ = 0.01f;
    Frame(0.01);  // a good size again: the next bad one is told again
    EXPECT_EQ(physics_->StepsPerFrame(), 1);
  }
}

TEST_F(PhysicsTest, ModeUnknownCollidesWithoutMoving) {
  physics_->mode_ = kSolverUnknown;
  const int32_t object = Instance("low", BallAt(40.0f));  // sunk into the ground
  Frame(0.05);
  EXPECT_GT(physics_->Contacts(), 0);
  EXPECT_NEAR(physics_->GetPosition(object).z, 40.0f, 1e-4f);
}

TEST_F(PhysicsTest, GravityReachesTheWorldInWorldUnits) {
  physics_->SetGravity({0.0f, 0.0f, -10.0f});
  dVector3 gravity;
  dWorldGetGravity(physics_->World(), gravity);
  EXPECT_NEAR(gravity[2], -0.1, 1e-7);
}

TEST_F(PhysicsTest, AStepMakesAtMost256Contacts) {
  std::string children = R"(bone "b" { Pos = { 0, 0, 5 }; } physbody "body" { HostBone = "b"; } colplane "ground" { })";
  for (int32_t i = 0; i < 300; ++i) children += "\n colsphere \"s" + std::to_string(i) + "\" { Host = \"body\"; Radius = 10; }";
  physics_->mode_ = kSolverUnknown;
  Instance("many", children);
  Frame(0.01);
  EXPECT_EQ(physics_->Contacts(), PhysicsServer::kMaxContacts);
}

TEST_F(PhysicsTest, ContactsOfThisPassDoNotJoinBodiesButOtherJointsDo) {
  // Body a carries two balls side by side; body b's long box lies across both.
  const char* kPair = R"(
    bone "ba" { Pos = { 0, 0, 0 }; }
    bone "bb" { Pos = { 0, 0, 60 }; }
    physbody "a" { HostBone = "ba"; }
    physbody "b" { HostBone = "bb"; }
    colsphere "left" { Host = "a"; Radius = 50; OffsetTM = "1 0 0 0 0 1 0 0 0 0 1 0 -40 0 0 1"; }
    colsphere "right" { Host = "a"; Radius = 50; OffsetTM = "1 0 0 0 0 1 0 0 0 0 1 0 40 0 0 1"; }
    colbox "bar" { Host = "b"; Extents = { 300, 20, 20 }; })";
  physics_->mode_ = kSolverUnknown;
  const int32_t object = Instance("pair", kPair);
  Frame(0.0);  // placed
  dContactGeom scratch[8];
  auto contacts = [&](const char* one, const char* two) {
    return dCollide(Part<ColGeom>(object, one)->WorldGeom(), Part<ColGeom>(object, two)->WorldGeom(), 8, scratch,
                    sizeof scratch[0]);
  };
  const int32_t expected = contacts("left", "bar") + contacts("right", "bar");
  ASSERT_GT(contacts("left", "bar"), 0);
  ASSERT_GT(contacts("right", "bar"), 0);
  Frame(0.01);
  EXPECT_EQ(physics_->Contacts(), expected);

  dJointID joint = dJointCreateBall(physics_->World(), nullptr);
  dJointAttach(joint, Body(object, "a")->WorldBody(), Body(object, "b")->WorldBody());
  Frame(0.01);
  EXPECT_EQ(physics_->Contacts(), 0);
  dJointDestroy(joint);
}

TEST_F(PhysicsTest, InstantiateMakesOneObjectAPoseAndNamesIt) {
  const int32_t pose = Pose("crate", kDrop);
  const int32_t first = physics_->Instantiate(pose);
  const int32_t children = physics_->NumChildren();
  EXPECT_EQ(physics_->Instantiate(pose), first);
  EXPECT_EQ(physics_->NumChildren(), children);
  EXPECT_STREQ(physics_->ObjectAt(first)->GetName(), ("crate_physobj" + std::to_string(first)).c_str());
  EXPECT_NE(Body(first), nullptr);
  EXPECT_EQ(Body(first)->GetModelInstID(), pose);
  EXPECT_EQ(physics_->Instantiate(pose + 100), -1) << "no such pose";
}

TEST_F(PhysicsTest, FindPhysObjectListsAnObjectOnce) {
  JObject* scene = Load(R"(object "scene" { object "shelf" { physobject "loose" { } } })");
  JObject* shelf = scene->GetChild(0);
  const int32_t index = physics_->FindPhysObject("loose", shelf);
  ASSERT_GE(index, 0);
  EXPECT_EQ(physics_->ObjectAt(index)->GetParent(), shelf) << "it stays where it is";
  EXPECT_EQ(physics_->FindPhysObject("LOOSE", nullptr), index);
  EXPECT_EQ(physics_->FindPhysObject("loose", scene), index) << "found again from further out";
  EXPECT_EQ(physics_->NumObjects(), index + 1);
  EXPECT_EQ(physics_->FindPhysObject("missing", scene), -1);
}

TEST_F(PhysicsTest, BadIndicesAndEmptiedSlotsGiveTheDefaults) {
  const int32_t gone = Instance("gone", kDrop);
  const int32_t kept = Instance("kept", kDrop);
  physics_->RemoveChild(physics_->ObjectAt(gone));
  EXPECT_EQ(physics_->ObjectAt(gone), nullptr);
  const Vec3 value{1.0f, 2.0f, 3.0f};
  for (int32_t index : {-1, gone, 99}) {
    physics_->SetVelocity(index, &value);
    physics_->SetMass(index, 5.0f);
    EXPECT_EQ(*physics_->GetTransform(index), Mat4::Identity()) << index;
    EXPECT_EQ(physics_->GetPosition(index), Vec3{}) << index;
    EXPECT_EQ(physics_->GetVelocity(index), Vec3{}) << index;
    EXPECT_EQ(physics_->GetMass(index), 0.0f) << index;
    EXPECT_EQ(physics_->GetInertia(index), Mat3::Identity()) << index;
  }
  physics_->SetVelocity(kept, nullptr);
  physics_->SetVelocity(kept, &value);
  EXPECT_EQ(physics_->GetVelocity(kept), value);
  EXPECT_EQ(physics_->GetTransform(kept), &Body(kept)->Transform());
}

TEST_F(PhysicsTest, AnObjectThatOutlivesItsServerGivesUpItsWorldObjectsFirst) {
  auto* server = new PhysicsServer;
  server->AddRef();
  server->Open();
  const int32_t index = server->Instantiate(Pose("lone", kDrop));
  PhysObject* object = server->ObjectAt(index);
  ASSERT_NE(object, nullptr);
  object->AddRef();
  PhysBody* body = ObjectCast<PhysBody>(Registry().FindObject("body", object, object));
  ASSERT_NE(body->WorldBody(), nullptr);
  server->Release();  // the world goes while the object lives on
  EXPECT_EQ(body->WorldBody(), nullptr);
  EXPECT_EQ(PhysicsServer::Current(), nullptr);
  object->Release();
}

TEST_F(PhysicsTest, ABodyAtRestWakesWhenPushedAndStaysOffWhenSwitchedOff) {
  physics_->SetGravity({0.0f, 0.0f, -981.0f});
  const int32_t object = Instance("rest", BallAt(50.0f));  // on the ground already
  for (int32_t i = 0; i < 100 && Body(object)->IsEnabled(); ++i) Frame(0.02);
  ASSERT_FALSE(Body(object)->IsEnabled()) << "the world puts a body at rest";
  const Vec3 push{0.0f, 5000.0f, 0.0f};
  physics_->SetForce(object, &push);
  Frame(0.02);
  EXPECT_TRUE(Body(object)->IsEnabled());
  EXPECT_GT(physics_->GetVelocity(object).y, 0.0f);

  physics_->SetEnabled(object, false);
  physics_->SetForce(object, &push);
  Frame(0.02);
  EXPECT_FALSE(Body(object)->IsEnabled()) << "switched off, a force does not wake it";
}

namespace {

// A block on four corners sunk 0.5 into the ground, sliding, falling and turning: one step
// moves it by every contact value and by the stepper.
constexpr const char* kSliding = R"(
  bone "b" { Pos = { 0, 0, 49.5 }; }
  physbody "body" { HostBone = "b"; AutoDisable = false; Velocity = { 100, 0, -200 }; AngVelocity = { 0, 0, 0.01 }; }
  colbox "block" { Host = "body"; Extents = { 100, 100, 100 }; }
  colplane "ground" { })";

struct Motion {
  dVector3 position, velocity, spin;
};

}  // namespace

class PhysicsStepTest : public PhysicsTest {
 protected:
  // A new sliding block, stepped once by step and pulled: its motion in the world; the block
  // is gone again afterwards.
  Motion Step(const std::function<void(int32_t object)>& step) {
    const int32_t object = Instance("slide" + std::to_string(runs_++), kSliding);
    dRandSetSeed(7);  // the quick stepper orders its constraints at random
    step(object);
    Frame(0.0);
    Motion m{};
    dBodyID body = Body(object)->WorldBody();
    for (int i = 0; i < 3; ++i) {
      m.position[i] = dBodyGetPosition(body)[i];
      m.velocity[i] = dBodyGetLinearVel(body)[i];
      m.spin[i] = dBodyGetAngularVel(body)[i];
    }
    physics_->ReleaseInstance(physics_->ObjectAt(object)->Pose());
    return m;
  }
  // One frame of a step in that mode, by the server.
  Motion ServerStep(int32_t mode) {
    physics_->mode_ = mode;
    return Step([&](int32_t) { Frame(physics_->step_size_); });
  }
  // The block placed and collided by the server, then stepped here with a bare ODE call.
  Motion BareStep(const std::function<void(dWorldID)>& stepper) {
    physics_->mode_ = kSolverUnknown;
    return Step([&](int32_t) {
      Frame(physics_->step_size_);  // its contact joints stay until the next step
      stepper(physics_->World());
    });
  }
  // The block placed by the server, then collided with that surface and stepped here.
  Motion BareStep(const dSurfaceParameters& surface, const std::function<void(dWorldID)>& stepper) {
    physics_->mode_ = kSolverUnknown;
    return Step([&](int32_t object) {
      Frame(0.0);  // pushed: placed, no step
      dJointGroupID group = dJointGroupCreate(0);
      dContact contacts[8];
      const int n = dCollide(Part<ColGeom>(object, "block")->WorldGeom(), Part<ColGeom>(object, "ground")->WorldGeom(),
                             8, &contacts[0].geom, sizeof contacts[0]);
      EXPECT_GT(n, 0);
      for (int i = 0; i < n; ++i) {
        contacts[i].surface = surface;
        dJointAttach(dJointCreateContact(physics_->World(), group, &contacts[i]), Body(object)->WorldBody(), nullptr);
      }
      stepper(physics_->World());
      dJointGroupDestroy(group);
    });
  }
  static dSurfaceParameters Surface(const PhysMaterial& m) {
    dSurfaceParameters s{};
    s.mode = dContactBounce | dContactSoftERP | dContactSoftCFM;
    s.mu = m.mu;
    s.mu2 = m.mu2;
    s.bounce = m.bounce;
    s.bounce_vel = m.bounce_vel;
    s.soft_erp = m.soft_erp;
    s.soft_cfm = m.soft_cfm;
    return s;
  }
  // The server's stepper made Normal, and the same step for the bare side.
  std::function<void(dWorldID)> ExactSteps() {
    physics_->mode_ = kSolverNormal;
    const float h = physics_->step_size_;
    return [h](dWorldID w) { dWorldStep(w, h); };
  }
  static double Difference(const Motion& a, const Motion& b) {
    double most = 0.0;
    for (int i = 0; i < 3; ++i) {
      most = std::max({most, std::fabs(a.position[i] - b.position[i]), std::fabs(a.velocity[i] - b.velocity[i]),
                       std::fabs(a.spin[i] - b.spin[i])});
    }
    return most;
  }

  int32_t runs_ = 0;
};

TEST_F(PhysicsStepTest, EachModeStepsTheWorldWithItsStepper) {
  const float h = physics_->step_size_;
  physics_->max_iter_ = 3;
  struct Case {
    int32_t mode;
    const char* what;
    std::function<void(dWorldID)> stepper;
  };
  const Case cases[] = {
      {kSolverNormal, "Normal", [&](dWorldID w) { dWorldStep(w, h); }},
      {kSolverQuickStep, "QuickStep",
       [&](dWorldID w) {
         dWorldSetQuickStepNumIterations(w, 20);
         dWorldQuickStep(w, h);
       }},
      {kSolverStepFast, "StepFast with MaxIter 3",
       [&](dWorldID w) {
         dWorldSetQuickStepNumIterations(w, 3);
         dWorldQuickStep(w, h);
       }},
  };
  std::vector<Motion> results;
  for (const Case& c : cases) {
    const Motion bare = BareStep(c.stepper);
    const Motion server = ServerStep(c.mode);
    EXPECT_EQ(Difference(server, bare), 0.0) << c.what;
    results.push_back(server);
  }
  EXPECT_GT(Difference(results[0], results[1]), 0.0) << "Normal and QuickStep differ here";
  EXPECT_GT(Difference(results[1], results[2]), 1e-6) << "and so do 20 and 3 iterations";
}

TEST_F(PhysicsStepTest, TheDefaultMaterialsSurfaceReachesEveryContact) {
  const auto step = ExactSteps();
  PhysMaterial* material = physics_->DefaultMaterial();
  ASSERT_NE(material, nullptr);
  struct Case {
    const char* member;
    const char* value;
    const char* bounce;  // set first, for both sides: the contact's bounce and its ERP compete
  };
  const Case cases[] = {{"Mu", "0", "0.3"},         {"Bounce", "0.9", "0.3"}, {"BounceVel", "5", "0.3"},
                        {"SoftERP", "0.99", "0"}, {"SoftCFM", "0.5", "0.3"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(material->SetMemberText("Bounce", c.bounce));
    const Motion usual = BareStep(Surface(*material), step);
    InlineString was;
    ASSERT_TRUE(material->GetMemberText(c.member, was));
    ASSERT_TRUE(material->SetMemberText(c.member, c.value)) << c.member;
    const Motion bare = BareStep(Surface(*material), step);
    const Motion server = ServerStep(kSolverNormal);
    EXPECT_LT(Difference(server, bare), 1e-9) << c.member;
    EXPECT_GT(Difference(server, usual), 1e-6) << c.member << " changes the step";
    material->SetMemberText(c.member, was.c_str());
  }
}

TEST_F(PhysicsTest, ERPAndCFMReachTheWorldWhenSetAndWhenItOpens) {
  ASSERT_TRUE(physics_->SetMemberText("ERP", "0.4"));
  ASSERT_TRUE(physics_->SetMemberText("CFM", "0.02"));
  EXPECT_NEAR(dWorldGetERP(physics_->World()), 0.4, 1e-7);
  EXPECT_NEAR(dWorldGetCFM(physics_->World()), 0.02, 1e-7);
  // A server whose values were loaded before its world opens.
  auto* fresh = Keep(new PhysicsServer);
  ASSERT_TRUE(fresh->SetMemberText("ERP", "0.3"));
  ASSERT_TRUE(fresh->SetMemberText("CFM", "0.005"));
  fresh->Open();
  EXPECT_NEAR(dWorldGetERP(fresh->World()), 0.3, 1e-7);
  EXPECT_NEAR(dWorldGetCFM(fresh->World()), 0.005, 1e-7);
}

// The solver's own values on their way into the world: each as a page or a script sets it,
// what the world then runs with, and the one line that names a refused one, however many
// frames it is met in. A value in range is taken as it is, without a word.
TEST_F(PhysicsTest, TheSolversValuesReachTheWorldOnlyWithinWhatAFrameAffords) {
  struct Case {
    const char* member;
    double value;
    std::function<double(dWorldID)> world;  // the value the world runs with
    double expected;
    const char* said;  // a part of the one line said; nullptr: nothing said
  };
  const auto iterations = [](dWorldID w) { return static_cast<double>(dWorldGetQuickStepNumIterations(w)); };
  const auto erp = [](dWorldID w) { return static_cast<double>(dWorldGetERP(w)); };
  const auto cfm = [](dWorldID w) { return static_cast<double>(dWorldGetCFM(w)); };
  constexpr double kInf = std::numeric_limits<double>::infinity(), kNan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"MaxIter", 2e9, iterations, 1000, "MaxIter 2000000000 is not from 1 to 1000"},
      {"MaxIter", -1, iterations, 1, "MaxIter -1 is not from 1 to 1000"},
      {"MaxIter", 0, iterations, 1, "MaxIter 0 is not from 1 to 1000"},
      {"MaxIter", 1000, iterations, 1000, nullptr},
      {"MaxIter", 3, iterations, 3, nullptr},
      {"ERP", 5, erp, 0.9f, "ERP 5 is not from 0 to 1"},
      {"ERP", -0.5, erp, 0.9f, "ERP -0.5 is not from 0 to 1"},
      {"ERP", kNan, erp, 0.9f, "ERP nan is not from 0 to 1"},
      {"ERP", 0.25, erp, 0.25f, nullptr},
      {"CFM", -1, cfm, 0.001f, "CFM -1 is negative or not finite"},
      {"CFM", kInf, cfm, 0.001f, "CFM inf is negative or not finite"},
      {"CFM", 0.5, cfm, 0.5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " = " + std::to_string(c.value));
    auto* server = Keep(new PhysicsServer);  // a server of its own: each cause is named once a server
    server->Open();
    server->mode_ = kSolverStepFast;
    LogCapture log;
    const std::string member = c.member;
    if (member == "MaxIter") {
      ASSERT_TRUE(server->SetMemberText("MaxIter", std::to_string(static_cast<int32_t>(c.value)).c_str()));
    } else if (member == "ERP") {
      server->SetERP(static_cast<float>(c.value));  // as a script's number may be
    } else {
      server->SetCFM(static_cast<float>(c.value));
    }
    for (int frame = 0; frame < 3; ++frame) {
      TraversalStack::Instance().Base().DeltaTime = 0.02;
      server->Update();
    }
    EXPECT_EQ(server->StepsPerFrame(), 2) << "the frames go on";
    EXPECT_NEAR(c.world(server->World()), c.expected, 1e-6);
    const std::vector<std::string> messages = log.Messages();
    if (!c.said) {
      EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
      continue;
    }
    ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
    EXPECT_NE(messages[0].find(c.said), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("PhysicsServer <"), std::string::npos) << messages[0];
  }
}

// The default material's values, each as the contacts take it: one out of its range is taken
// as the nearest in range (one not a number as its default), the step is the bare world's
// step with that value, and one line names the material once.
TEST_F(PhysicsStepTest, AMaterialsValuesOutOfRangeReachTheContactsBounded) {
  const auto step = ExactSteps();
  PhysMaterial* material = physics_->DefaultMaterial();
  ASSERT_NE(material, nullptr);
  struct Case {
    const char* member;
    const char* value;    // set on the material
    const char* bounded;  // what the contacts get
  };
  const Case cases[] = {{"Bounce", "5", "1"}, {"Bounce", "-2", "0"}, {"SoftERP", "3", "1"},
                        {"SoftCFM", "-1", "0"}, {"Mu", "-4", "0"}, {"BounceVel", "-7", "0"}};
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " = " + c.value);
    InlineString was;
    ASSERT_TRUE(material->GetMemberText(c.member, was));
    ASSERT_TRUE(material->SetMemberText(c.member, c.bounded));
    const Motion bare = BareStep(Surface(*material), step);
    ASSERT_TRUE(material->SetMemberText(c.member, c.value));
    const Motion server = ServerStep(kSolverNormal);
    EXPECT_LT(Difference(server, bare), 1e-9);
    material->SetMemberText(c.member, was.c_str());
  }
  const std::vector<std::string> messages = log.Messages();
  ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
  EXPECT_NE(messages[0].find("defaullt_mtl"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("out of its range"), std::string::npos) << messages[0];
}
