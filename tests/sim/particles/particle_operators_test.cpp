// Every particle operator on a seeded instance: one particle emitted, then the step in which
// it is born (the operators' first look at it) and the one after, against values worked out
// from the operators' formulas; degenerate settings that must still give finite values.
#include <cmath>
#include <algorithm>
#include <fstream>
#include <map>
#include <functional>
#include <iterator>

#include "sim/particles/particle_fixture.h"

namespace {

// This is an absolute tolerance per component, used by Near and by several length checks in the
// cases.
constexpr float kTolerance = 1e-4f;

bool Near(const Vec3& a, const Vec3& b) { return Vec3::NearEqual(a, b, kTolerance); }
// Used by the degenerate-settings test to reject infinities and NaNs in every particle.
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class OperatorTest : public ParticleTest {
 protected:
  // The instance's one particle after the step it is born in (steps = 2) or later ones; the
  // emitter's members and its operators are given.
  Particle* Run(const std::string& emitter, const std::string& operators, int steps = 2) {
    // A burst of Rate 1 gives the one particle read back. Period 100 and LifeTime 1 leave that
    // particle alone and alive over the few 0.05 s steps these cases run.
    instance_ = Instance("psemitter \"e\" { EmitMode = Burst; Rate = 1; Period = 100; LifeTime = 1; " + emitter + " " +
                         operators + " }");
    // The first step emits the particle, and the second is the step it is born in, when operators
    // first see it.
    for (int i = 0; i < steps; ++i) Step(instance_);
    return instance_->first;
  }
  // An instance of a bundled system, by its file under the media's "particles" folder.
  ParticleInstance* MediaInstance(const char* file, int32_t* handle) {
    // The whole file is read into one string, and a file that cannot be opened yields empty text.
    std::ifstream in(std::string(ENGINE_MEDIA_DIR) + "/particles/" + file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Instance(text, handle);
  }
  ParticleInstance* instance_ = nullptr;
};

struct OperatorCase {
  const char* name;
  const char* emitter;
  const char* operators;
  std::function<bool(const Particle&)> check;
  // Most cases read the particle after two steps. A case sets a larger count to see it later.
  int steps = 2;
};

TEST_F(OperatorTest, EachOperatorActsAsItsFormulaSays) {
  // With Period 1 the spiral turns 2π each second, so after one 0.05 s step the angle is 0.1π. At
  // radius 2 the particle should sit at (2cos a, 2sin a, 0).
  const float a = 0.05f * 2.0f * kPi;  // the spiral's angle at the start of the second step
  // The force case applies -10 × 0.05 = -0.5 to velocity in the born step, with position still
  // zero. One step later velocity is -1 and position has moved by -0.5 × 0.05 = -0.025. The line
  // of one point adds its point (1, 2, 3) to the emitter Position (5, 0, 0), giving (6, 2, 3). The
  // planar box surface with Ext {4, 6, 8} puts the particle at half extents, ±2 and ±3, with z 0.
  const OperatorCase cases[] = {
      {"force", "", "psforce \"f\" { Force = {0, 0, -10} }",
       [](const Particle& p) { return Near(p.velocity, {0, 0, -0.5f}) && p.position == Vec3{}; }},
      {"force, a step later", "", "psforce \"f\" { Force = {0, 0, -10} }",
       [](const Particle& p) { return Near(p.velocity, {0, 0, -1}) && Near(p.position, {0, 0, -0.025f}); }, 3},
      {"invisible force", "", "psforce \"f\" { Force = {0, 0, -10}; Visible = false }",
       [](const Particle& p) { return p.velocity == Vec3{}; }},
      {"line of one point", "Position = {5, 0, 0}", "pslineplacer \"l\" { Start = {1, 2, 3}; End = {1, 2, 3} }",
       [](const Particle& p) { return Near(p.position, {6, 2, 3}); }},
      {"line", "", "pslineplacer \"l\" { Start = {0, 0, 0}; End = {4, 0, 0} }",
       [](const Particle& p) { return p.position.x >= 0 && p.position.x <= 4 && p.position.y == 0; }},
      {"box corners in a plane", "", "psboxplacer \"b\" { Surface = true; Planar = true; Ext = {4, 6, 8} }",
       [](const Particle& p) { return std::fabs(p.position.x) == 2 && std::fabs(p.position.y) == 3 && p.position.z == 0; }},
      {"box", "", "psboxplacer \"b\" { Ext = {4, 6, 8} }",
       [](const Particle& p) { return std::fabs(p.position.x) <= 2 && std::fabs(p.position.y) <= 3 && std::fabs(p.position.z) <= 4; }},
      {"circle", "", "pssphereplacer \"s\" { Planar = true; Surface = true; Radius = 3 }",
       [](const Particle& p) { return std::fabs(p.position.Length() - 3) < kTolerance && p.position.z == 0; }},
      {"disc", "", "pssphereplacer \"s\" { Planar = true; Radius = 3 }",
       [](const Particle& p) { return p.position.Length() <= 3 + kTolerance && p.position.z == 0; }},
      {"sphere", "", "pssphereplacer \"s\" { Surface = true; Radius = 2 }",
       [](const Particle& p) { return std::fabs(p.position.Length() - 2) < kTolerance; }},
      {"ball", "", "pssphereplacer \"s\" { Radius = 2 }", [](const Particle& p) { return p.position.Length() <= 2 + kTolerance; }},
      {"spiral", "", "psspiralplacer \"s\" { Radius = 2; Period = 1; RelToDir = false }",
       [a](const Particle& p) { return Near(p.position, {2 * std::cos(a), 2 * std::sin(a), 0}); }},
      {"spiral across a particle without velocity", "", "psspiralplacer \"s\" { Radius = 2; Period = 1 }",
       [](const Particle& p) { return p.position == Vec3{}; }},
      {"polygon", "", "pspolyplacer \"p\" { Contour = {{0, 0}, {4, 0}, {4, 4}, {0, 4}} }",
       [](const Particle& p) { return p.position.x > 0 && p.position.x < 4 && p.position.y > 0 && p.position.y < 4 && p.position.z == 0; }},
      {"planar shot along its direction", "", "psshot \"s\" { Planar = true; ConeAngle = 0; VelocityD = 0; Velocity = 5; Dir = {1, 0, 0}; AngVel = {1, 2, 3} }",
       [](const Particle& p) { return Near(p.velocity, {5, 0, 0}) && p.angular_velocity == Vec3{1, 2, 3}; }},
      {"planar shot on a cone's edge", "", "psshot \"s\" { Planar = true; Surface = true; ConeAngle = 90; VelocityD = 0; Velocity = 2; Dir = {1, 0, 0} }",
       [](const Particle& p) { return std::fabs(p.velocity.x) < kTolerance && std::fabs(std::fabs(p.velocity.y) - 2) < kTolerance; }},
      {"shot up a cone of 0", "", "psshot \"s\" { ConeAngle = 0; VelocityD = 0; Velocity = 5; Dir = {0, 0, 0} }",
       [](const Particle& p) { return Near(p.velocity, {0, 0, 5}); }},
      {"shot on a cone's surface", "", "psshot \"s\" { Surface = true; ConeAngle = 30; VelocityD = 0; Velocity = 1; Dir = {0, 0, 0} }",
       [](const Particle& p) { return p.velocity.z >= std::cos(30 * kPi / 180) - kTolerance && std::fabs(p.velocity.Length() - 1) < kTolerance; }},
      {"path", "", "psshot \"s\" { Planar = true; ConeAngle = 0; VelocityD = 0; Velocity = 3; Dir = {0, 1, 0} } pspath2 \"p\" { Path = {{0, 0}, {10, 0}} }",
       [](const Particle& p) { return Near(p.velocity, {3, 0, 0}); }},
      {"half a path", "", "psshot \"s\" { Planar = true; ConeAngle = 0; VelocityD = 0; Velocity = 2; Dir = {0, 1, 0} } pspath2 \"p\" { Path = {{0, 0}, {10, 0}}; Magnitude = 0.5 }",
       [](const Particle& p) { return Near(p.velocity, {1, 1, 0}); }},
      {"velocity ramp", "", "psshot \"s\" { Planar = true; ConeAngle = 0; VelocityD = 0; Velocity = 3; Dir = {0, 1, 0} } psvelramp \"v\" { Ramp = {{0, 10}, {1, 0}} }",
       [](const Particle& p) { return Near(p.velocity, {0, 9.5f, 0}); }},
      {"size ramp on x", "", "pssizeramp \"s\" { Ramp = {{0, 2}, {1, 4}}; Relative = false; Axis = X }",
       [](const Particle& p) { return Near(p.Extra().size, {2.1f, 0, 0}); }},
      {"relative size ramp", "Size = {10, 20, 30}", "pssizeramp \"s\" { Ramp = {{0, 2}, {1, 4}}; Axis = XZ }",
       [](const Particle& p) { return Near(p.Extra().size, {21, 0, 63}); }},
      {"size ramp at the emitter's time", "Duration = 0.5", "pssizeramp \"s\" { Ramp = {{0, 0}, {1, 10}}; Relative = false; Usage = Emitter; Axis = Y }",
       [](const Particle& p) { return Near(p.Extra().size, {0, 1, 0}); }},
      {"alpha ramp of a half", "", "psalpharamp \"a\" { Ramp = {{0, 0.5}}; Relative = false }",
       [](const Particle& p) { return p.Extra().color == 0x7fffffffu && p.Extra().initial_color == 0xffffffffu; }},
      {"alpha ramp past one", "", "psalpharamp \"a\" { Ramp = {{0, 1.01}}; Relative = false }",
       [](const Particle& p) { return p.Extra().color == 0xffffffffu; }},
      {"alpha ramp below zero", "", "psalpharamp \"a\" { Ramp = {{0, -0.5}}; Relative = false }",
       [](const Particle& p) { return p.Extra().color == 0x00ffffffu; }},
      {"relative alpha ramp", "Color = 0x80123456", "psalpharamp \"a\" { Ramp = {{0, 1}} }",
       [](const Particle& p) { return p.Extra().color == 0x80123456u; }},
      {"alpha ramp at birth", "Color = 0x80123456", "psalpharamp \"a\" { Ramp = {{0, 0.5}}; Relative = false; Usage = Init }",
       [](const Particle& p) { return p.Extra().color == 0x7f123456u && p.Extra().initial_color == 0x7f123456u; }},
      {"colour ramp", "Color = 0x80123456", "pscolorramp \"c\" { Ramp = {{0, 0x00ff00}} }",
       [](const Particle& p) { return p.Extra().color == 0x8000ff00u && p.Extra().initial_color == 0x80123456u; }},
      {"relative colour ramp at birth", "Color = 0x80ff8000", "pscolorramp \"c\" { Ramp = {{0, 0xffffff}}; Relative = true; Usage = Init }",
       [](const Particle& p) { return p.Extra().color == 0x80ff8000u && p.Extra().initial_color == 0x80ff8000u; }},
      {"ramps of an unknown usage", "", "pscolorramp \"c\" { Ramp = {{0, 0}}; Usage = 7 } psalpharamp \"a\" { Ramp = {{0, 0}}; Usage = 7 }",
       [](const Particle& p) { return p.Extra().color == 0xffffffffu; }},
      {"inert operators", "", "pswind \"w\" {} psturbulence \"t\" {} psattract \"a\" {} psstrip \"s\" {} psmodel \"m\" {}",
       [](const Particle& p) { return p.position == Vec3{} && p.velocity == Vec3{}; }},
  };
  // The ramps are read at age 0.05 of a LifeTime of 1. The velocity ramp from 10 to 0 gives 9.5
  // along the shot's y. The size ramp from 2 to 4 gives 2.1, or 21 and 63 relative to Size 10 and
  // 30. Usage Emitter reads 0.05 of Duration 0.5, so 1 on the 0..10 ramp. An alpha of 0.5 gives
  // 127, 0x7f, and values past 1 or below 0 clamp to 0xff or 0x00. A path with Magnitude 0.5
  // blends a speed of 2 along y with 2 along x into (1, 1).
  for (const OperatorCase& c : cases) {
    // Reseeding before each case gives every case the same random sequence, whatever the earlier
    // cases drew.
    platform::SeedRandom(11);
    const Particle* p = Run(c.emitter, c.operators, c.steps);
    // The ASSERT stops the whole test at the first case that produced no particle, since the check
    // would read through a null pointer.
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_TRUE(c.check(*p)) << c.name << ": position " << p->position.x << " " << p->position.y << " "
                             << p->position.z << ", velocity " << p->velocity.x << " " << p->velocity.y << " "
                             << p->velocity.z << ", colour " << std::hex << p->Extra().color;
  }
}

TEST_F(OperatorTest, PlacersAndShotsActOnlyOnBornParticles) {
  // The born step places the particle at (1, 0, 0) and shoots it at 2 along y. Steps 3 and 4 each
  // move it 2 × 0.05 = 0.1, giving y 0.2.
  Particle* p = Run("", "pslineplacer \"l\" { Start = {1, 0, 0}; End = {1, 0, 0} } psshot \"s\" { Planar = true; ConeAngle = 0; VelocityD = 0; Velocity = 2; Dir = {0, 1, 0} }", 4);
  EXPECT_TRUE(Near(p->position, {1, 0.2f, 0})) << "placed and shot once, then moved for two steps";
  EXPECT_TRUE(Near(p->velocity, {0, 2, 0}));
}

TEST_F(OperatorTest, OperatorsDoNothingInASimulateFreeStep) {
  Particle* p = Run("", "psforce \"f\" { Force = {0, 0, -10} } pslineplacer \"l\" { Start = {1, 0, 0}; End = {1, 0, 0} }", 1);
  ASSERT_NE(p, nullptr);
  // A step with only kStepRender applies neither the force nor the placer to the particle that is
  // waiting for its born step.
  Step(instance_, 0.05f, kStepRender);
  EXPECT_EQ(p->velocity, Vec3{});
  EXPECT_EQ(p->position, Vec3{});
}

TEST_F(OperatorTest, TheMoveRateFollowsTheInstancesSpeed) {
  int32_t handle = -1;
  ParticleInstance* instance = Instance(R"(psemitter "e" { EmitMode = Normal; Rate = 100
      psmoverate "m" { MinRate = 0; MaxRate = 1; MinSpeed = 0; MaxSpeed = 100 } })", &handle);
  Vec3 at{0, 0, 0};
  // The times passed are absolute, 0.04, 0.08 and 0.12, so each call's step is the difference from
  // the last, and the repeated 0.12 is a step of 0.
  server_->UpdateInstance(handle, 0.04f, &at, 1, 1, 0);
  EXPECT_EQ(instance->rate_factor, 0.0f) << "standing still";
  at = {2, 0, 0};
  // Moving 2 units in 0.04 s is 50 a second, halfway between MinSpeed 0 and MaxSpeed 100, so the
  // factor is halfway from MinRate 0 to MaxRate 1.
  server_->UpdateInstance(handle, 0.08f, &at, 1, 1, 0);
  EXPECT_NEAR(instance->rate_factor, 0.5f, 1e-4f) << "2 units in 0.04 s: 50 a second";
  at = {20, 0, 0};
  // Moving 18 more units in 0.04 s is 450 a second, past MaxSpeed, so the factor clamps at
  // MaxRate.
  server_->UpdateInstance(handle, 0.12f, &at, 1, 1, 0);
  EXPECT_EQ(instance->rate_factor, 1.0f) << "clamped";
  server_->UpdateInstance(handle, 0.12f, &at, 1, 1, 0);
  EXPECT_EQ(instance->rate_factor, 1.0f) << "a step of 0 keeps the factor";
}

TEST_F(OperatorTest, DegenerateSettingsGiveFiniteValues) {
  const struct {
    const char* name;
    const char* emitter;
    const char* operators;
  } cases[] = {
      {"move rate between equal speeds", "", "psmoverate \"m\" { MinRate = 1; MinSpeed = 5; MaxSpeed = 5 }"},
      {"spiral of period 0", "", "psspiralplacer \"s\" { Period = 0; RelToDir = false }"},
      {"sphere surface of radius 0", "", "pssphereplacer \"s\" { Surface = true; Radius = 0 }"},
      {"ramps over a life of 0", "LifeTime = 0",
       "psshot \"s\" {} pssizeramp \"z\" { Ramp = {{0, 1}, {1, 2}} } psalpharamp \"a\" { Ramp = {{0, 1}, {1, 0}} } "
       "pscolorramp \"c\" { Ramp = {{0, 0xff}, {1, 0xff00}} } psvelramp \"v\" { Ramp = {{0, 1}, {1, 2}} } "
       "pspath2 \"p\" { Path = {{0, 0}, {1, 1}} }"},
      {"ramps over a negative life", "LifeTime = -1", "psshot \"s\" {} psvelramp \"v\" { Ramp = {{0, 1}, {1, 2}} } pspath2 \"p\" { Path = {{0, 0}, {1, 1}} }"},
      {"emitter usage of Duration 0", "Duration = 0", "pssizeramp \"z\" { Ramp = {{0, 1}, {1, 2}}; Usage = Emitter }"},
      {"path without points", "", "psshot \"s\" {} pspath2 \"p\" {}"},
      {"polygon without area", "", "pspolyplacer \"p\" { Contour = {{0, 0}, {1, 1}, {2, 2}} }"},
      {"polygon of two points", "", "pspolyplacer \"p\" { Contour = {{0, 0}, {1, 1}} }"},
  };
  for (const auto& c : cases) {
    // Each case gets the same seed, so a failure repeats on its own.
    platform::SeedRandom(5);
    instance_ = Instance(std::string("psemitter \"e\" { EmitMode = Burst; Rate = 1; Period = 100; ") + c.emitter + " " +
                         c.operators + " }");
    Step(instance_);
    ASSERT_NE(instance_->first, nullptr) << c.name;
    Particle& p = *instance_->first;
    // The position is read after the emitting step, before the 0-length step and the normal step
    // that follow.
    const Vec3 seen_position = p.position;
    Step(instance_, 0.0f);  // a step of 0 as well
    Step(instance_);
    // The move rate case has MinSpeed equal to MaxSpeed, a speed range 0 wide, and the rate factor
    // must still come out finite.
    EXPECT_TRUE(std::isfinite(instance_->rate_factor)) << c.name;
    for (Particle* q = instance_->first; q; q = q->next) {
      EXPECT_TRUE(Finite(q->position) && Finite(q->velocity) && Finite(q->Extra().size)) << c.name;
    }
    // For the polygon cases with no area or only two points, the position read after the first
    // step must still be the origin.
    if (std::string(c.name).find("polygon") == 0) {
      EXPECT_EQ(seen_position, Vec3{}) << c.name << ": no point found, the position stays";
    }
  }
}

TEST_F(OperatorTest, TheModuleRegistersEveryClass) {
  int particle_classes = 0;
  for (int32_t i = 0; i < Registry().NumClasses(); ++i) {
    const std::string name = Registry().ClassAt(i)->RegisteredName().c_str();
    // rfind(prefix, 0) == 0 tests for a "PS" prefix, so this counts the server plus every class
    // whose name starts with PS.
    particle_classes += name == "ParticleServer" || name.rfind("PS", 0) == 0;
  }
  EXPECT_EQ(particle_classes, 33 + 1) << "the module's 33 and the tests' probe";
}

}  // namespace

