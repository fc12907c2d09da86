#pragma once
// Ramp operators: the size, alpha or colour of particles set from a ramp over their life
// (Usage Particle: every particle, every step), over the instance's run (Emitter: the
// particles born in the step, at the instance's time over its emitter's Duration) or at a
// random point of the ramp (Init: each born particle its own), in the steps that simulate.
// Repeats runs the ramp that many times over the life or the run. Relative ramps scale what
// the particle started with (the size, the alpha or colour at birth).
//
// PSSizeRamp sets the axes named by Axis and zeroes the others. PSAlphaRamp sets the alpha
// byte, clamped to 0..255; PSColorRamp the red, green and blue bytes. With Usage Emitter or
// Init both also set the colour the particle started with.
#include <cstdint>

#include "sim/particles/emitters/ps_operator.h"
#include "sim/particles/values/particle_values.h"

class PSSizeRamp : public PSOperator {
  ENGINE_CLASS(PSSizeRamp)
  void Describe(ClassInfo& info) override;
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;

  Ramp ramp_;
  bool relative_ = true;
  int32_t repeats_ = 1;
  int32_t usage_ = kUsageParticle;  // PSRampUsage
  int32_t axis_ = 3;                // PSAxis bits: x 1, y 2, z 4
};

class PSAlphaRamp : public PSOperator {
  ENGINE_CLASS(PSAlphaRamp)
  void Describe(ClassInfo& info) override;
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;

  Ramp ramp_;
  bool relative_ = true;
  int32_t repeats_ = 1;
  int32_t usage_ = kUsageParticle;
};

class PSColorRamp : public PSOperator {
  ENGINE_CLASS(PSColorRamp)
  void Describe(ClassInfo& info) override;
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;

  ColorRamp ramp_;
  bool relative_ = false;
  int32_t repeats_ = 1;
  int32_t usage_ = kUsageParticle;
};
