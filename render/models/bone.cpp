/*
 * Makes a bone's scale, rotation and position reflected members whose values are computed from the
 * bone's one matrix. Each setter changes one part by splitting the matrix and then joining the
 * parts back, so a set followed by a get passes through a decomposition.
 */
#include "render/models/bone.h"

#include "core/members/value_types_3d.h"

void JBone::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindVec3Accessor(info, "Scale", &JBone::GetScale, &JBone::SetScale);
  BindMat3Accessor(info, "Rot", &JBone::GetRot, &JBone::SetRot);
  BindVec3Accessor(info, "Pos", &JBone::GetPos, &JBone::SetPos);
}

// Split and Join are the only paths between the matrix and its parts, so every accessor costs one
// decomposition.
JBone::Parts JBone::Split() const {
  Parts parts;
  matrix_.Decompose(parts.scale, parts.rotation, parts.position);
  return parts;
}

void JBone::Join(const Parts& parts) { matrix_ = Mat4::Compose(parts.scale, parts.rotation, parts.position); }

Vec3 JBone::GetScale() const { return Split().scale; }
Mat3 JBone::GetRot() const { return Split().rotation; }
Vec3 JBone::GetPos() const { return Split().position; }

void JBone::SetScale(const Vec3& value) {
  Parts parts = Split();
  parts.scale = value;
  Join(parts);
}

void JBone::SetRot(const Mat3& value) {
  Parts parts = Split();
  parts.rotation = value;
  Join(parts);
}

void JBone::SetPos(const Vec3& value) {
  Parts parts = Split();
  parts.position = value;
  Join(parts);
}
