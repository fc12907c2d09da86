/*
 * Records particle calls into the shared call list and answers from test-set state. Constructing
 * the object installs it as g_particle_interface, and destroying it reinstalls the previous one,
 * so nested fakes must be destroyed in reverse order.
 */
#include "support/fake_particle.h"

#include <cstdio>

FakeParticle::FakeParticle(CallList* shared) : CallRecorder(shared), previous_(g_particle_interface) {
  g_particle_interface = this;
}
FakeParticle::~FakeParticle() { g_particle_interface = previous_; }

int32_t FakeParticle::LoadSystem(const char* name) {
  // A null name is noted and looked up as an empty string instead of being dereferenced.
  const std::string text = name ? name : "";
  Note("LoadSystem " + text);
  auto found = systems.find(text);
  return found == systems.end() ? -1 : found->second;
}

int32_t FakeParticle::CreateInstance(int32_t system) {
  Note("CreateInstance " + std::to_string(system));
  // Only a non-negative system uses up a handle: systems 3, -1, 3 give 100, -1, 101.
  return system >= 0 ? next_instance_++ : -1;
}

void FakeParticle::DestroyInstance(int32_t instance) { Note("DestroyInstance " + std::to_string(instance)); }

bool FakeParticle::UpdateInstance(int32_t instance, float time, const Vec3* position, float scale, float alpha,
                                  int32_t) {
  const Vec3 p = position ? *position : Vec3{};
  char text[160];
  std::snprintf(text, sizeof text, "UpdateInstance %d %g %g %g %g %g %g", instance, static_cast<double>(time),
                static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                static_cast<double>(scale), static_cast<double>(alpha));
  Note(text);
  return instance >= 0;
}
