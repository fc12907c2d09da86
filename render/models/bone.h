#pragma once
// JBone: one bone of a model's skeleton, a local matrix relative to its parent bone. The
// bone hierarchy is the object hierarchy below the model. Its reflected members are views of
// the matrix: each getter splits it into per-axis scale, rotation and translation and gives
// one part; each setter splits it, replaces that part and builds the matrix again.
#include "core/math/math3d.h"
#include "core/objects/object.h"

class JBone : public JObject {
  ENGINE_CLASS(JBone)

  void Describe(ClassInfo& info) override;  // "Scale", "Rot", "Pos"

  const Mat4& Matrix() const { return matrix_; }
  void SetMatrix(const Mat4& matrix) { matrix_ = matrix; }

  Vec3 GetScale() const;
  void SetScale(const Vec3& scale);
  Mat3 GetRot() const;
  void SetRot(const Mat3& rotation);
  Vec3 GetPos() const;
  void SetPos(const Vec3& position);

 private:
  struct Parts {
    Vec3 scale;
    Mat3 rotation;
    Vec3 position;
  };
  Parts Split() const;              // Mat4::Decompose
  void Join(const Parts& parts);    // Mat4::Compose

  Mat4 matrix_;  // identity when created
};
