/*
 * Owns one ODE world, its hash space and contact group, and serves the physics interface by object
 * index. Open builds the world and sends it the stored ERP, CFM and gravity. Each Update pushes
 * the tracked entities, runs fixed steps from the time accumulator, pulls the results and emits.
 * Each StepWorld collides the space through NearCallback and Collide, which add contact joints
 * with the surface computed once for that step, then integrates by mode. Instantiate fills object
 * slots from model templates, and the per-index accessors reach an object's root body through
 * ObjectAt.
 */
#include "sim/physics/server/physics_server.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <set>
#include <string>

#include "core/base/log.h"
#include "core/interfaces/draw_interface.h"
#include "core/interfaces/model_interface.h"
#include "core/members/enum_table.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "render/models/model.h"
#include "scene/clock/traversal_context.h"
#include "sim/physics/bodies/phys_body.h"
#include "sim/physics/bodies/phys_object.h"
#include "sim/physics/geometries/col_geom.h"
#include "sim/physics/server/ode_convert.h"

namespace {

// Maps the integer stored in mode_ to names for the Mode property.
struct SolverModeEnum {
  static constexpr const char* kName = "enum_SolverMode";
  static constexpr EnumEntry kTable[] = {
      {"Unknown", kSolverUnknown}, {"Normal", kSolverNormal}, {"QuickStep", kSolverQuickStep},
      {"StepFast", kSolverStepFast}, {"", -1}};
};

constexpr int32_t kOdeQuickStepIterations = 20;  // ODE's own default

// ODE's informational messages join the log, each kind (its format) once: the numbers in one
// kind change from step to step. Its errors never return, so input is checked before it
// reaches the library.
void OdeMessage(int number, const char* format, va_list arguments) {
  // Formats already reported, kept for the program's lifetime; a null format is skipped.
  static std::set<std::string> told;
  if (!format || !told.insert(format).second) return;
  // A longer message is cut to fit the buffer.
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  LogWarning("ODE message %d: %s", number, text);
}

// GetTransform returns this for an index without a root body; being static, the pointer stays
// valid after the call.
const Mat4& StaticIdentity() {
  static const Mat4 identity;
  return identity;
}

}  // namespace

PhysicsServer::PhysicsServer() {
  SetName("physics");
  // The last server constructed is the published one; the destructor clears these only if they
  // still point at it.
  current_ = this;
  g_physics_interface = this;
}

PhysicsServer::~PhysicsServer() {
  // Children go first, so the entities they own release their world objects while the world still
  // stands.
  RemoveAllChildren();
  // Entities still alive elsewhere give up their world objects while the world exists.
  const std::vector<PhysEntity*> owners = world_owners_;
  for (PhysEntity* entity : owners) {
    if (entity) entity->ReleaseWorldObject();
  }
  world_owners_.clear();
  bodies_.clear();
  for (PhysObject*& object : objects_) {
    // Leftover objects lose their index, so none keeps pointing at a slot of this server.
    if (object) object->SetObjectIndex(-1);
    object = nullptr;
  }
  if (world_) {
    // The contact joints, the space and the world are destroyed before dCloseODE is called.
    dJointGroupDestroy(contact_group_);
    dSpaceDestroy(space_);
    dWorldDestroy(world_);
    dCloseODE();
    world_ = nullptr;
    space_ = nullptr;
    contact_group_ = nullptr;
  }
  opened_ = false;
  if (current_ == this) current_ = nullptr;
  if (g_physics_interface == this) g_physics_interface = nullptr;
}

