// The particle server and its emitters on seeded instances: particles requested per step by
// each emit mode, ages and deaths, sub-emitter instances for births and deaths, the sub-steps
// of an update and their flags, systems loaded once, handles that outlive their instance.
#include <climits>
#include <cmath>

#include "core/members/member_binders.h"

#include "sim/particles/particle_fixture.h"
#include "support/log_capture.h"

namespace {

// An operator that asks for a system by name when its tree is initialised, as an effect
// track inside a system would.
class PSLoader : public PSOperator {
  ENGINE_CLASS(PSLoader)
  void Describe(ClassInfo& info) override {
    // Naming PSOperator as the base class lets a psloader node sit inside an emitter in a system
    // script, as the test at the end of this file does.
    info.SetBaseClassName("PSOperator");
    // The script member System fills the system string before Init runs.
    BindString(info, "System", &PSLoader::system);
  }
  // The lookup happens while the owning system's tree is being initialised, so it tests a load
  // that starts in the middle of another load; loaded keeps whatever index LoadSystem returned.
  void Init() override { loaded = g_particle_interface->LoadSystem(system.c_str()); }
  InlineString system;
  // Starting at -2 keeps "Init never ran" apart from -1, a failed load, and from 0 and up, a valid
  // system index.
  int32_t loaded = -2;
};

struct EmissionCase {
  const char* name;
  const char* emitter;                     // members of the root emitter
  // Step counts are cumulative and must increase through the list, because the loop below keeps
  // stepping one instance from where the previous pair stopped.
  std::vector<std::pair<int, int>> after;  // {steps of 0.05 s, particles requested by then}
  // A factor other than 1 scales the instance's emission; for such cases only the requested count
  // is checked, not the live particles.
  float rate_factor = 1.0f;
};

TEST_F(ParticleTest, EachEmitModeRequestsItsParticlesStepByStep) {
  // Worked case "normal, late start": nothing before 2 s, and after 50 steps (2.5 s) 0.5 s at 7 a
  // second asks for 3.5, counted as 3.
  const EmissionCase cases[] = {
      {"normal", "EmitMode = Normal; Rate = 10", {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {20, 10}}},
      {"normal, late start", "EmitMode = Normal; Rate = 7; StartTime = 2", {{39, 0}, {50, 3}}},
      {"burst", "EmitMode = Burst; Rate = 5; Period = 2", {{1, 5}, {39, 5}, {41, 15}, {79, 15}, {81, 25}}},
      {"burst, default period of a second", "EmitMode = Burst; Rate = 3", {{1, 3}, {19, 3}, {21, 6}}},
      {"burst of period 0", "EmitMode = Burst; Rate = 3; Duration = 0", {{1, 0}, {30, 0}}},
      {"burst before its start", "EmitMode = Burst; Rate = 3; StartTime = 1", {{19, 0}, {20, 3}}},
      {"rate past the int range saturates", "EmitMode = Normal; Rate = 100000000000000000000", {{1, INT_MAX}, {3, INT_MAX}}, 0.0f},
      {"static", "EmitMode = Static; Duration = 3", {{1, 1}, {10, 1}}},
  };
  for (const EmissionCase& c : cases) {
    // LifeTime = 100 keeps every particle alive through all the steps, so Count matches the number
    // requested.
    ParticleInstance* instance = Instance(std::string("psemitter \"e\" { LifeTime = 100; ") + c.emitter + " }");
    ASSERT_NE(instance, nullptr) << c.name;
    instance->rate_factor = c.rate_factor;
    int steps = 0;
    // requested is compared with instance->emitted, the instance's running total of particles
    // asked for, not with the particles alive.
    for (const auto& [until, requested] : c.after) {
      while (steps < until) {
        Step(instance);
        ++steps;
      }
      EXPECT_EQ(instance->emitted, requested) << c.name << " after " << until << " steps";
      // With a zero rate factor the requested total can reach INT_MAX while the live count does
      // not, so Count is only compared when the factor is 1.
      if (c.rate_factor == 1.0f) {
        EXPECT_EQ(Count(instance), requested) << c.name;
      }
    }
  }
  // Instances are never destroyed between cases, so the server total is the sum of each case's
  // last live count; the period-0 burst and the zero-factor saturating case add nothing.
  EXPECT_EQ(server_->LiveParticles(), 10 + 3 + 25 + 6 + 0 + 3 + 0 + 1);
}

TEST_F(ParticleTest, EmissionStaysWithinItsLimitsAndNamesTheSystemOnce) {
  // At most 100,000 particles a step and alive in a root instance with its sub-emitter
  // instances, and at most 10,000 of those.
  const struct {
    const char* name;
    const char* system;
    // Worked numbers: "a rate that fills the instance" asks for 1,200,000 × 0.05 = 60,000 in the
    // first step, then reaches the 100,000 cap; the fountain gives 100 × 0.05 = 5, then 20 after
    // four steps.
    int after_one_step, after_four;  // particles alive in the instance and its sub-instances
    int sub_instances;
  } cases[] = {
      {"a rate of ten million", R"(psemitter "e" { EmitMode = Normal; Rate = 10000000; LifeTime = 5 })", 100000, 100000, 0},
      {"a burst of a billion", R"(psemitter "e" { EmitMode = Burst; Rate = 1000000000; Period = 10; LifeTime = 5 })", 100000, 100000, 0},
      {"bursts every tenth of a millisecond", R"(psemitter "e" { EmitMode = Burst; Rate = 200000; Period = 0.0001; LifeTime = 5 })", 100000, 100000, 0},
      {"a rate that fills the instance", R"(psemitter "e" { EmitMode = Normal; Rate = 1200000; LifeTime = 5 })", 60000, 100000, 0},
      {"sub-emitters of a large rate", R"(psemitter "e" { EmitMode = Normal; Rate = 400000; LifeTime = 5
           psemitter "trail" { CreateMode = OnBirth; EmitMode = Normal; Rate = 1000; LifeTime = 5 } })", 20000, 100000, 10000},
      {"what a fountain asks for", R"(psemitter "e" { EmitMode = Normal; Rate = 100; LifeTime = 5 })", 5, 20, 0},
  };
  for (const auto& c : cases) {
    LogCapture log;
    ParticleInstance* instance = Instance(c.system);
    // The system just loaded is the last one, so its name is the one the warning should carry.
    const std::string name = server_->GetSystem(server_->NumSystems() - 1)->GetName();
    Step(instance);
    EXPECT_EQ(server_->LiveParticles(), c.after_one_step) << c.name;
    for (int i = 0; i < 3; ++i) Step(instance);
    EXPECT_EQ(server_->LiveParticles(), c.after_four) << c.name;
    EXPECT_EQ(server_->LiveInstances(), 1 + c.sub_instances) << c.name;
    int lines = 0;
    // Only lines that begin with the warning for this system are counted, so messages from other
    // systems or of other kinds are ignored.
    for (const std::string& line : log.Messages()) lines += line.find("Particle system <" + name + "> asks for more") == 0;
    // The warning appears exactly once for each case that hits the 100,000 cap, and never for
    // cases that stay below it, however many steps ask for too much.
    EXPECT_EQ(lines, c.after_four == 100000 ? 1 : 0) << c.name << ": named once";
    // Destroying the root must release its sub-instances and all their particles, as the zero
    // counts below show.
    server_->Destroy(instance);
    EXPECT_EQ(server_->LiveParticles(), 0) << c.name;
    EXPECT_EQ(server_->LiveInstances(), 0) << c.name;
  }
}

