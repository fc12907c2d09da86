/*
 * Owns the particle systems loaded from object files and the instances that run them. Each name is
 * loaded once into systems_, found by index, and held as a child of the server with one extra
 * reference. Names that fail to load are remembered until ReloadScripts. Root instances are
 * reached through handles that pack a 16-bit slot with a generation, so a handle resolves to null
 * once its slot is released. Instances and particles come from pools: Append and ReleaseParticle
 * keep each particle list and the root's counts in step, and UpdateInstance advances an instance
 * in fixed steps followed by one remainder step.
 */
#include "sim/particles/server/particle_server.h"

#include <algorithm>
#include <cmath>

#include "core/base/log.h"
#include "core/base/named_at.h"
#include "core/files/file_path.h"
#include "core/interfaces/file_interface.h"
#include "core/interfaces/persist_interface.h"
#include "core/members/member_binders.h"
#include "sim/particles/emitters/ps_emitter.h"

namespace {

constexpr int32_t kSlotBits = 16;
constexpr int32_t kMaxSlots = 1 << kSlotBits;
// Capping the generation at 0x7fff keeps bit 31 clear, so every valid handle is non-negative and
// -1 can mean failure.
constexpr uint16_t kMaxGeneration = 0x7fff;

// The generation sits above the 16 slot bits: slot 5 at generation 3 gives 0x30005.
int32_t HandleOf(int32_t slot, uint16_t generation) { return (int32_t{generation} << kSlotBits) | slot; }

}  // namespace

void ParticleInstance::Reset(PSEmitter* emitter) {
  *this = ParticleInstance{};
  system = emitter;
  alpha_factor = scale_factor = rate_factor = 1.0f;
  // -1 marks a sub-emitter instance; CreateInstance overwrites it for a root instance.
  slot = -1;
}

Vec3 ParticleInstance::WorldPosition() const {
  Vec3 world = position;
  // Example: a child at (1,0,0) under a ParentSpace parent at (10,0,0), whose own parent is in
  // world space, gives (11,0,0).
  for (const ParticleInstance* p = parent; p && p->system && p->system->parent_space_; p = p->parent) {
    world += p->position;
  }
  return world;
}

bool ParticleInstance::ParentParticleGone() const {
  // A pooled particle's serial is 0, and a reused record gets a new serial, so a mismatch shows
  // the followed particle is gone even when its record holds another particle.
  return parent_particle &&
         (parent_particle->Extra().serial != parent_serial || (parent_particle->Extra().flags & kParticleDead) != 0);
}

ParticleServer::ParticleServer() {
  g_particle_interface = this;
  SetName("particle");
}

ParticleServer::~ParticleServer() {
  FreePools();
  // The children's own counts go with the tree; these are the references the list adds.
  for (PSEmitter* system : systems_) system->Release();
  // The global is cleared only if it still points at this server.
  if (g_particle_interface == static_cast<ParticleInterface*>(this)) g_particle_interface = nullptr;
}

void ParticleServer::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindMethod(info, "ReloadScripts", &ParticleServer::ReloadScripts);
}

void ParticleServer::Init() { SetName("particle"); }

namespace {

// Whether the persist server would find an object file of that name: at the path as written,
// else by its bare name among the media, with the extension written or one of the object
// files' own. Without a file server the persist server answers alone.
bool FindsObjectFile(const char* name) {
  // With no file interface the answer is yes, so the persist server decides on its own.
  if (!g_file_interface) return true;
  const FilePath file(name);
  if (file.Exists()) return true;
  // An extension that was written is searched only as written; otherwise each object-file
  // extension is tried in turn.
  if (*file.Extension()) return g_file_interface->FindFile(file.Name(), file.Extension(), nullptr);
  for (const char* extension : {"tjml", "txml", "tbin"}) {
    if (g_file_interface->FindFile(file.Name(), extension, nullptr)) return true;
  }
  return false;
}

}  // namespace

