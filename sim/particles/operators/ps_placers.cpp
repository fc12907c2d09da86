/*
 * Offsets added to the positions of particles born in the step, only in steps carrying
 * kStepSimulate. Each placer adds to the position rather than setting it, so several placers in
 * one system sum their offsets in child order. All randomness comes from ParticleUniform, or from
 * platform::Random through it.
 */
#include "sim/particles/operators/ps_placers.h"

#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "sim/particles/operators/operator_support.h"

namespace {
constexpr float kTwoPi = 2.0f * kPi;
}  // namespace

void PSSpiralPlacer::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindFloat(info, "Radius", &PSSpiralPlacer::radius_);
  BindFloat(info, "Period", &PSSpiralPlacer::period_);
  BindBool(info, "RelToDir", &PSSpiralPlacer::rel_to_dir_);
}

void PSSpiralPlacer::Apply(ParticleInstance& instance, float, int32_t flags, ParticleServer&) {
  if (!(flags & kStepSimulate)) return;
  // One full turn per Period of instance time: Period 0.5 at time 0.125 gives a = pi/2, which puts
  // the offset along v.
  const float a = period_ != 0.0f ? static_cast<float>(instance.time) * kTwoPi / period_ : 0.0f;
  // A non-finite angle, such as from a huge time over a tiny period, falls back to angle 0.
  const float c = std::isfinite(a) ? std::cos(a) : 1.0f, s = std::isfinite(a) ? std::sin(a) : 0.0f;
  ForBorn(instance, [&](Particle& p) {
    Vec3 u{1, 0, 0}, v{0, 1, 0};
    // Reads velocity as earlier children left it, so a shot operator must come first in child
    // order for this to follow the motion.
    if (rel_to_dir_) {
      const Vec3 w = Normalised(p.velocity);
      // A zero velocity, or one along x, makes the cross product zero; v and then u become zero
      // and the particle gets no offset.
      v = Normalised(w.Cross(u));
      u = v.Cross(w);
    }
    p.position += (u * c + v * s) * radius_;
  });
}

void PSLinePlacer::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindVec3(info, "Start", &PSLinePlacer::start_);
  BindVec3(info, "End", &PSLinePlacer::end_);
}

void PSLinePlacer::Apply(ParticleInstance& instance, float, int32_t flags, ParticleServer&) {
  if (!(flags & kStepSimulate)) return;
  // Uniform along the segment, added to the particle's existing position.
  ForBorn(instance, [&](Particle& p) { p.position += start_ + (end_ - start_) * ParticleUniform(0.0f, 1.0f); });
}

void PSBoxPlacer::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindBool(info, "Planar", &PSBoxPlacer::planar_);
  BindBool(info, "Surface", &PSBoxPlacer::surface_);
  BindVec3(info, "Ext", &PSBoxPlacer::ext_);
}

void PSBoxPlacer::Apply(ParticleInstance& instance, float, int32_t flags, ParticleServer&) {
  if (!(flags & kStepSimulate)) return;
  auto component = [&](float ext) {
    // o lies in [-ext/2, ext/2], so Ext is the box's full size.
    const float o = ParticleUniform(-ext, ext) * 0.5f;
    // Surface snaps each component to plus or minus half the extent by the sign of its draw, which
    // lands on one of the eight corners.
    return surface_ ? (o < 0.0f ? -0.5f * ext : 0.5f * ext) : o;
  };
  ForBorn(instance, [&](Particle& p) {
    const float x = component(ext_.x);
    const float y = component(ext_.y);
    const float z = component(ext_.z);
    // z is drawn even when Planar and then dropped, so the random sequence is the same either way.
    p.position += Vec3{x, y, planar_ ? 0.0f : z};
  });
}

void PSSpherePlacer::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindBool(info, "Planar", &PSSpherePlacer::planar_);
  BindBool(info, "Surface", &PSSpherePlacer::surface_);
  BindFloat(info, "Radius", &PSSpherePlacer::radius_);
}

void PSSpherePlacer::Apply(ParticleInstance& instance, float, int32_t flags, ParticleServer&) {
  if (!(flags & kStepSimulate)) return;
  const float r = radius_;
  ForBorn(instance, [&](Particle& p) {
    Vec3 offset;
    if (planar_ && surface_) {
      const float a = ParticleUniform(0.0f, kTwoPi);
      offset = {r * std::cos(a), r * std::sin(a), 0.0f};
    } else if (planar_) {
      // The square root makes points uniform over the disc's area, not crowded toward the centre.
      const float s = std::sqrt(ParticleUniform(0.0f, 1.0f));
      const float a = ParticleUniform(0.0f, kTwoPi);
      offset = {s * r * std::cos(a), s * r * std::sin(a), 0.0f};
    } else if (surface_) {
      // A uniform z on a sphere gives a uniform point on its surface; the circle at height z has
      // radius r*c.
      const float z = ParticleUniform(-r, r);
      // A sphere of radius 0 is its centre.
      const float across = r != 0.0f ? 1.0f - z * z / r / r : 0.0f;
      const float c = across > 0.0f ? std::sqrt(across) : 0.0f;
      const float a = ParticleUniform(0.0f, kTwoPi);
      offset = {r * c * std::cos(a), r * c * std::sin(a), z};
    } else {
      float x, y, z;
      // Rejection sampling in the cube [-1, 1]^3; about 52% of draws (pi/6) fall inside the unit
      // ball.
      do {
        x = 2.0f * ParticleUniform(0.0f, 1.0f) - 1.0f;
        y = 2.0f * ParticleUniform(0.0f, 1.0f) - 1.0f;
        z = 2.0f * ParticleUniform(0.0f, 1.0f) - 1.0f;
      } while (x * x + y * y + z * z > 1.0f);
      offset = {r * x, r * y, r * z};
    }
    p.position += offset;
  });
}

void PSPolyPlacer::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindPolyLine2(info, "Contour", &PSPolyPlacer::contour_);
  BindBool(info, "Surface", &PSPolyPlacer::surface_);
}

void PSPolyPlacer::Apply(ParticleInstance& instance, float, int32_t flags, ParticleServer&) {
  // Fewer than three points enclose no area, so no placement is tried.
  if (!(flags & kStepSimulate) || contour_.Count() < 3) return;
  const Rect bounds = contour_.Bounds();
  ForBorn(instance, [&](Particle& p) {
    for (int32_t i = 0; i < kMaxTries; ++i) {
      const Vec2 point{ParticleUniform(bounds.Left, bounds.Left + bounds.Width),
                       ParticleUniform(bounds.Top, bounds.Top + bounds.Height)};
      if (contour_.Contains(point)) {
        p.position += Vec3{point.x, point.y, 0.0f};
        // Returns from the lambda only, ending this particle's tries; the next born particle
        // starts afresh.
        return;
      }
    }
  });
}