void PhysicsServer::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindFloatAccessor(info, "ERP", &PhysicsServer::GetERP, &PhysicsServer::SetERP);
  BindFloatAccessor(info, "CFM", &PhysicsServer::GetCFM, &PhysicsServer::SetCFM);
  BindVec3Accessor(info, "Gravity", &PhysicsServer::GetGravity, &PhysicsServer::SetGravity);
  BindFloat(info, "WorldScale", &PhysicsServer::world_scale_);
  BindEnum<SolverModeEnum>(info, "Mode", &PhysicsServer::mode_);
  BindInt(info, "MaxIter", &PhysicsServer::max_iter_);
  BindFloat(info, "StepSize", &PhysicsServer::step_size_);
  BindBool(info, "DrawVolumes", &PhysicsServer::draw_volumes_);
  BindInt(info, "Contacts", &PhysicsServer::contacts_);
  // Read-only and always -1, since Unknown counts nothing.
  BindIntAccessor(info, "Bodies", &PhysicsServer::Unknown, nullptr);
  BindIntAccessor(info, "Geoms", &PhysicsServer::Unknown, nullptr);
  BindDword(info, "GeomColor", &PhysicsServer::geom_color_);
  BindDword(info, "GeomLinesColor", &PhysicsServer::geom_lines_color_);
  BindIntAccessor(info, "StepsPerFrame", &PhysicsServer::StepsPerFrame, nullptr);
}

void PhysicsServer::Refuse(uint32_t cause, const char* format, double value) {
  // Each cause is one bit of refused_, so it is logged once for the server's life; a later bad
  // value of the same kind stays silent.
  if (refused_ & cause) return;
  refused_ |= cause;
  InlineString path;
  GetFullPath(path);
  char what[256];
  std::snprintf(what, sizeof what, format, value);
  LogError("PhysicsServer <%s>: %s", path.c_str(), what);
}

void PhysicsServer::SetERP(float erp) {
  // The stored value changes even when it is refused, so GetERP can report a value the world never
  // took. Before Open there is no world, and Open sends the stored value.
  erp_ = erp;
  if (world_ && !ode_gate::SetErp(world_, erp_)) {
    Refuse(kBadErp, "ERP %g is not from 0 to 1; the world keeps the one it has", erp_);
  }
}

void PhysicsServer::SetCFM(float cfm) {
  cfm_ = cfm;
  if (world_ && !ode_gate::SetCfm(world_, cfm_)) {
    Refuse(kBadCfm, "CFM %g is negative or not finite; the world keeps the one it has", cfm_);
  }
}

void PhysicsServer::SetGravity(const Vec3& gravity) {
  gravity_ = gravity;
  // Scaled when sent: the default (0, 0, -9.81) at WorldScale 0.01 reaches the world as (0, 0,
  // -0.0981).
  if (world_) ode_gate::SetGravity(world_, gravity_ * world_scale_);  // one not finite is not sent
}

int32_t PhysicsServer::SolverIterations() {
  // MaxIter 0 sets the few-iterations bit and 2000 the many-iterations bit, so each side is logged
  // once on its own.
  if (!ode_gate::IterationsAllowed(max_iter_)) {
    Refuse(max_iter_ < ode_gate::kMinIterations ? kFewIterations : kManyIterations,
           "MaxIter %.0f is not from 1 to 1000; the quick step runs the nearest of those", max_iter_);
  }
  return ode_gate::Iterations(max_iter_);
}

PhysMaterial* PhysicsServer::DefaultMaterial() const { return ObjectCast<PhysMaterial>(default_material_.Get()); }

// ---- opening and stepping ----

void PhysicsServer::Open() {
  // A second Open does nothing, so Init and an outside caller cannot build two worlds.
  if (opened_) return;
  RemoveAllChildren();
  objects_.clear();
  dInitODE();
  ode_gate::SetMessageHandler(&OdeMessage);
  world_ = dWorldCreate();
  space_ = dHashSpaceCreate(nullptr);
  contact_group_ = dJointGroupCreate(0);
  ode_gate::SetWorldRest(world_);
  // The setters run again now that world_ exists, sending the values stored before Open.
  SetERP(erp_);
  SetCFM(cfm_);
  SetGravity(gravity_);
  // A material found by that name is reused; otherwise one is made as a child. DefaultMaterial
  // casts the handle on every call.
  JObject* found = ObjectCast<PhysMaterial>(FindNamed("PhysMaterial", kDefaultMaterialName, this, this));
  if (!found) {
    found = new PhysMaterial;
    found->SetName(kDefaultMaterialName);
    AddChild(found);
  }
  default_material_.Set(found);
  opened_ = true;
}

void PhysicsServer::TrackWorldObject(PhysEntity* entity) {
  world_owners_.push_back(entity);
  // Bodies are also watched with their state, which StepWorld checks after each step.
  if (auto* body = ObjectCast<PhysBody>(entity)) bodies_.push_back({body, ode_gate::StateOf(body->WorldBody())});
}

