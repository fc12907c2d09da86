#pragma once
// A bone of another model instance that an object follows: the instance and bone names as
// the object file gives them, and the pose and bone indices they resolve to, kept until a name
// is set again.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"

class JObject;

struct BoneAttachment {
  InlineString instance;
  InlineString bone;
  int32_t pose = -1;     // the followed instance's pose, once resolved
  int32_t bone_id = -1;  // its bone; -1 is the root

  void SetInstance(const char* name) {  // forgets the resolved instance and bone
    instance = name;
    pose = -1;
    bone_id = -1;
  }
  void SetBone(const char* name) {  // forgets the resolved bone
    bone = name;
    bone_id = -1;
  }
  bool Empty() const { return instance.Empty(); }

  // The world matrix of the bone (the root for an unknown bone), the instance named relative to
  // the context object; resolved while the pose is -1; identity while nothing resolves.
  Mat4 World(JObject* context);
};