TEST_F(ParticleTest, ParticlesAgeMoveAndDieAtTheirLifetime) {
  // Rate 20 at 0.05 s a step gives exactly one particle a step.
  ParticleInstance* instance = Instance(R"(psemitter "e" { EmitMode = Normal; Rate = 20; LifeTime = 0.12; Position = {1, 2, 3}; psprobe "probe" {} })");
  Step(instance);
  ASSERT_EQ(Count(instance), 1);
  EXPECT_EQ(instance->first->position, (Vec3{1, 2, 3}));
  EXPECT_EQ(instance->first->lifetime, 0.12f);
  // Velocity and spin are set by hand because the emitter gives none.
  instance->first->velocity = Vec3{10, 0, 0};
  instance->first->angular_velocity = Vec3{1, 2, 3};
  std::vector<int> live;
  for (int i = 0; i < 4; ++i) {
    Step(instance);
    live.push_back(Count(instance));
  }
  // The first particle's age goes 0, 0.05, 0.1, 0.15, so it is removed in the step that takes it
  // past 0.12, and the live count levels off at three.
  EXPECT_EQ(live, (std::vector<int>{2, 3, 3, 3})) << "the first dies in the step its age reaches 0.12";
  // Each note reads step length/flags, then the particles seen and the particles born in that
  // step.
  EXPECT_EQ(Probe("probe")->notes, (std::vector<std::string>{"0.05/2 seen 0 born 0", "0.05/2 seen 1 born 1",
                                                              "0.05/2 seen 2 born 1", "0.05/2 seen 3 born 1",
                                                              "0.05/2 seen 3 born 1"}))
      << "a particle emitted in a step is first seen in the next; the dying one is seen in its last step";
  std::vector<float> ages;
  std::vector<int32_t> indices;
  for (const Particle* p = instance->first; p; p = p->next) {
    // Ages build up from float step sums, so they are rounded to hundredths before the exact
    // comparison.
    ages.push_back(std::round(p->age * 100.0f) / 100.0f);
    indices.push_back(p->Extra().emission_index);
  }
  // The list runs from oldest to newest: the newest has age 0, because it was emitted in the last
  // step and has not been stepped yet.
  EXPECT_EQ(ages, (std::vector<float>{0.1f, 0.05f, 0.0f}));
  // Five particles were emitted in all, numbered from 0; numbers 0 and 1 have died, leaving 2 to
  // 4.
  EXPECT_EQ(indices, (std::vector<int32_t>{2, 3, 4}));
}