JObject* ParticleServer::LoadEmitterFile(const char* name) {
  if (!FindsObjectFile(name)) {  // named as a particle effect, not as an object file
    const FilePath file(name);
    LogWarning("Could not load particle effect <%s>: %s%s", name,
               NotAmongTheMedia(name, *file.Extension() ? nullptr : "tjml").c_str(), NamedAt::Suffix().c_str());
    return nullptr;
  }
  JObject* loaded = g_persist_interface ? g_persist_interface->Load(name, nullptr) : nullptr;
  // Only a PSEmitter root is accepted; anything else is logged and destroyed unless something
  // holds it.
  if (ObjectCast<PSEmitter>(loaded)) return loaded;
  if (loaded) LogError("Could not load particle system <%s>: it holds a <%s>", name, loaded->GetClassName());
  DestroyIfUnheld(loaded);
  return nullptr;
}

void ParticleServer::Adopt(JObject* root, const char* name) {
  root->SetName(name);
  AddChild(root);
  // This reference belongs to systems_ and is released by ReloadScripts or the destructor.
  root->AddRef();
}

int32_t ParticleServer::LoadSystem(const char* name) {
  // A null or empty name fails without being added to the failed list.
  if (!name || !*name) return -1;
  // Names match without regard to case, and loaded systems are checked before failed names.
  for (size_t i = 0; i < systems_.size(); ++i) {
    if (TextEqualsNoCase(systems_[i]->GetName(), name)) return static_cast<int32_t>(i);
  }
  if (failed_systems_.Contains(name)) return -1;
  JObject* root = LoadEmitterFile(name);
  if (!root) {
    // A failed name is not tried again until ReloadScripts clears the list.
    failed_systems_.Add(name);
    return -1;
  }
  Adopt(root, name);
  // Listed before it is initialised: something in it that asks for this system by name finds
  // it instead of loading it again without end.
  systems_.push_back(static_cast<PSEmitter*>(root));
  const int32_t index = NumSystems() - 1;
  root->InitTree();
  return index;
}

PSEmitter* ParticleServer::GetSystem(int32_t index) const {
  return index >= 0 && index < NumSystems() ? systems_[static_cast<size_t>(index)] : nullptr;
}

int32_t ParticleServer::CreateInstance(int32_t system) {
  PSEmitter* emitter = GetSystem(system);
  if (!emitter) return -1;
  int32_t slot = -1;
  // Freed slots are reused last in, first out. New slots are added up to 65536, after which
  // creation fails with -1.
  if (!free_slots_.empty()) {
    slot = free_slots_.back();
    free_slots_.pop_back();
  } else if (static_cast<int32_t>(slots_.size()) < kMaxSlots) {
    slot = static_cast<int32_t>(slots_.size());
    slots_.emplace_back();
  } else {
    return -1;  // every handle is in use
  }
  ParticleInstance* instance = instances_.Take();
  instance->Reset(emitter);
  instance->slot = slot;
  Slot& entry = slots_[static_cast<size_t>(slot)];
  entry.instance = instance;
  return HandleOf(slot, entry.generation);
}

ParticleInstance* ParticleServer::Resolve(int32_t handle) const {
  if (handle < 0) return nullptr;
  // The low 16 bits pick the slot, and the whole handle must match that slot's current generation,
  // so a handle from an earlier occupant fails.
  const int32_t slot = handle & (kMaxSlots - 1);
  if (slot >= static_cast<int32_t>(slots_.size())) return nullptr;
  const Slot& entry = slots_[static_cast<size_t>(slot)];
  return entry.instance && HandleOf(slot, entry.generation) == handle ? entry.instance : nullptr;
}

void ParticleServer::ReleaseSlot(int32_t slot) {
  Slot& entry = slots_[static_cast<size_t>(slot)];
  entry.instance = nullptr;
  // The generation wraps from 0x7fff to 1, so a stale handle can match again only after that many
  // reuses of its slot.
  entry.generation = entry.generation >= kMaxGeneration ? 1 : static_cast<uint16_t>(entry.generation + 1);
  free_slots_.push_back(slot);
}

