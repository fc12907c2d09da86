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

// Walks along particle lists. Following the links one by one, a walk would wait for each
// record before it could read the link to the next, and so fetch one record at a time. But
// the particles of an instance mostly lie in address order in their pool blocks (the pool
// hands records out that way, and an emission takes a run of them), so a walk goes on to the
// next record in memory and only checks that the link agrees, taking the link where it does
// not; and it asks for the records some way ahead of it while it works on the current one.
inline constexpr int32_t kParticlePrefetchDistance = 32;
inline void PrefetchRecordAhead(const void* record) {
  // A hint only: the address may lie past the block, so it is formed as a number.
  const uintptr_t ahead = reinterpret_cast<uintptr_t>(record) + kParticlePrefetchDistance * sizeof(Particle);
  __builtin_prefetch(reinterpret_cast<const void*>(ahead), 1);
}

// Calls f on each particle from first on, in list order; f must not unlink particles.
template <bool kWithExtra = false, class F>
inline void ForEachParticle(Particle* first, F f) {
  Particle* p = first;
  while (p) {
    PrefetchRecordAhead(p);
    if constexpr (kWithExtra) PrefetchRecordAhead(&p->Extra());
    f(*p);
    Particle* const next = p->next;
    Particle* adjacent = p + 1;
    if (next == adjacent) {
      // The address, not the link, so that the next turn need not wait for this record's
      // link; hidden from the optimiser, which would otherwise take the link it equals.
      __asm__ volatile("" : "+r"(adjacent)::"memory");
      p = adjacent;
    } else {
      p = next;
    }
  }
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
  ParticleInstance* root;              // the root instance of a sub-emitter instance; null for a root
  int32_t live_particles;              // root only: particles alive in it and its sub-emitter instances
  int32_t sub_instances;               // root only: its sub-emitter instances, at every depth

  void Reset(PSEmitter* emitter);      // a fresh instance driven by the emitter
  // Its position plus its parent's world position, which counts only when the parent's
  // particles live in the parent's space (a world-space particle's position already holds it).
  Vec3 WorldPosition() const;
  bool ParentParticleGone() const;     // it followed a particle that died or went back to the pool
  ParticleInstance& Root() { return root ? *root : *this; }  // where the limits are counted
};
