#include "sim/particles/particle_module.h"

#include "sim/particles/emitters/ps_emitter.h"
#include "sim/particles/operators/ps_inert_operators.h"
#include "sim/particles/renderers/ps_renderers.h"
#include "sim/particles/server/particle_server.h"

void RegisterParticleModule() {
  RegisterClassOf<ParticleServer>("ParticleServer");
  RegisterClassOf<PSOperator>("PSOperator");
  RegisterClassOf<PSAnmSprite>("PSAnmSprite");
  RegisterClassOf<PSAttract>("PSAttract");
  RegisterClassOf<PSAVelRamp>("PSAVelRamp");
  RegisterClassOf<PSEmitter>("PSEmitter");
  RegisterClassOf<PSSelector>("PSSelector");
  RegisterClassOf<PSFlock>("PSFlock");
  RegisterClassOf<PSLightning>("PSLightning");
  RegisterClassOf<PSModel>("PSModel");
  RegisterClassOf<PSPath>("PSPath");
  RegisterClassOf<PSRampShot>("PSRampShot");
  RegisterClassOf<PSModelPlacer>("PSModelPlacer");
  RegisterClassOf<PSMaskPlacer>("PSMaskPlacer");
  RegisterClassOf<PSSprite>("PSSprite");
  RegisterClassOf<PSStrip>("PSStrip");
  RegisterClassOf<PSText>("PSText");
  RegisterClassOf<PSTurbulence>("PSTurbulence");
  RegisterClassOf<PSWind>("PSWind");
  RegisterClassOf<PSCylPlacer>("PSCylPlacer");
}
