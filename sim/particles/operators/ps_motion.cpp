/*
 * Velocity operators that act only in steps carrying kStepSimulate. PSShot writes only particles
 * born in the step, drawing from the shared particle generator once per component, so its draws
 * change the random sequence seen by later children. PSForce, PSPath2 and PSVelRamp change every
 * live particle's velocity each step. PSMoveRate writes nothing to particles: it sets the
 * instance's rate_factor from how far the instance moved during the step.
 */
#include "sim/particles/operators/ps_motion.h"

#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "sim/particles/operators/operator_support.h"

namespace {

constexpr float kTwoPi = 2.0f * kPi;

// Standard rotation by a radians about +z; z is left as it is.
Vec3 TurnedAboutZ(const Vec3& d, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {d.x * c - d.y * s, d.x * s + d.y * c, d.z};
}

}  // namespace

void PSShot::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindVec3(info, "Dir", &PSShot::dir_);
  BindFloat(info, "ConeAngle", &PSShot::cone_angle_);
  BindFloat(info, "ConeAngleD", &PSShot::cone_angle_d_);
  BindFloat(info, "Velocity", &PSShot::velocity_);
  BindFloat(info, "VelocityD", &PSShot::velocity_d_);
  BindVec3(info, "AngVel", &PSShot::ang_vel_);
  BindVec3(info, "AngVelD", &PSShot::ang_vel_d_);
  BindBool(info, "Planar", &PSShot::planar_);
  BindBool(info, "Surface", &PSShot::surface_);
}

// Degrees are converted only at the end; k and e are the cone angle and its spread.
Vec3 PSShot::RandomConeDirection() const {
  const float k = cone_angle_, e = cone_angle_d_;
  if (planar_) {
    float a = 0.0f;
    if (surface_) {
      a = ParticleUniform(k - e, k + e);
      // The random low bit picks which side of Dir the edge lies on, so both edges are reachable.
      if (platform::Random() & 1) a = -a;
    } else {
      a = ParticleUniform(-(k + e), k + e);
    }
    return TurnedAboutZ(dir_, DegToRad(a));
  }
  if (surface_) {
    const float phi = ParticleUniform(0.0f, kTwoPi);
    const float theta = DegToRad(ParticleUniform(-(k + e), k + e));
    // A unit vector at polar angle theta from +z around azimuth phi, added to dir_ rather than
    // aligned with it, so the sum's length depends on dir_.
    return dir_ + Vec3{std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta)};
  }
  const float u1 = ParticleUniform(0.0f, 1.0f);
  const float u2 = ParticleUniform(0.0f, 1.0f);
  // The cone half-angle is drawn per particle; its cosine is even, so a negative draw gives the
  // same cap. With k 20 and e 0, c lies between cos 20 degrees and 1.
  const float c = std::cos(DegToRad(ParticleUniform(-(k + e), k + e)));
  // w is uniform in [c, 1], which makes the direction uniform over the spherical cap above cos
  // angle c.
  const float w = 1.0f - (1.0f - c) * u2;
  const float across = 1.0f - w * w;
  // Rounding can push 1 - w*w slightly below zero when w is 1; the clamp keeps sqrt away from NaN.
  const float s = across > 0.0f ? std::sqrt(across) : 0.0f;
  const float phi = u1 * kTwoPi;
  return dir_ + Vec3{s * std::cos(phi), s * std::sin(phi), w};
}

void PSShot::Apply(ParticleInstance& instance, float, int32_t flags, ParticleServer&) {
  if (!(flags & kStepSimulate)) return;
  ForBorn(instance, [&](Particle& p) {
    const float speed = ParticleUniform(velocity_ - velocity_d_, velocity_ + velocity_d_);
    // Added to, not replacing, any velocity the particle already had from earlier children.
    p.velocity += RandomConeDirection() * speed;
    const float x = ParticleUniform(ang_vel_.x - ang_vel_d_.x, ang_vel_.x + ang_vel_d_.x);
    const float y = ParticleUniform(ang_vel_.y - ang_vel_d_.y, ang_vel_.y + ang_vel_d_.y);
    const float z = ParticleUniform(ang_vel_.z - ang_vel_d_.z, ang_vel_.z + ang_vel_d_.z);
    // Angular velocity is overwritten, unlike velocity.
    p.angular_velocity = Vec3{x, y, z};
  });
}