TEST_F(ParticleTest, MovingAParticleTurnsItsAnglesByTheAngularVelocity) {
  ParticleInstance* instance = Instance(R"(psemitter "e" { EmitMode = Static })");
  // A zero-length step creates the static particle without moving it, so the 0.5 s step below is
  // its only motion.
  Step(instance, 0.0f);
  Particle* p = instance->first;
  p->velocity = Vec3{10, 0, -20};
  p->angular_velocity = Vec3{1, 2, 3};
  Step(instance, 0.5f);
  // Position is velocity times the step: (10, 0, -20) × 0.5.
  EXPECT_EQ(p->position, (Vec3{5, 0, -10}));
  // The spin (1, 2, 3) × 0.5 gives (0.5, 1, 1.5); each rotation component takes a different spin
  // axis, in the order the message gives.
  EXPECT_EQ(p->rotation, (Vec3{1, 1.5f, 0.5f})) << "first by y, second by z, third by x";
  EXPECT_EQ(p->lifetime, 100000.0f) << "a static particle without a duration";
}

TEST_F(ParticleTest, AStaticEmitterKeepsOneParticleAndMakesTheNextAStepAfterADeath) {
  // For a static particle, Duration and not LifeTime sets its life (see the lifetime check below).
  ParticleInstance* instance = Instance(R"(psemitter "e" { EmitMode = Static; Duration = 0.1; LifeTime = 9 })");
  std::vector<int> live;
  for (int i = 0; i < 5; ++i) {
    Step(instance);
    live.push_back(Count(instance));
  }
  // Each particle dies after two steps (0.1 s), and the replacement appears one step later instead
  // of at once, so the count alternates.
  EXPECT_EQ(live, (std::vector<int>{1, 0, 1, 0, 1}));
  EXPECT_EQ(instance->first->lifetime, 0.1f);
}

TEST_F(ParticleTest, LifetimesSpreadOverTheirRange) {
  // With 200 particles, lifetimes within ±0.5 of 2 should come close to both ends; the checks
  // below require that they fill most of that range.
  ParticleInstance* instance = Instance(R"(psemitter "e" { EmitMode = Burst; Rate = 200; Period = 100; LifeTime = 2; LifeTimeD = 0.5 })");
  Step(instance);
  float low = 10, high = 0;
  for (const Particle* p = instance->first; p; p = p->next) {
    low = std::min(low, p->lifetime);
    high = std::max(high, p->lifetime);
  }
  // The first two checks hold the range limits; the last two show the lifetimes actually spread
  // out.
  EXPECT_GE(low, 1.5f);
  EXPECT_LE(high, 2.5f);
  EXPECT_LT(low, 1.6f);
  EXPECT_GT(high, 2.4f);
}

