// The physics server's cost over the bare ODE world it stands on, in one run: 500 bodies,
// boxes and spheres in a grid above a ground plane, falling, colliding and coming to rest,
// stepped for two simulated seconds. The engine side runs frames of 0.02 s through the server
// (each entity pushed, two fixed steps, each pulled, every body moving the bone of its model
// instance); the bare side builds the same world with ODE calls and runs the same steps with
// the same contact handling. The sides alternate, each round building its world anew, and
// only the stepping is timed, in this thread's processor time: the engine's world is built
// when its first push has given ODE the bodies' masses and places, so one frame of no time
// runs before the timing. Steps per second for both and their ratio (engine over bare; 1
// means no overhead), over ten rounds a side.
//
// The ratio measures the server's own cost only when both sides ask ODE for the same work, and
// a pile of bodies amplifies the least difference into other contacts and other bodies coming
// to rest. So the bare side hands ODE the very values the server does: the server keeps its
// world and material values (ERP, CFM, gravity times WorldScale, friction, bounce, softness,
// slip) in float, and the bare side gives the same float-rounded values, not the exact decimal
// ones. And each round starts ODE's random numbers (which its QuickStep stepper uses to reorder
// constraints) from the same seed, since the sides would otherwise go on from wherever the
// other side's round left them. The engine's ground is a plane without a body, as the bare
// one is (a body there would fall for ever beside the pile). The counter same_world is 1 when
// every body of both sides ends each round where the other side's does, to the bit.
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "bench/thread_time.h"
#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "platform/system/debug_output.h"
#include "render/models/model.h"
#include "render/modelserver/model_server.h"
#include "render/render_module.h"
#include "scene/clock/traversal_context.h"
#include "sim/physics/bodies/phys_body.h"
#include "sim/physics/bodies/phys_object.h"
#include "sim/physics/physics_module.h"
#include "sim/physics/server/physics_server.h"

namespace {

constexpr int kBodies = 500;
constexpr int kColumns = 25;        // the grid is 25 x 20
constexpr float kSpacing = 60.0f;   // engine units (centimetres)
constexpr float kBoxSide = 40.0f;
constexpr float kRadius = 20.0f;
constexpr float kScale = 0.01f;     // the server's WorldScale
constexpr float kStep = 0.01f;      // the server's StepSize
constexpr double kFrame = 0.02;
constexpr int kFrames = 100;        // two seconds
constexpr int kSteps = 2 * kFrames;
constexpr int kMaxContacts = 256;
constexpr unsigned long kSeed = 0;  // of ODE's random numbers, at the start of each round's steps

// Where each body ends a round, in world units, body by body.
using Ends = std::vector<std::array<dReal, 3>>;
void AddEnd(Ends& ends, dBodyID body) {
  const dReal* p = dBodyGetPosition(body);
  ends.push_back({p[0], p[1], p[2]});
}

// Where body i starts, in engine units: rows of the grid at three heights.
Vec3 Start(int i) {
  const int column = i % kColumns, row = i / kColumns;
  return {(static_cast<float>(column) - kColumns / 2) * kSpacing, (static_cast<float>(row) - 10) * kSpacing,
          100.0f + 60.0f * static_cast<float>(i % 3)};
}
bool IsBox(int i) { return i % 2 == 0; }

// ---- the engine side ----

struct Engine {
  Engine() {
    platform::SetDebugSink([](std::string_view) {});
    RegisterClassOf<JObject>("JObject");
    RegisterClassOf<JSignalServer>("JSignalServer");
    RegisterClassOf<JPersistServer>("JPersistServer");
    RegisterModelClasses();
    RegisterPhysicsModule();
    (new JSignalServer)->AddRef();
    (new JPersistServer)->AddRef();
    models = new JModelServer;
    models->AddRef();
    const std::string body = "physbody \"body\" { HostBone = \"b\"; } ";
    crate = Give("crate", body + "colbox \"shape\" { Host = \"body\"; Extents = { 40, 40, 40 }; }");
    ball = Give("ball", body + "colsphere \"shape\" { Host = \"body\"; Radius = 20; }");
    ground = Give("ground", "colplane \"ground\" { }");  // no body: the bare ground has none either
  }
  int32_t Give(const char* name, const std::string& entities) {
    const std::string text = std::string("model \"") + name + "\" { bone \"b\" { } " + entities + " }";
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    auto* model = ObjectCast<JModel>(g_persist_interface->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr));
    model->AddRef();
    model->InitTree();
    return models->LoadModel(name, model);
  }
  // A new server with the ground and the 500 bodies at their starts.
  PhysicsServer* Build() {
    auto* server = new PhysicsServer;
    server->AddRef();
    server->Open();
    server->SetGravity({0.0f, 0.0f, -981.0f});
    server->Instantiate(models->CreatePose(ground));
    for (int i = 0; i < kBodies; ++i) {
      const int32_t pose = models->CreatePose(IsBox(i) ? crate : ball);
      models->SetBoneMatrix(pose, 0, Mat4::Compose({1, 1, 1}, Mat3::Identity(), Start(i)), false);
      server->Instantiate(pose);
    }
    return server;
  }
  static Engine& Instance() {
    static Engine engine;
    return engine;
  }
  JModelServer* models = nullptr;
  int32_t crate = -1, ball = -1, ground = -1;
};

