#pragma once
// The draw server's vertex hook as the moving pictures share it. A picture enters before it
// draws and leaves after its children: the queue is flushed at both, so what was queued
// before belongs to the picture (or none) that was in force then. Pictures nest: the
// innermost one displaces the screen vertices drawn while it is in force, and once it leaves
// the one around it is in force again. A picture drawing into an offscreen target enters
// with its top-left, and every screen vertex drawn inside it, its own children's included,
// is moved by minus that point, so the picture lands at the target's top-left.
#include <cstdint>

#include "core/interfaces/render_types.h"
#include "core/math/geometry2d.h"

class JObject;

// What displaces the screen vertices while it is in force.
class VertexDisplacer {
 public:
  virtual ~VertexDisplacer() = default;
  virtual void Displace(VertexXYZWDSUV* vertices, int32_t count) = 0;
};

namespace picture_hooks {

// The picture's displacer takes over (null: the enclosing picture's displacement goes on).
void Enter(const JObject* owner, VertexDisplacer* displacer);
// No displacement, and every screen vertex moved by minus origin until the owner leaves.
void EnterOffscreen(const JObject* owner, const Vec2& origin);
// The owner and anything entered after it leave; the enclosing picture is in force again.
void Leave(const JObject* owner);
// Leave without flushing, for a picture that is going away.
void Forget(const JObject* owner);
// The hook off while a gizmo draws, and back on.
void Suspend();
void Resume();
int32_t Depth();  // pictures in force

}  // namespace picture_hooks
