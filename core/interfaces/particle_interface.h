#pragma once
// The particle server: particle systems loaded once each by name and shared, and running
// instances of them, each with its own particles, clock and position. An instance advances,
// and draws, only when its holder calls UpdateInstance; the server has no per-frame work.
//
// Instance handles are 32-bit numbers, -1 for none: a slot and a generation, so a handle
// whose instance is gone (destroyed, or dropped by FreePools or ReloadScripts) is recognised
// and ignored by every operation. Holders still compare GetReloadCount with the value read at
// CreateInstance and drop their handle when it changed.
//
// The particle server publishes itself in g_particle_interface when constructed and clears it
// when destroyed; until then the global is null. Main thread only.
#include <cstdint>

#include "core/math/math3d.h"

class ParticleInterface {
 public:
  virtual ~ParticleInterface() = default;

  // The index of the system of that name (without regard to case), loading its object file
  // on first use; -1 when it does not load or its root is not an emitter (a name that finds no
  // file is named once as a particle effect, with where the NamedAt in force says it was written).
  virtual int32_t LoadSystem(const char* name) = 0;
  virtual int32_t CreateInstance(int32_t system) = 0;  // a new root instance; -1 for a bad index
  virtual void DestroyInstance(int32_t instance) = 0;  // with its particles and sub-instances
  virtual void FreePools() = 0;                        // every instance and particle at once
  // Runs the instance's fixed steps up to the time (simulate only), then one last step with
  // the final step flags (drawing); false for a bad handle or a disabled server.
  virtual bool UpdateInstance(int32_t instance, float time, const Vec3* position, float scale, float alpha,
                              int32_t reserved) = 0;
  virtual void SetFinalStepFlags(int32_t flags) = 0;
  virtual void SetStepRate(float steps_per_second) = 0;  // 0, negative or not finite: ignored
  // Loads every system's file again in place; every instance made before is gone.
  virtual void ReloadScripts() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() = 0;
  virtual int32_t GetReloadCount() = 0;  // ReloadScripts calls so far
};

extern ParticleInterface* g_particle_interface;  // null until the particle server exists
