#pragma once
// The particle module on a registry with a persist server whose object files are texts held
// by the test (Files: name -> JML), and the real particle server. A recording operator,
// "psprobe", notes every Apply it gets: the step length, the flags, the particles it saw and
// those born in the step.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "platform/system/random.h"
#include "sim/particles/emitters/ps_emitter.h"
#include "sim/particles/particle_module.h"
#include "sim/particles/server/particle_server.h"
#include "support/registry_fixture.h"

// Object files from a map of texts; counts the loads.
class TextPersist : public JPersistServer {
 public:
  JObject* Load(const char* name, JObject* target) override {
    ++loads;
    auto found = files.find(name ? name : "");
    if (found == files.end()) return nullptr;
    MemInStream in(found->second.data(), static_cast<int32_t>(found->second.size()));
    return LoadFromStream(in, ObjectFileKind::Jml, target, nullptr);
  }
  std::map<std::string, std::string> files;
  int loads = 0;
};

class PSProbe : public PSOperator {
  ENGINE_CLASS(PSProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("PSOperator"); }
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer&) override {
    int seen = 0, born = 0;
    for (const Particle* p = instance.first; p; p = p->next) {
      ++seen;
      born += (p->Extra().flags & kParticleBorn) != 0;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%g/%d seen %d born %d", static_cast<double>(dt), flags, seen, born);
    notes.push_back(text);
  }
  std::vector<std::string> notes;
};

class ParticleTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterServerClasses();
    RegisterParticleModule();
    RegisterClassOf<PSProbe>("PSProbe");
    platform::SeedRandom(7);
    persist_ = Keep(new TextPersist);
    server_ = Keep(new ParticleServer);
    server_->Init();
  }

  // Loads the system text under the name; its index.
  int32_t System(const std::string& name, const std::string& jml) {
    persist_->files[name] = jml;
    return server_->LoadSystem(name.c_str());
  }
  // A root instance of a new system made of the text.
  ParticleInstance* Instance(const std::string& jml, int32_t* handle = nullptr) {
    const int32_t h = server_->CreateInstance(System("s" + std::to_string(++systems_), jml));
    if (handle) *handle = h;
    return server_->Resolve(h);
  }
  // One step of the instance's own system.
  bool Step(ParticleInstance* instance, float dt = 0.05f, int32_t flags = kStepSimulate) {
    return instance->system->Update(*instance, dt, flags, *server_);
  }
  static int Count(const ParticleInstance* instance) {
    int n = 0;
    for (const Particle* p = instance->first; p; p = p->next) ++n;
    return n;
  }
  static int Children(const ParticleInstance* instance) {
    int n = 0;
    for (const ParticleInstance* c = instance->first_child; c; c = c->next_sibling) ++n;
    return n;
  }
  static PSProbe* Probe(const char* name) {
    return ObjectCast<PSProbe>(ClassRegistry::Instance().FindObject(name, nullptr, nullptr));
  }

  TextPersist* persist_ = nullptr;
  ParticleServer* server_ = nullptr;
  int systems_ = 0;
};
