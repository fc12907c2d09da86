#include "sim/physics/bodies/phys_body.h"

#include <algorithm>
#include <cmath>

#include "core/interfaces/draw_interface.h"
#include "core/interfaces/model_interface.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "sim/physics/server/ode_convert.h"
#include "sim/physics/server/physics_server.h"

namespace {

enum BodyRefusal : uint32_t { kBadMass = 1, kOffCentre = 2, kNotFinite = 4, kOutOfWorld = 8, kPastBound = 16 };

}  // namespace

PhysBody::~PhysBody() { ReleaseWorldObject(); }

void PhysBody::Describe(ClassInfo& info) {
  info.SetBaseClassName("physentity");
  BindVec3(info, "Velocity", &PhysBody::velocity);
  BindVec3(info, "AngVelocity", &PhysBody::ang_velocity);
  BindFloat(info, "Mass", &PhysBody::mass);
  BindMat3Accessor(info, "Inertia", &PhysBody::GetInertia, &PhysBody::SetInertia);
  BindVec3Accessor(info, "Position", &PhysBody::GetPosition, &PhysBody::SetPosition);
  BindVec3(info, "Force", &PhysBody::force);
  BindVec3(info, "Torque", &PhysBody::torque);
  BindStringAccessor(info, "HostBone", &PhysBody::GetHostBone, &PhysBody::SetHostBone);
  BindMat4(info, "OffsetTM", &PhysBody::offset_tm);
  BindBool(info, "AutoDisable", &PhysBody::auto_disable);
}

void PhysBody::SetPosition(const Vec3& position) {
  transform_.m[3][0] = position.x;
  transform_.m[3][1] = position.y;
  transform_.m[3][2] = position.z;
}

void PhysBody::Init() {
  ModelInterface* models = g_model_interface;
  if (!models) return;
  if (model_inst_id_ != -1 && bone_ == -1) bone_ = FindPoseBone(model_inst_id_, host_bone_.c_str());
  Mat4 bone;
  if (models->GetBoneWorld(model_inst_id_, bone_, &bone)) transform_ = bone;
  Mat3 rotation;
  Vec3 translation;
  transform_.Decompose(host_scale_, rotation, translation);
}

void PhysBody::Create() {
  PhysicsServer* server = PhysicsServer::Current();
  if (!server || !server->IsOpen()) return;
  ReleaseWorldObject();
  body_ = dBodyCreate(server->World());
  mass_sent_ = false;
  pulled_ = {};
  ode_gate::SetBodyRest(body_, auto_disable);
  server->TrackWorldObject(this);
}

void PhysBody::ReleaseWorldObject() {
  if (!body_) return;
  dBodyDestroy(body_);  // its geometries stay, no longer attached
  body_ = nullptr;
  if (PhysicsServer* server = PhysicsServer::Current()) server->UntrackWorldObject(this);
}

void PhysBody::Sync(bool pull) {
  if (!body_) return;
  const float s = CurrentWorldScale();
  if (pull) {
    Pull(s);
  } else {
    Push(s);
  }
}

void PhysBody::Push(float s) {
  geom_masses_ = 0;  // the body's own mass, unless its geometries add theirs (EndPush)
  geom_mass_changed_ = false;
  // What still reads as it was pulled is what the world holds already, in double precision:
  // only values changed since are sent, so the round trip through floats adds no noise.
  const int same = SameValues(force, pulled_.force) + SameValues(torque, pulled_.torque) +
                   SameValues(velocity, pulled_.velocity) + SameValues(ang_velocity, pulled_.ang_velocity);
  const bool moved = !pulled_ || same != 4;  // summed: no branch between the four
  Mat4 bone;
  if (g_model_interface && g_model_interface->GetBoneWorld(model_inst_id_, bone_, &bone)) transform_ = bone;
  const bool placed = !pulled_ || !SameValues(transform_, pulled_.transform);
  SendEnabled(moved || placed);
  if (moved) SendMotion(s);
  if (placed) SendPlace(s);
}

void PhysBody::SendEnabled(bool changed) {
  // Only a change of state is sent: enabling an awake body would restart its count towards
  // rest, and a body pushed every frame would never come to rest. A body the world put to
  // rest wakes when it is given new values (a force, a velocity, a place).
  const bool awake = dBodyIsEnabled(body_) != 0;
  if (resting_ && changed) {
    ode_gate::EnableBody(body_, true);
    resting_ = false;
  } else if (IsEnabled() != awake) {
    ode_gate::EnableBody(body_, IsEnabled());
  }
}

void PhysBody::SendMotion(float s) {
  if (!ode_gate::SetBodyMotion(body_, force * s, torque, velocity * s, ang_velocity / s)) {
    Refuse(kNotFinite, "its force, torque or velocities are not finite numbers; they are not sent");
  }
}

