/*
 * Registers each particle-module class with the class system under the name that object files and
 * other classes use for it. The particle server comes first, then the PSOperator base class, then
 * the operators, emitters, placers and renderers. Each RegisterClassOf call ties one C++ type to
 * one name string, so a name given here must match the name the rest of the engine looks up.
 */
#include "sim/particles/particle_module.h"

#include "sim/particles/emitters/ps_emitter.h"
#include "sim/particles/operators/ps_inert_operators.h"
#include "sim/particles/operators/ps_motion.h"
#include "sim/particles/operators/ps_placers.h"
#include "sim/particles/operators/ps_ramps.h"
#include "sim/particles/renderers/ps_renderers.h"
#include "sim/particles/server/particle_server.h"

void RegisterParticleModule() {
  RegisterClassOf<ParticleServer>("ParticleServer");
  // PSOperator is registered as a class of its own: PSSprite's and PSText's Describe name it as
  // their base class through SetBaseClassName.
  RegisterClassOf<PSOperator>("PSOperator");
  RegisterClassOf<PSAlphaRamp>("PSAlphaRamp");
  RegisterClassOf<PSAnmSprite>("PSAnmSprite");
  RegisterClassOf<PSAttract>("PSAttract");
  RegisterClassOf<PSAVelRamp>("PSAVelRamp");
  RegisterClassOf<PSColorRamp>("PSColorRamp");
  RegisterClassOf<PSEmitter>("PSEmitter");
  RegisterClassOf<PSSelector>("PSSelector");
  RegisterClassOf<PSFlock>("PSFlock");
  RegisterClassOf<PSForce>("PSForce");
  RegisterClassOf<PSLightning>("PSLightning");
  RegisterClassOf<PSModel>("PSModel");
  RegisterClassOf<PSPath>("PSPath");
  RegisterClassOf<PSPath2>("PSPath2");
  RegisterClassOf<PSShot>("PSShot");
  RegisterClassOf<PSRampShot>("PSRampShot");
  RegisterClassOf<PSBoxPlacer>("PSBoxPlacer");
  RegisterClassOf<PSModelPlacer>("PSModelPlacer");
  RegisterClassOf<PSSpherePlacer>("PSSpherePlacer");
  RegisterClassOf<PSPolyPlacer>("PSPolyPlacer");
  RegisterClassOf<PSMaskPlacer>("PSMaskPlacer");
  RegisterClassOf<PSSizeRamp>("PSSizeRamp");
  RegisterClassOf<PSSprite>("PSSprite");
  RegisterClassOf<PSStrip>("PSStrip");
  RegisterClassOf<PSText>("PSText");
  RegisterClassOf<PSTurbulence>("PSTurbulence");
  RegisterClassOf<PSVelRamp>("PSVelRamp");
  RegisterClassOf<PSWind>("PSWind");
  RegisterClassOf<PSLinePlacer>("PSLinePlacer");
  RegisterClassOf<PSCylPlacer>("PSCylPlacer");
  RegisterClassOf<PSSpiralPlacer>("PSSpiralPlacer");
  RegisterClassOf<PSMoveRate>("PSMoveRate");
}
