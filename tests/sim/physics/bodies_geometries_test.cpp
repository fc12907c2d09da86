// Bodies and geometries against the world: the units each quantity converts with, the sizes
// and masses shapes give the world, the input ODE would abort on refused with one line each,
// the mesh's binary tail, and the enabled switch of a whole object.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "core/files/stream.h"
#include "physics_fixture.h"
#include "sim/physics/geometries/plane_value.h"
#include "scene/lua/lua_module.h"
#include "scene/lua/lua_server.h"
#include "sim/physics/server/ode_convert.h"

namespace {

// A body on bone "b" at the origin with AutoDisable off. The later tests append their children to
// this text.
constexpr const char* kBody = R"(bone "b" { Pos = { 0, 0, 0 }; } physbody "body" { HostBone = "b"; AutoDisable = false; })";

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The log holds one line, naming the object by its path and containing the text.
void ExpectOneLineNaming(const LogCapture& log, JObject* refused, const char* text, const std::string& what) {
  const auto lines = log.Messages();
  ASSERT_EQ(lines.size(), 1u) << what << ": " << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find(text), std::string::npos) << what << ": " << lines[0];
  InlineString path;
  // Asserts the part was found before its path is read, so a missing part fails this check.
  ASSERT_NE(refused, nullptr) << what;
  refused->GetFullPath(path);
  // The path is looked for in angle brackets, so a name that happens to appear elsewhere in the
  // line does not match.
  EXPECT_NE(lines[0].find(std::string("<") + path.c_str() + ">"), std::string::npos) << what << ": " << lines[0];
}

}  // namespace

