#pragma once
// ModelDrawer: draws one model through RenderInterface. Its indices are cached in the
// "DrawSystemStatic" index buffer and the vertices of its unskinned meshes in the
// "DrawSystemStatic" vertex buffer, copied again only when a buffer lost them (generation
// check); skinned meshes are skinned in software every draw into their MeshSkin's scratch and
// appended to "DrawSystemDynamic". Consecutive meshes with the same material apply it once.
// A mesh hosted by a hidden bone is not drawn. With "DrawSkeleton" set, the bones follow as
// debug lines through the draw server, placed at the model's world matrix.
//
// The drawer keeps one MeshSkin per mesh of the model's list and prepares them again when the
// list was rebuilt (the model initialised again). Nothing is drawn without a render server.
#include <cstdint>
#include <vector>

#include "core/math/math3d.h"
#include "render/modelserver/mesh_skin.h"

class JMesh;
class JModel;
struct ModelBone;

class ModelDrawer {
 public:
  // Draws the model with the bones (the model's own when null), whose world matrices are
  // brought up to date first. Skip shaders: materials bind textures only; skip skinning:
  // skinned meshes draw what the last skinning left in their scratch.
  void Draw(JModel& model, const Mat4& world, std::vector<ModelBone>* bones, bool skip_shaders, bool skip_skinning);
  // As a shadow caster: materials bind textures only, skinned meshes take these bones (their
  // scratch is reused when it already holds this pose), and no skeleton is drawn.
  void DrawShadow(JModel& model, const Mat4& world, std::vector<ModelBone>& bones);
  // Roots as small boxes, other bones as lines from their parent, then a flush of the draw
  // server.
  static void DrawSkeleton(const std::vector<ModelBone>& bones, const Mat4& world);

  // The skins, one per mesh of the model's list (for inspection).
  const std::vector<MeshSkin>& Skins() const { return skins_; }

 private:
  void PrepareSkins(JModel& model);
  // The meshes; false when the model's indices cannot be cached.
  bool DrawMeshes(JModel& model, const Mat4& world, std::vector<ModelBone>& bones, bool skip_shaders,
                  bool skip_skinning);
  void DrawMesh(JModel& model, JMesh& mesh, MeshSkin& skin, const Mat4& world, const std::vector<ModelBone>& bones,
                bool skip_skinning);
  void DrawStatic(JModel& model, JMesh& mesh, const Mat4& world);
  void DrawSkinned(JModel& model, JMesh& mesh, MeshSkin& skin, const Mat4& world,
                   const std::vector<ModelBone>& bones, bool skip_skinning);

  std::vector<MeshSkin> skins_;
  int32_t dynamic_buffer_ = -1;       // "DrawSystemDynamic"
  int32_t skinned_declaration_ = -1;  // XYZNUV, the scratch's layout
};
