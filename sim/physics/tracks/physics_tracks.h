#pragma once
// The tracks that join a scene to the physics server. Played, each binds once to the physics
// object of the model instance named ModelInstance (found from the track), which the server
// makes from the instance's model on first use, so several tracks may share one object; a
// track without its model instance tries again at its next play. Stopping a track leaves the
// object in the server. Without a physics server they do nothing.
//
// JAnmPhysics draws its object's debug shapes when its own bounds are drawn. JForceControl,
// every frame while it plays with a time step, sets its object's root body's force from the
// keys held: W and S along the camera's viewing direction flattened onto the ground, A and D
// across it, Space up by JumpImpulse; the sum times Magnitude times the step. With no key
// held the force is zero, so letting go stops the push. The world applies a force to the
// first fixed step after it is set (it clears a body's force after every step), so the push
// felt over a frame of any length is, on average, the direction times Magnitude times the
// server's StepSize: Space lifts a body of mass m against gravity g when
// JumpImpulse x Magnitude x StepSize exceeds m g.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"
#include "core/objects/weak_handle.h"
#include "scene/timeline/animation.h"

class PhysicsTrackBinding {
 public:
  // Binds when not bound yet: the instance looked up from the track and its object made.
  void Bind(const InlineString& instance_name, JObject* track);
  int32_t ObjectIndex() const { return object_index_; }

 private:
  WeakHandle instance_;
  int32_t object_index_ = -1;
};

class JAnmPhysics : public JAnimation {
  ENGINE_CLASS(JAnmPhysics)

  void Describe(ClassInfo& info) override;  // "ModelInstance", "PhysObjInstID" (read only)
  void OnPlay() override { binding_.Bind(model_instance_, this); }
  void RenderBounds() override;             // the object's debug shapes
  int32_t PhysObjInstID() const { return binding_.ObjectIndex(); }

  InlineString model_instance_;

 private:
  PhysicsTrackBinding binding_;
};

class JForceControl : public JAnimation {
  ENGINE_CLASS(JForceControl)

  void Describe(ClassInfo& info) override;  // "ModelInstance", "Body", "Magnitude", "JumpImpulse"
  void OnPlay() override { binding_.Bind(model_instance_, this); }
  void PreRender() override;                // the timeline's hook, then the force
  int32_t ObjectIndex() const { return binding_.ObjectIndex(); }

  // The force for the keys held, the camera's view matrix and the time step.
  Vec3 ForceFor(const Mat4& view, float step) const;

  InlineString model_instance_;
  InlineString body_;  // stored and saved only: the force goes to the root body
  float magnitude_ = 1.0f;
  float jump_impulse_ = 10.0f;

 private:
  PhysicsTrackBinding binding_;
};