void PhysicsServer::UntrackWorldObject(PhysEntity* entity) {
  // Slots are nulled, not erased, so a SyncOwners walk by index keeps its place; the nulls are
  // erased when that walk ends.
  std::replace(world_owners_.begin(), world_owners_.end(), entity, static_cast<PhysEntity*>(nullptr));
  for (WatchedBody& watched : bodies_) {
    if (watched.body == entity) watched.body = nullptr;
  }
}

void PhysicsServer::SyncOwners(bool pull) {
  // By index: a pull's signals may make or release entities while the list is walked (a push
  // emits none).
  for (size_t i = 0; i < world_owners_.size(); ++i) {
    PhysEntity* entity = world_owners_[i];
    if (!entity) continue;
    if (pull) {
      // Held alive across Sync, whose signals may otherwise destroy the entity.
      KeepAlive hold(entity);
      entity->Sync(true);
    } else {
      entity->Sync(false);
    }
  }
  // Every entity is pushed before any of them ends its push.
  if (!pull) {
    for (PhysEntity* entity : world_owners_) {
      if (entity) entity->EndPush();
    }
  }
  // Drops the slots emptied by UntrackWorldObject during this walk or since the last one.
  std::erase(world_owners_, nullptr);
  std::erase_if(bodies_, [](const WatchedBody& watched) { return !watched.body; });
}

void PhysicsServer::Update() {
  if (!world_) return;
  // The push runs even when no step does, so the world holds the entities' latest values.
  SyncOwners(false);
  steps_per_frame_ = 0;
  if (!ode_gate::StepAllowed(step_size_)) {
    // step_refused_ clears once StepSize is valid again, so a later bad value is logged anew.
    if (!step_refused_) LogError("PhysicsServer: StepSize %g is not a positive number; no steps run", step_size_);
    step_refused_ = true;
  } else {
    step_refused_ = false;
    // Steps run while any time is left, so the last one overshoots and the carry goes negative:
    // from 0 with DeltaTime 0.016 and StepSize 0.01, two steps leave about -0.004; the next 0.016
    // gives about 0.012, two steps, about -0.008 carried.
    float a = static_cast<float>(accumulator_ + CurrentContext().DeltaTime);
    // A sum that is not finite runs no step and resets the accumulator to 0.
    if (!std::isfinite(a)) a = 0.0f;
    while (a > 0.0f && steps_per_frame_ < kMaxStepsPerFrame) {
      StepWorld(step_size_);
      ++steps_per_frame_;
      a -= step_size_;
    }
    if (a > 0.0f) {
      if (!overrun_logged_) {
        LogWarning("PhysicsServer: a frame needed more than %d steps; %g s of physics time dropped",
                   kMaxStepsPerFrame, a);
      }
      // Never cleared, so only the server's first overrun is logged.
      overrun_logged_ = true;
      a = 0.0f;
    }
    accumulator_ = a;
  }
  SyncOwners(true);
  EmitAll();
}

void PhysicsServer::StepWorld(float step) {
  if (!world_) return;
  // Joints from the last pass go first; under Unknown they are made and no step uses them.
  dJointGroupEmpty(contact_group_);
  // Contacts therefore reports the count of the last step only.
  contacts_ = 0;
  surface_ = ContactSurface();
  dSpaceCollide(space_, this, &PhysicsServer::NearCallback);
  switch (mode_) {
    case kSolverStepFast:
      ode_gate::StepQuick(world_, SolverIterations(), step);
      break;
    case kSolverNormal:
      ode_gate::StepExact(world_, step);
      break;
    case kSolverQuickStep:
      ode_gate::StepQuick(world_, kOdeQuickStepIterations, step);
      break;
    default:
      // Unknown returns before the check below, since no step moved a body.
      return;
  }
  // Before the next collision pass hashes their boxes: no body may leave what the space holds.
  // Only what the step changed is read: each body's place and velocities, in place.
  for (const WatchedBody& watched : bodies_) {
    // The state recorded when the body was tracked is tested, and a body found outside gets
    // KeepInWorld.
    if (watched.body && !ode_gate::StateInWorld(watched.state)) watched.body->KeepInWorld();
  }
}