TEST_F(PhysicsTest, EachQuantityConvertsWithWorldScaleBothWays) {
  // WorldScale 0.01: engine value as the body holds it, world value as ODE holds it.
  struct Case {
    const char* what;
    Vec3 engine;
    Vec3 world;
    std::function<void(PhysBody&, const Vec3&)> set;
    std::function<Vec3(PhysBody&)> get;
    const dReal* (*world_get)(dBodyID);
    void (*world_set)(dBodyID, dReal, dReal, dReal);
  };
  // Under WorldScale 0.01, position, velocity and force are multiplied by 0.01 going into the
  // world (100 becomes 1), torque is passed through unchanged, and angular velocity is multiplied
  // by 100.
  const Case cases[] = {
      {"position", {100, 0, 0}, {1, 0, 0}, [](PhysBody& b, const Vec3& v) { b.SetPosition(v); },
       [](PhysBody& b) { return b.GetPosition(); }, dBodyGetPosition, dBodySetPosition},
      {"velocity", {0, 0, -10}, {0, 0, -0.1f}, [](PhysBody& b, const Vec3& v) { b.velocity = v; },
       [](PhysBody& b) { return b.velocity; }, dBodyGetLinearVel, dBodySetLinearVel},
      {"force", {20, 0, 0}, {0.2f, 0, 0}, [](PhysBody& b, const Vec3& v) { b.force = v; },
       [](PhysBody& b) { return b.force; }, dBodyGetForce, dBodySetForce},
      {"torque", {0, 3, 0}, {0, 3, 0}, [](PhysBody& b, const Vec3& v) { b.torque = v; },
       [](PhysBody& b) { return b.torque; }, dBodyGetTorque, dBodySetTorque},
      {"angular velocity", {0, 0, 1}, {0, 0, 100}, [](PhysBody& b, const Vec3& v) { b.ang_velocity = v; },
       [](PhysBody& b) { return b.ang_velocity; }, dBodyGetAngularVel, dBodySetAngularVel},
  };
  const int32_t object = Instance("units", R"(physbody "body" { AutoDisable = false; })");
  PhysBody& body = *Body(object);
  // Sync(false) pushes the engine values into the world. The world value is then doubled, and
  // Sync(true) must pull back exactly twice the engine value, which checks the conversion in both
  // directions.
  for (const Case& c : cases) {
    c.set(body, c.engine);
    body.Sync(false);
    ExpectNear(FromOde(c.world_get(body.WorldBody())), c.world, 1e-5f, std::string("push ") + c.what);
    c.world_set(body.WorldBody(), 2 * c.world.x, 2 * c.world.y, 2 * c.world.z);
    body.Sync(true);
    ExpectNear(c.get(body), c.engine * 2.0f, 1e-4f, std::string("pull ") + c.what);
  }
  dMass mass;
  // A diagonal inertia of (2, 3, 4). ODE stores the inertia rows padded to four entries, so I[5]
  // is the middle diagonal entry: 3 * 0.01 = 0.03.
  body.inertia = Mat3{{{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}};
  body.Sync(false);
  // EndPush comes after the push and before the body's mass is read from the world.
  body.EndPush();
  dBodyGetMass(body.WorldBody(), &mass);
  // The body's mass is expected to pass through unchanged at 1.
  EXPECT_NEAR(mass.mass, 1.0, 1e-9) << "mass as is";
  EXPECT_NEAR(mass.I[5], 0.03, 1e-7) << "inertia times WorldScale";
}

TEST_F(PhysicsTest, ShapesGiveTheWorldScaledSizesAndTheBodyTheirMasses) {
  // With Density 2, the capsule of Height 200 and Radius 50 becomes radius 0.5. Its Height is 2 in
  // the world, and taking off the two caps of 0.5 each leaves a length of 1.0. The box of (10, 20,
  // 30) becomes (0.1, 0.2, 0.3).
  const int32_t object = Instance("shapes", std::string(R"(bone "b" { Pos = { 0, 0, 0 }; }
    physbody "body" { HostBone = "b"; Mass = 7; }
    physmaterial "heavy" { Density = 2; }
    colcapsule "capsule" { Host = "body"; Height = 200; Radius = 50; Material = "heavy"; }
    colbox "box" { Host = "body"; Extents = { 10, 20, 30 }; Material = "heavy"; })"));
  PhysBody& body = *Body(object);
  Frame(0.0);
  dReal radius = 0, length = 0;
  dGeomCapsuleGetParams(Part<ColGeom>(object, "capsule")->WorldGeom(), &radius, &length);
  EXPECT_NEAR(radius, 0.5, 1e-6);
  EXPECT_NEAR(length, 1.0, 1e-6) << "Height includes both caps";
  dMass capsule, box, sum;
  // Builds the same masses with ODE directly: the capsule along the z axis (direction 3) and the
  // box. Their sum must replace the body's Mass of 7.
  dMassSetCapsule(&capsule, 2, 3, 0.5, 1.0);
  dMassSetBox(&box, 2, 0.1, 0.2, 0.3);
  dBodyGetMass(body.WorldBody(), &sum);
  EXPECT_NEAR(sum.mass, capsule.mass + box.mass, 1e-8) << "the geometries' masses replace Mass";
}

TEST_F(PhysicsTest, ABodysMassFollowsWhichGeometriesAddTheirsFrameByFrame) {
  const int32_t object = Instance("pair", std::string(kBody) + R"(
    colsphere "a" { Host = "body"; Radius = 10; }
    colsphere "c" { Host = "body"; Radius = 20; })");
  ColSphere& a = *Part<ColSphere>(object, "a");
  ColSphere& c = *Part<ColSphere>(object, "c");
  // The mass of a sphere of density 2 with its radius scaled by 0.01.
  auto sphere = [](float radius) {
    dMass m;
    dMassSetSphere(&m, 2, radius * 0.01);  // the default material's density
    return m.mass;
  };
  // A geometry whose offset is not finite adds no mass; one that comes back adds its own
  // again, even when as many geometries add as in the frame before.
  struct Case {
    bool a_adds, c_adds;
    float c_radius;
  };
  // The cases run in order, and each frame builds on the one before. The third case has one
  // geometry adding mass, as the second did, but it is a different one. The last two change c's
  // radius to 30.
  const Case cases[] = {{true, true, 20}, {true, false, 20}, {false, true, 20}, {false, true, 30}, {true, true, 30}};
  for (const Case& k : cases) {
    // A NaN in the offset's translation row stops that geometry from adding its mass. A 0 restores
    // it.
    a.offset_tm.m[3][0] = k.a_adds ? 0.0f : NAN;
    c.offset_tm.m[3][0] = k.c_adds ? 0.0f : NAN;
    c.radius = k.c_radius;
    Frame(0.0);
    dMass got;
    dBodyGetMass(Body(object)->WorldBody(), &got);
    const double expected = (k.a_adds ? sphere(10) : 0.0) + (k.c_adds ? sphere(k.c_radius) : 0.0);
    EXPECT_NEAR(got.mass, expected, 1e-6) << k.a_adds << k.c_adds << " " << k.c_radius;
  }
  // Nothing of the geometries changed but their material's density: twice the density, twice
  // the mass.
  ASSERT_NE(a.GetMaterial(), nullptr);
  // Both spheres share the default material, so doubling its density must double the total mass.
  ASSERT_EQ(a.GetMaterial(), c.GetMaterial());
  a.GetMaterial()->density *= 2.0f;
  Frame(0.0);
  dMass got;
  dBodyGetMass(Body(object)->WorldBody(), &got);
  // The spheres stay as the last case left them: both adding, with c at radius 30.
  EXPECT_NEAR(got.mass, 2.0 * (sphere(10) + sphere(30)), 1e-6);
}

TEST_F(PhysicsTest, AScaledBoneScalesTheWorldSizeButNotTheMass) {
  // The bone's scale of 2 doubles the world radius from 0.1 to 0.2, but the mass is still that of
  // a radius of 0.1.
  const int32_t object = Instance("big", R"(bone "b" { Pos = { 0, 0, 0 }; Scale = { 2, 2, 2 }; }
    physbody "body" { HostBone = "b"; }
    colsphere "ball" { Host = "body"; Radius = 10; })");
  Frame(0.0);
  EXPECT_NEAR(dGeomSphereGetRadius(Part<ColGeom>(object, "ball")->WorldGeom()), 0.2, 1e-6);
  dMass expected, got;
  dMassSetSphere(&expected, 2, 0.1);  // the default material's density
  dBodyGetMass(Body(object)->WorldBody(), &got);
  EXPECT_NEAR(got.mass, expected.mass, 1e-8);
}

TEST_F(PhysicsTest, RotationReadsBackInDegrees) {
  ColSphere sphere;
  // A rotation set in degrees reads back in degrees to within 1e-3.
  sphere.SetRotation({0.0f, 0.0f, 90.0f});
  ExpectNear(sphere.GetRotation(), {0.0f, 0.0f, 90.0f}, 1e-3f, "rotation");
  InlineString text;
  // A plane's text form must read back to the same plane.
  ASSERT_TRUE((ValueTraits<Plane>::ToText(Plane{0, 0, 1, -2.5f}, text)));
  Plane plane;
  ASSERT_TRUE(ValueTraits<Plane>::FromText(text.c_str(), plane)) << text.c_str();
  EXPECT_EQ(plane, (Plane{0, 0, 1, -2.5f}));
  // Three numbers are refused, since a plane needs four.
  EXPECT_FALSE(ValueTraits<Plane>::FromText("{ 0, 0, 1 }", plane));
}

TEST_F(PhysicsTest, InputTheWorldWouldAbortOnIsRefusedWithOneLineEach) {
  struct Case {
    const char* what;
    std::string children;     // after the body
    const char* refused;      // the object the line names
    const char* line;         // part of its text
  };
  // A translation of x = 30 in the offset's last row, which moves the box's mass off the body's
  // origin.
  const std::string offset = R"(OffsetTM = "1 0 0 0 0 1 0 0 0 0 1 0 30 0 0 1";)";
  const Case cases[] = {
      {"no mass", R"(physbody "odd" { Mass = 0; })", "odd", "its mass is refused"},
      {"bad inertia", R"(physbody "odd" { Inertia = "-1 0 0 0 1 0 0 0 1"; })", "odd", "its mass is refused"},
      {"mass off the origin", "colbox \"box\" { Host = \"body\"; " + offset + " }", "body", "centre of mass"},
      {"density 0", R"(physmaterial "air" { Density = 0; } colbox "box" { Host = "body"; Material = "air"; })", "box",
       "adds no mass"},
      {"radius 0", R"(colsphere "dot" { Host = "body"; Radius = 0; })", "dot", "collides with nothing"},
      {"box side 0", R"(colbox "flat" { Host = "body"; Extents = { 10, 0, 10 }; })", "flat", "collides with nothing"},
      {"negative radius", R"(colsphere "dot" { Host = "body"; Radius = -5; })", "dot", "negative"},
      {"radius past all reason", R"(colsphere "dot" { Host = "body"; Radius = 100000000000000000000000000000000000; })", "dot", "above 1e5 world units"},
      {"short capsule", R"(colcapsule "pill" { Host = "body"; Height = 50; Radius = 50; })", "pill", "two caps"},
      {"empty mesh", R"(colmesh "mesh" { })", "mesh", "triangles are missing"},
      {"zero normal", R"(colplane "flat" { Plane = { 0, 0, 0, 5 }; })", "flat", "no normal"},
      {"plane on a body", R"(colplane "flat" { Host = "body"; })", "flat", "cannot move with a body"},
  };
  // A counter that gives each case's object its own name.
  int32_t n = 0;
  for (const Case& c : cases) {
    LogCapture log;
    const int32_t object = Instance("case" + std::to_string(n++), std::string(kBody) + c.children);
    ASSERT_GE(object, 0) << c.what;
    // Three frames run, yet each case must still produce only one line. A refusal that was logged
    // on every frame would fail the check.
    for (int32_t i = 0; i < 3; ++i) Frame(0.01);
    ExpectOneLineNaming(log, Part(object, c.refused), c.line, c.what);
    // Whatever was refused, the object's position stays finite.
    EXPECT_TRUE(std::isfinite(physics_->GetPosition(object).z)) << c.what;
  }
}

TEST_F(PhysicsTest, ValuesPastWhatTheWorldHoldsKeepTheProgramRunningWithOneLineEach) {
  // A ball on a body over a crate on another body, over a floor; each case gives one value
  // from a script between frames or from the model file, and the world runs on.
  RegisterLuaModule();
  // The Lua server runs the case scripts against the physics object.
  auto* lua = Keep(new JLuaServer);
  lua->Init();
  struct Case {
    const char* what;
    std::string file;     // replaces the marked values of the model file
    const char* script;   // run on the physics object after a few frames; empty: none
    Vec3 bone_at;         // the ball's bone placed there after a few frames (its model instance moved)
    const char* refused;  // the object the one line names
    const char* line;     // part of its text
  };
  // Each row gives its value in exactly one way: as a script, as a bone position, or as file text.
  // The other fields are left empty.
  const Case cases[] = {
      {"script: Velocity of -1e30", "", R"(set("body", "Velocity", "{ 0, 0, -1e30 }"))", {}, "body", "past the world's bound"},
      {"script: Velocity of 3e38", "", R"(set("body", "Velocity", "{ 3e38, -3e38, 3e38 }"))", {}, "body", "past the world's bound"},
      {"script: Force of 3e38", "", R"(set("body", "Force", "{ 0, 3e38, 0 }"))", {}, "body", "past the world's bound"},
      {"script: Radius of 1e9", "", R"(set("ball", "Radius", "1e9"))", {}, "ball", "above 1e5 world units"},
      {"script: Extents of 1e9", "", R"(set("crate", "Extents", "{ 1e9, 1e9, 1e9 }"))", {}, "crate", "above 1e5 world units"},
      {"model instance at 3e38", "", "", {3e38f, 0, 0}, "body", "beyond the world's bound"},
      {"file: Velocity of -1e30", "Velocity = { 0, 0, -1" + std::string(30, '0') + " };", "", {}, "body", "past the world's bound"},
      {"file: Radius of 1e9", "@ball Radius = 1000000000;", "", {}, "ball", "above 1e5 world units"},
      {"file: bone at 3e38", "@bone Pos = { 0, 0, 3" + std::string(38, '0') + " };", "", {}, "body", "beyond the world's bound"},
      {"file: OffsetTM of no rotation beside a cylinder", R"(@crate OffsetTM = "0 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";)", "",
       {}, "crate", "OffsetTM has no rotation"},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    // The file's text goes where its mark says (the body's members without one).
    std::string body, ball, bone, crate;
    const std::string file = c.file;
    for (auto [mark, slot] : {std::pair<const char*, std::string*>{"@ball", &ball}, {"@bone", &bone}, {"@crate", &crate}}) {
      // rfind(mark, 0) == 0 holds only when the file text starts with the mark.
      if (file.rfind(mark, 0) == 0) *slot = file.substr(std::strlen(mark));
    }
    if (file.empty() || file[0] != '@') body = file;
    // The floor has no Host, so it stays a static geometry under both bodies.
    std::string children = R"(bone "b" { Pos = { 0, 0, 200 }; )" + bone + " } " +
                           R"(bone "c" { Pos = { 30, 0, 60 }; } )" +
                           R"(physbody "body" { HostBone = "b"; AutoDisable = false; )" + body + " } " +
                           R"(physbody "other" { HostBone = "c"; AutoDisable = false; } )" +
                           R"(colsphere "ball" { Host = "body"; Radius = 50; )" + ball + " } " +
                           R"(colbox "crate" { Host = "other"; Extents = { 40, 40, 40 }; )" + crate + " } " +
                           R"(colcylinder "drum" { Host = "other"; Height = 40; Radius = 30; } )" +
                           R"(colbox "floor" { Extents = { 2000, 2000, 10 }; OffsetTM = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 -5 1"; })";
    LogCapture log;
    const int32_t pose = Pose("case" + std::to_string(n++), children);
    const int32_t object = physics_->Instantiate(pose);
    ASSERT_GE(object, 0) << c.what;
    for (int32_t i = 0; i < 5; ++i) Frame(0.02);
    // An empty script means no script is run.
    if (*c.script) {
      InlineString result;
      lua->RunString(c.script, physics_->ObjectAt(object), &result);
    }
    // Only the "model instance at 3e38" case gives a nonzero x. It moves the ball's bone through
    // the model after the first five frames.
    if (c.bone_at.x != 0.0f) {
      models_->SetBoneMatrix(pose, Body(object)->BoneIndex(), Mat4::Compose({1, 1, 1}, Mat3::Identity(), c.bone_at), false);
    }
    // Thirty more frames must still produce only one line, and both bodies must end within
    // kWorldBound on every axis.
    for (int32_t i = 0; i < 30; ++i) Frame(0.02);
    ExpectOneLineNaming(log, Part(object, c.refused), c.line, c.what);
    for (const char* name : {"body", "other"}) {
      const dReal* at = dBodyGetPosition(Body(object, name)->WorldBody());
      for (int32_t i = 0; i < 3; ++i) EXPECT_LE(std::fabs(at[i]), kWorldBound) << c.what << ", " << name;
    }
    // The pose is released after each case, so the next case starts without it.
    physics_->ReleaseInstance(pose);
  }
}

