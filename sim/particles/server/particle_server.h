#pragma once
// ParticleServer ("particleserver", named "particle"): keeps every particle system loaded so
// far (an object tree whose root is a PSEmitter, loaded once by name and shared by all its
// instances, a child of the server and held by its system list) and runs their instances
// (see ParticleInterface). Particles and instances come from pools that grow by 512 records
// and reuse the last returned first. An instance advances in fixed steps (0.05 s by default),
// simulating only, then one last step of what is left with the final step flags (3: simulate
// and draw); the catch-up steps of one update are bounded, and time beyond them is skipped:
// nothing moves or is emitted for it.
// A name that does not load, or whose root is not an emitter, is not read again until the
// scripts are reloaded; a root that is not an emitter is logged once. The server has no
// per-frame work of its own.
//
// What an instance may ask for is bounded (ParticleLimits): the particles one emitter makes in
// one step, and the particles and sub-emitter instances alive at once in a root instance
// counted together with all its sub-emitter instances. A system that asks for more gets what
// the limits leave, and is named in the log once.
//
// Root instances are addressed by handles of a slot and a generation, so a handle whose
// instance is gone is ignored. Sub-emitter instances have no handle: they end themselves, or
// with their parent.
#include <cstdint>
#include <vector>

#include "core/base/known_failures.h"
#include "core/interfaces/particle_interface.h"
#include "core/objects/object.h"
#include "sim/particles/server/particle_records.h"
#include "sim/particles/server/linked_record_pool.h"

// Operator flag bits, handed to every operator's Apply.
enum ParticleStepFlag : int32_t { kStepRender = 1, kStepSimulate = 2 };

struct ParticleLimits {
  int32_t per_step = 100000;       // particles one emitter makes in one step
  int32_t live = 100000;           // particles alive in a root instance with its sub-emitter instances
  int32_t sub_instances = 10000;   // sub-emitter instances alive under one root instance
};

class ParticleServer : public JObject, public ParticleInterface {
  ENGINE_CLASS(ParticleServer)

  static constexpr float kDefaultStep = 0.05f;
  static constexpr int32_t kMaxCatchUpSteps = 200;  // simulate-only steps of one update at most

  ParticleServer();            // names itself "particle" and becomes the published particle server
  ~ParticleServer() override;  // frees both pools and drops the list's references

  void Describe(ClassInfo& info) override;  // the method "ReloadScripts"
  void Init() override;                     // names the server "particle" again

  // ParticleInterface.
  int32_t LoadSystem(const char* name) override;
  int32_t CreateInstance(int32_t system) override;
  void DestroyInstance(int32_t instance) override;
  void FreePools() override;
  bool UpdateInstance(int32_t instance, float time, const Vec3* position, float scale, float alpha,
                      int32_t reserved) override;
  void SetFinalStepFlags(int32_t flags) override { final_step_flags_ = flags; }
  void SetStepRate(float steps_per_second) override;
  void ReloadScripts() override;
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool IsEnabled() override { return enabled_; }
  int32_t GetReloadCount() override { return reload_count_; }

  // For the emitters and operators of a running step.
  // A sub-emitter instance of the parent driven by the emitter, first in the parent's list;
  // null when the root instance has as many as the limits allow.
  ParticleInstance* StartChild(ParticleInstance& parent, PSEmitter* system);
  // How many of the wanted new particles the limits let the instance make in this step.
  int32_t AllowedParticles(ParticleInstance& instance, int32_t wanted);
  void Destroy(ParticleInstance* instance);  // its particles, its sub-instances, then itself
  // n new particles appended to the instance's list (n > 0); the first of them. Their links,
  // owner and serial are set; the caller initialises the rest.
  Particle* Append(ParticleInstance& instance, int32_t n);
  void ReleaseParticle(ParticleInstance& instance, Particle* particle);  // unlinked and pooled
  // The particles that died in the current step's move, in list order; filled by the move,
  // read by the operators, emptied when they are freed.
  std::vector<Particle*>& Dying() { return dying_; }

  // For holders that step instances themselves and for tests.
  ParticleInstance* Resolve(int32_t handle) const;  // null for -1, a stale or a bad handle
  PSEmitter* GetSystem(int32_t index) const;        // null out of range
  int32_t NumSystems() const { return static_cast<int32_t>(systems_.size()); }
  float StepLength() const { return step_; }
  int32_t LiveParticles() const { return particles_.InUse(); }
  int32_t LiveInstances() const { return instances_.InUse(); }
  int32_t ParticleBlocks() const { return particles_.Blocks(); }
  const ParticleLimits& Limits() const { return limits_; }
  void SetLimits(const ParticleLimits& limits) { limits_ = limits; }  // smaller ones, for tests

 private:
  struct Slot {
    ParticleInstance* instance = nullptr;
    uint16_t generation = 1;  // 1..32767, so every handle is positive
  };
  using InstancePool = LinkedRecordPool<ParticleInstance, &ParticleInstance::next_sibling>;

  JObject* LoadEmitterFile(const char* name);  // the loaded root when it is an emitter, else null
  void Adopt(JObject* root, const char* name);  // named, a child, with the list's count
  void ReleaseSlot(int32_t slot);
  void Step(ParticleInstance& instance, float dt, int32_t flags);
  void ReportLimit(ParticleInstance& instance);  // names the instance's system in the log, once

  std::vector<PSEmitter*> systems_;  // each holds one count of the list
  KnownFailures failed_systems_;     // names that did not load as a system: not read again
  ParticlePool particles_;
  InstancePool instances_;
  std::vector<Slot> slots_;          // root instances by handle slot
  std::vector<int32_t> free_slots_;  // last freed first
  std::vector<Particle*> dying_;
  ParticleLimits limits_;
  std::vector<const PSEmitter*> limited_systems_;  // systems already named for asking too much
  uint32_t next_serial_ = 1;
  float step_ = kDefaultStep;
  int32_t final_step_flags_ = kStepRender | kStepSimulate;
  bool enabled_ = true;
  int32_t reload_count_ = 0;
};