dSurfaceParameters PhysicsServer::ContactSurface() {
  // Without a default material, the values a contact has had from the start.
  static constexpr ode_gate::SurfaceValues kFallback{8.0f, 8.0f, 1.0f, 0.0f, 0.1f, 0.001f, 0.0f, 0.0f, 0.1f, 0.1f};
  dSurfaceParameters surface{};
  // Called once per step into surface_ rather than once per contact.
  if (PhysMaterial* material = DefaultMaterial()) {
    material->ContactSurface(surface);
  } else {
    ode_gate::ContactSurface(kFallback, kFallback, surface);
  }
  return surface;
}

// dSpaceCollide hands back the server it was given as its data pointer.
void PhysicsServer::NearCallback(void* data, dGeomID g1, dGeomID g2) { static_cast<PhysicsServer*>(data)->Collide(g1, g2); }

void PhysicsServer::Collide(dGeomID g1, dGeomID g2) {
  dBodyID b1 = dGeomGetBody(g1);
  dBodyID b2 = dGeomGetBody(g2);
  // A pair where neither geometry has a body adds no contact.
  if (!b1 && !b2) return;
  // Contact joints made earlier in this pass do not count as a connection.
  if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;
  int32_t n = ode_gate::Collide(g1, g2, contact_scratch_.data(), kMaxContacts);
  // The step's budget is shared: with 250 contacts made and 10 found, only 6 are tried; with none
  // left, n is 0 and nothing happens.
  n = std::min(n, kMaxContacts - contacts_);
  if (n <= 0) return;
  for (int32_t i = 0; i < n; ++i) {
    dContact& contact = contact_scratch_[static_cast<size_t>(i)];
    // A refused contact uses no budget, since contacts_ rises only after AddContact succeeds.
    if (!ode_gate::AddContact(world_, contact_group_, contact, surface_, b1, b2)) {
      DropContact(g1, g2);
      continue;
    }
    ++contacts_;
    // Drawn only when bounds drawing is on; DrawContact also needs a draw interface.
    if (GetDrawBounds()) DrawContact(contact.geom);
  }
}

void PhysicsServer::DropContact(dGeomID g1, dGeomID g2) {
  ++dropped_contacts_;
  // Ordered, so (a, b) and (b, a) are one key.
  const auto pair = std::minmax(g1, g2);
  // Every drop is counted; only the first of a pair is logged until ForgetGeom removes the pair.
  if (!dropped_pairs_.insert(pair).second) return;
  // A geometry not found among the tracked entities gives an empty path.
  auto path_of = [this](dGeomID geom) {
    InlineString path;
    for (PhysEntity* entity : world_owners_) {
      const auto* shape = ObjectCast<ColGeom>(entity);
      if (shape && shape->WorldGeom() == geom) shape->GetFullPath(path);
    }
    return path;
  };
  LogError("PhysicsServer: a contact between <%s> and <%s> is not a finite point, normal and depth; "
           "such contacts of theirs are dropped", path_of(pair.first).c_str(), path_of(pair.second).c_str());
}

void PhysicsServer::ForgetGeom(dGeomID geom) {
  // Afterwards a pair including that ID is logged again on its next drop.
  std::erase_if(dropped_pairs_, [geom](const auto& pair) { return pair.first == geom || pair.second == geom; });
}

void PhysicsServer::DrawContact(const dContactGeom& contact) const {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  draw->SetTransform(Mat4::Identity());
  // ODE positions are in world units; dividing by WorldScale gives engine units, so 0.5 at scale
  // 0.01 is drawn at 50.
  const Vec3 p = FromOde(contact.pos) / world_scale_;
  draw->DrawAABB(Aabb::FromCenterEdge(p, 0.15f), 0x5500ff00u, 0x22ffff00u);
  draw->DrawLine3D(p, p + FromOde(contact.normal) * 0.3f, 0x5500ff00u, 0x5500ff00u);
}

// ---- the object list ----

