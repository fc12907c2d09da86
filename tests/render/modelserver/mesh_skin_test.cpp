// Skinned meshes prepared and skinned on their own, and the calls a model's draw makes of the
// render and draw servers (recording stand-ins).
#include "render/modelserver/mesh_skin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/modelserver/model_drawer.h"
#include "render/modelserver/model_server.h"
#include "support/fake_draw.h"
#include "support/fake_render.h"
#include "support/model_fixture.h"

namespace {

// A model with bones "a" (a root) and "b" (its child, 1 up z) and one skinned mesh "skin" on
// both, holding the vertices given.
std::string SkinnedFile(const std::vector<SkinVertex>& vertices, const std::string& extra = "") {
  const std::string text = R"(JModel "body"
{
    JBone "a" { JBone "b" { Pos = {0, 0, 1}; } }
    JMesh "skin" { VertexType = "XYZNUVW4"; BoneList = {"a", "b"}; FirstVByte = 0; NumVertices = )" +
                           std::to_string(vertices.size()) + "; FirstIndex = 0; NumIndices = 0; " + extra + R"( }
}
)";
  return WithTail(text, "body", GeometryRecord({}, VertexBytes(vertices)));
}

SkinVertex Vertex(float x, float y, float z, int bones) {
  SkinVertex v{x, y, z};
  const uint8_t weights[4][4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {128, 127, 0, 0}, {85, 85, 85, 0}};
  for (int j = 0; j < 4; ++j) {
    v.weights[j] = bones > 0 ? weights[std::min(bones, 3)][j] : 0;
    v.indices[j] = j < bones ? static_cast<uint8_t>(j % 2) : 255;
  }
  return v;
}

class MeshSkinTest : public ModelTest {
 protected:
  // The model loaded from its file and initialised, so its mesh list is built.
  JModel* LoadModel(const std::string& bytes) {
    JModel* model = ModelTest::LoadModel(bytes);
    if (model) model->Init();
    return model;
  }
  JMesh* SkinMesh(JModel* model) { return model ? model->MeshAt(0) : nullptr; }
  // Prepared and skinned with the model's bones at rest: the scratch moved back by the
  // recentring matrix.
  std::vector<Vec3> RestPositions(JModel& model, MeshSkin& skin) {
    skin.Skin(*model.MeshAt(0), model, model.Bones());
    std::vector<Vec3> out;
    for (const SkinnedVertex& v : skin.Scratch()) out.push_back(skin.Recentring().TransformPoint(v.position));
    return out;
  }
};