TEST_F(PhysicsTest, ABodyCarriedPastTheWorldsBoundStopsOnIt) {
  const int32_t object = Instance("far", kBody);
  Frame(0.01);
  // A velocity of -1e30 in the engine carries the body far past the bound in a single frame.
  Body(object)->velocity = {0.0f, 0.0f, -1e30f};
  Frame(0.01);
  // The body stops on the bound: -kWorldBound in the world, which is -kWorldBound / 0.01 in the
  // engine, with its velocity set to zero.
  EXPECT_DOUBLE_EQ(dBodyGetPosition(Body(object)->WorldBody())[2], -kWorldBound);
  EXPECT_FLOAT_EQ(Body(object)->GetPosition().z, static_cast<float>(-kWorldBound / 0.01));
  ExpectNear(Body(object)->velocity, {0, 0, 0}, 0.0f, "stopped");
  // A velocity of +100 moves the body back inside the bound on the next frame.
  Body(object)->velocity = {0.0f, 0.0f, 100.0f};  // and moves on when sent back in
  Frame(0.01);
  EXPECT_GT(dBodyGetPosition(Body(object)->WorldBody())[2], -kWorldBound);
}

TEST_F(PhysicsTest, AMeshOutOfRangeIsRefusedAndAWholeOneCollides) {
  auto* model = ObjectCast<JModel>(Load(R"(model "meshes" { physbody "body" { } })"));
  struct Case {
    std::vector<int32_t> indices;
    bool made;
  };
  // The mesh has three vertices, so an index of 3, an index of -1, or only two indices each mean
  // no mesh is made. Only {0, 1, 2} collides.
  const Case cases[] = {{{0, 1, 2}, true}, {{0, 1, 3}, false}, {{0, 1}, false}, {{0, -1, 2}, false}};
  for (const Case& c : cases) {
    LogCapture log;
    // The mesh is added to the model for one case and removed afterwards, so the model never holds
    // more than one mesh.
    auto* mesh = new ColMesh;
    mesh->vertices = {{-100, -100, 0}, {100, -100, 0}, {0, 100, 0}};
    mesh->indices = c.indices;
    mesh->SetName("mesh");
    model->AddChild(mesh);
    model->InitTree();
    const int32_t object = physics_->Instantiate(models_->CreatePose(models_->LoadModel("meshes", model)));
    ASSERT_GE(object, 0);
    auto* copy = Part<ColMesh>(object, "mesh");
    ASSERT_NE(copy, nullptr);
    // The instance's mesh is a copy, and its indices must survive the copy through the mesh's
    // binary data.
    EXPECT_EQ(copy->indices, c.indices) << "copied through its binary data";
    EXPECT_EQ(copy->WorldGeom() != nullptr, c.made) << ::testing::PrintToString(c.indices);
    // The log mentions "no mesh is made" exactly when no world geometry exists.
    EXPECT_EQ(log.Contains("no mesh is made"), !c.made);
    model->RemoveChild(mesh);
  }
}