PhysObject* PhysicsServer::ObjectAt(int32_t index) const {
  // Negative and past-the-end indices give null, as do emptied slots.
  return index >= 0 && index < NumObjects() ? objects_[static_cast<size_t>(index)] : nullptr;
}

void PhysicsServer::RemoveObject(PhysObject* object) {
  if (!object) return;
  // Slots are emptied, not erased, so later objects keep their indices.
  std::replace(objects_.begin(), objects_.end(), object, static_cast<PhysObject*>(nullptr));
}

int32_t PhysicsServer::ListObject(PhysObject* object) {
  // The object must be non-null; its index is the size before the append.
  const int32_t index = NumObjects();
  objects_.push_back(object);
  object->SetObjectIndex(index);
  return index;
}

int32_t PhysicsServer::Instantiate(int32_t pose) {
  // A pose already instanced returns its slot, so a second call makes no second object.
  for (int32_t i = 0; i < NumObjects(); ++i) {
    if (objects_[static_cast<size_t>(i)] && objects_[static_cast<size_t>(i)]->Pose() == pose) return i;
  }
  JModel* model = g_model_interface ? g_model_interface->GetPoseModel(pose) : nullptr;
  // -1 when there is no model interface or it has no model for the pose.
  if (!model) return -1;
  const int32_t index = NumObjects();
  auto* object = new PhysObject;
  object->SetPose(pose);
  // The suffix is the slot count at this point: a model named crate with 3 slots gives
  // crate_physobj3.
  object->SetName((std::string(model->GetName()) + "_physobj" + std::to_string(index)).c_str());
  // Every physics entity of the model's tree is copied with its subtree; templates keep them
  // as leaves. All copies are in the object before any is initialised, so that a geometry
  // finds its host body among them whatever the order of the template.
  std::vector<PhysEntity*> copies;
  // A generic lambda takes itself as self to recurse; it descends into every child, entity or not.
  auto copy_entities = [&](auto& self, JObject* node) -> void {
    if (ObjectCast<PhysEntity>(node)) {
      JObject* copy = ClassRegistry::Instance().Clone(node, object, node->GetName());
      if (PhysEntity* entity = ObjectCast<PhysEntity>(copy)) {
        entity->SetModelInstID(pose);
        object->AddChild(entity);
        copies.push_back(entity);
      } else {
        // A clone that is not a physics entity is discarded.
        DestroyIfUnheld(copy);
      }
    }
    for (int32_t i = 0; i < node->NumChildren(); ++i) self(self, node->GetChild(i));
  };
  copy_entities(copy_entities, model);
  for (PhysEntity* entity : copies) entity->InitTree();
  AddChild(object);  // before the world objects, so that what they log names them by their whole path
  // Bodies first: a geometry goes onto its body's world body, and each frame pushes a body
  // before the geometries that add their masses to it.
  for (PhysEntity* entity : copies) {
    if (ObjectCast<PhysBody>(entity)) entity->Create();
  }
  for (PhysEntity* entity : copies) {
    if (!ObjectCast<PhysBody>(entity)) entity->Create();
  }
  // Listed last, once its world objects exist.
  return ListObject(object);
}

void PhysicsServer::ReleaseInstance(int32_t pose) {
  // By index from the end: what the objects' destruction sets off may list others.
  for (int32_t i = NumObjects() - 1; i >= 0; --i) {
    PhysObject* object = objects_[static_cast<size_t>(i)];
    if (!object || object->Pose() != pose) continue;
    // Every slot of that pose is emptied before its removal, so what the removal sets off finds no
    // object at that index.
    objects_[static_cast<size_t>(i)] = nullptr;
    object->SetObjectIndex(-1);
    if (JObject* parent = object->GetParent()) parent->RemoveChild(object);
  }
}

