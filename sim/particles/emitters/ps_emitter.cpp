/*
 * Runs one particle system instance per frame: it works out how many particles are due, ages and
 * moves the live ones, lets child operators act, frees the dead, emits the new and then steps the
 * child instances. The server's Dying list is shared: Move fills it, the operators read it,
 * FreeDead releases and clears it. The born flag marks only the run from the last emission. A
 * selector picks which child emitter a particle starts, by weighted chance or at random.
 */
#include "sim/particles/emitters/ps_emitter.h"

#include <cmath>
#include <optional>

#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "sim/particles/server/particle_server.h"
#include "sim/particles/values/particle_random.h"

void PSOperator::Describe(ClassInfo& info) { DescribeAsObject(info); }

// The base operator does nothing to the instance.
void PSOperator::Apply(ParticleInstance&, float, int32_t, ParticleServer&) {}

void PSEmitter::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindVec3(info, "Position", &PSEmitter::position_);
  BindDword(info, "Color", &PSEmitter::color_);
  BindVec3(info, "Size", &PSEmitter::size_);
  BindFloat(info, "LifeTime", &PSEmitter::life_time_);
  BindFloat(info, "LifeTimeD", &PSEmitter::life_time_d_);
  BindFloat(info, "Rate", &PSEmitter::rate_);
  BindFloat(info, "Period", &PSEmitter::period_);
  BindEnum<PSCreateModeEnum>(info, "CreateMode", &PSEmitter::create_mode_);
  BindEnum<PSEmitModeEnum>(info, "EmitMode", &PSEmitter::emit_mode_);
  BindFloat(info, "StartTime", &PSEmitter::start_time_);
  BindFloat(info, "Duration", &PSEmitter::duration_);
  BindBool(info, "Looped", &PSEmitter::looped_);
  BindBool(info, "ParentSpace", &PSEmitter::parent_space_);
}

void PSSelector::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSEmitter");
  BindFloatList(info, "Chances", &PSSelector::chances_);
}

// Particles requested from the start up to the end time by Normal and Burst emission,
// saturated: a rate that passes the int range asks for the most there is, a burst period of 0
// for nothing. None where the count stays as it was (a burst before its start, other modes).
std::optional<int32_t> PSEmitter::RequestedBy(float end_time) const {
  if (emit_mode_ == kEmitNormal) {
    // Normal mode counts linearly: start 0.5, end 1.5 and Rate 10 ask for 10 particles in total,
    // and a time before the start gives a negative total.
    return SaturatingTrunc(std::trunc(static_cast<double>((end_time - start_time_) * rate_)));
  }
  if (emit_mode_ != kEmitBurst) return std::nullopt;
  const float d = end_time - start_time_;
  if (d < 0.0f) return std::nullopt;
  const float period = period_ != 0.0f ? period_ : duration_;
  if (period == 0.0f) return 0;
  const float phase = static_cast<float>(std::fmod(d, period));
  // Each started period adds one burst of Rate: with Period 1, d 2.5 gives phase 0.5, then (2.5 -
  // 0.5 + 1) * Rate, so three bursts.
  return SaturatingTrunc(std::trunc((d - phase + 1.0) * rate_));
}

int32_t PSEmitter::CountToEmit(const ParticleInstance& instance, float end_time) const {
  const std::optional<int32_t> total = RequestedBy(end_time);
  // Modes without a total keep the count they already had.
  if (!total) return instance.to_emit;
  const int64_t wanted = int64_t{*total} - instance.emitted;
  // What is due is the total minus what was already emitted; a total of 10 after 7 gives 3, and a
  // total at or below emitted gives 0.
  return wanted <= 0 ? 0 : SaturatingTrunc(static_cast<double>(wanted));
}

void PSEmitter::Skip(ParticleInstance& instance, double seconds) const {
  instance.time += seconds;
  const std::optional<int32_t> total = RequestedBy(static_cast<float>(instance.time));
  // Emitted is raised to the total reached, so the skipped time is never made up later; a lower
  // total leaves it as it is.
  if (total && *total > instance.emitted) instance.emitted = *total;
}

