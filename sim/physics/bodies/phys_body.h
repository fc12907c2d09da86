#pragma once
// PhysBody: a rigid body of the world. At every push it sends its enabled state, its own mass
// (replaced by the masses its geometries add right after it; the world takes the result once
// the push is done), force, torque and velocities,
// and its transform, which follows its host bone of the model instance when there is one; at
// every pull it reads them back and moves that bone. Lengths convert with the server's
// WorldScale s: positions, linear velocities and forces times s going in, inertia times s,
// angular velocities divided by s; the reverse coming out. A body without a host bone moves
// no bone.
//
// Refused, each logged once: a mass that is not positive or whose inertia is not positive
// definite (the body keeps the last mass the world took), geometry masses whose centre is off
// the body's origin (the body gets the sum moved back to its origin), values that are not
// finite and positions beyond the world's bound (not sent); a body a step carries past the
// bound stops there.
#include <ode/ode.h>

#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"
#include "sim/physics/bodies/phys_entity.h"

class PhysBody : public PhysEntity {
  ENGINE_CLASS(PhysBody)

  ~PhysBody() override;
  void Describe(ClassInfo& info) override;
  void Init() override;           // finds the host bone; starts at its matrix
  void RenderBounds() override;   // a dot at the body and its three axes
  void Sync(bool pull) override;
  void Create() override;         // a new world body, while the server is open
  void ReleaseWorldObject() override;

  // Replaces the body's mass record with the first geometry mass since the last push and adds
  // the later ones. changed: the geometry's mass, or the body it went to, is not the one of
  // the last push.
  void AddGeomMass(const dMass& mass, bool changed);
  // Gives the world the mass record the push ended with, when it differs from the last one
  // given: moved to the body's origin when its centre lies off it; refused when invalid.
  void EndPush() override;
  // After a step: a body the step carried past the world's bound (kWorldBound), or whose
  // velocities are no longer numbers, is put back on the bound and stopped, logged once.
  void KeepInWorld();

  dBodyID WorldBody() const { return body_; }
  const Mat4& Transform() const { return transform_; }
  void SetTransform(const Mat4& transform) { transform_ = transform; }
  const Vec3& HostScale() const { return host_scale_; }
  Vec3 GetPosition() const { return transform_.Translation(); }
  void SetPosition(const Vec3& position);
  const char* GetHostBone() const { return host_bone_.c_str(); }
  void SetHostBone(const char* name) { host_bone_ = name; }
  int32_t BoneIndex() const { return bone_; }
  const Mat3& GetInertia() const { return inertia; }
  void SetInertia(const Mat3& value) { inertia = value; }

  Vec3 velocity, ang_velocity, force, torque;
  float mass = 1.0f;
  Mat3 inertia;
  Mat4 offset_tm;  // stored and saved only
  bool auto_disable = true;

 private:
  void Push(float s);
  void Pull(float s);
  void SendEnabled(bool changed);  // changed: the push gives the body new values
  void SendMotion(float s);        // force, torque and velocities
  void SendPlace(float s);         // the transform's position and rotation

  InlineString host_bone_;
  dBodyID body_ = nullptr;
  Mat4 transform_;
  int32_t bone_ = -1;
  Vec3 host_scale_{1.0f, 1.0f, 1.0f};
  dMass mass_record_{};
  int32_t geom_masses_ = 0;  // added since the last push
  bool geom_mass_changed_ = false;  // one of them changed since the last push
  int32_t sent_geom_masses_ = -1;   // how many the record the world was last given summed
  struct Pulled {  // the values of the last pull
    bool valid = false;
    Vec3 velocity, ang_velocity, force, torque;
    Mat4 transform;
    Vec3 host_scale;
    dReal pose[7];  // the world's: position, then quaternion
    explicit operator bool() const { return valid; }
  };

  Pulled pulled_;
  dMass sent_record_{};  // what the world was last given
  bool mass_sent_ = false;
  bool resting_ = false;  // disabled by the world, not by Enabled
};
