#pragma once
// Operators that steer particles, in the steps that simulate.
//
// PSShot gives each particle born in the step a velocity of a random speed in Velocity +-
// VelocityD along a random direction of a cone of ConeAngle (+- ConeAngleD) degrees, added to
// what it had, and a random angular velocity in AngVel +- AngVelD. The cone is Dir turned
// about z (Planar; Surface as well: on the cone's edge only), or a cone round +z whose unit
// direction is added to Dir.
// PSForce adds Force times the step to every velocity. PSPath2 turns every velocity toward the
// direction of Path at the particle's life fraction by Magnitude, keeping the speed. PSVelRamp
// sets every speed from its ramp over the particle's life, keeping the direction.
// PSMoveRate sets the instance's rate factor from its speed between MinSpeed and MaxSpeed
// (a step of 0 keeps it; equal speeds are a step from MinRate to MaxRate).
#include "core/math/geometry2d.h"
#include "core/math/math3d.h"
#include "sim/particles/emitters/ps_operator.h"
#include "sim/particles/values/particle_values.h"

class PSShot : public PSOperator {
  ENGINE_CLASS(PSShot)
  void Describe(ClassInfo& info) override;
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;
  Vec3 RandomConeDirection() const;

  Vec3 dir_{0.0f, -1.0f, 0.0f};
  float cone_angle_ = 20.0f;  // degrees
  float cone_angle_d_ = 0.0f;
  float velocity_ = 20.0f;
  float velocity_d_ = 10.0f;
  Vec3 ang_vel_;
  Vec3 ang_vel_d_;
  bool planar_ = false;
  bool surface_ = false;
};

class PSForce : public PSOperator {
  ENGINE_CLASS(PSForce)
  void Describe(ClassInfo& info) override;
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;

  Vec3 force_{0.0f, 1.0f, 0.0f};
};

class PSPath2 : public PSOperator {
  ENGINE_CLASS(PSPath2)
  void Describe(ClassInfo& info) override;
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;

  PolyLine2 path_;
  bool closed_ = false;
  float magnitude_ = 1.0f;
};

class PSVelRamp : public PSOperator {
  ENGINE_CLASS(PSVelRamp)
  void Describe(ClassInfo& info) override;
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;

  Ramp ramp_;
  int32_t repeats_ = 1;
};

class PSMoveRate : public PSOperator {
  ENGINE_CLASS(PSMoveRate)
  void Describe(ClassInfo& info) override;
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;

  float min_rate_ = 0.0f;
  float max_rate_ = 1.0f;
  float min_speed_ = 0.0f;
  float max_speed_ = 100.0f;
};