TEST_F(PhysicsTest, AGeometryWithoutABodyIsPlacedInTheWorldAtItsOffset) {
  // The wall has no Host. An x offset of 300 at the 0.01 scale places it at 3.0 in the world.
  const int32_t object = Instance("static", R"(colbox "wall" { OffsetTM = "1 0 0 0 0 1 0 0 0 0 1 0 300 0 0 1"; })");
  Frame(0.01);
  auto* wall = Part<ColGeom>(object, "wall");
  const dReal* position = dGeomGetPosition(wall->WorldGeom());
  EXPECT_NEAR(position[0], 3.0, 1e-6);
  wall->offset_tm.m[3][1] = 200.0f;  // a new place reaches the world at the next frame
  Frame(0.01);
  position = dGeomGetPosition(wall->WorldGeom());
  EXPECT_NEAR(position[0], 3.0, 1e-6);
  EXPECT_NEAR(position[1], 2.0, 1e-6);
  // At a scale of 0.02, the y offset of 200 becomes 4.0.
  physics_->world_scale_ = 0.02f;  // and so does a new scale
  Frame(0.01);
  EXPECT_NEAR(dGeomGetPosition(wall->WorldGeom())[1], 4.0, 1e-6);
}

TEST_F(PhysicsTest, DisablingAnObjectReachesEveryPartOnce) {
  const int32_t object = Instance("switch", std::string(kBody) + R"(colsphere "ball" { Host = "body"; })");
  // Turning off the object turns off the body and the ball at once. The world sees both as off
  // after the next frame.
  physics_->SetEnabled(object, false);
  EXPECT_FALSE(Body(object)->IsEnabled());
  EXPECT_FALSE(Part(object, "ball")->IsEnabled());
  Frame(0.01);
  EXPECT_EQ(dBodyIsEnabled(Body(object)->WorldBody()), 0);
  EXPECT_EQ(dGeomIsEnabled(Part<ColGeom>(object, "ball")->WorldGeom()), 0);
  // Only the body is turned back on. Turning off an object that is already off must leave this
  // body on.
  Body(object)->JObject::SetEnabled(true);
  physics_->SetEnabled(object, false);  // the object is off already: its parts are left alone
  EXPECT_TRUE(Body(object)->IsEnabled());
  // Turning the object back on re-enables the ball's geometry in the world after a frame.
  physics_->SetEnabled(object, true);
  Frame(0.01);
  EXPECT_NE(dGeomIsEnabled(Part<ColGeom>(object, "ball")->WorldGeom()), 0);
}

