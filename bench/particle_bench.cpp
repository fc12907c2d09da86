// 100,000 live particles of one instance moved and aged by the particle server, one step an
// update without drawing, beside a bare loop doing the same arithmetic on plain arrays (the
// age, the position by the velocity, the three angles by the angular velocity, the death
// test). One run of each; prints particles per millisecond for both and the server's rate as
// a share of the bare loop's (the goal is 0.5 or more). Then the same instance moved and
// drawn as 2-pixel screen sprites of the "particles" pack through the draw server on the
// real device, each update a frame.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "bench/draw_bench_scene.h"
#include "core/files/stream.h"
#include "platform/system/random.h"
#include "sim/particles/emitters/ps_emitter.h"
#include "sim/particles/particle_module.h"
#include "sim/particles/server/particle_server.h"

namespace {

constexpr int kParticles = 100000;
constexpr int kUpdates = 400;
constexpr float kStep = 0.04f;  // under the server's fixed step: one step an update

// The system: one burst of 100,000 long-lived particles on 2-pixel sprites.
constexpr const char* kSystem =
    R"(psemitter "swarm" { EmitMode = Burst; Rate = 100000; Period = 1000000; LifeTime = 1000000; Size = {2, 2, 2}
         pssprite "draw" { Frame = 0 } })";

// The object file "swarm" is the text above.
class SystemPersist : public JPersistServer {
 public:
  JObject* Load(const char* name, JObject* target) override {
    if (!name || std::string(name) != "swarm") return nullptr;
    const std::string text = kSystem;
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

  bool Open() {
    RegisterParticleModule();
    (persist = new SystemPersist)->AddRef();
    (server = new ParticleServer)->AddRef();
    instance = server->CreateInstance(server->LoadSystem("swarm"));
    if (!server->UpdateInstance(instance, time, nullptr, 1, 1, 0)) return false;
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

double server_rate = 0.0;  // particles per millisecond

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Particles per millisecond of the thread's processor time over the benchmark's iterations,
// so other programs on the machine do not change the figure.
template <class Update>
double ParticlesPerMs(benchmark::State& state, Update update) {
  const double start = ThreadSeconds();
  for (auto _ : state) update();
  const double seconds = ThreadSeconds() - start;
  return seconds > 0.0 ? static_cast<double>(state.iterations()) * kParticles / seconds / 1000.0 : 0.0;
}

void BM_ParticleServerUpdate(benchmark::State& state) {
  RegisterClassOf<JObject>("JObject");
  RegisterClassOf<JPersistServer>("JPersistServer");
  {
    Swarm swarm;
    if (!swarm.Open()) {
      state.SkipWithError("the swarm did not start");
      return;
    }
    swarm.server->SetFinalStepFlags(kStepSimulate);
    for (int i = 0; i < 20; ++i) swarm.Update();  // warm
    server_rate = ParticlesPerMs(state, [&] { swarm.Update(); });
  }
  ClassRegistry::Instance().Reset();
  state.counters["particles_per_ms"] = server_rate;
}
BENCHMARK(BM_ParticleServerUpdate)->Iterations(kUpdates)->Unit(benchmark::kMillisecond);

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
  void Step(float dt) {
    for (int i = 0; i < kParticles; ++i) {
      age[i] += dt;
      position[i] += velocity[i] * dt;
      rotation[i].x += angular_velocity[i].y * dt;
      rotation[i].y += angular_velocity[i].z * dt;
      rotation[i].z += angular_velocity[i].x * dt;
      if (age[i] >= life[i]) flags[i] |= 1u;
    }
  }
};

void BM_BareParticleLoop(benchmark::State& state) {
  BareParticles bare;
  for (int i = 0; i < 20; ++i) bare.Step(kStep);
  const double rate = ParticlesPerMs(state, [&] {
    bare.Step(kStep);
    benchmark::DoNotOptimize(bare.position.data());
    benchmark::DoNotOptimize(bare.flags.data());
    benchmark::ClobberMemory();
  });
  state.counters["particles_per_ms"] = rate;
  if (rate > 0.0) state.counters["server_vs_bare_ratio"] = server_rate / rate;
}
BENCHMARK(BM_BareParticleLoop)->Iterations(kUpdates)->Unit(benchmark::kMillisecond);

void BM_ParticleServerUpdateAndDraw(benchmark::State& state) {
  DrawBenchScene scene;
  if (!OpenedOrSkipped(scene, state)) return;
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
