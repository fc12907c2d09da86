#pragma once
// PSOperator: the base of everything a particle system's emitter holds as children. Each
// step of an instance calls Apply on every visible child of its system in child order, with
// the step's operator flags (kStepRender, kStepSimulate); each operator acts only on the flag
// bits it needs. The base does nothing. Operators hold no per-instance state: what they change
// lives in the particles and the instance.
#include <cstdint>

#include "core/objects/object.h"

class ParticleServer;
struct ParticleInstance;

class PSOperator : public JObject {
  ENGINE_CLASS(PSOperator)

  void Describe(ClassInfo& info) override;  // base "object", nothing of its own
  virtual void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server);
};