void ParticleServer::DestroyInstance(int32_t instance) { Destroy(Resolve(instance)); }

void ParticleServer::Destroy(ParticleInstance* instance) {
  if (!instance) return;
  ParticleInstance& root = instance->Root();
  // The whole list goes, so particles are returned without being unlinked; zeroed serials let
  // followers see that they are gone.
  for (Particle* p = instance->first; p;) {
    Particle* next = p->next;
    p->Extra().serial = 0;
    particles_.Return(p);
    --root.live_particles;
    p = next;
  }
  while (instance->first_child) Destroy(instance->first_child);
  // Only sub-emitter instances count against the root's sub_instances.
  if (instance->root) --root.sub_instances;
  if (ParticleInstance* parent = instance->parent) {
    if (parent->first_child == instance) parent->first_child = instance->next_sibling;
  }
  if (instance->next_sibling) instance->next_sibling->prev_sibling = instance->prev_sibling;
  if (instance->prev_sibling) instance->prev_sibling->next_sibling = instance->next_sibling;
  // Releasing a root's slot makes its handle stop resolving.
  if (instance->slot >= 0) ReleaseSlot(instance->slot);
  instances_.Return(instance);
}

ParticleInstance* ParticleServer::StartChild(ParticleInstance& parent, PSEmitter* system) {
  ParticleInstance& root = parent.Root();
  // With a limit of 8 and 8 sub-instances already running anywhere under the root, the start is
  // refused and reported.
  if (root.sub_instances >= limits_.sub_instances) {
    ReportLimit(root);
    return nullptr;
  }
  ++root.sub_instances;
  ParticleInstance* child = instances_.Take();
  child->Reset(system);
  child->root = &root;
  child->parent = &parent;
  // A new child goes to the head of the list, so children run from newest to oldest.
  child->next_sibling = parent.first_child;
  if (parent.first_child) parent.first_child->prev_sibling = child;
  parent.first_child = child;
  return child;
}

int32_t ParticleServer::AllowedParticles(ParticleInstance& instance, int32_t wanted) {
  ParticleInstance& root = instance.Root();
  // Example: with a live limit of 1000, 990 alive, 50 per step and 30 wanted, 10 are allowed and
  // the limit is reported.
  const int32_t room = limits_.live > root.live_particles ? limits_.live - root.live_particles : 0;
  const int32_t allowed = std::min({wanted, limits_.per_step, room});
  if (allowed < wanted) ReportLimit(root);
  // A negative wish gives 0.
  return allowed > 0 ? allowed : 0;
}

void ParticleServer::ReportLimit(ParticleInstance& instance) {
  const PSEmitter* system = instance.Root().system;
  // Each system is warned about once, until ReloadScripts clears the list.
  if (std::find(limited_systems_.begin(), limited_systems_.end(), system) != limited_systems_.end()) return;
  limited_systems_.push_back(system);
  LogWarning("Particle system <%s> asks for more than %d particles a step, %d alive or %d sub-emitter instances "
             "in one instance: it gets no more",
             system ? system->GetName() : "", limits_.per_step, limits_.live, limits_.sub_instances);
}

Particle* ParticleServer::Append(ParticleInstance& instance, int32_t n) {
  instance.Root().live_particles += n;
  Particle* first = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    Particle* p = particles_.Take();
    ParticleExtra& extra = p->Extra();
    p->next = nullptr;
    extra.prev = instance.last;
    extra.owner = &instance;
    extra.serial = next_serial_++;
    // The serial skips 0 when it wraps, because 0 marks a pooled particle.
    if (next_serial_ == 0) next_serial_ = 1;
    if (instance.last) {
      instance.last->next = p;
    } else {
      instance.first = p;
    }
    instance.last = p;
    if (!first) first = p;
  }
  // The result is the start of the new run, or null when n is 0.
  return first;
}

