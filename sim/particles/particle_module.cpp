#include "sim/particles/particle_module.h"

void RegisterParticleModule() {}