int32_t PhysicsServer::FindPhysObject(const char* name, JObject* scope) {
  // A null name finds nothing.
  if (!name) return -1;
  const InlineString wanted(name);
  for (int32_t i = 0; i < NumObjects(); ++i) {
    PhysObject* object = objects_[static_cast<size_t>(i)];
    // Listed objects match by name without case and, given a scope, only as that scope's direct
    // children.
    if (object && object->Name().EqualsNoCase(wanted.c_str()) && (!scope || object->GetParent() == scope)) return i;
  }
  // Otherwise the tree under the scope, or under the server, is searched and a found object is
  // listed.
  JObject* from = scope ? scope : this;
  auto* found = ObjectCast<PhysObject>(FindNamed("PhysObject", name, from, from));
  if (!found) return -1;
  // An object listed before under another scope keeps its one slot.
  const auto listed = std::find(objects_.begin(), objects_.end(), found);
  if (listed != objects_.end()) return static_cast<int32_t>(listed - objects_.begin());
  return ListObject(found);
}

// ---- the root body's properties ----

PhysBody* PhysicsServer::RootBodyAt(int32_t index) const {
  PhysObject* object = ObjectAt(index);
  return object ? object->GetRootBody() : nullptr;
}

const Mat4* PhysicsServer::GetTransform(int32_t index) {
  const PhysBody* body = RootBodyAt(index);
  return body ? &body->Transform() : &StaticIdentity();
}

void PhysicsServer::SetTransform(int32_t index, const Mat4* transform) {
  // A null pointer or a missing root body changes nothing.
  if (PhysBody* body = RootBodyAt(index); body && transform) body->SetTransform(*transform);
}

Vec3 PhysicsServer::GetPosition(int32_t index) {
  const PhysBody* body = RootBodyAt(index);
  return body ? body->GetPosition() : Vec3{};
}

void PhysicsServer::SetPosition(int32_t index, const Vec3* position) {
  if (PhysBody* body = RootBodyAt(index); body && position) body->SetPosition(*position);
}

// A pointer to member picks the field, so the four vector getters and setters share one path each.
Vec3 PhysicsServer::BodyVector(int32_t index, Vec3 PhysBody::*field) const {
  const PhysBody* body = RootBodyAt(index);
  return body ? body->*field : Vec3{};
}

void PhysicsServer::SetBodyVector(int32_t index, const Vec3* value, Vec3 PhysBody::*field) {
  if (PhysBody* body = RootBodyAt(index); body && value) body->*field = *value;
}

Vec3 PhysicsServer::GetVelocity(int32_t index) { return BodyVector(index, &PhysBody::velocity); }
void PhysicsServer::SetVelocity(int32_t index, const Vec3* v) { SetBodyVector(index, v, &PhysBody::velocity); }
Vec3 PhysicsServer::GetForce(int32_t index) { return BodyVector(index, &PhysBody::force); }
void PhysicsServer::SetForce(int32_t index, const Vec3* v) { SetBodyVector(index, v, &PhysBody::force); }
Vec3 PhysicsServer::GetTorque(int32_t index) { return BodyVector(index, &PhysBody::torque); }
void PhysicsServer::SetTorque(int32_t index, const Vec3* v) { SetBodyVector(index, v, &PhysBody::torque); }
Vec3 PhysicsServer::GetAngularVelocity(int32_t index) { return BodyVector(index, &PhysBody::ang_velocity); }
void PhysicsServer::SetAngularVelocity(int32_t index, const Vec3* v) { SetBodyVector(index, v, &PhysBody::ang_velocity); }

float PhysicsServer::GetMass(int32_t index) {
  const PhysBody* body = RootBodyAt(index);
  // 0 when the index has no root body.
  return body ? body->mass : 0.0f;
}

void PhysicsServer::SetMass(int32_t index, float mass) {
  if (PhysBody* body = RootBodyAt(index)) body->mass = mass;
}

Mat3 PhysicsServer::GetInertia(int32_t index) {
  const PhysBody* body = RootBodyAt(index);
  // Identity rather than zero when the index has no root body.
  return body ? body->inertia : Mat3::Identity();
}

void PhysicsServer::SetInertia(int32_t index, const Mat3* inertia) {
  if (PhysBody* body = RootBodyAt(index); body && inertia) body->inertia = *inertia;
}

void PhysicsServer::SetEnabled(int32_t index, bool enabled) {
  // Acts on the object itself, not on its root body.
  if (PhysObject* object = ObjectAt(index)) object->SetEnabled(enabled);
}

void PhysicsServer::DrawDebug(int32_t index) {
  if (PhysObject* object = ObjectAt(index)) object->DrawDebug();
}
