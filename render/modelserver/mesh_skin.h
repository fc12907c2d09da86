#pragma once
// MeshSkin: what drawing a skinned mesh needs beside the mesh itself. A mesh is skinned when
// its vertices are XYZNUVW4 and it names at least one skin bone. Prepare splits its vertices
// into runs of equal bone count (a vertex's count is the place of its first bone index 255,
// else 4), moves the stored positions into the cube [-1, 1] (normals by the same 3 x 3 part,
// "NormTM" taking the step along) and zeroes a scratch of XYZNUV vertices; Skin blends the
// skin bones' matrices into that scratch, recentred about the bones' mean translation so
// that the numbers stay small, and gives the matrix that moves them back.
//
// Promises: a vertex whose bone index names no skin bone, or a mesh whose vertices lie
// outside the model's data, refuses the mesh (Ready false, nothing drawn). Extents that are
// all about zero keep a scale of 1. Bone indices past the bones given to Skin take the bind
// matrix alone. Any number of runs fits. Skinning again with the same bone matrices leaves
// the scratch as it is.
#include <cstdint>
#include <vector>

#include "core/interfaces/render_types.h"
#include "core/math/math3d.h"

class JMesh;
class JModel;
struct ModelBone;

// The vertices drawn from the scratch, 32 bytes each (VertexType XYZNUV).
struct SkinnedVertex {
  Vec3 position;
  Vec3 normal;
  float u, v;
};
static_assert(sizeof(SkinnedVertex) == 32);

class MeshSkin {
 public:
  // Consecutive vertices with the same number of bones.
  struct Run {
    int32_t first = 0;  // vertex
    int32_t count = 0;
    int32_t bones = 0;  // 0 to 4
  };

  static bool IsSkinned(const JMesh& mesh);

  // Normalises the mesh's vertices in the model's data and builds the runs and the scratch;
  // false (and not ready) when the mesh is not skinned or does not fit its data.
  bool Prepare(JMesh& mesh, JModel& model);
  // The scratch from the bones' world matrices; nothing when not ready.
  void Skin(const JMesh& mesh, const JModel& model, const std::vector<ModelBone>& bones);

  bool Ready() const { return ready_; }
  const JMesh* Mesh() const { return mesh_; }  // the mesh it was prepared for
  const std::vector<Run>& Runs() const { return runs_; }
  const std::vector<SkinnedVertex>& Scratch() const { return scratch_; }
  const Mat4& Recentring() const { return recentring_; }
  const Vec3& BoundsMin() const { return bounds_min_; }
  const Vec3& BoundsMax() const { return bounds_max_; }

 private:
  // A skin matrix without its fourth column: rows 0-2 the axes, row 3 the translation.
  struct Affine {
    float m[4][3];
  };

  void SkinRun(const uint8_t* source, const Run& run);

  bool ready_ = false;
  const JMesh* mesh_ = nullptr;
  std::vector<Run> runs_;
  std::vector<SkinnedVertex> scratch_;
  std::vector<Affine> matrices_;     // one per skin bone, filled by Skin
  std::vector<Mat4> full_matrices_;  // the same before recentring
  std::vector<Mat4> skinned_full_;   // those the scratch was last skinned with
  bool skinned_ = false;             // the scratch holds a skinning since Prepare
  Mat4 recentring_;
  Vec3 bounds_min_;
  Vec3 bounds_max_;
};
