#pragma once
// PhysObject: one model instance's physics, the copy of its model's template (bodies,
// geometries, materials) as children. The physics server lists it under an object index; its
// root body is the one the interface's getters and setters address. It leaves its slot in the
// server's list empty when it dies.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/objects/weak_handle.h"
#include "sim/physics/bodies/phys_entity.h"

class PhysBody;

class PhysObject : public PhysEntity {
  ENGINE_CLASS(PhysObject)

  ~PhysObject() override;  // empties its slots in the server's list
  void Describe(ClassInfo& info) override;  // "RootBody"
  void RenderBounds() override { DrawDebug(); }

  // When it differs from the object's flag: every body and geometry below stores it and
  // emits "Enabled"; then the flag is kept.
  void SetEnabled(bool enabled);
  // The cached root body; else the body named RootBody found from here, else the first body
  // of the subtree (depth first), cached when found. Null when the object holds none.
  PhysBody* GetRootBody();
  // Draws every descendant that does not draw itself (DrawBounds false).
  void DrawDebug();

  int32_t ObjectIndex() const { return object_index_; }
  void SetObjectIndex(int32_t index) { object_index_ = index; }
  int32_t Pose() const { return pose_; }
  void SetPose(int32_t pose) { pose_ = pose; }

  InlineString root_body_name;

 private:
  WeakHandle root_body_;
  int32_t object_index_ = -1;  // in the server's list
  int32_t pose_ = -1;          // of the model instance
  bool enabled_flag_ = true;
};
