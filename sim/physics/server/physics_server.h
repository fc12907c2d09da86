#pragma once
// PhysicsServer ("physicsserver", named "physics"): one ODE world with a hash space and a
// contact group, stepped with a fixed StepSize from its pre-render hook, after the GUI pass,
// so the frame's physics is drawn in the next frame; and the physics objects instanced for
// model instances, its children, listed by object index (see PhysicsInterface). An object
// leaves the server and the world with the model instance it was made for (ReleaseInstance);
// its slot stays, empty, so that no index names another object later.
//
// Every frame: each physics entity holding a world object (those the server instanced) pushes
// itself into the world, in the order those were made (a body before the geometries it
// hosts, as in its template); only these have anything to push, and a list of them spares the
// frame a walk of the whole tree. Each sends only what changed since its last pull, so a body
// at rest costs little and the world keeps its own double precision. Then fixed steps run while the time accumulator (the carried remainder plus the frame's
// DeltaTime) is positive, every entity pulls the results (bodies move their bones), and the
// server emits all its outgoing connections. Each step empties the contact group, collides
// the space (at most 256 contacts a step, all with the default material's surface; a contact
// whose point, normal or depth is not a finite number, which would make its bodies' state not
// a number and abort the library at the next step, is dropped, counted and named in the log
// once for its pair of geometries) and
// integrates by Mode: Normal with dWorldStep, QuickStep with dWorldQuickStep, StepFast with
// the quick step at MaxIter iterations (this ODE has no other fast stepper), MaxIter taken
// within 1 to 1000 (a count outside is logged once and the nearest of those runs); Unknown
// collides only. Bodies already joined by a joint other than a contact joint do not collide.
// An ERP outside 0 to 1 or a CFM negative or not finite is logged once and not given to the
// world, which keeps the last one it took; the default material's contact values are taken
// within their ranges (see PhysMaterial). After each step, the bodies it found awake are kept
// within the world's bound.
//
// A StepSize that is not a positive number runs no step (logged once); one frame runs at most
// kMaxStepsPerFrame steps and drops the rest of its time (logged once), so a long frame never
// stalls the program. World objects of entities that outlive the server are destroyed before
// its world. Main thread only.
#include <ode/ode.h>

#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "core/interfaces/physics_interface.h"
#include "core/objects/object.h"
#include "core/objects/weak_handle.h"
#include "sim/physics/server/ode_convert.h"

class PhysBody;
class PhysEntity;
class PhysMaterial;
class PhysObject;

enum SolverMode : int32_t { kSolverUnknown = 0, kSolverNormal = 1, kSolverQuickStep = 2, kSolverStepFast = 3 };

class PhysicsServer : public JObject, public PhysicsInterface {
  ENGINE_CLASS(PhysicsServer)

  static constexpr int32_t kMaxContacts = 256;       // a step's contact joints, in all
  static constexpr int32_t kMaxStepsPerFrame = 500;  // 5 s of 0.01 s steps
  static constexpr const char* kDefaultMaterialName = "defaullt_mtl";

  PhysicsServer();            // names itself "physics" and becomes the published server
  ~PhysicsServer() override;  // children, world objects left over, then the world
  static PhysicsServer* Current() { return current_; }  // the published server, or null

  void Describe(ClassInfo& info) override;
  void Init() override { Open(); }
  void PreRender() override { Update(); }

  void StepWorld(float step);            // one step of that length
  void RemoveObject(PhysObject* object);  // empties every slot holding it
  // Entities holding a world object, in the order those were made: the ones a frame pushes
  // and pulls, and the ones whose world objects go before the world does.
  void TrackWorldObject(PhysEntity* entity);
  void UntrackWorldObject(PhysEntity* entity);
  void ForgetGeom(dGeomID geom);  // a geometry leaving the world leaves the pairs logged
  int32_t DroppedContacts() const { return dropped_contacts_; }  // since the server was made

  bool IsOpen() const { return opened_ && world_; }
  dWorldID World() const { return world_; }
  dSpaceID Space() const { return space_; }
  PhysMaterial* DefaultMaterial() const;
  float Scale() const { return world_scale_; }
  PhysObject* ObjectAt(int32_t index) const;  // null for a bad index or an empty slot
  int32_t NumObjects() const { return static_cast<int32_t>(objects_.size()); }
  int32_t Contacts() const { return contacts_; }
  int32_t StepsPerFrame() const { return steps_per_frame_; }
  float Accumulator() const { return accumulator_; }

  float GetERP() const { return erp_; }
  void SetERP(float erp);
  float GetCFM() const { return cfm_; }
  void SetCFM(float cfm);
  const Vec3& GetGravity() const { return gravity_; }
  void SetGravity(const Vec3& gravity);  // the world gets gravity x WorldScale

