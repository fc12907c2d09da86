#pragma once
// A recording stand-in for the particle server: while it lives it is the published
// ParticleInterface (the one before it comes back when it dies) and notes "LoadSystem name",
// "CreateInstance system", "DestroyInstance handle" and "UpdateInstance handle time x y z
// scale alpha" (numbers as %g). Systems are found in the map systems (unknown names answer
// -1); CreateInstance answers 100, 101, ... for a system of 0 or more, else -1. The reload
// count is the field reload_count. Everything else does nothing, unnoted.
#include <cstdint>
#include <map>
#include <string>

#include "core/interfaces/particle_interface.h"
#include "support/call_recorder.h"

class FakeParticle : public ParticleInterface, public CallRecorder {
 public:
  explicit FakeParticle(CallList* shared = nullptr);
  ~FakeParticle() override;

  int32_t LoadSystem(const char* name) override;
  int32_t CreateInstance(int32_t system) override;
  void DestroyInstance(int32_t instance) override;
  void FreePools() override {}
  bool UpdateInstance(int32_t instance, float time, const Vec3* position, float scale, float alpha,
                      int32_t reserved) override;
  void SetFinalStepFlags(int32_t) override {}
  void SetStepRate(float) override {}
  void ReloadScripts() override { ++reload_count; }
  void SetEnabled(bool) override {}
  bool IsEnabled() override { return true; }
  int32_t GetReloadCount() override { return reload_count; }

  std::map<std::string, int32_t> systems;
  int32_t reload_count = 0;

 private:
  ParticleInterface* previous_;
  int32_t next_instance_ = 100;
};