void PhysBody::SendPlace(float s) {
  Mat3 rotation;
  Vec3 translation;
  transform_.Decompose(host_scale_, rotation, translation);
  const ode_gate::Placed placed = ode_gate::SetBodyPlace(body_, translation * s, rotation);
  if (placed == ode_gate::Placed::kNotFinite) {
    Refuse(kNotFinite, "its transform is not finite; it is not sent");
  } else if (placed == ode_gate::Placed::kOutOfWorld) {
    Refuse(kOutOfWorld, "its position lies beyond the world's bound (1e6 world units from the origin); it is not sent");
  }
}

void PhysBody::KeepInWorld() {
  if (body_ && !ode_gate::KeepBodyInWorld(body_)) {
    Refuse(kPastBound, "a step carried it past the world's bound (1e6 world units from the origin); it stops there");
  }
}

void PhysBody::Pull(float s) {
  const bool awake = dBodyIsEnabled(body_) != 0;
  if (awake) {
    resting_ = false;
  } else if (IsEnabled()) {
    resting_ = true;  // the world found it at rest
  }
  JObject::SetEnabled(awake);
  velocity = FromOde(dBodyGetLinearVel(body_)) / s;
  force = FromOde(dBodyGetForce(body_)) / s;
  torque = FromOde(dBodyGetTorque(body_));
  ang_velocity = FromOde(dBodyGetAngularVel(body_)) * s;
  const dReal* position = dBodyGetPosition(body_);
  const dReal* q = dBodyGetQuaternion(body_);
  // A body at rest keeps its pose: its bone needs no new matrix. The world's pose, which
  // differs first in a moving body, is compared first, its position before its rotation.
  const dReal pose[7] = {position[0], position[1], position[2], q[0], q[1], q[2], q[3]};
  const bool still = pulled_ && SameRun(pose, pulled_.pose, 3) && SameRun(pose + 3, pulled_.pose + 3, 4) &&
                     SameValues(transform_, pulled_.transform) &&
                     SameValues(host_scale_, pulled_.host_scale);
  if (!still) {
    transform_ = Mat4::Compose(host_scale_, RotationFromOde(q), FromOde(position) / s);
    if (bone_ >= 0 && g_model_interface) {
      g_model_interface->SetBoneMatrix(model_inst_id_, bone_, transform_, false);
      g_model_interface->GetBoneWorld(model_inst_id_, bone_, &transform_);  // as the next push reads it
    }
  }
  pulled_.valid = true;  // in place: the record is as large as the body's other state
  pulled_.velocity = velocity;
  pulled_.ang_velocity = ang_velocity;
  pulled_.force = force;
  pulled_.torque = torque;
  pulled_.transform = transform_;
  pulled_.host_scale = host_scale_;
  std::copy(pose, pose + 7, pulled_.pose);
}

void PhysBody::AddGeomMass(const dMass& geom_mass, bool changed) {
  if (!body_) return;
  geom_mass_changed_ |= changed;
  if (geom_masses_ == 0) {
    mass_record_ = geom_mass;
  } else {
    ode_gate::AddMass(mass_record_, geom_mass);
  }
  ++geom_masses_;
}

void PhysBody::EndPush() {
  if (!body_) return;
  if (geom_masses_ == 0) {
    ode_gate::ZeroMass(mass_record_);  // filled in place: dMassSetParameters would print its own complaint
    mass_record_.mass = mass;
    const float s = CurrentWorldScale();
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) mass_record_.I[i * 4 + j] = inertia.m[std::min(i, j)][std::max(i, j)] * s;
    }
  }
  // The world takes the mass once the geometries have added theirs, and only when it changed:
  // setting a mass inverts the inertia, the dearest part of a push. The same geometries adding
  // the same masses in the same order make the same record: it needs no comparing.
  const bool same_geometries = geom_masses_ > 0 && !geom_mass_changed_ && geom_masses_ == sent_geom_masses_;
  if (mass_sent_ && same_geometries) return;
  sent_geom_masses_ = geom_masses_;
  if (mass_sent_ && SameMass(mass_record_, sent_record_)) return;
  mass_sent_ = true;
  sent_record_ = mass_record_;
  switch (ode_gate::SetBodyMass(body_, mass_record_)) {
    case ode_gate::MassGiven::kRefused:
      Refuse(kBadMass, "its mass is refused: not positive, not finite, or its inertia not positive definite");
      break;
    case ode_gate::MassGiven::kCentred:
      Refuse(kOffCentre, "its centre of mass lies off the body's origin; the mass is moved back to the origin");
      break;
    case ode_gate::MassGiven::kGiven:
      break;
  }
}

void PhysBody::RenderBounds() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  draw->SetTransform(Mat4::Identity());
  draw->SetZTest(false);
  const Vec3 origin = transform_.Translation();
  draw->DrawSphere(origin, 0.15f, 0, IsEnabled() ? 0x50ff7777u : 0x50777777u, 16);
  const uint32_t colors[3] = {0x77ff0000u, 0x7700ff00u, 0x770000ffu};
  for (int32_t i = 0; i < 3; ++i) {
    Vec3 axis = transform_.Row(i);
    axis.Normalize();
    draw->DrawLine3D(origin, origin + axis * 0.3f, colors[i], colors[i]);
  }
}