TEST_F(PhysicsTest, ContactsTheWorldCannotTakeAreDroppedOrNeverMadeWithOneLineAPair) {
  struct Case {
    const char* what;
    const char* children;
    const char* first;   // the geometries the one line names
    const char* second;  // null: the line is about the first alone
    const char* line;
  };
  // Rows with a second name are contact pairs that are dropped, and they raise the dropped-contact
  // count. Rows without one are single geometries that collide with nothing, and they leave the
  // count unchanged.
  const Case cases[] = {
      {"a ball with a cylinder on its own bone",
       R"(bone "b" { } physbody "body" { HostBone = "b"; } colsphere "ball" { Host = "body"; } colcylinder "drum" { Host = "b"; })",
       "ball", "drum", "not a finite point"},
      {"two bodies left at their default place",
       R"(physbody "body" { } physbody "other" { } colcylinder "drum" { Host = "other"; } colsphere "ball" { Host = "body"; })",
       "drum", "ball", "not a finite point"},
      {"a ball inside its body with a cylinder at the root",
       R"(physbody "body" { colsphere "inner" { Host = "body"; } } colcylinder "drum" { })", "inner", "drum",
       "not a finite point"},
      {"a box without depth against a cylinder",
       R"(physbody "body" { } colbox "flat" { Host = "body"; Extents = { 10, 0, 10 }; } colcylinder "drum" { })", "flat",
       nullptr, "collides with nothing"},
      {"a cylinder of no length against a capsule",
       R"(physbody "body" { } colcylinder "disc" { Host = "body"; Height = 0; } colcapsule "pill" { })", "disc", nullptr,
       "collides with nothing"},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    LogCapture log;
    // The count before this case, so only the contacts dropped by this case are counted.
    const int32_t dropped = physics_->DroppedContacts();
    const int32_t object = Instance("odd" + std::to_string(n++), c.children);
    ASSERT_GE(object, 0) << c.what;
    for (int32_t i = 0; i < 5; ++i) Frame(0.02);
    const auto lines = log.Messages();
    ASSERT_EQ(lines.size(), 1u) << c.what << ": " << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(c.line), std::string::npos) << c.what << ": " << lines[0];
    // Each named geometry's full path must appear as "<path>" in the one line. A null second name
    // is skipped.
    for (const char* named : {c.first, c.second}) {
      if (!named) continue;
      InlineString path;
      Part(object, named)->GetFullPath(path);
      EXPECT_NE(lines[0].find(std::string("<") + path.c_str() + ">"), std::string::npos) << c.what << ": " << lines[0];
    }
    EXPECT_EQ(physics_->DroppedContacts() > dropped, c.second != nullptr) << c.what;
    // All bodies of the object must keep a finite position and angular velocity.
    ForEachDescendant(physics_->ObjectAt(object), [&](JObject* part) {
      if (auto* body = ObjectCast<PhysBody>(part)) {
        EXPECT_TRUE(IsFinite(FromOde(dBodyGetPosition(body->WorldBody())))) << c.what;
        EXPECT_TRUE(IsFinite(FromOde(dBodyGetAngularVel(body->WorldBody())))) << c.what;
      }
    });
    physics_->ReleaseInstance(physics_->ObjectAt(object)->Pose());
  }
}

