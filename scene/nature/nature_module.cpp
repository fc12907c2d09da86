/*
 * Registers each nature class under a string equal to its C++ class name, the tree placeholders
 * first and the terrain last.
 */
#include "scene/nature/nature_module.h"

#include "scene/nature/nature.h"

void RegisterNatureModule() {
  RegisterClassOf<JProcTree>("JProcTree");
  RegisterClassOf<JTreeTrunk>("JTreeTrunk");
  RegisterClassOf<JTreeFrond>("JTreeFrond");
  RegisterClassOf<JTreeLeaf>("JTreeLeaf");
  RegisterClassOf<JSky>("JSky");
  RegisterClassOf<JSkyPlane>("JSkyPlane");
  RegisterClassOf<JCelestialBody>("JCelestialBody");
  RegisterClassOf<JTerrain>("JTerrain");
}
