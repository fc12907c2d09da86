/*
 * Keeps a physics object's enabled state, root body and debug drawing over its subtree, walking
 * descendants with ForEachDescendant. The root body is cached in a weak handle and only searched
 * for while the cache holds no body.
 */
#include "sim/physics/bodies/phys_object.h"

#include "core/members/member_binders.h"
#include "sim/physics/bodies/phys_body.h"
#include "sim/physics/geometries/col_geom.h"
#include "sim/physics/server/physics_server.h"

PhysObject::~PhysObject() {
  // The server may already be gone when the object dies; then there is no list to clear.
  if (PhysicsServer* server = PhysicsServer::Current()) server->RemoveObject(this);
}

void PhysObject::Describe(ClassInfo& info) {
  info.SetBaseClassName("physentity");
  BindString(info, "RootBody", &PhysObject::root_body_name);
}

void PhysObject::SetEnabled(bool enabled) {
  // An unchanged flag skips the whole walk.
  if (enabled == enabled_flag_) return;
  ForEachDescendant(this, [enabled](JObject* object) {
    // The qualified call runs the base JObject version, not PhysObject::SetEnabled, so nested
    // physics objects are not recursed into.
    if (ObjectCast<PhysBody>(object) || ObjectCast<ColGeom>(object)) object->JObject::SetEnabled(enabled);
  });
  enabled_flag_ = enabled;
}

PhysBody* PhysObject::GetRootBody() {
  if (auto* cached = ObjectCast<PhysBody>(root_body_.Get())) return cached;
  PhysBody* found = nullptr;
  if (!root_body_name.Empty()) {
    found = ObjectCast<PhysBody>(FindNamed("PhysBody", root_body_name.c_str(), this, this));
  } else {
    ForEachDescendant(this, [&found](JObject* object) {
      // The first body in depth-first order wins; later visits keep it.
      if (!found) found = ObjectCast<PhysBody>(object);
    });
  }
  // Nothing found leaves the cache empty, so the next call searches again.
  if (found) root_body_.Set(found);
  return found;
}

void PhysObject::DrawDebug() {
  ForEachDescendant(this, [](JObject* object) {
    if (!object->GetDrawBounds()) object->RenderBounds();
  });
}
