#pragma once
// The records of the particle server's pools: a particle (two records: the hot part and its
// companion), and an instance of a particle system with its list of particles and its list of
// sub-emitter instances. All are plain records: the server initialises them when it takes
// them from its pools.
#include <cstdint>

#include "core/math/math3d.h"
#include "sim/particles/server/linked_record_pool.h"

class PSEmitter;
struct ParticleInstance;

// Particle flags.
enum ParticleFlag : uint32_t { kParticleDead = 1, kParticleBorn = 4, kParticleHit = 8 };

struct ParticleExtra;

// A particle: what every step's move reads and writes, one cache line; the rest of it, which
// operators and renderers read, is its companion record (Extra), kept apart in the pool so
// that moving a long list streams through these lines alone.
struct alignas(64) Particle {
  Particle* next;             // next particle of the instance; the free-list link while pooled
  Vec3 position;              // world space, or the instance's space when the system's ParentSpace is set
  Vec3 velocity;              // units per second
  Vec3 rotation;              // three angles; renderers roll sprites by the second
  Vec3 angular_velocity;      // angle units per second
  float age;                  // seconds since birth
  float lifetime;             // dies when the age reaches it

  ParticleExtra& Extra();
  const ParticleExtra& Extra() const { return const_cast<Particle*>(this)->Extra(); }
};

struct alignas(64) ParticleExtra {
  uint32_t flags;             // ParticleFlag bits
  uint32_t serial;            // unique while alive (never 0); 0 while pooled
  Particle* prev;             // null for the first
  ParticleInstance* owner;
  Vec3 size;
  Vec3 initial_size;
  uint32_t color;             // ARGB
  uint32_t initial_color;     // ARGB
  int32_t emission_index;     // particles the instance had emitted before this one
};
static_assert(sizeof(Particle) == 64 && sizeof(ParticleExtra) == 64);

using ParticlePool = LinkedRecordPool<Particle, &Particle::next, ParticleExtra>;
inline ParticleExtra& Particle::Extra() { return ParticlePool::CompanionOf(this); }

// A walk along a particle list waits for each record before it can read the link to the next,
// so on its own it fetches one record at a time. The particles of an instance mostly lie in
// address order in their pool blocks (the pool hands records out that way, and an emission
// takes a run of them), so a walk asks for the record that lies this many records on in
// memory while it works on the current one; where the list runs elsewhere the hint costs one
// needless load.
inline constexpr int32_t kParticlePrefetchDistance = 32;
inline void PrefetchRecordAhead(const void* record) {
  // A hint only: the address may lie past the block, so it is formed as a number.
  const uintptr_t ahead = reinterpret_cast<uintptr_t>(record) + kParticlePrefetchDistance * sizeof(Particle);
  __builtin_prefetch(reinterpret_cast<const void*>(ahead), 1);
}
inline void PrefetchAhead(const Particle& p) { PrefetchRecordAhead(&p); }
// The same for a walk that also reads or writes the companion records.
inline void PrefetchAheadWithExtra(const Particle& p) {
  PrefetchRecordAhead(&p);
  PrefetchRecordAhead(&p.Extra());
}

struct ParticleInstance {
  PSEmitter* system;                   // the emitter that drives it
  Particle* first;                     // head of the particle list
  Particle* last;                      // its tail, where new particles are appended
  Particle* first_born;                // start of the run born in the last emission (the tail's run)
  Particle* parent_particle;           // the particle followed by a sub-emitter instance, or null
  uint32_t parent_serial;              // that particle's serial when the instance was started
  double time;                         // the instance's clock, seconds
  int32_t emitted;                     // particles requested so far
  int32_t to_emit;                     // particles requested in the current step
  Vec3 position;                       // set by the holder, or copied from the parent particle
  Vec3 previous_world_position;        // world position at the end of the previous step
  float alpha_factor;                  // set by UpdateInstance
  float scale_factor;                  // set by UpdateInstance
  float rate_factor;                   // multiplies the particles emitted
  ParticleInstance* first_child;       // newest sub-emitter instance first
  ParticleInstance* parent;            // null for a root instance
  ParticleInstance* next_sibling;      // also the free-list link while pooled
  ParticleInstance* prev_sibling;
  int32_t slot;                        // handle slot of a root instance; -1 for a sub-emitter instance

  void Reset(PSEmitter* emitter);      // a fresh instance driven by the emitter
  // Its position plus its parent's world position, which counts only when the parent's
  // particles live in the parent's space (a world-space particle's position already holds it).
  Vec3 WorldPosition() const;
  bool ParentParticleGone() const;     // it followed a particle that died or went back to the pool
};
