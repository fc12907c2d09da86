// 100,000 live particles of one instance moved and aged by the particle server, one step an
// update without drawing, beside a bare loop doing the same arithmetic on plain arrays (the
// age, the position by the velocity, the three angles by the angular velocity, the death
// test), the two taking turns inside one loop, each timed in the thread's processor time;
// prints particles per millisecond for both and the server's rate as a share of the bare
// loop's (the goal is 0.5 or more). The same pair with a realistic set of operators. Then the
// same instance moved and drawn as 2-pixel screen sprites of the "particles" pack through the
// draw server on the real device, each update a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/draw_bench_scene.h"
#include "bench/thread_time.h"
#include "core/files/stream.h"
#include "platform/system/random.h"
#include "sim/particles/emitters/ps_emitter.h"
#include "sim/particles/particle_module.h"
#include "sim/particles/server/particle_server.h"
#include "sim/particles/values/particle_values.h"

namespace {

constexpr int kParticles = 100000;
constexpr int kUpdates = 400;
constexpr float kStep = 0.04f;  // under the server's fixed step: one step an update

// The systems: one burst of 100,000 long-lived particles on 2-pixel sprites; the same with
// lives of 50 to 150 s shaped by operators.
constexpr const char* kSwarm =
    R"(psemitter "swarm" { EmitMode = Burst; Rate = 100000; Period = 1000000; LifeTime = 1000000; Size = {2, 2, 2}
         pssprite "draw" { Frame = 0 } })";
constexpr const char* kShapedSwarm =
    R"(psemitter "shaped" { EmitMode = Burst; Rate = 100000; Period = 1000000; LifeTime = 100; LifeTimeD = 50
         pssphereplacer "place" { Radius = 50 } psshot "shoot" { Velocity = 20; VelocityD = 5 }
         psforce "fall" { Force = {0, 0, -9.81} } psvelramp "speed" { Ramp = {{0, 20}, {0.5, 10}, {1, 0}} }
         psalpharamp "fade" { Ramp = {{0, 0}, {0.1, 1}, {0.8, 1}, {1, 0}}; Relative = false }
         pscolorramp "tint" { Ramp = {{0, 0xffff80}, {0.5, 0xff8000}, {1, 0x402000}} }
         pssprite "draw" { Frame = 0 } })";
constexpr const char* kVelocityRamp = "{{0, 20}, {0.5, 10}, {1, 0}}";
constexpr const char* kAlphaRamp = "{{0, 0}, {0.1, 1}, {0.8, 1}, {1, 0}}";
constexpr const char* kColorRamp = "{{0, 0xffff80}, {0.5, 0xff8000}, {1, 0x402000}}";

// The object files "swarm" and "shaped" are the texts above (beside a file server, "swarm" is
// also written among its media).
class SystemPersist : public JPersistServer {
 public:
  JObject* Load(const char* name, JObject* target) override {
    if (!name) return nullptr;
    const std::string text = std::string(name) == "swarm" ? kSwarm : std::string(name) == "shaped" ? kShapedSwarm : "";
    if (text.empty()) return nullptr;
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    return LoadFromStream(in, ObjectFileKind::Jml, target, nullptr);
  }
};

float Unit() { return static_cast<float>(platform::RandomUnit()) * 2.0f - 1.0f; }

// The server with the swarm emitted and set moving; drawing uses the scene's draw server
// when one is open.
struct Swarm {
  SystemPersist* persist = nullptr;
  ParticleServer* server = nullptr;
  int32_t instance = -1;
  float time = 0.0f;

  bool Open(const char* system = "swarm") {
    RegisterParticleModule();
    (persist = new SystemPersist)->AddRef();
    (server = new ParticleServer)->AddRef();
    instance = server->CreateInstance(server->LoadSystem(system));
    if (!server->UpdateInstance(instance, time, nullptr, 1, 1, 0)) return false;
    if (std::string(system) != "swarm") {
      Update();  // placed and shot
      return server->LiveParticles() == kParticles;
    }
    ParticleInstance* record = server->Resolve(instance);
    platform::SeedRandom(3);
    for (Particle* p = record->first; p; p = p->next) {
      p->position = Vec3{400.0f + 300.0f * Unit(), 300.0f + 200.0f * Unit(), 0.0f};
      p->velocity = Vec3{20.0f * Unit(), 20.0f * Unit(), 0.0f};
      p->angular_velocity = Vec3{0.0f, 0.0f, Unit()};
    }
    return server->LiveParticles() == kParticles;
  }
  void Update() { server->UpdateInstance(instance, time += kStep, nullptr, 1, 1, 0); }
  ~Swarm() {
    if (server) server->Release();
    if (persist) persist->Release();
  }
};

// The particle arithmetic on plain arrays, one array a field.
struct BareParticles {
  std::vector<Vec3> position, velocity, rotation, angular_velocity;
  std::vector<float> age, life;
  std::vector<uint32_t> flags;

