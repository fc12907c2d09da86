/*
 * Registers the physics classes with the class system, each under the name given beside it.
 */
#include "sim/physics/physics_module.h"

#include "sim/physics/bodies/phys_body.h"
#include "sim/physics/bodies/phys_object.h"
#include "sim/physics/geometries/col_geom.h"
#include "sim/physics/server/physics_server.h"
#include "sim/physics/tracks/physics_tracks.h"

void RegisterPhysicsModule() {
  RegisterClassOf<PhysicsServer>("PhysicsServer");
  RegisterClassOf<PhysEntity>("PhysEntity");
  RegisterClassOf<PhysObject>("PhysObject");
  RegisterClassOf<PhysBody>("PhysBody");
  RegisterClassOf<PhysJoint>("PhysJoint");
  RegisterClassOf<PhysMaterial>("PhysMaterial");
  // ColGeom is registered ahead of the six shape classes that follow it.
  RegisterClassOf<ColGeom>("ColGeom");
  RegisterClassOf<ColSphere>("ColSphere");
  RegisterClassOf<ColPlane>("ColPlane");
  RegisterClassOf<ColBox>("ColBox");
  RegisterClassOf<ColCapsule>("ColCapsule");
  RegisterClassOf<ColCylinder>("ColCylinder");
  RegisterClassOf<ColMesh>("ColMesh");
  RegisterClassOf<JAnmPhysics>("JAnmPhysics");
  RegisterClassOf<JForceControl>("JForceControl");
}