TEST_F(ParticleTest, WorldSpaceParticlesStartAtTheInstanceAndItsChildrenCountTheParentOnce) {
  int32_t handle = -1;
  System("spark", "");
  // ParentSpace = false puts particles in world space, starting at the instance position and
  // ignoring the emitter's own Position.
  ParticleInstance* instance = Instance(R"(psemitter "e" { EmitMode = Burst; Rate = 1; Period = 100; ParentSpace = false; Position = {9, 9, 9}
      psemitter "child" { CreateMode = OnBirth; EmitMode = Static; ParentSpace = false } })", &handle);
  const Vec3 at{5, 0, 1};
  // UpdateInstance is called directly so the instance position can be set; the Step helper is not
  // used here.
  server_->UpdateInstance(handle, 0.05f, &at, 1, 1, 0);
  ASSERT_EQ(Count(instance), 1);
  EXPECT_EQ(instance->first->position, at) << "the emitter's Position is not added";
  server_->UpdateInstance(handle, 0.1f, &at, 1, 1, 0);
  ASSERT_EQ(Children(instance), 1);
  ParticleInstance* child = instance->first_child;
  EXPECT_EQ(child->WorldPosition(), at);
  ASSERT_EQ(Count(child), 1);
  // A child of a world-space particle must start at that particle's position, not at the parent's
  // position plus the instance's position.
  EXPECT_EQ(child->first->position, at) << "the child starts at its particle in its first step";
}

TEST_F(ParticleTest, BornParticlesStartInstancesThatFollowThemWhileTheyLive) {
  ParticleInstance* instance = Instance(R"(psemitter "e" { EmitMode = Normal; Rate = 20; LifeTime = 0.12
      psemitter "trail" { CreateMode = OnBirth; EmitMode = Static; Duration = 5 } })");
  std::vector<int> children;
  for (int i = 0; i < 6; ++i) {
    Step(instance);
    // Moving the first particle after its child exists checks that the child keeps following it.
    if (i == 1) instance->first->velocity = Vec3{0, 20, 0};
    children.push_back(Children(instance));
  }
  // Children appear one step after each birth and disappear when their particle dies at 0.12 s,
  // leaving two at a time.
  EXPECT_EQ(children, (std::vector<int>{0, 1, 2, 2, 2, 2})) << "one a birth, in the next step; gone with the particle";
  const ParticleInstance* newest = instance->first_child;
  // Newest children come first in the list; the particle born in the last step has no child yet,
  // so the newest child belongs to the particle before it.
  EXPECT_EQ(newest->parent_particle, instance->last->Extra().prev);
  EXPECT_EQ(newest->position, newest->parent_particle->position);
  // One root instance plus two trail instances.
  EXPECT_EQ(server_->LiveInstances(), 3);
}