void PSEmitter::Move(ParticleInstance& instance, float dt, ParticleServer& server) const {
  std::vector<Particle*>& dying = server.Dying();
  // Cleared first, because the list is the server's and still holds another instance's particles
  // or none.
  dying.clear();
  ForEachParticle(instance.first, [&](Particle& p) {
    p.age += dt;
    p.position += p.velocity * dt;
    p.rotation.x += p.angular_velocity.y * dt;
    p.rotation.y += p.angular_velocity.z * dt;
    p.rotation.z += p.angular_velocity.x * dt;
    if (p.age >= p.lifetime) {
      // Dead particles are flagged and listed but stay linked until FreeDead releases them, so the
      // operators that run next can still read them.
      p.Extra().flags |= kParticleDead;
      dying.push_back(&p);
    }
  });
}

void PSEmitter::ApplyChildren(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) {
  for (int32_t i = 0; i < NumChildren(); ++i) {
    JObject* child = GetChild(i);
    // Hidden children are skipped; only children that are operators are applied.
    if (!child->IsVisible()) continue;
    if (PSOperator* op = ObjectCast<PSOperator>(child)) op->Apply(instance, dt, flags, server);
  }
}

// Only the move marks particles dead, and only the last emission's run carries the born flag,
// so the free walk visits those two lists instead of every particle.
void PSEmitter::FreeDead(ParticleInstance& instance, ParticleServer& server) const {
  for (Particle* p = instance.first_born; p; p = p->next) {
    ParticleExtra& extra = p->Extra();
    // Flags are zeroed only where the born flag is set, so the next emission's run is the only one
    // that carries it.
    if (extra.flags & kParticleBorn) extra.flags = 0;
  }
  instance.first_born = nullptr;
  std::vector<Particle*>& dying = server.Dying();
  // Runs after the operators, so OnDeath has started its children before the particles are
  // released.
  for (Particle* p : dying) server.ReleaseParticle(instance, p);
  dying.clear();
}

void PSEmitter::Emit(ParticleInstance& instance, ParticleServer& server) const {
  if (instance.to_emit < 1) return;
  // The rate factor scales what is made but not what is counted: to_emit 10 with factor 0.5 makes
  // 5 particles and still adds 10 to emitted.
  int32_t n = SaturatingTrunc(std::trunc(static_cast<double>(instance.rate_factor) * instance.to_emit));
  const int32_t before = instance.emitted;
  instance.emitted = SaturatingTrunc(static_cast<double>(before) + instance.to_emit);
  if (n <= 0) return;
  // Particles the server refuses are counted as emitted and never retried.
  n = server.AllowedParticles(instance, n);  // what is cut off is lost, like a rate factor's
  if (n <= 0) return;
  Particle* run = server.Append(instance, n);
  int32_t index = before;
  for (Particle* p = run; p; p = p->next) {
    InitParticle(instance, *p, index);
    // Each particle gets the next emission index, which stops growing at emitted.
    if (index < instance.emitted) ++index;
  }
  instance.first_born = run;
}