TEST_F(MeshSkinTest, RunsFollowTheBoneCountsInVertexOrder) {
  struct Case {
    std::vector<int> counts;  // bones of each vertex
    std::vector<MeshSkin::Run> runs;
  };
  const Case cases[] = {
      {{1, 1, 2, 2}, {{0, 2, 1}, {2, 2, 2}}},
      {{4, 4, 4}, {{0, 3, 4}}},
      // More runs than a fixed table of five would hold.
      {{1, 2, 1, 2, 1, 2, 1, 3}, {{0, 1, 1}, {1, 1, 2}, {2, 1, 1}, {3, 1, 2}, {4, 1, 1}, {5, 1, 2}, {6, 1, 1}, {7, 1, 3}}},
      {{0, 0, 1}, {{0, 2, 0}, {2, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counts.size());
    std::vector<SkinVertex> vertices;
    for (size_t i = 0; i < c.counts.size(); ++i) vertices.push_back(Vertex(static_cast<float>(i), 1, 0.5f, c.counts[i]));
    JModel* model = LoadModel(SkinnedFile(vertices));
    ASSERT_NE(SkinMesh(model), nullptr);
    MeshSkin skin;
    ASSERT_TRUE(skin.Prepare(*SkinMesh(model), *model));
    ASSERT_EQ(skin.Runs().size(), c.runs.size());
    for (size_t r = 0; r < c.runs.size(); ++r) {
      EXPECT_EQ(skin.Runs()[r].first, c.runs[r].first) << r;
      EXPECT_EQ(skin.Runs()[r].count, c.runs[r].count) << r;
      EXPECT_EQ(skin.Runs()[r].bones, c.runs[r].bones) << r;
    }
    // At rest every skinned vertex comes back where it was stored; bone-less ones stay zero.
    const std::vector<Vec3> rest = RestPositions(*model, skin);
    for (size_t i = 0; i < rest.size(); ++i) {
      if (c.counts[i] == 0) continue;
      EXPECT_TRUE(Vec3::NearEqual(rest[i], Vec3{static_cast<float>(i), 1, 0.5f}, 1e-4f)) << i;
    }
  }
}

TEST_F(MeshSkinTest, StoredPositionsAreNormalisedAndFlatMeshesKeepAFiniteScale) {
  struct Case {
    const char* what;
    std::vector<SkinVertex> vertices;
  };
  const Case cases[] = {
      {"a box", {Vertex(-4, 0, 2, 1), Vertex(6, 2, 3, 1), Vertex(1, 1, 2.5f, 2)}},
      {"flat in z", {Vertex(-4, 0, 2, 1), Vertex(6, 2, 2, 1)}},
      {"one point", {Vertex(3, 3, 3, 1), Vertex(3, 3, 3, 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JModel* model = LoadModel(SkinnedFile(c.vertices));
    JMesh* mesh = SkinMesh(model);
    ASSERT_NE(mesh, nullptr);
    MeshSkin skin;
    ASSERT_TRUE(skin.Prepare(*mesh, *model));
    for (int r = 0; r < 4; ++r) {
      for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(mesh->norm_tm.m[r][k])) << r << k;
    }
    std::vector<uint8_t> positions;
    ASSERT_TRUE(mesh->GetVertexComponent(positions, VertexUsage::Position));
    for (size_t i = 0; i < c.vertices.size(); ++i) {
      Vec3 p;
      std::memcpy(&p, positions.data() + i * 12, 12);
      for (float value : {p.x, p.y, p.z}) EXPECT_LE(std::fabs(value), 1.0f + 1e-5f) << i;
    }
    const std::vector<Vec3> rest = RestPositions(*model, skin);
    for (size_t i = 0; i < rest.size(); ++i) {
      const Vec3 stored{c.vertices[i].x, c.vertices[i].y, c.vertices[i].z};
      EXPECT_TRUE(Vec3::NearEqual(rest[i], stored, 1e-4f)) << i;
    }
  }
}

TEST_F(MeshSkinTest, TurningABoneMovesItsVerticesByTheirWeights) {
  // One vertex on "b" alone, one half on each: "b" turned a quarter about z at its place (0, 0, 1).
  JModel* model = LoadModel(SkinnedFile({Vertex(1, 0, 1, 0), Vertex(1, 0, 1, 2)}));
  JMesh* mesh = SkinMesh(model);
  ASSERT_NE(mesh, nullptr);
  std::vector<uint8_t>& data = model->MutableVertexData();
  data[36] = 1;  // the first vertex: bone "b" alone
  data[32] = 255;
  MeshSkin skin;
  ASSERT_TRUE(skin.Prepare(*mesh, *model));
  std::vector<ModelBone> bones = model->Bones();
  bones[1].local = Mat4::Compose(Vec3{1, 1, 1}, Mat3::FromAxisAngle(Vec3{0, 0, 1}, 3.1415927f / 2), Vec3{0, 0, 1});
  JModel::UpdateBoneWorlds(Mat4::Identity(), bones);
  skin.Skin(*mesh, *model, bones);
  const Vec3 on_b = skin.Recentring().TransformPoint(skin.Scratch()[0].position);
  const Vec3 halfway = skin.Recentring().TransformPoint(skin.Scratch()[1].position);
  EXPECT_TRUE(Vec3::NearEqual(on_b, Vec3{0, 1, 1}, 1e-4f));
  EXPECT_TRUE(Vec3::NearEqual(halfway, Vec3{0.5f, 0.5f, 1}, 1e-2f));
}

TEST_F(MeshSkinTest, MeshesThatCannotBeSkinnedAreRefused) {
  // A bone index past the bone list, found after the model was checked.
  JModel* model = LoadModel(SkinnedFile({Vertex(0, 0, 0, 1), Vertex(1, 1, 1, 1)}));
  ASSERT_NE(SkinMesh(model), nullptr);
  model->MutableVertexData()[40 + 36] = 2;
  MeshSkin skin;
  EXPECT_FALSE(skin.Prepare(*SkinMesh(model), *model));
  EXPECT_FALSE(skin.Ready());

  // Not skinned: no bone list, or another vertex type.
  JModel* plain = LoadModel(SkinnedFile({Vertex(0, 0, 0, 1)}, "BoneList = {};"));
  ASSERT_NE(SkinMesh(plain), nullptr);
  EXPECT_FALSE(MeshSkin::IsSkinned(*SkinMesh(plain)));
  EXPECT_FALSE(skin.Prepare(*SkinMesh(plain), *plain));

  // No vertices: ready, with nothing to skin.
  JModel* empty = LoadModel(SkinnedFile({}));
  ASSERT_NE(SkinMesh(empty), nullptr);
  EXPECT_TRUE(skin.Prepare(*SkinMesh(empty), *empty));
  EXPECT_TRUE(skin.Scratch().empty());
}

class ModelDrawCallsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterClassOf<JModelServer>("JModelServer");
    render_.index_buffers = {"DrawSystemStatic"};
    render_.textures = {"white.bmp", "red.tga"};
    Keep(server_ = new JModelServer);
    server_->Init();
  }
  int32_t Give(const std::string& bytes) {
    JModel* model = LoadModel(bytes);
    if (model) model->InitTree();
    return model ? server_->LoadModel(model->GetName(), model) : -1;
  }

  CallList calls_;
  FakeRender render_{&calls_};
  FakeDraw draw_{&calls_};
  JModelServer* server_ = nullptr;
};

const char* const kThreeMeshes = R"(JModel "trio"
{
    DrawSkeleton = true;
    JBone "root" { JBone "tip" { Pos = {0, 0, 2}; } }
    JMaterial "plain" { }
    JMaterial "red" { DiffuseMap = "red.tga"; }
    JMesh "one" { Material = "plain"; FirstVByte = 0; NumVertices = 3; FirstIndex = 0; NumIndices = 3; }
    JMesh "two" { Material = "PLAIN"; FirstVByte = 32; NumVertices = 3; FirstIndex = 3; NumIndices = 3; HostBone = "tip"; }
    JMesh "three" { Material = "red"; FirstVByte = 64; NumVertices = 3; FirstIndex = 6; NumIndices = 3; }
}
)";

TEST_F(ModelDrawCallsTest, MaterialsApplyOnceARunAndIndicesUploadOnce) {
  const int32_t trio = Give(WithTail(kThreeMeshes, "trio", GeometryRecord({0, 1, 2, 0, 1, 2, 0, 1, 2}, XyzNuvVertices(5))));
  ASSERT_EQ(trio, 0);
  calls_.clear();
  server_->DrawModel(trio, Mat4::Identity(), -1);
  server_->DrawModel(trio, Mat4::Identity(), -1);
  EXPECT_EQ(render_.Count("CacheIndexData 0 18"), 1);  // the second draw finds them there
  EXPECT_EQ(render_.Count("SetTexture 0 0"), 2);       // "one" and "two" share it: once a draw
  EXPECT_EQ(render_.Count("SetTexture 1 0"), 2);
  // Each mesh from its own first index; the stand-in appends the vertices at every draw.
  EXPECT_EQ(render_.Count("Draw 0 3 0 3 4"), 1);
  EXPECT_EQ(render_.Count("Draw 3 3 3 3 4"), 1);
  EXPECT_EQ(render_.Count("Draw 6 3 6 3 4"), 1);
  // The skeleton: a box at the root, a line to the tip, then a flush; at the model's place.
  const Mat4 world = Mat4::Compose(Vec3{1, 1, 1}, Mat3::Identity(), Vec3{10, 0, 0});
  calls_.clear();
  server_->DrawModel(trio, world, -1);
  EXPECT_EQ(draw_.Count("DrawAABB 9.975 -0.025 -0.025 10.025 0.025 0.025 ffffff00 22ffff00"), 1);
  EXPECT_EQ(draw_.Count("DrawLine3D 10 0 0 10 0 2 ffffff00 ffffff00"), 1);
  ASSERT_FALSE(calls_.empty());
  EXPECT_EQ(calls_.back(), "Flush");
}

}  // namespace