TEST_F(ParticleTest, ADyingParticleStartsAnInstanceWhereItDiedThatRunsToItsOwnEnd) {
  ParticleInstance* instance = Instance(R"(psemitter "e" { EmitMode = Burst; Rate = 1; Period = 100; LifeTime = 0.12
      psemitter "pop" { CreateMode = OnDeath; EmitMode = Static; Duration = 0.2; psprobe "probe" {} } })");
  Step(instance);
  // A fast speed makes the death position easy to tell apart from the start.
  instance->first->velocity = Vec3{100, 0, 0};
  std::vector<int> children;
  for (int i = 0; i < 8; ++i) {
    Step(instance);
    children.push_back(Children(instance));
    if (i == 2) {
      ASSERT_EQ(Count(instance), 0);
      ASSERT_EQ(Children(instance), 1);
      // The OnDeath child starts where the particle died, not where it was emitted.
      EXPECT_EQ(instance->first_child->position, (Vec3{15, 0, 0}));
      EXPECT_EQ(Count(instance->first_child), 1) << "its particle shows";
    }
  }
  // The pop child lasts its own 0.2 s, four steps after the particle's death, and does not end
  // with the particle.
  EXPECT_EQ(children, (std::vector<int>{0, 0, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(Probe("probe")->notes.size(), 5u) << "steps ending at 0.05 to 0.25";
}

TEST_F(ParticleTest, ChildrenThatEndTogetherAreEachSteppedOnce) {
  ParticleInstance* instance = Instance(R"(psemitter "e" { EmitMode = Burst; Rate = 3; Period = 100; LifeTime = 0.07
      psemitter "c" { CreateMode = OnBirth; EmitMode = Static; psprobe "probe" {} } })");
  Step(instance);
  Step(instance);
  EXPECT_EQ(Children(instance), 3);
  Step(instance);
  EXPECT_EQ(Children(instance), 0);
  // The probe's note count checks that children ending in the same step are each stepped the
  // expected number of times, with none skipped or stepped twice.
  EXPECT_EQ(Probe("probe")->notes.size(), 6u);
  // The root instance stays after all its particles and children are gone.
  EXPECT_EQ(server_->LiveInstances(), 1);
  EXPECT_EQ(server_->LiveParticles(), 0);
}

TEST_F(ParticleTest, ASelectorPicksItsChildrenByTheirChances) {
  // The chances give a and b a quarter each; the last child, c, takes the remaining half.
  ParticleInstance* instance = Instance(R"(psemitter "e" { EmitMode = Burst; Rate = 2000; Period = 100
      psselector "pick" { CreateMode = OnBirth; Chances = {0.25, 0.25}
        psemitter "a" { EmitMode = Static } psemitter "b" { EmitMode = Static } psemitter "c" { EmitMode = Static } } })");
  Step(instance);
  Step(instance);
  std::map<std::string, int> runs;
  for (const ParticleInstance* c = instance->first_child; c; c = c->next_sibling) ++runs[c->system->GetName()];
  // Worked numbers: of 2000 births, about 0.25 × 2000 = 500 go to a and to b, and about 1000 to c.
  EXPECT_NEAR(runs["a"], 500, 80);
  EXPECT_NEAR(runs["b"], 500, 80);
  EXPECT_NEAR(runs["c"], 1000, 100);
}

TEST_F(ParticleTest, ASelectorThatPicksNoEmitterStartsNothing) {
  // The cases are a selector holding only a probe, an empty selector, and chances shared between
  // two emitters next to a probe.
  for (const char* selector : {"psselector \"pick\" { psprobe \"p\" {} }", "psselector \"pick\" {}",
                               "psselector \"pick\" { Chances = {0.5, 0.5}; psemitter \"a\" {} psemitter \"b\" {} psprobe \"p\" {} }"}) {
    ParticleInstance* instance = Instance(std::string(R"(psemitter "e" { EmitMode = Burst; Rate = 5; Period = 100 )") +
                                          selector + " }");
    Step(instance);
    Step(instance);
    int stepped = 0;
    for (const ParticleInstance* c = instance->first_child; c; c = c->next_sibling) stepped += c->system != nullptr;
    // Any child instance must have a system; a pick that lands on no emitter must not leave an
    // empty instance behind.
    EXPECT_EQ(Children(instance), stepped) << selector;
    if (std::string(selector).find("Chances") == std::string::npos) {
      EXPECT_EQ(Children(instance), 0) << selector;
    }
  }
}

TEST_F(ParticleTest, AnInvisibleOperatorIsSkipped) {
  // Visible = false makes the step skip this operator, so the probe writes no notes.
  ParticleInstance* instance = Instance(R"(psemitter "e" { psprobe "probe" { Visible = false } })");
  Step(instance);
  EXPECT_TRUE(Probe("probe")->notes.empty());
}