bool PSEmitter::Update(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) {
  const float end_time = static_cast<float>(instance.time) + dt;
  if (emit_mode_ == kEmitStatic) {
    // A static emitter makes one particle, once its start time is reached and while the instance
    // has none.
    if (!instance.first && start_time_ <= end_time && server.AllowedParticles(instance, 1) == 1) {
      Particle* p = server.Append(instance, 1);
      InitParticle(instance, *p, instance.emitted);
      instance.to_emit = 0;
      instance.emitted = 1;
      // A Duration that is not positive gives the particle a lifetime of 100000.
      p->lifetime = duration_ > 0.0f ? duration_ : 100000.0f;
      instance.first_born = p;
    }
  } else {
    instance.to_emit = CountToEmit(instance, end_time);
  }
  if (instance.to_emit < 0) instance.to_emit = 0;
  // Move, operators, FreeDead, Emit run in this order so the Dying list is read before it is
  // cleared and new particles are not aged in the frame they are born.
  Move(instance, dt, server);
  ApplyChildren(instance, dt, flags, server);
  FreeDead(instance, server);
  Emit(instance, server);
  // Each child present now is stepped once; a child that ends unlinks only itself.
  for (ParticleInstance* child = instance.first_child; child;) {
    // Next is read first because an ended child is destroyed inside its own Update.
    ParticleInstance* next = child->next_sibling;
    child->system->Update(*child, dt, flags, server);
    child = next;
  }
  instance.previous_world_position = instance.WorldPosition();
  instance.time += dt;
  const bool parent_gone = instance.ParentParticleGone();
  // A child started on a particle follows it while the particle lives.
  if (instance.parent_particle && !parent_gone) instance.position = instance.parent_particle->position;
  const float end = duration_ + start_time_;
  // With StartTime 1 and Duration 2 the instance ends once its time passes 3; a negative Duration
  // or end never ends by time, and a lost parent particle ends it at once.
  const bool finished = (duration_ >= 0.0f && end >= 0.0f && end < instance.time) || parent_gone;
  if (!finished) return true;
  // The root instance is not destroyed here and reports its end to the caller; a child destroys
  // itself and returns true.
  if (!instance.parent) return false;
  server.Destroy(&instance);
  return true;
}

void PSEmitter::InitParticle(ParticleInstance& instance, Particle& p, int32_t emission_index) const {
  // In parent space particles start at Position itself, otherwise at the instance's world
  // position.
  p.position = parent_space_ ? position_ : instance.WorldPosition();
  p.rotation = p.velocity = p.angular_velocity = Vec3{};
  ParticleExtra& extra = p.Extra();
  extra.color = extra.initial_color = color_;
  extra.size = extra.initial_size = size_;
  // Lifetime is LifeTime plus a uniform offset in [-LifeTimeD, LifeTimeD].
  p.lifetime = life_time_ + ParticleUniform(-life_time_d_, life_time_d_);
  p.age = 0.0f;
  extra.flags = kParticleBorn;
  extra.emission_index = emission_index;
}

// The plain emitter always starts itself as the child system.
PSEmitter* PSEmitter::SelectEmitter(const Particle&) { return this; }

void PSEmitter::Apply(ParticleInstance& instance, float, int32_t, ParticleServer& server) {
  // Born particles are the last emission's run; dying ones the move's list. No code marks a
  // particle hit, so OnHit starts nothing.
  auto start = [&](Particle& q, bool follow) {
    PSEmitter* system = SelectEmitter(q);
    if (!system) return;
    ParticleInstance* child = server.StartChild(instance, system);
    if (!child) return;  // the root instance has as many as it may
    child->position = q.position;
    if (follow) {
      // Births are followed through the particle and its serial, so the child can tell when that
      // particle is gone.
      child->parent_particle = &q;
      child->parent_serial = q.Extra().serial;
    }
  };
  if (create_mode_ == kCreateOnBirth) {
    for (Particle* q = instance.first_born; q; q = q->next) {
      if (q->Extra().flags & kParticleBorn) start(*q, true);
    }
  } else if (create_mode_ == kCreateOnDeath) {
    // Children of a death start where the particle was, not following it, since it is released
    // afterwards.
    for (Particle* q : server.Dying()) start(*q, false);
  }
}

PSEmitter* PSSelector::SelectEmitter(const Particle&) {
  const int v = platform::Random();
  const auto& chances = chances_.values;
  int32_t i = 0;
  if (!chances.empty()) {
    // Subtracts each chance from a uniform x in [0, 1]: with chances 0.2 and 0.5 and x 0.6, x
    // falls to 0.4 and then to -0.1, so child 1 is picked.
    double x = v / static_cast<double>(platform::kRandomMax);
    const auto count = static_cast<int32_t>(chances.size());
    for (i = 0; i < count; ++i) {
      x -= chances[static_cast<size_t>(i)];
      if (x <= 0.0) break;
    }
  } else {
    // Without chances the pick is the random value modulo the child count, and with no children
    // there is nothing to start.
    if (NumChildren() == 0) return nullptr;
    i = v % NumChildren();
  }
  return ObjectCast<PSEmitter>(GetChild(i));
}
