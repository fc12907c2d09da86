#pragma once
// PSEmitter: the root of a particle system, and, below the root, a sub-emitter. As a root it
// runs each step of an instance (Update): it counts the particles to emit by its EmitMode,
// moves and ages the particles, lets its visible children act in child order, frees the dead,
// appends the new ones (no more than the server's limits leave) and steps the instance's
// sub-emitter instances. As a child of another
// emitter its Apply starts one sub-emitter instance for each particle that was born (OnBirth)
// or died (OnDeath) in the step: an OnBirth instance follows its particle while the particle
// lives; an OnDeath instance starts where the particle died and runs to its own end. A
// negative Duration never ends an instance. Random numbers are the engine's generator's.
//
// PSSelector: a sub-emitter that lets each instance it starts run one of its child emitters,
// picked at random by the weights in Chances (or evenly without them); a pick that lands on a
// child that is not an emitter starts nothing.
#include <cstdint>
#include <optional>

#include "core/math/math3d.h"
#include "sim/particles/emitters/ps_operator.h"
#include "sim/particles/values/particle_values.h"

struct Particle;

class PSEmitter : public PSOperator {
  ENGINE_CLASS(PSEmitter)

  void Describe(ClassInfo& info) override;
  // One step of an instance whose system is this emitter; false when a root instance has
  // finished (it goes on when stepped again), true otherwise (a finished sub-emitter instance
  // has destroyed itself).
  bool Update(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server);
  void InitParticle(ParticleInstance& instance, Particle& particle, int32_t emission_index) const;
  // Moves the instance's clock on without simulating; what would have been emitted meanwhile is
  // counted as requested, so the skipped time emits nothing when stepping goes on.
  void Skip(ParticleInstance& instance, double seconds) const;
  // The emitter that drives a new sub-emitter instance started for the particle; this one.
  virtual PSEmitter* SelectEmitter(const Particle& particle);
  // Starts the sub-emitter instances of this step's born or dying particles.
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;

  Vec3 position_;                            // start position while ParentSpace
  uint32_t color_ = 0xffffffffu;             // start colour
  Vec3 size_{10.0f, 10.0f, 10.0f};           // start size
  float life_time_ = 5.0f;                   // mean lifetime, s
  float life_time_d_ = 0.0f;                 // lifetimes spread over LifeTime +- this
  float rate_ = 1.0f;                        // particles per second (Normal, Burst)
  float period_ = 0.0f;                      // burst period; 0: Duration
  int32_t create_mode_ = kCreateOnBirth;     // PSCreateMode
  int32_t emit_mode_ = kEmitStatic;          // PSEmitMode
  float start_time_ = 0.0f;                  // instance time at which emission starts
  float duration_ = -1.0f;                   // run length (below 0: no end); Static lifetime
  bool looped_ = false;                      // stored and saved only
  bool parent_space_ = true;                 // particles in the instance's space, else the world's

 private:
  std::optional<int32_t> RequestedBy(float end_time) const;
  int32_t CountToEmit(const ParticleInstance& instance, float end_time) const;
  void Move(ParticleInstance& instance, float dt, ParticleServer& server) const;
  void ApplyChildren(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server);
  void FreeDead(ParticleInstance& instance, ParticleServer& server) const;
  void Emit(ParticleInstance& instance, ParticleServer& server) const;
};

class PSSelector : public PSEmitter {
  ENGINE_CLASS(PSSelector)

  void Describe(ClassInfo& info) override;
  PSEmitter* SelectEmitter(const Particle& particle) override;  // PickEmitter

  JFloatList chances_;  // weights of the children, in child order
};