TEST_F(PhysicsTest, AGeometryIsHostedByABodyOfItsOwnObjectOnly) {
  // Gravity of -981 along z makes the body with the ball fall.
  physics_->SetGravity({0.0f, 0.0f, -981.0f});
  // A ball falling on a body named "body", instanced first.
  const int32_t falling = Instance("falling", std::string(kBody) + R"(colsphere "ball" { Host = "body"; })");
  // A box on its model's bone "body", which the model has no body of that name for.
  const int32_t boxed =
      Instance("boxed", R"(bone "body" { Pos = { 0, 0, 500 }; } colbox "box" { Host = "body"; Extents = { 10, 10, 10 }; })");
  // Templates listing the geometry before its body, instanced twice.
  const std::string late = R"(colsphere "ball" { Host = "body"; Radius = 20; } bone "b" { } physbody "body" { HostBone = "b"; })";
  // The same template is instanced twice. Each copy's ball must be hosted by the body of its own
  // copy, even though the ball is listed before that body.
  const int32_t late1 = Instance("late", late);
  const int32_t late2 = Instance("late", late);
  for (int32_t i = 0; i < 10; ++i) Frame(0.02);

  auto* box = Part<ColGeom>(boxed, "box");
  // The box's Host names its bone "body", but its object has no body of that name. The box
  // therefore stays unhosted in the world and keeps its bone's height of 500.
  EXPECT_EQ(box->HostBody(), nullptr);
  EXPECT_EQ(dGeomGetBody(box->WorldGeom()), nullptr);
  EXPECT_NEAR(box->World().m[3][2], 500.0f, 1e-3f) << "on its bone, not on the falling body";
  // The ball's body has fallen more than 10 below its start.
  EXPECT_LT(physics_->GetPosition(falling).z, -10.0f);

  for (const int32_t object : {late1, late2}) {
    auto* ball = Part<ColGeom>(object, "ball");
    EXPECT_EQ(ball->HostBody(), Body(object)) << "object " << object;
    EXPECT_EQ(dGeomGetBody(ball->WorldGeom()), Body(object)->WorldBody()) << "object " << object;
    dMass mass;
    dBodyGetMass(Body(object)->WorldBody(), &mass);
    dMass sphere;
    // A radius of 20 is 0.2 in the world, at the default density of 2. The ball's mass alone sets
    // the body's mass.
    dMassSetSphere(&sphere, 2.0, 0.2);
    EXPECT_NEAR(mass.mass, sphere.mass, 1e-6 * sphere.mass) << "object " << object << ": the ball's mass";
  }
}
