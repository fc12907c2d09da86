#include "sim/physics/physics_module.h"

void RegisterPhysicsModule() {}
