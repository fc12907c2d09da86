/*
 * Size, alpha and colour ramps that act only in steps carrying kStepSimulate. Each one feeds
 * ForUsage a parameter and evaluates its ramp at it: under Particle usage for every live particle
 * each step, otherwise once for each particle born in the step. With Relative the ramp value
 * scales the particle's initial size or colour. Under the born-only usages each write also goes
 * into initial_color, so later relative ramps scale from the new value.
 */
#include "sim/particles/operators/ps_ramps.h"

#include "core/members/value_types.h"
#include "sim/particles/operators/operator_support.h"

namespace {

// The binding the three ramps share after their own ramp member.
template <class C>
void BindRampUsage(ClassInfo& info) {
  BindBool(info, "Relative", &C::relative_);
  BindInt(info, "Repeats", &C::repeats_);
  BindEnum<PSRampUsageEnum>(info, "Usage", &C::usage_);
}

// Extracts the byte at shift as 0..1; alpha is shift 24, so 0x80 there gives 128/255, about 0.5.
float ByteToUnit(uint32_t value, int shift) { return static_cast<float>((value >> shift) & 0xff) / 255.0f; }

uint32_t WithAlpha(uint32_t argb, uint8_t alpha) { return (argb & 0x00ffffffu) | (uint32_t{alpha} << 24); }
uint32_t WithRgb(uint32_t argb, uint32_t rgb) { return (argb & 0xff000000u) | (rgb & 0x00ffffffu); }

}  // namespace

void PSSizeRamp::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindRamp(info, "Ramp", &PSSizeRamp::ramp_);
  BindRampUsage<PSSizeRamp>(info);
  BindEnum<PSAxisEnum>(info, "Axis", &PSSizeRamp::axis_);
}

void PSSizeRamp::Apply(ParticleInstance& instance, float, int32_t flags, ParticleServer&) {
  if (!(flags & kStepSimulate)) return;
  // Axis bits select the axes: 5 sets x and z to the ramp value and y to 0.
  const Vec3 mask{axis_ & 1 ? 1.0f : 0.0f, axis_ & 2 ? 1.0f : 0.0f, axis_ & 4 ? 1.0f : 0.0f};
  ForUsage(instance, usage_, repeats_, [&](Particle& p, float t) {
    ParticleExtra& extra = p.Extra();
    Vec3 size = mask * ramp_.Evaluate(t);
    // Relative multiplies each axis by the size the particle started with.
    if (relative_) size = {size.x * extra.initial_size.x, size.y * extra.initial_size.y, size.z * extra.initial_size.z};
    extra.size = size;
  });
}

void PSAlphaRamp::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindRamp(info, "Ramp", &PSAlphaRamp::ramp_);
  BindRampUsage<PSAlphaRamp>(info);
}

void PSAlphaRamp::Apply(ParticleInstance& instance, float, int32_t flags, ParticleServer&) {
  if (!(flags & kStepSimulate)) return;
  const bool over_life = usage_ == kUsageParticle;
  ForUsage(instance, usage_, repeats_, [&](Particle& p, float t) {
    ParticleExtra& extra = p.Extra();
    float a = ramp_.Evaluate(t);
    // Over life, the initial alpha is scaled, so each step starts from the same base and does not
    // compound; born-only usages scale the current alpha.
    if (relative_) a *= ByteToUnit(over_life ? extra.initial_color : extra.color, 24);
    const uint8_t alpha = UnitToByte(a);
    extra.color = WithAlpha(extra.color, alpha);
    if (!over_life) extra.initial_color = WithAlpha(extra.initial_color, alpha);
  });
}

void PSColorRamp::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindColorRamp(info, "Ramp", &PSColorRamp::ramp_);
  BindRampUsage<PSColorRamp>(info);
}

void PSColorRamp::Apply(ParticleInstance& instance, float, int32_t flags, ParticleServer&) {
  if (!(flags & kStepSimulate)) return;
  const bool over_life = usage_ == kUsageParticle;
  ForUsage(instance, usage_, repeats_, [&](Particle& p, float t) {
    ParticleExtra& extra = p.Extra();
    uint32_t c = ramp_.Evaluate(t);
    if (relative_) {
      uint32_t scaled = 0;
      // Each of the four bytes is multiplied as a fraction, alpha included, though WithRgb below
      // keeps only the three colour bytes.
      for (int shift = 0; shift < 32; shift += 8) {
        scaled |= uint32_t{UnitToByte(ByteToUnit(c, shift) * ByteToUnit(extra.initial_color, shift))} << shift;
      }
      c = scaled;
    }
    extra.color = WithRgb(extra.color, c);
    // Only the born-only usages write the initial colour, leaving Particle usage's base unchanged
    // from step to step.
    if (!over_life) extra.initial_color = WithRgb(extra.initial_color, c);
  });
}