namespace {

TEST_F(OperatorTest, TheTitleScreensFirefliesSpreadDriftAndFade) {
  int32_t handle = -1;
  ParticleInstance* instance = MediaInstance("fireflies.tjml", &handle);
  ASSERT_NE(instance, nullptr);
  const Vec3 at{1, 2, 3};
  // The effect is updated at absolute times 0.05 to 2.0 s in 0.05 s frames, kept at the point (1,
  // 2, 3).
  for (int i = 1; i <= 40; ++i) server_->UpdateInstance(handle, 0.05f * static_cast<float>(i), &at, 1, 1, 0);
  float low = 1e9f, high = -1e9f;
  int count = 0, moving = 0, unborn = 0;
  for (const Particle* p = instance->first; p; p = p->next, ++count) {
    low = std::min(low, p->position.x);
    high = std::max(high, p->position.x);
    moving += p->velocity.Length() > 0.0f;
    unborn += (p->Extra().flags & kParticleBorn) != 0;  // emitted in the last step: shot in the next
    // Positions are expected near the origin, not near (1, 2, 3), because particles are kept
    // relative to the effect.
    EXPECT_LE(p->position.Length(), 2.5f) << "near the effect (particles live in its space)";
  }
  EXPECT_GT(count, 5);
  EXPECT_GT(high - low, 0.5f) << "spread over the ball";
  // Every particle either moves or was emitted in the last step and has not yet been shot.
  EXPECT_EQ(moving + unborn, count);
  int fading = 0;
  // The top byte of the colour is alpha, and below 0xff means the particle is dimmed.
  for (const Particle* p = instance->first; p; p = p->next) fading += (p->Extra().color >> 24) < 0xffu;
  EXPECT_GT(fading, 0) << "young and old ones are dimmer";
}

TEST_F(OperatorTest, TheParticleTestsLettersFadeOutEvenlySpacedBeforeTheirPenEnds) {
  int32_t handle = -1;
  ParticleInstance* instance = MediaInstance("particle_text.tjml", &handle);
  ASSERT_NE(instance, nullptr);
  const Vec3 at{260, 470, 0};
  std::map<const ParticleInstance*, uint32_t> brightest;  // each word's brightest letter of the last step
  std::vector<float> letters;                             // where the first word's letters stood
  int ended = 0;
  // 230 frames of 0.05 s reach 11.5 s.
  for (int i = 1; i <= 230; ++i) {  // past the end of the second pen, in frames of 0.05 s
    server_->UpdateInstance(handle, 0.05f * static_cast<float>(i), &at, 1, 1, 0);
    std::map<const ParticleInstance*, uint32_t> now;
    // Each child instance is treated as one word, and its alpha is the brightest of its first nine
    // letters in this frame.
    for (const ParticleInstance* word = instance->first_child; word; word = word->next_sibling) {
      uint32_t& alpha = now[word];
      for (const Particle* p = word->first; p; p = p->next) {
        if (p->Extra().emission_index < 9) alpha = std::max(alpha, p->Extra().color >> 24);
        // Until a word ends, the particle whose emission index equals the count recorded so far
        // has its x stored. This records the letters in emission order.
        if (ended == 0 && p->Extra().emission_index == static_cast<int>(letters.size())) letters.push_back(p->position.x);
      }
    }
    // A word present in the previous frame but gone from this one has ended. Its brightest letter
    // in its last frame must already have faded to alpha 0.
    for (const auto& [word, alpha] : brightest) {
      if (now.count(word)) continue;
      ++ended;
      EXPECT_EQ(alpha, 0u) << "a word ended at " << 0.05 * i << " s with a letter still showing";
    }
    brightest = std::move(now);
  }
  EXPECT_GE(ended, 1) << "a pen has come and gone";
  ASSERT_GE(letters.size(), 9u) << "the whole word was written";
  // Successive letters of the first word must stand 15 units apart in x.
  for (size_t k = 1; k < 9; ++k) EXPECT_NEAR(letters[k] - letters[k - 1], 15.0f, 0.01f) << k;
}

}  // namespace