TEST_F(ParticleTest, AnUpdateRunsFixedSimulateStepsThenOneDrawingStep) {
  int32_t handle = -1;
  Instance(R"(psemitter "e" { psprobe "probe" {} })", &handle);
  PSProbe* probe = Probe("probe");
  auto steps = [&](float time) {
    probe->notes.clear();
    EXPECT_TRUE(server_->UpdateInstance(handle, time, nullptr, 1, 1, 0));
    std::string text;
    // Only the step length/flags part of each note is kept.
    for (const std::string& note : probe->notes) text += note.substr(0, note.find(' ')) + " ";
    return text;
  };
  EXPECT_EQ(steps(0.0f), "0/3 ") << "the same time: one step of 0";
  // 0.17 s runs three fixed 0.05 steps (flags 2), then a 0.02 drawing step (flags 3) for the
  // remainder.
  EXPECT_EQ(steps(0.17f), "0.05/2 0.05/2 0.05/2 0.02/3 ");
  // Only 0.12 s has passed since 0.17, so two 0.05 steps and a 0.02 drawing step.
  EXPECT_EQ(steps(0.29f), "0.05/2 0.05/2 0.02/3 ");
  EXPECT_EQ(steps(0.1f), "0/3 ") << "an earlier time: no time passes";
  // A rate of 40 steps a second gives a step length of 1/40 = 0.025 s.
  server_->SetStepRate(40.0f);
  EXPECT_EQ(server_->StepLength(), 0.025f);
  // Zero, negative, NaN and infinite rates are rejected, so the 0.025 step stays.
  for (float bad : {0.0f, -5.0f, NAN, INFINITY}) server_->SetStepRate(bad);
  EXPECT_EQ(server_->StepLength(), 0.025f) << "rates without a usable step are ignored";
  server_->SetStepRate(20.0f);
  server_->SetFinalStepFlags(kStepRender);
  // From 0.29 to 0.33 is 0.04 s, less than one 0.05 step, so only the drawing step runs, now with
  // the kStepRender flag alone.
  EXPECT_EQ(steps(0.33f), "0.04/1 ");
  // A NaN time advances nothing and runs one zero-length drawing step.
  EXPECT_EQ(steps(NAN), "0/1 ");
  probe->notes.clear();
  EXPECT_TRUE(server_->UpdateInstance(handle, 1e9f, nullptr, 1, 1, 0));
  // A huge jump in time runs at most kMaxCatchUpSteps fixed steps plus the drawing step; the rest
  // of the time is dropped.
  EXPECT_LE(probe->notes.size(), static_cast<size_t>(ParticleServer::kMaxCatchUpSteps + 1)) << "a jump is skipped, not simulated";
  EXPECT_EQ(steps(1e9f), "0/1 ") << "the clock caught up";
}

TEST_F(ParticleTest, TimeSkippedPastTheCatchUpStepsEmitsNothing) {
  for (const char* mode : {"Normal", "Burst"}) {
    int32_t handle = -1;
    ParticleInstance* instance = Instance(std::string("psemitter \"e\" { Rate = 10; LifeTime = 100; EmitMode = ") + mode + " }", &handle);
    // A million seconds at once: only the capped catch-up steps emit particles.
    ASSERT_TRUE(server_->UpdateInstance(handle, 1e6f, nullptr, 1, 1, 0));
    // Ten seconds of steps are simulated at most: a hundred particles at ten a second (a
    // burst's eleven), not ten million.
    EXPECT_LE(Count(instance), 110) << mode;
    EXPECT_GE(Count(instance), 90) << mode;
    // The instance clock still moves to the requested time, even though most of the interval was
    // not simulated.
    EXPECT_NEAR(instance->time, 1e6, 1.0) << mode;
  }
}

TEST_F(ParticleTest, ADisabledServerChangesNothing) {
  int32_t handle = -1;
  ParticleInstance* instance = Instance(R"(psemitter "e" {})", &handle);
  server_->SetEnabled(false);
  EXPECT_FALSE(server_->IsEnabled());
  const Vec3 at{1, 2, 3};
  // A disabled server rejects the update and leaves position and time as they were.
  EXPECT_FALSE(server_->UpdateInstance(handle, 1.0f, &at, 1, 1, 0));
  EXPECT_EQ(instance->position, Vec3{});
  EXPECT_EQ(instance->time, 0.0);
  server_->SetEnabled(true);
  // The last arguments set the instance's scale and alpha factors, checked below.
  EXPECT_TRUE(server_->UpdateInstance(handle, 0.0f, &at, 2, 0.5f, 0));
  EXPECT_EQ(instance->position, at);
  EXPECT_EQ(instance->scale_factor, 2.0f);
  EXPECT_EQ(instance->alpha_factor, 0.5f);
}

