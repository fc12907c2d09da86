/*
 * Prepares and performs CPU skinning of a single mesh. Prepare validates the mesh's 40-byte
 * vertices in the model's vertex data and groups them into runs by bone count. It rewrites their
 * positions and normals into the cube [-1, 1] in place, folds that step into norm_tm, and fills a
 * scratch buffer with the texture coordinates. On each call, Skin builds one matrix per skin bone
 * as inverse norm_tm x bind x bone world, recentres them about their mean translation and blends
 * them per vertex into the scratch; it skips all work when the matrices match the last call. Skin
 * does nothing until Prepare has succeeded for that same mesh.
 */
#include "render/modelserver/mesh_skin.h"

#include <algorithm>
#include <cstring>

#include "render/models/mesh.h"
#include "render/models/model.h"

namespace {

// A stored skinned vertex (VertexType XYZNUVW4, 40 bytes).
struct SourceVertex {
  Vec3 position;
  Vec3 normal;
  float u, v;
  uint8_t weights[4];  // weight / 255
  uint8_t indices[4];  // skin bone indices; 255 ends the list
};
static_assert(sizeof(SourceVertex) == 40);

constexpr float kTinyExtent = 1e-10f;

int32_t BoneCount(const SourceVertex& vertex) {
  int32_t k = 0;
  while (k < 4 && vertex.indices[k] != 255) ++k;
  return k;
}

float Axis(const Vec3& v, int32_t i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// Translation to the centre of the bounds, then the scale that takes each extent to 2.
Mat4 NormalisingMatrix(const Vec3& min, const Vec3& max) {
  float extents[3];
  float largest = 0.0f;
  for (int32_t i = 0; i < 3; ++i) {
    extents[i] = Axis(max, i) - Axis(min, i);
    largest = std::max(largest, extents[i]);
  }
  Mat4 scale;
  for (int32_t i = 0; i < 3; ++i) {
    // An axis thinner than kTinyExtent borrows the largest extent: min (0,0,0) and max (4,2,0)
    // give extents 4, 2, 0 and scales 0.5, 1, 0.5.
    float extent = extents[i] < kTinyExtent ? largest : extents[i];
    if (extent < kTinyExtent) extent = 2.0f;  // a mesh of one point keeps its size
    scale.m[i][i] = 2.0f / extent;
  }
  Mat4 centre;
  const Vec3 mid = (min + max) * -0.5f;
  centre.m[3][0] = mid.x;
  centre.m[3][1] = mid.y;
  centre.m[3][2] = mid.z;
  // Points are row vectors, so the centring applies first and the scale second: (4,2,0) moves to
  // (2,1,0) and then scales to (1,1,0).
  return Mat4::Multiply(centre, scale);
}

}  // namespace

bool MeshSkin::IsSkinned(const JMesh& mesh) {
  return mesh.GetVertexType() == kVertexXYZNUVW4 && !mesh.bone_list.empty();
}

bool MeshSkin::Prepare(JMesh& mesh, JModel& model) {
  // All state is reset first, so a refused mesh leaves the skin not ready and Skin a no-op.
  ready_ = false;
  mesh_ = &mesh;
  runs_.clear();
  scratch_.clear();
  matrices_.clear();
  skinned_full_.clear();
  skinned_ = false;
  // The stride must equal the 40-byte SourceVertex that the vertices are copied into.
  if (!IsSkinned(mesh) || mesh.Layout().stride != sizeof(SourceVertex) || mesh.num_vertices < 0) return false;
  std::vector<uint8_t>& data = model.MutableVertexData();
  const int64_t end = static_cast<int64_t>(mesh.first_vbyte) + static_cast<int64_t>(mesh.num_vertices) * 40;
  if (mesh.first_vbyte < 0 || end > static_cast<int64_t>(data.size())) return false;

  const size_t skin_bones = mesh.SkinBones().size();
  const auto n = static_cast<size_t>(mesh.num_vertices);
  std::vector<SourceVertex> vertices(n);
  // Copying into an array of SourceVertex avoids reading floats from possibly unaligned blob
  // bytes.
  if (n) std::memcpy(vertices.data(), data.data() + mesh.first_vbyte, n * sizeof(SourceVertex));
  for (size_t i = 0; i < n; ++i) {
    const int32_t k = BoneCount(vertices[i]);
    for (int32_t j = 0; j < k; ++j) {
      // Indices are checked against the size of SkinBones, which also sizes matrices_ below, so
      // SkinRun never indexes past its matrices.
      if (vertices[i].indices[j] >= skin_bones) return false;
    }
    // A new run starts whenever the bone count changes: counts 4, 4, 2, 2, 2, 4 give the runs
    // (first 0, count 2, bones 4), (2, 3, 2) and (5, 1, 4).
    if (runs_.empty() || runs_.back().bones != k) runs_.push_back(Run{static_cast<int32_t>(i), 0, k});
    ++runs_.back().count;
  }

  if (n) {
    bounds_min_ = bounds_max_ = vertices[0].position;
    for (const SourceVertex& vertex : vertices) {
      const Vec3& p = vertex.position;
      bounds_min_ = {std::min(bounds_min_.x, p.x), std::min(bounds_min_.y, p.y), std::min(bounds_min_.z, p.z)};
      bounds_max_ = {std::max(bounds_max_.x, p.x), std::max(bounds_max_.y, p.y), std::max(bounds_max_.z, p.z)};
    }
    const Mat4 normalising = NormalisingMatrix(bounds_min_, bounds_max_);
    for (SourceVertex& vertex : vertices) {
      vertex.position = normalising.TransformPoint(vertex.position);
      vertex.normal = normalising.TransformDirection(vertex.normal);
    }
    // The normalised vertices replace the stored ones in the model's data, and norm_tm takes on
    // the same step so that it maps earlier stored positions to the current ones.
    std::memcpy(data.data() + mesh.first_vbyte, vertices.data(), n * sizeof(SourceVertex));
    mesh.norm_tm = Mat4::Multiply(mesh.norm_tm, normalising);
  }
  // Skinning writes only position and normal, so the texture coordinates are copied here once.
  scratch_.assign(n, SkinnedVertex{});
  for (size_t i = 0; i < n; ++i) {
    scratch_[i].u = vertices[i].u;
    scratch_[i].v = vertices[i].v;
  }
  matrices_.resize(skin_bones);
  ready_ = true;
  return true;
}

void MeshSkin::Skin(const JMesh& mesh, const JModel& model, const std::vector<ModelBone>& bones) {
  if (!ready_ || &mesh != mesh_ || scratch_.empty()) return;
  const std::vector<int32_t>& indices = mesh.SkinBones();
  const std::vector<Mat4>& binds = mesh.SkinBinds();
  // The bone and bind lists must still match the count Prepare sized, and the vertices must still
  // lie inside the model's data.
  if (indices.size() != matrices_.size() || binds.size() != matrices_.size()) return;
  const std::vector<uint8_t>& data = model.VertexData();
  if (static_cast<int64_t>(mesh.first_vbyte) + static_cast<int64_t>(scratch_.size()) * 40 >
      static_cast<int64_t>(data.size())) {
    return;
  }

  Mat4 denormalising;
  // The vertices are stored normalised, so each matrix first undoes norm_tm and then applies the
  // bind and bone world.
  denormalising.Invert(mesh.norm_tm);
  std::vector<Mat4>& full = full_matrices_;
  full.resize(matrices_.size());
  Vec3 centre;
  for (size_t i = 0; i < full.size(); ++i) {
    const int32_t bone = indices[i];
    const bool known = bone >= 0 && static_cast<size_t>(bone) < bones.size();
    const Mat4 skin = known ? Mat4::Multiply(binds[i], bones[static_cast<size_t>(bone)].world) : binds[i];
    full[i] = Mat4::Multiply(denormalising, skin);
    centre += full[i].Translation();
  }
  // The scratch already holds these bones' skinning (the same pose drawn again, as a shadow
  // caster after its own draw): nothing changes.
  if (skinned_ && full.size() == skinned_full_.size() &&
      std::memcmp(full.data(), skinned_full_.data(), full.size() * sizeof(Mat4)) == 0) {
    return;
  }
  // This is the mean translation: bones at (100,0,0) and (102,0,0) give the centre (101,0,0), so
  // their recentred translations become -1 and 1, and recentring_ adds 101 back.
  if (!full.empty()) centre = centre / static_cast<float>(full.size());
  Mat4 back;
  back.m[3][0] = -centre.x;
  back.m[3][1] = -centre.y;
  back.m[3][2] = -centre.z;
  for (size_t i = 0; i < full.size(); ++i) {
    const Mat4 recentred = Mat4::Multiply(full[i], back);
    for (int32_t r = 0; r < 4; ++r) {
      for (int32_t c = 0; c < 3; ++c) matrices_[i].m[r][c] = recentred.m[r][c];
    }
  }
  recentring_ = Mat4::Identity();
  recentring_.m[3][0] = centre.x;
  recentring_.m[3][1] = centre.y;
  recentring_.m[3][2] = centre.z;

  const uint8_t* source = data.data() + mesh.first_vbyte;
  for (const Run& run : runs_) {
    if (run.bones > 0) SkinRun(source, run);  // runs without bones are left as they are
  }
  // These are remembered so that a later call with bitwise-equal matrices returns early.
  skinned_full_ = full;
  skinned_ = true;
}

void MeshSkin::SkinRun(const uint8_t* source, const Run& run) {
  const Affine* matrices = matrices_.data();
  SkinnedVertex* out = scratch_.data() + run.first;
  for (int32_t i = 0; i < run.count; ++i, ++out) {
    SourceVertex vertex;
    std::memcpy(&vertex, source + static_cast<size_t>(run.first + i) * sizeof(SourceVertex), sizeof(vertex));
    Affine blended;
    // A one-bone vertex uses its matrix directly, without applying its weight.
    const Affine* m = &matrices[vertex.indices[0]];
    if (run.bones > 1) {
      float a[12] = {};
      for (int32_t j = 0; j < run.bones; ++j) {
        // Weights are bytes over 255 and are not renormalised: 128 and 127 give 0.502 and 0.498.
        const float w = static_cast<float>(vertex.weights[j]) * (1.0f / 255.0f);
        const float* b = &matrices[vertex.indices[j]].m[0][0];
        for (int32_t e = 0; e < 12; ++e) a[e] += w * b[e];
      }
      std::memcpy(&blended, a, sizeof(a));
      m = &blended;
    }
    const Vec3& p = vertex.position;
    const Vec3& n = vertex.normal;
    out->position = {p.x * m->m[0][0] + p.y * m->m[1][0] + p.z * m->m[2][0] + m->m[3][0],
                     p.x * m->m[0][1] + p.y * m->m[1][1] + p.z * m->m[2][1] + m->m[3][1],
                     p.x * m->m[0][2] + p.y * m->m[1][2] + p.z * m->m[2][2] + m->m[3][2]};
    // Normals take only the 3 x 3 part, so translation does not move them.
    out->normal = {n.x * m->m[0][0] + n.y * m->m[1][0] + n.z * m->m[2][0],
                   n.x * m->m[0][1] + n.y * m->m[1][1] + n.z * m->m[2][1],
                   n.x * m->m[0][2] + n.y * m->m[1][2] + n.z * m->m[2][2]};
  }
}
