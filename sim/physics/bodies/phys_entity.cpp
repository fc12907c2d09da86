/*
 * Registers the members of physics entities, materials and joint descriptions, turns a material's
 * values into an ODE contact surface through ode_gate, and finds named objects and pose bones for
 * other entities. Refuse keeps a bit mask of causes, so each failure is logged at most once per
 * entity, whatever frame it recurs on.
 */
#include "sim/physics/bodies/phys_entity.h"

#include <string>

#include "core/base/log.h"
#include "core/interfaces/model_interface.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "render/models/model.h"
#include "sim/physics/server/ode_convert.h"
#include "sim/physics/server/physics_server.h"

void PhysEntity::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindIntAccessor(info, "ModelInstID", &PhysEntity::GetModelInstID, nullptr);
}

void PhysEntity::Refuse(uint32_t cause, const char* what) {
  // Each cause is one bit of refused_; a bit already set returns before anything is built or
  // logged.
  if (refused_ & cause) return;
  refused_ |= cause;
  InlineString path;
  GetFullPath(path);
  const ClassInfo* info = GetClassInfo();
  // The registered class name when class info exists, else the class's own name, followed by the
  // object's full path.
  LogError("%s <%s>: %s", info ? info->RegisteredName().c_str() : GetClassName(), path.c_str(), what);
}

void PhysMaterial::Describe(ClassInfo& info) {
  info.SetBaseClassName("physentity");
  BindFloat(info, "Mu", &PhysMaterial::mu);
  BindFloat(info, "Mu2", &PhysMaterial::mu2);
  BindFloat(info, "Bounce", &PhysMaterial::bounce);
  BindFloat(info, "BounceVel", &PhysMaterial::bounce_vel);
  BindFloat(info, "SoftERP", &PhysMaterial::soft_erp);
  BindFloat(info, "SoftCFM", &PhysMaterial::soft_cfm);
  BindFloat(info, "Motion1", &PhysMaterial::motion1);
  BindFloat(info, "Motion2", &PhysMaterial::motion2);
  BindFloat(info, "Slip1", &PhysMaterial::slip1);
  BindFloat(info, "Slip2", &PhysMaterial::slip2);
  BindBool(info, "FDir1", &PhysMaterial::fdir1);
  BindBool(info, "Approx1", &PhysMaterial::approx1);
  BindBool(info, "Approx2", &PhysMaterial::approx2);
  BindFloat(info, "Density", &PhysMaterial::density);
}

void PhysMaterial::ContactSurface(dSurfaceParameters& out) {
  // The members' defaults, for a value that is not a number.
  static constexpr ode_gate::SurfaceValues kDefaults{0.2f, 0.2f, 0.3f, 0.5f, 0.96f, 0.05f, 0.0f, 0.0f, 0.1f, 0.1f};
  // The order must match kDefaults member for member, since ode_gate::ContactSurface pairs each
  // value with the default at the same position.
  const ode_gate::SurfaceValues values{mu, mu2, bounce, bounce_vel, soft_erp, soft_cfm, motion1, motion2, slip1, slip2};
  if (!ode_gate::ContactSurface(values, kDefaults, out)) {
    // Cause 1 is the only cause this class refuses, so it is logged once however many frames keep
    // the bad values.
    Refuse(1, "a contact value is out of its range (Mu, Mu2, slips, BounceVel or SoftCFM negative, Bounce or SoftERP "
              "not from 0 to 1, or one not a number); contacts take the nearest in range, or the default");
  }
}

void PhysJoint::Describe(ClassInfo& info) {
  info.SetBaseClassName("physentity");
  BindString(info, "HostBone", &PhysJoint::host_bone);
  BindString(info, "Body1", &PhysJoint::body1);
  BindString(info, "Body2", &PhysJoint::body2);
}

JObject* FindNamed(const char* class_name, const char* name, JObject* scope, JObject* reference) {
  // A null or empty name returns null before the lookup key is built, so a null name never reaches
  // std::string.
  if (!name || !*name) return nullptr;
  // The key joins class and name with a colon, e.g. "PhysBody" and "Spine" give "PhysBody:Spine".
  const std::string lookup = std::string(class_name) + ":" + name;
  return ClassRegistry::Instance().FindObject(lookup.c_str(), scope, reference);
}

int32_t FindPoseBone(int32_t pose, const char* name) {
  const JModel* model = g_model_interface ? g_model_interface->GetPoseModel(pose) : nullptr;
  // Needs both a model for the pose and a non-empty name; either missing gives -1 without calling
  // FindBone.
  return model && name && *name ? model->FindBone(name) : -1;
}