void PSForce::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindVec3(info, "Force", &PSForce::force_);
}

void PSForce::Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer&) {
  if (!(flags & kStepSimulate)) return;
  // Scaled once for the whole step: Force (0, 1, 0) with dt 0.02 adds 0.02 to every y velocity.
  const Vec3 f = force_ * dt;
  ForAll(instance, [&](Particle& p) { p.velocity += f; });
}

void PSPath2::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindPolyLine2(info, "Path", &PSPath2::path_);
  BindBool(info, "Closed", &PSPath2::closed_);
  BindFloat(info, "Magnitude", &PSPath2::magnitude_);
}

void PSPath2::Apply(ParticleInstance& instance, float, int32_t flags, ParticleServer&) {
  if (!(flags & kStepSimulate)) return;
  ForAll(instance, [&](Particle& p) {
    Vec2 direction;
    path_.PointAt(LifeFraction(p), closed_, &direction);
    // Normalize leaves velocity as its unit direction and returns the old length; a resting
    // particle has speed 0 and stays at rest.
    const float speed = p.velocity.Normalize();
    // Magnitude 1 replaces the direction by the path's tangent, and 0 keeps the old direction;
    // both are then scaled by the old speed.
    p.velocity = (p.velocity * (1.0f - magnitude_) + Vec3{direction.x, direction.y, 0.0f} * magnitude_) * speed;
  });
}

void PSVelRamp::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindRamp(info, "Ramp", &PSVelRamp::ramp_);
  BindInt(info, "Repeats", &PSVelRamp::repeats_);
}

void PSVelRamp::Apply(ParticleInstance& instance, float, int32_t flags, ParticleServer&) {
  if (!(flags & kStepSimulate)) return;
  ForAll(instance, [&](Particle& p) {
    const float s = ramp_.Evaluate(ParticleParameter(p, repeats_));
    // The returned old length is discarded; the unit direction times the ramp value makes the ramp
    // value the new speed. A zero velocity has no direction and stays zero.
    if (p.velocity.Normalize() != 0.0f) p.velocity *= s;
  });
}

void PSMoveRate::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindFloat(info, "MinRate", &PSMoveRate::min_rate_);
  BindFloat(info, "MaxRate", &PSMoveRate::max_rate_);
  BindFloat(info, "MinSpeed", &PSMoveRate::min_speed_);
  BindFloat(info, "MaxSpeed", &PSMoveRate::max_speed_);
}

void PSMoveRate::Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer&) {
  if (!(flags & kStepSimulate) || !(dt > 0.0f)) return;  // no time: no speed to tell
  // The instance's own speed over the step, from its world position now and at the previous step.
  const float speed = Vec3::Distance(instance.WorldPosition(), instance.previous_world_position) / dt;
  float factor = 0.0f;
  if (max_speed_ != min_speed_) {
    // Linear map from speed to rate: with speeds 0..100 and rates 0..1, a speed of 50 gives 0.5
    // and 150 gives 1.5, clamped below.
    factor = min_rate_ + (speed - min_speed_) / (max_speed_ - min_speed_) * (max_rate_ - min_rate_);
  } else {
    factor = speed >= min_speed_ ? max_rate_ : min_rate_;
  }
  // Clamped to [0, 1]; a NaN factor fails both tests and becomes 0.
  instance.rate_factor = factor > 1.0f ? 1.0f : (factor > 0.0f ? factor : 0.0f);
}