TEST_F(ParticleTest, SystemsLoadOnceByNameAndOnlyEmittersAreSystems) {
  const int32_t smoke = System("Smoke", R"(psemitter "x" { Rate = 3 })");
  ASSERT_EQ(smoke, 0);
  const int loads = persist_->loads;
  // Names are matched without regard to case; a loaded system returns its index without another
  // file read.
  EXPECT_EQ(server_->LoadSystem("SMOKE"), smoke);
  EXPECT_EQ(persist_->loads, loads) << "no file is read for a loaded system";
  EXPECT_EQ(server_->GetSystem(smoke)->GetName(), std::string("Smoke"));
  EXPECT_EQ(server_->GetSystem(smoke)->GetParent(), server_);
  LogCapture log;
  // A root that is not an emitter fails to load, and the log names the offending node type.
  EXPECT_EQ(System("notes", R"(psprobe "p" {})"), -1);
  EXPECT_TRUE(log.Contains("Could not load particle system <notes>: it holds a <psprobe>"));
  EXPECT_EQ(System("missing", ""), -1);
  EXPECT_EQ(server_->LoadSystem(nullptr), -1);
  // Failed loads add neither systems nor child objects to the server.
  EXPECT_EQ(server_->NumSystems(), 1);
  EXPECT_EQ(server_->NumChildren(), 1);
  EXPECT_EQ(server_->CreateInstance(-1), -1);
  // Index 1 is not a loaded system yet, so no instance is made.
  EXPECT_EQ(server_->CreateInstance(1), -1);
  // The selector takes the next free index, 1.
  EXPECT_EQ(System("pick", R"(psselector "s" {})"), 1) << "a selector is an emitter";
}

TEST_F(ParticleTest, HandlesOfGoneInstancesAreIgnored) {
  int32_t first = -1;
  Instance(R"(psemitter "e" { EmitMode = Normal; Rate = 100 })", &first);
  ASSERT_TRUE(server_->UpdateInstance(first, 0.5f, nullptr, 1, 1, 0));
  server_->DestroyInstance(first);
  // The new instance reuses the freed slot but gets a different handle, so the old handle no
  // longer matches it.
  const int32_t second = server_->CreateInstance(0);  // takes the freed slot
  EXPECT_NE(second, first);
  EXPECT_FALSE(server_->UpdateInstance(first, 1.0f, nullptr, 1, 1, 0));
  // Destroying through the stale handle must not free the slot's new instance.
  server_->DestroyInstance(first);
  EXPECT_NE(server_->Resolve(second), nullptr) << "a stale handle does not reach the slot's new instance";
  server_->DestroyInstance(-1);
  // Out-of-range handles are ignored.
  server_->DestroyInstance(0x7fffffff);

  // Freeing the pools drops all instances and makes every earlier handle invalid, even when a slot
  // is used again.
  server_->FreePools();
  EXPECT_EQ(server_->Resolve(second), nullptr);
  EXPECT_EQ(server_->LiveInstances(), 0);
  const int32_t third = server_->CreateInstance(0);
  EXPECT_FALSE(server_->UpdateInstance(second, 1.0f, nullptr, 1, 1, 0));
  EXPECT_TRUE(server_->UpdateInstance(third, 1.0f, nullptr, 1, 1, 0));

  // A reload also makes existing handles invalid, so third no longer updates.
  server_->ReloadScripts();
  EXPECT_EQ(server_->GetReloadCount(), 1);
  EXPECT_FALSE(server_->UpdateInstance(third, 2.0f, nullptr, 1, 1, 0));
  server_->DestroyInstance(third);
  EXPECT_EQ(server_->LiveParticles(), 0);
}

TEST_F(ParticleTest, ASystemThatAsksForItselfWhileInitialisedFindsItself) {
  RegisterClassOf<PSLoader>("PSLoader");
  // The loader asks for "loop" while loop itself is loading and gets index 0, and the file is read
  // only once.
  EXPECT_EQ(System("loop", R"(psemitter "x" { psloader "l" { System = "loop" } })"), 0);
  EXPECT_EQ(persist_->loads, 1);
  EXPECT_EQ(ObjectCast<PSLoader>(ClassRegistry::Instance().FindObject("l", nullptr, nullptr))->loaded, 0);
  server_->ReloadScripts();
  // A reload reads the file again but does not add a second "loop" system.
  EXPECT_EQ(persist_->loads, 2);
  EXPECT_EQ(server_->NumSystems(), 1);
}