  // MaxIter as the quick step runs it: within 1 to 1000, one outside named once.
  int32_t SolverIterations();

  // PhysicsInterface.
  void Open() override;
  void Update() override;
  float GetStepSize() override { return step_size_; }
  int32_t Instantiate(int32_t pose) override;
  void ReleaseInstance(int32_t pose) override;
  int32_t FindPhysObject(const char* name, JObject* scope) override;
  int32_t Reserved(int32_t) override { return -1; }
  const Mat4* GetTransform(int32_t index) override;
  void SetTransform(int32_t index, const Mat4* transform) override;
  Vec3 GetPosition(int32_t index) override;
  void SetPosition(int32_t index, const Vec3* position) override;
  Vec3 GetVelocity(int32_t index) override;
  void SetVelocity(int32_t index, const Vec3* velocity) override;
  Vec3 GetForce(int32_t index) override;
  void SetForce(int32_t index, const Vec3* force) override;
  Vec3 GetTorque(int32_t index) override;
  void SetTorque(int32_t index, const Vec3* torque) override;
  Vec3 GetAngularVelocity(int32_t index) override;
  void SetAngularVelocity(int32_t index, const Vec3* velocity) override;
  float GetMass(int32_t index) override;
  void SetMass(int32_t index, float mass) override;
  Mat3 GetInertia(int32_t index) override;
  void SetInertia(int32_t index, const Mat3* inertia) override;
  void SetEnabled(int32_t index, bool enabled) override;
  void DrawDebug(int32_t index) override;

  float world_scale_ = 0.01f;  // world units per engine unit
  int32_t mode_ = kSolverStepFast;
  int32_t max_iter_ = 10;      // iterations of the StepFast stepper
  float step_size_ = 0.01f;
  bool draw_volumes_ = false;  // stored and saved only
  uint32_t geom_color_ = 0x207102a0;
  uint32_t geom_lines_color_ = 0x227102a0;

 private:
  static void NearCallback(void* data, dGeomID g1, dGeomID g2);
  void Collide(dGeomID g1, dGeomID g2);
  void DrawContact(const dContactGeom& contact) const;
  void DropContact(dGeomID g1, dGeomID g2);  // counted; named in the log once a pair
  PhysBody* RootBodyAt(int32_t index) const;
  Vec3 BodyVector(int32_t index, Vec3 PhysBody::*field) const;  // 0 without a root body
  void SetBodyVector(int32_t index, const Vec3* value, Vec3 PhysBody::*field);
  int32_t Unknown() const { return -1; }  // "Bodies" and "Geoms"
  void SyncOwners(bool pull);
  dSurfaceParameters ContactSurface();  // the default material's, as a step's contacts get it
  // Logs "PhysicsServer <path>: <format of value>" the first time this cause is met.
  void Refuse(uint32_t cause, const char* format, double value);
  enum Refusal : uint32_t { kBadErp = 1, kBadCfm = 2, kFewIterations = 4, kManyIterations = 8 };
  int32_t ListObject(PhysObject* object);  // appended; its index

  float erp_ = 0.9f;
  float cfm_ = 0.001f;
  Vec3 gravity_{0.0f, 0.0f, -9.81f};
  int32_t contacts_ = 0;
  int32_t steps_per_frame_ = 0;
  float accumulator_ = 0.0f;
  bool opened_ = false;
  bool step_refused_ = false;     // the bad StepSize is logged
  bool overrun_logged_ = false;   // a frame's dropped time is logged
  dWorldID world_ = nullptr;
  dSpaceID space_ = nullptr;
  dJointGroupID contact_group_ = nullptr;
  WeakHandle default_material_;
  std::array<dContact, kMaxContacts> contact_scratch_{};
  std::vector<PhysObject*> objects_;  // the index is the object index; emptied slots stay
  std::vector<PhysEntity*> world_owners_;
  struct WatchedBody {
    PhysBody* body;  // null once it left the world
    ode_gate::BodyState state;
  };
  std::vector<WatchedBody> bodies_;  // the bodies among them, which a step moves
  dSurfaceParameters surface_{};   // the contacts' of this step
  uint32_t refused_ = 0;           // causes already logged
  int32_t dropped_contacts_ = 0;
  std::set<std::pair<dGeomID, dGeomID>> dropped_pairs_;  // logged  // a slot emptied while a frame walks them stays until it ends
  static inline PhysicsServer* current_ = nullptr;
};

// The WorldScale of the published physics server, 0.01 without one.
inline float CurrentWorldScale() {
  const PhysicsServer* server = PhysicsServer::Current();
  return server ? server->Scale() : 0.01f;
}
