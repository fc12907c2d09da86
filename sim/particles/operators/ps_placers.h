#pragma once
// Placers: operators that add an offset to the position each particle born in the step got
// from its emitter (the emitter's Position, or the instance's world position), in the steps
// that simulate.
//
// PSSpiralPlacer: a point of a circle of Radius turning once a Period with the instance's
// time, in the x-y plane, or (RelToDir) in the plane across the particle's velocity.
// PSLinePlacer: a random point of the segment Start-End. PSBoxPlacer: a random point of the
// box Ext centred on the particle (Surface: one of its corners; Planar: in z = 0).
// PSSpherePlacer: a random point of the ball of Radius (Surface: of the sphere; Planar: of the
// disc or circle in z = 0). PSPolyPlacer: a random point inside Contour at z 0; a contour
// without area gives no point, and after 64 tries without one the position stays.
#include "core/math/geometry2d.h"
#include "core/math/math3d.h"
#include "sim/particles/emitters/ps_operator.h"

class PSSpiralPlacer : public PSOperator {
  ENGINE_CLASS(PSSpiralPlacer)
  void Describe(ClassInfo& info) override;
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;

  float radius_ = 10.0f;
  float period_ = 0.5f;  // seconds a turn; 0: no turning
  bool rel_to_dir_ = true;
};

class PSLinePlacer : public PSOperator {
  ENGINE_CLASS(PSLinePlacer)
  void Describe(ClassInfo& info) override;
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;

  Vec3 start_{-10.0f, 10.0f, 10.0f};
  Vec3 end_{10.0f, 10.0f, 10.0f};
};

class PSBoxPlacer : public PSOperator {
  ENGINE_CLASS(PSBoxPlacer)
  void Describe(ClassInfo& info) override;
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;

  bool planar_ = false;
  bool surface_ = false;
  Vec3 ext_{100.0f, 100.0f, 100.0f};
};

class PSSpherePlacer : public PSOperator {
  ENGINE_CLASS(PSSpherePlacer)
  void Describe(ClassInfo& info) override;
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;

  bool planar_ = false;
  bool surface_ = false;
  float radius_ = 100.0f;
};

class PSPolyPlacer : public PSOperator {
  ENGINE_CLASS(PSPolyPlacer)
  static constexpr int32_t kMaxTries = 64;

  void Describe(ClassInfo& info) override;
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;

  PolyLine2 contour_;
  bool surface_ = false;  // stored and saved only
};