double EngineRound(Ends& ends) {
  PhysicsServer* server = Engine::Instance().Build();
  // The world takes the bodies' masses and places at the server's first push, as the bare side
  // gives them while it builds: a frame of no time does that before the timing starts.
  TraversalStack::Instance().Base().DeltaTime = 0.0;
  server->Update();
  TraversalStack::Instance().Base().DeltaTime = kFrame;
  dRandSetSeed(kSeed);
  const double start = ThreadSeconds();
  for (int frame = 0; frame < kFrames; ++frame) server->Update();
  const double seconds = ThreadSeconds() - start;
  for (int32_t i = 0; i < server->NumObjects(); ++i) {
    if (const PhysBody* body = server->ObjectAt(i)->GetRootBody()) AddEnd(ends, body->WorldBody());
  }
  server->Release();
  return seconds;
}

// ---- the bare side ----

struct Bare {
  dWorldID world = nullptr;
  dSpaceID space = nullptr;
  dJointGroupID contacts = nullptr;
  int32_t made = 0;
  dContact scratch[kMaxContacts];
  std::vector<dBodyID> bodies;

  Bare() {
    dInitODE();
    world = dWorldCreate();
    space = dHashSpaceCreate(nullptr);
    contacts = dJointGroupCreate(0);
    dWorldSetAutoDisableFlag(world, 1);
    dWorldSetAutoDisableAverageSamplesCount(world, 1);
    // The server's values, float-rounded as it keeps them (see the top).
    dWorldSetERP(world, 0.9f);
    dWorldSetCFM(world, 0.001f);
    dWorldSetGravity(world, 0, 0, -981.0f * kScale);
    dWorldSetQuickStepNumIterations(world, 10);
    dCreatePlane(space, 0, 0, 1, 0);
    for (int i = 0; i < kBodies; ++i) {
      dBodyID body = dBodyCreate(world);
      bodies.push_back(body);
      dMass mass;
      dGeomID geom;
      if (IsBox(i)) {
        const double side = kBoxSide * kScale;
        geom = dCreateBox(space, side, side, side);
        dMassSetBox(&mass, 2.0, side, side, side);
      } else {
        geom = dCreateSphere(space, kRadius * kScale);
        dMassSetSphere(&mass, 2.0, kRadius * kScale);
      }
      dGeomSetBody(geom, body);
      dBodySetMass(body, &mass);
      const Vec3 p = Start(i) * kScale;
      dBodySetPosition(body, p.x, p.y, p.z);
    }
  }
  ~Bare() {
    dJointGroupDestroy(contacts);
    dSpaceDestroy(space);
    dWorldDestroy(world);
    dCloseODE();
  }
  static void Near(void* data, dGeomID g1, dGeomID g2) {
    auto& bare = *static_cast<Bare*>(data);
    dBodyID b1 = dGeomGetBody(g1), b2 = dGeomGetBody(g2);
    if (!b1 && !b2) return;
    if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;
    const int n = std::min(dCollide(g1, g2, kMaxContacts, &bare.scratch[0].geom, sizeof(dContact)),
                           kMaxContacts - bare.made);
    for (int i = 0; i < n; ++i) {
      dContact& contact = bare.scratch[i];
      contact.surface = {};
      contact.surface.mode = dContactBounce | dContactSoftERP | dContactSoftCFM;
      contact.surface.mu = contact.surface.mu2 = 0.2f;  // the default material's, as floats
      contact.surface.bounce = 0.3f;
      contact.surface.bounce_vel = 0.5f;
      contact.surface.soft_erp = 0.96f;
      contact.surface.soft_cfm = 0.05f;
      contact.surface.slip1 = contact.surface.slip2 = 0.1f;
      ++bare.made;
      dJointAttach(dJointCreateContact(bare.world, bare.contacts, &contact), b1, b2);
    }
  }
  void Step() {
    dJointGroupEmpty(contacts);
    made = 0;
    dSpaceCollide(space, this, &Near);
    dWorldQuickStep(world, kStep);
  }
};

double BareRound(Ends& ends) {
  Bare bare;
  dRandSetSeed(kSeed);
  const double start = ThreadSeconds();
  for (int step = 0; step < kSteps; ++step) bare.Step();
  const double seconds = ThreadSeconds() - start;
  for (dBodyID body : bare.bodies) AddEnd(ends, body);
  return seconds;
}

void BM_PhysicsServerAgainstBareOde(benchmark::State& state) {
  double engine = 0.0, bare = 0.0;
  bool same_world = true;
  for (auto _ : state) {
    Ends engine_ends, bare_ends;
    engine += EngineRound(engine_ends);
    bare += BareRound(bare_ends);
    same_world = same_world && engine_ends == bare_ends;
  }
  const double steps = static_cast<double>(kSteps) * static_cast<double>(state.iterations());
  state.counters["engine_steps_per_s"] = steps / engine;
  state.counters["bare_steps_per_s"] = steps / bare;
  state.counters["engine_vs_bare_ratio"] = bare / engine;
  state.counters["same_world"] = same_world ? 1.0 : 0.0;
}
BENCHMARK(BM_PhysicsServerAgainstBareOde)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
