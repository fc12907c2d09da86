#pragma once
// What the particle operators share: walking the particles born in the step or all of them,
// the ramp parameters, and vector helpers that leave near-zero vectors alone.
#include <cmath>
#include <cstdint>

#include "core/math/math3d.h"
#include "sim/particles/emitters/ps_emitter.h"
#include "sim/particles/server/particle_records.h"
#include "sim/particles/server/particle_server.h"
#include "sim/particles/values/particle_random.h"

// Calls f on each particle born in this step: they are the run the last emission appended.
template <class F>
void ForBorn(ParticleInstance& instance, F f) {
  for (Particle* p = instance.first_born; p; p = p->next) {
    if (p->Extra().flags & kParticleBorn) f(*p);
  }
}

template <class F>
void ForAll(ParticleInstance& instance, F f) {
  ForEachParticle<true>(instance.first, f);
}

// The part of its life a particle has lived, in [0, 1]; 1 for a life of 0 or less, 0 for NaN.
inline float LifeFraction(const Particle& p) {
  if (!(p.lifetime > 0.0f)) return 1.0f;
  const float f = p.age / p.lifetime;
  return f > 1.0f ? 1.0f : (f >= 0.0f ? f : 0.0f);
}

// fmod(x, 1) of a finite x, else 0.
inline float Wrap01(float x) { return std::isfinite(x) ? std::fmod(x, 1.0f) : 0.0f; }

// The ramp parameter of the Particle usage: the life fraction times the repeats, wrapped, but
// 1 once the life has run out: a particle that dies in a step is still drawn in it, and its
// last picture is the end of its ramps, not their start.
inline float ParticleParameter(const Particle& p, int32_t repeats) {
  const float x = LifeFraction(p) * static_cast<float>(repeats);
  if (x >= 0.0f && x < 1.0f) return x;  // within the first run: no wrapping needed
  if (repeats > 0 && x >= static_cast<float>(repeats)) return 1.0f;
  return Wrap01(x);
}

// The ramp parameter of the Emitter usage: the instance's time at the step's start over its
// emitter's Duration, times the repeats, wrapped; 0 for a Duration of 0.
inline float EmitterParameter(const ParticleInstance& instance, int32_t repeats) {
  const float duration = instance.system->duration_;
  if (duration == 0.0f) return 0.0f;
  return Wrap01(static_cast<float>(repeats) * static_cast<float>(instance.time) / duration);
}

// The ramp usage's particles with their parameter: all with the Particle parameter, or the
// born ones with the Emitter parameter or a random one (Init). Other usages: none.
template <class F>
void ForUsage(ParticleInstance& instance, int32_t usage, int32_t repeats, F f) {
  if (usage == kUsageParticle) {
    ForAll(instance, [&](Particle& p) { f(p, ParticleParameter(p, repeats)); });
  } else if (usage == kUsageEmitter) {
    const float t = EmitterParameter(instance, repeats);
    ForBorn(instance, [&](Particle& p) { f(p, t); });
  } else if (usage == kUsageInit) {
    ForBorn(instance, [&](Particle& p) { f(p, ParticleUniform(0.0f, 1.0f)); });
  }
}

// The vector divided by its length, or as it is when the length is below the zero threshold.
inline Vec3 Normalised(Vec3 v) {
  v.Normalize();
  return v;
}
