#pragma once
// PhysEntity: the base of everything a physics object is made of (bodies, geometries,
// materials, joint descriptions). Entities are authored inside a model as a template, copied
// for each model instance that asks for physics, and then synchronised with the world by the
// physics server once per frame: Sync(false) pushes the entity's properties into the world
// before the steps, Sync(true) pulls the results back after them. Create makes the entity's
// world object; ReleaseWorldObject destroys it (also called by the server for every entity
// still holding one when the server goes, so no world object outlives its world). None of the
// four does anything here; nor does EndPush, called for every entity holding a world object
// once all have pushed.
//
// Input that ODE would abort on is refused instead: each cause is logged once per entity,
// naming its class and path, and never again at later frames.
#include <ode/ode.h>

#include <cstdint>

#include "core/objects/object.h"

class PhysEntity : public JObject {
  ENGINE_CLASS(PhysEntity)

  void Describe(ClassInfo& info) override;  // "ModelInstID", read only

  virtual void Sync(bool pull) { (void)pull; }
  virtual void Reserved() {}
  virtual void Create() {}
  virtual void ReleaseWorldObject() {}
  virtual void EndPush() {}  // called once every entity has pushed, before the steps

  int32_t GetModelInstID() const { return model_inst_id_; }
  void SetModelInstID(int32_t pose) { model_inst_id_ = pose; }

 protected:
  // Logs "<class> <path>: <what>" as an error the first time this cause is met.
  void Refuse(uint32_t cause, const char* what);
  bool WasRefused(uint32_t cause) const { return (refused_ & cause) != 0; }

  int32_t model_inst_id_ = -1;  // the pose of the model instance the entity belongs to

 private:
  uint32_t refused_ = 0;  // causes already logged
};

// Contact surface values and the density of the geometries that name it. The server's
// default material gives every contact its values, each within its range: Mu, Mu2, Slip1 and
// Slip2 not negative, Bounce and SoftERP from 0 to 1, BounceVel and SoftCFM finite and not
// negative; a value outside is taken as the nearest in range, one that is not a number as its
// default, logged once.
class PhysMaterial : public PhysEntity {
  ENGINE_CLASS(PhysMaterial)

  void Describe(ClassInfo& info) override;
  void ContactSurface(dSurfaceParameters& out);  // the surface of these values

  float mu = 0.2f, mu2 = 0.2f, bounce = 0.3f, bounce_vel = 0.5f, soft_erp = 0.96f, soft_cfm = 0.05f;
  float motion1 = 0.0f, motion2 = 0.0f, slip1 = 0.1f, slip2 = 0.1f;
  bool fdir1 = false, approx1 = true, approx2 = true;  // stored and saved only
  float density = 2.0f;
};

// The description of a joint between two bodies; no joint is made from it.
class PhysJoint : public PhysEntity {
  ENGINE_CLASS(PhysJoint)

  void Describe(ClassInfo& info) override;

  InlineString host_bone, body1, body2;
};

// The object of that class and name (case ignored) by ClassRegistry::FindObject, within the
// scope when one is given, the nearest to the reference winning; null for an empty name.
JObject* FindNamed(const char* class_name, const char* name, JObject* scope, JObject* reference);

// The index of the named bone in the model of the pose; -1 when there is none (or no model
// server).
int32_t FindPoseBone(int32_t pose, const char* name);

// Calls the function for every descendant of the object, depth first, each before its own
// children, holding each while it is visited; a descendant that a call takes out of the tree
// takes its subtree out of the walk.
template <class Function>
void ForEachDescendant(JObject* object, const Function& function) {
  for (int32_t i = 0; i < object->NumChildren(); ++i) {
    JObject* child = object->GetChild(i);
    KeepAlive hold(child);
    function(child);
    if (child->GetParent() == object) ForEachDescendant(child, function);
  }
}
