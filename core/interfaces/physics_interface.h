#pragma once
// What scenes need of the physics server: physics objects made for model instances (each the
// copy of the physics template stored in the instance's model) and addressed by an object
// index, and the root body of such an object read and written: its transform, velocities,
// force, torque, mass and inertia, in engine units. Setters only change the body's
// properties; the world takes them at the server's next push, once per frame, before its
// steps. A bad index (negative, past the list, or a slot whose object is gone) or an object
// without a body makes a getter answer the default written beside it and a setter, or a
// setter given null, do nothing. The physics server publishes itself in g_physics_interface
// when constructed and clears it when destroyed; until then the global is null and callers
// skip their physics calls. Main thread only.
#include <cstdint>

#include "core/math/math3d.h"

class JObject;

class PhysicsInterface {
 public:
  virtual ~PhysicsInterface() = default;

  virtual void Open() = 0;           // opens the world once; later calls do nothing
  virtual void Update() = 0;         // the frame's physics: push, fixed steps, pull
  virtual float GetStepSize() = 0;   // seconds of one fixed step
  // The object of the model instance's pose, made from its model's template on first use;
  // the same index for the same pose every time. -1 when the pose has no model.
  virtual int32_t Instantiate(int32_t pose) = 0;
  // The model instance of that pose is gone: the objects made for it leave the world and the
  // server, and their indices read as empty slots from then on.
  virtual void ReleaseInstance(int32_t pose) = 0;
  // The index of the physics object of that name below the scope (the server when null),
  // listed on first use and kept where it is in the tree; -1 when there is none.
  virtual int32_t FindPhysObject(const char* name, JObject* scope) = 0;
  virtual int32_t Reserved(int32_t value) = 0;  // -1
  // The root body's transform, valid while the object lives; the static identity else.
  virtual const Mat4* GetTransform(int32_t index) = 0;
  virtual void SetTransform(int32_t index, const Mat4* transform) = 0;
  virtual Vec3 GetPosition(int32_t index) = 0;          // the transform's translation; 0
  virtual void SetPosition(int32_t index, const Vec3* position) = 0;
  virtual Vec3 GetVelocity(int32_t index) = 0;          // 0
  virtual void SetVelocity(int32_t index, const Vec3* velocity) = 0;
  virtual Vec3 GetForce(int32_t index) = 0;             // 0
  virtual void SetForce(int32_t index, const Vec3* force) = 0;
  virtual Vec3 GetTorque(int32_t index) = 0;            // 0
  virtual void SetTorque(int32_t index, const Vec3* torque) = 0;
  virtual Vec3 GetAngularVelocity(int32_t index) = 0;   // 0
  virtual void SetAngularVelocity(int32_t index, const Vec3* velocity) = 0;
  virtual float GetMass(int32_t index) = 0;             // 0
  virtual void SetMass(int32_t index, float mass) = 0;
  virtual Mat3 GetInertia(int32_t index) = 0;           // identity
  virtual void SetInertia(int32_t index, const Mat3* inertia) = 0;
  virtual void SetEnabled(int32_t index, bool enabled) = 0;  // every body and geometry of the object
  virtual void DrawDebug(int32_t index) = 0;                 // the object's debug shapes
};

extern PhysicsInterface* g_physics_interface;  // null until the physics server exists