TEST_F(ParticleTest, ReloadingReadsEverySystemAgainInPlace) {
  server_->ReloadScripts();
  EXPECT_EQ(server_->GetReloadCount(), 1) << "counted without systems too";
  System("fire", R"(psemitter "x" { Rate = 3 })");
  System("ash", R"(psemitter "x" { Rate = 4 })");
  persist_->files["fire"] = R"(psemitter "x" { Rate = 30 })";
  // A reload whose root is not an emitter keeps the old system, so ash still has rate 4.
  persist_->files["ash"] = R"(psprobe "x" {})";  // not an emitter: the old system stays
  LogCapture log;
  server_->ReloadScripts();
  EXPECT_EQ(server_->GetReloadCount(), 2);
  ASSERT_EQ(server_->NumSystems(), 2);
  // The new rate goes into the same index, so existing indices stay valid.
  EXPECT_EQ(server_->GetSystem(0)->rate_, 30.0f);
  EXPECT_EQ(server_->GetSystem(0)->GetName(), std::string("fire"));
  EXPECT_EQ(server_->GetSystem(1)->rate_, 4.0f);
  EXPECT_EQ(server_->NumChildren(), 2);
}

TEST_F(ParticleTest, ANameThatDidNotLoadIsNotReadAgainUntilTheScriptsAreReloaded) {
  LogCapture log;
  persist_->files["notes"] = R"(psprobe "p" {})";
  const int loads = persist_->loads;
  for (int visit = 0; visit < 3; ++visit) {
    EXPECT_EQ(server_->LoadSystem("missing"), -1);
    EXPECT_EQ(server_->LoadSystem("notes"), -1);
  }
  // A failed name, whether missing or not an emitter, is read once and then remembered as failed
  // until a reload.
  EXPECT_EQ(persist_->loads, loads + 2) << "each failed name read once";
  EXPECT_EQ(log.Messages().size(), 1u) << "the root that is not an emitter logged once";

  persist_->files["missing"] = R"(psemitter "x" { Rate = 3 })";
  server_->ReloadScripts();
  // The reload forgets remembered failures, so the file, now present, loads as the first system.
  EXPECT_EQ(server_->LoadSystem("missing"), 0) << "a mended file loads after a reload";
}

TEST_F(ParticleTest, PoolsGrowByBlocksAndDestroyingReturnsEverything) {
  ParticleInstance* instance = Instance(R"(psemitter "e" { EmitMode = Burst; Rate = 513; Period = 100
      psemitter "c" { CreateMode = OnBirth; EmitMode = Static } })");
  Step(instance);
  EXPECT_EQ(server_->LiveParticles(), 513);
  // The first 512 particle records fit in one block; the 513th starts a second.
  EXPECT_EQ(server_->ParticleBlocks(), 2) << "the 513th record needs a second block";
  Step(instance);
  // One root instance plus 513 OnBirth children, each holding one static particle: 513 + 513 =
  // 1026 particles.
  EXPECT_EQ(server_->LiveInstances(), 514);
  EXPECT_EQ(server_->LiveParticles(), 1026);
  server_->FreePools();
  EXPECT_EQ(server_->ParticleBlocks(), 0);
}

TEST_F(ParticleTest, DestroyingAnInstanceTakesItsSubInstancesAlong) {
  int32_t handle = -1;
  ParticleInstance* instance = Instance(R"(psemitter "e" { EmitMode = Burst; Rate = 4; Period = 100
      psemitter "c" { CreateMode = OnBirth; EmitMode = Burst; Rate = 2; Period = 100 } })", &handle);
  for (int i = 0; i < 3; ++i) Step(instance);
  EXPECT_EQ(server_->LiveInstances(), 5);
  // Four root particles, each child bursting 2: 4 + 8.
  EXPECT_EQ(server_->LiveParticles(), 4 + 4 * 2);
  server_->DestroyInstance(handle);
  EXPECT_EQ(server_->LiveInstances(), 0);
  EXPECT_EQ(server_->LiveParticles(), 0);
}

TEST_F(ParticleTest, ANegativeDurationNeverEndsAChild) {
  ParticleInstance* instance = Instance(R"(psemitter "e" { EmitMode = Static
      psemitter "c" { CreateMode = OnBirth; EmitMode = Static; Duration = -1; StartTime = 2 }
      psemitter "d" { CreateMode = OnBirth; EmitMode = Static; Duration = 0.2 } })");
  // 40 steps are 2 s: d ends after its 0.2 s, while c, with a negative Duration, is never ended,
  // even though its StartTime is 2.
  for (int i = 0; i < 40; ++i) Step(instance);
  ASSERT_EQ(Children(instance), 1);
  EXPECT_EQ(instance->first_child->system->GetName(), std::string("c"));
}

}  // namespace