  BareParticles()
      : position(kParticles), velocity(kParticles), rotation(kParticles), angular_velocity(kParticles),
        age(kParticles), life(kParticles, 1000000.0f), flags(kParticles) {
    platform::SeedRandom(3);
    for (int i = 0; i < kParticles; ++i) {
      position[i] = Vec3{400.0f + 300.0f * Unit(), 300.0f + 200.0f * Unit(), 0.0f};
      velocity[i] = Vec3{20.0f * Unit(), 20.0f * Unit(), 0.0f};
      angular_velocity[i] = Vec3{0.0f, 0.0f, Unit()};
    }
  }
  void Move(int i, float dt) {
    age[i] += dt;
    position[i] += velocity[i] * dt;
    rotation[i].x += angular_velocity[i].y * dt;
    rotation[i].y += angular_velocity[i].z * dt;
    rotation[i].z += angular_velocity[i].x * dt;
    if (age[i] >= life[i]) flags[i] |= 1u;
  }
  // The same as Move on every particle, through the arrays' own pointers so that the loop is
  // vectorised as a hand-written one would be.
  void Step(float dt) {
    float* a = age.data();
    const float* l = life.data();
    Vec3* p = position.data();
    const Vec3* v = velocity.data();
    Vec3* r = rotation.data();
    const Vec3* w = angular_velocity.data();
    uint32_t* f = flags.data();
    for (int i = 0; i < kParticles; ++i) {
      a[i] += dt;
      p[i] += v[i] * dt;
      r[i].x += w[i].y * dt;
      r[i].y += w[i].z * dt;
      r[i].z += w[i].x * dt;
      if (a[i] >= l[i]) f[i] |= 1u;
    }
  }
};

// The server's updates of the system's instance (without drawing) and the bare loop's steps
// by turns, each timed in the thread's processor time.
template <class Bare>
void ServerOverBare(benchmark::State& state, const char* system) {
  RegisterClassOf<JObject>("JObject");
  RegisterClassOf<JPersistServer>("JPersistServer");
  {
    Swarm swarm;
    if (swarm.Open(system)) {
      Bare bare;
      swarm.server->SetFinalStepFlags(kStepSimulate);
      for (int i = 0; i < 20; ++i) {  // warm
        swarm.Update();
        bare.Step(kStep);
      }
      double server_seconds = 0.0, bare_seconds = 0.0;
      for (auto _ : state) {
        const double start = ThreadSeconds();
        swarm.Update();
        const double middle = ThreadSeconds();
        bare.Step(kStep);
        benchmark::DoNotOptimize(bare.position.data());
        benchmark::DoNotOptimize(bare.flags.data());
        benchmark::ClobberMemory();
        server_seconds += middle - start;
        bare_seconds += ThreadSeconds() - middle;
      }
      const double particles = static_cast<double>(state.iterations()) * kParticles;
      state.counters["server_particles_per_ms"] = particles / (server_seconds * 1000.0);
      state.counters["bare_particles_per_ms"] = particles / (bare_seconds * 1000.0);
      state.counters["server_vs_bare_ratio"] = bare_seconds / server_seconds;
    } else {
      state.SkipWithError("the swarm did not start");
    }
  }
  ClassRegistry::Instance().Reset();
}

void BM_ParticleServerUpdateOverBareLoop(benchmark::State& state) { ServerOverBare<BareParticles>(state, "swarm"); }
BENCHMARK(BM_ParticleServerUpdateOverBareLoop)->Iterations(kUpdates)->Unit(benchmark::kMillisecond);

// The bare loop with the operators' arithmetic: the force, the speed from a ramp over the
// life, the alpha and the colour from theirs.
struct ShapedBareParticles : BareParticles {
  std::vector<uint32_t> color;
  Ramp speed, alpha;
  ColorRamp tint;

  ShapedBareParticles() : color(kParticles, 0xffffffffu) {
    ValueTraits<Ramp>::FromText(kVelocityRamp, speed);
    ValueTraits<Ramp>::FromText(kAlphaRamp, alpha);
    ValueTraits<ColorRamp>::FromText(kColorRamp, tint);
    for (int i = 0; i < kParticles; ++i) {
      life[i] = 50.0f + 100.0f * static_cast<float>(platform::RandomUnit());
      velocity[i] = Vec3{Unit(), Unit(), Unit()} * 20.0f;
    }
  }
  void Step(float dt) {
    const Vec3 force = Vec3{0, 0, -9.81f} * dt;
    for (int i = 0; i < kParticles; ++i) {
      Move(i, dt);
      velocity[i] += force;
      const float t = std::min(age[i] / life[i], 1.0f);  // a life that ran out stands at the ramps' end
      Vec3& v = velocity[i];
      if (v.Normalize() != 0.0f) v *= speed.Evaluate(t);
      const uint32_t rgb = tint.Evaluate(t);
      color[i] = (uint32_t{UnitToByte(alpha.Evaluate(t))} << 24) | (rgb & 0x00ffffffu);
    }
  }
};

void BM_ParticleServerUpdateWithOperatorsOverBareLoop(benchmark::State& state) {
  ServerOverBare<ShapedBareParticles>(state, "shaped");
}
BENCHMARK(BM_ParticleServerUpdateWithOperatorsOverBareLoop)->Iterations(kUpdates / 4)->Unit(benchmark::kMillisecond);

void BM_ParticleServerUpdateAndDraw(benchmark::State& state) {
  DrawBenchScene scene;
  if (!OpenedOrSkipped(scene, state)) return;
  // With a file server open, a system is loaded only when its object file is among the media.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "particle_bench_media";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::ofstream(folder / "swarm.tjml") << kSwarm;
  if (!scene.files->AddSearchPath(folder.string().c_str())) {
    state.SkipWithError("the swarm's folder could not be searched");
    return;
  }
  Swarm swarm;
  if (!swarm.Open()) {
    state.SkipWithError("the swarm did not start");
    return;
  }
  for (int i = 0; i < 3; ++i) scene.Frame([&] { swarm.Update(); });  // warm
  const double fps = FramesPerSecond(state, [&] { scene.Frame([&] { swarm.Update(); }); });
  state.counters["particles_per_ms"] = fps * kParticles / 1000.0;
  state.counters["frames_per_second"] = fps;
}
BENCHMARK(BM_ParticleServerUpdateAndDraw)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