void ParticleServer::ReleaseParticle(ParticleInstance& instance, Particle* particle) {
  ParticleExtra& extra = particle->Extra();
  if (extra.prev) {
    extra.prev->next = particle->next;
  } else {
    instance.first = particle->next;
  }
  if (particle->next) {
    particle->next->Extra().prev = extra.prev;
  } else {
    instance.last = extra.prev;
  }
  // If the released particle began the last emission's run, the run now starts at the particle
  // after it.
  if (instance.first_born == particle) instance.first_born = particle->next;
  --instance.Root().live_particles;
  extra.serial = 0;
  particles_.Return(particle);
}

void ParticleServer::FreePools() {
  // Every particle and instance is freed at once. Slots that held instances are released so their
  // handles stop resolving. Slots are pushed from highest to lowest, so slot 0 is reused first.
  particles_.FreeAll();
  instances_.FreeAll();
  dying_.clear();
  free_slots_.clear();
  for (int32_t slot = static_cast<int32_t>(slots_.size()) - 1; slot >= 0; --slot) {
    if (slots_[static_cast<size_t>(slot)].instance) {
      ReleaseSlot(slot);
    } else {
      free_slots_.push_back(slot);
    }
  }
}

void ParticleServer::SetStepRate(float steps_per_second) {
  // Rates that are non-positive or not finite, or whose step is not positive and finite, leave the
  // current step unchanged.
  if (std::isfinite(steps_per_second) && steps_per_second > 0.0f) {
    const float step = 1.0f / steps_per_second;
    if (step > 0.0f && std::isfinite(step)) step_ = step;
  }
}

void ParticleServer::Step(ParticleInstance& instance, float dt, int32_t flags) {
  instance.system->Update(instance, dt, flags, *this);
}

bool ParticleServer::UpdateInstance(int32_t handle, float time, const Vec3* position, float scale, float alpha,
                                    int32_t) {
  ParticleInstance* instance = Resolve(handle);
  if (!instance || !enabled_) return false;
  if (position) instance->position = *position;
  instance->scale_factor = scale;
  instance->alpha_factor = alpha;
  // Before anything has been emitted, the previous position is seeded from the position just set.
  if (instance->emitted == 0) instance->previous_world_position = instance->position;
  float d = time - static_cast<float>(instance->time);
  // Going back in time or a gap that is not finite counts as 0, so only a zero-length final step
  // runs.
  if (!(d > 0.0f) || !std::isfinite(d)) d = 0.0f;
  // Past the bounded catch-up the clock jumps: the time is skipped, not simulated.
  const double catch_up = static_cast<double>(step_) * kMaxCatchUpSteps;
  // Example: a 10 s gap with a 0.5 s catch-up skips 9.5 s and simulates the last 0.5 s.
  if (d > catch_up) {
    instance->system->Skip(*instance, d - catch_up);
    d = static_cast<float>(catch_up);
  }
  // Whole steps carry only kStepSimulate, and the remainder takes final_step_flags_. With d = 0.05
  // and a step of 0.02, two steps of 0.02 run, then one of 0.01.
  while (step_ < d) {
    Step(*instance, step_, kStepSimulate);
    d -= step_;
  }
  Step(*instance, d, final_step_flags_);
  return true;
}

void ParticleServer::ReloadScripts() {
  // Instances are dropped before their systems are replaced, so handles from before the reload
  // stop resolving.
  FreePools();
  limited_systems_.clear();  // the systems are read anew
  failed_systems_ = {};  // the files may have been mended
  for (size_t i = 0; i < systems_.size(); ++i) {
    PSEmitter* old = systems_[i];
    JObject* root = LoadEmitterFile(old->GetName());
    // A system that fails to reload keeps its old version.
    if (!root) continue;
    // The name is copied before Release can free the object that owns it.
    const InlineString name = old->Name();
    RemoveChild(old);
    old->Release();  // the list's count: the old system goes
    Adopt(root, name.c_str());
    // The new system keeps the same index, so indices held elsewhere still find it.
    systems_[i] = static_cast<PSEmitter*>(root);
    root->InitTree();
  }
  ++reload_count_;
}
