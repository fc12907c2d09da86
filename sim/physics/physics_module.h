#pragma once
// Registration of the physics module's classes, called once by the start-up sequence after the
// video module.

// Registers the physics server, its bodies, geometries, materials and tracks in their fixed order.
void RegisterPhysicsModule();
