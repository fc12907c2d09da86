// Model data: the classes' members and defaults, the model file with its geometry record,
// the lists built on Init, the checks that refuse lying geometry, the mesh copies, bones and
// materials.
#include "render/models/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/render_module.h"
#include "support/fake_render.h"
#include "support/log_capture.h"
#include "support/model_fixture.h"

namespace {

// Two meshes over 4 + 3 vertices, a bone tree with a bone below a mesh (not a bone of the
// model), two materials.
const char* const kModelText = R"(JModel "ship"
{
    JBone "Root"
    {
        Pos = {1, 2, 3};
        JBone "mast" { Pos = {0, 0, 5}; JBone "flag" { Pos = {0, 1, 0}; } }
        JBone "keel" { }
    }
    JMaterial "wood" { DiffuseMap = "wood.tga"; }
    JMaterial "sail" { Shader = "cloth"; }
    JMesh "hull"
    {
        Material = "WOOD"; FirstVByte = 0; NumVertices = 4; FirstIndex = 0; NumIndices = 6;
        HostBone = "keel";
        JBone "stray" { }
    }
    JMesh "canvas" { Material = "none"; FirstVByte = 128; NumVertices = 3; FirstIndex = 6; NumIndices = 3; }
}
)";

std::string ShipFile() {
  return WithTail(kModelText, "ship", GeometryRecord({0, 1, 2, 0, 2, 3, 0, 1, 2}, XyzNuvVertices(7)));
}

class ModelDataTest : public ModelTest {};

// Each row lists a class's own members in the order MemberAt reaches them, with the text the
// prototype's value prints as; an empty default text means only the name is compared.
TEST_F(ModelDataTest, MembersComeInBindingOrderWithTheirDefaults) {
  struct Row {
    const char* class_name;
    std::vector<std::pair<const char*, const char*>> members;  // name, default text
  };
  const Row rows[] = {
      {"JModel", {{"DrawSkeleton", "false"}, {"GeomFile", ""}}},
      {"JBone", {{"Scale", "{ 1, 1, 1 }"}, {"Rot", ""}, {"Pos", "{ 0, 0, 0 }"}}},
      {"JMaterial",
       {{"Shader", ""}, {"DiffuseMap", "white.bmp"}, {"DetailMap", ""}, {"Diffuse2Map", ""}, {"NormalMap", ""},
        {"EnvMap", ""}, {"DiffuseColor", "0xffffffff"}, {"SpecularColor", "0xffffffff"}, {"SpecularPower", "32"},
        {"Transparency", "1"}, {"HasAlpha", "false"}}},
      {"JMesh",
       {{"Material", ""}, {"FirstVByte", "-1"}, {"NumVertices", "0"}, {"FirstIndex", "-1"}, {"NumIndices", "0"},
        {"PrimitiveType", "TriangleList"}, {"VertexType", "XYZNUV"}, {"HostBone", ""}, {"BoneList", "{  }"},
        {"Dynamic", "false"}, {"NormTM", ""}}},
      {"JAnmSection", {{"Start", "0"}, {"End", "0"}, {"Description", ""}}},
      {"JModelAnim", {{"NumTracks", "0"}, {"Duration", "0"}, {"ModelName", ""}}},
  };
  // Classes are looked up by their registered name, and defaults are read from the class
  // prototype, not from a freshly built object.
  for (const Row& row : rows) {
    const ClassInfo* info = Registry().FindClass(row.class_name);
    ASSERT_NE(info, nullptr) << row.class_name;
    JObject* prototype = info->Prototype();
    for (size_t i = 0; i < row.members.size(); ++i) {
      // Index i counts from the class's own first member, so row position i must match MemberAt(i)
      // exactly.
      const Member* member = info->MemberAt(static_cast<int32_t>(i));
      ASSERT_NE(member, nullptr) << row.class_name << " " << i;
      EXPECT_STREQ(member->Name().c_str(), row.members[i].first) << row.class_name;
      if (!*row.members[i].second) continue;  // matrices: checked below
      InlineString text;
      EXPECT_TRUE(member->ToString(prototype, text, -1)) << row.members[i].first;
      EXPECT_STREQ(text.c_str(), row.members[i].second) << row.class_name << "." << row.members[i].first;
    }
    // Then the base's members: "Object" first... the own members are exactly these.
    const Member* after = info->MemberAt(static_cast<int32_t>(row.members.size()));
    // The member just past the listed ones must be JObject's first member, which proves the row
    // holds every own member and no more.
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ(after->Name().c_str(), Registry().FindClass("JObject")->MemberAt(0)->Name().c_str()) << row.class_name;
  }
  // The matrix members skipped above (NormTM, Rot) are checked here through their values: both
  // prototypes hold the identity.
  auto* mesh = ObjectCast<JMesh>(Registry().FindClass("JMesh")->Prototype());
  EXPECT_EQ(mesh->norm_tm, Mat4::Identity());
  EXPECT_EQ(ObjectCast<JBone>(Registry().FindClass("JBone")->Prototype())->Matrix(), Mat4::Identity());
}

// ShipFile holds 7 XYZNUV vertices of 32 bytes each (224 bytes) and 9 16-bit indices (18 bytes);
// hull covers vertex bytes 0 to 127 and indices 0 to 5, canvas bytes 128 to 223 and indices 6 to
// 8.
TEST_F(ModelDataTest, InitBuildsBoneMaterialAndMeshLists) {
  FakeRender render;
  // Init picks the buffers named "DrawSystemStatic", so the expected handles are their places in
  // these lists: index buffer 1, vertex buffer 0.
  render.index_buffers = {"other", "DrawSystemStatic"};
  render.vertex_buffers = {"DrawSystemStatic"};
  JModel* model = LoadModel(ShipFile());
  ASSERT_NE(model, nullptr);
  model->Init();
  EXPECT_EQ(model->IndexBuffer(), 1);
  EXPECT_EQ(model->IndexOffset(), 0);
  EXPECT_EQ(model->IndexGeneration(), -1);

  struct BoneRow {
    const char* name;
    int32_t parent;
    Vec3 world;
  };
  // Bones are listed depth first with parent indices into the same list, and worlds add each Pos
  // down the chain: mast is Root (1, 2, 3) plus (0, 0, 5) = (1, 2, 8), flag adds (0, 1, 0) for (1,
  // 3, 8), and keel, having no Pos, sits on Root.
  const BoneRow bones[] = {{"Root", -1, {1, 2, 3}}, {"mast", 0, {1, 2, 8}}, {"flag", 1, {1, 3, 8}}, {"keel", 0, {1, 2, 3}}};
  ASSERT_EQ(model->Bones().size(), std::size(bones));  // "stray" sits below a mesh: not a bone of the model
  for (size_t i = 0; i < std::size(bones); ++i) {
    const ModelBone& bone = model->Bones()[i];
    EXPECT_EQ(bone.index, static_cast<int32_t>(i));
    EXPECT_STREQ(bone.bone.Get()->GetName(), bones[i].name);
    EXPECT_EQ(bone.parent, bones[i].parent) << bones[i].name;
    EXPECT_TRUE(bone.visible);
    EXPECT_EQ(bone.world.Translation(), bones[i].world) << bones[i].name;
  }
  // Bone lookup ignores case, and a bone nested in a mesh is never found.
  EXPECT_EQ(model->FindBone("MAST"), 1);
  EXPECT_EQ(model->FindBone("stray"), -1);

  ASSERT_EQ(model->NumMaterials(), 2);
  EXPECT_STREQ(model->MaterialAt(1)->GetName(), "sail");
  ASSERT_EQ(model->NumMeshes(), 2);
  const JMesh* hull = model->MeshAt(0);
  EXPECT_EQ(hull->MaterialIndex(), 0);  // "WOOD" names "wood": case ignored
  // HostBone resolves "keel" to its place in the bone list above, 3.
  EXPECT_EQ(hull->HostBone(), 3);
  EXPECT_EQ(hull->Model(), model);
  EXPECT_EQ(hull->IndexBuffer(), 1);
  EXPECT_EQ(hull->VertexBuffer(), 0);
  EXPECT_EQ(model->MeshAt(1)->MaterialIndex(), -1);  // names no material
  // Asking past the last mesh gives null rather than failing.
  EXPECT_EQ(model->MeshAt(2), nullptr);
}

TEST_F(ModelDataTest, GeometrySavesAndLoadsBackByteForByte) {
  JModel* model = LoadModel(ShipFile());
  ASSERT_NE(model, nullptr);
  // Saving writes the geometry record back; loading that text must give the same bytes, and saving
  // again must give the same text.
  const std::string saved = Save(model);
  JModel* again = LoadModel(saved);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->IndexData(), model->IndexData());
  EXPECT_EQ(again->VertexData(), XyzNuvVertices(7));
  // 18 bytes are the 9 16-bit indices of ShipFile.
  EXPECT_EQ(again->IndexData().size(), 18u);
  EXPECT_EQ(Save(again), saved);
}

TEST_F(ModelDataTest, LyingGeometryIsRefusedWithOneErrorLine) {
  // The well-formed record, used unchanged by the cases whose lie is in the mesh text instead.
  const std::string record = GeometryRecord({0, 1, 2, 0, 2, 3, 0, 1, 2}, XyzNuvVertices(7));
  std::string short_vertices = record;
  // Dropping the last byte leaves the vertex block one byte short of what the record declares.
  short_vertices.resize(short_vertices.size() - 1);
  std::string odd_indices;
  // A length of 3 followed by three bytes: the indices are not whole 16-bit values.
  PutU32(odd_indices, 3);
  odd_indices += "abc";
  std::string past_end;
  // A huge length with nothing after it, so the index data claims to run far past the end of the
  // stream.
  PutU32(past_end, 0x7fffffff);
  // The canvas's second vertex (32 bytes from byte 128 on) given a float that is no number.
  const auto canvas_vertex_with = [](size_t at, float value) {
    std::vector<uint8_t> vertices = XyzNuvVertices(7);
    std::memcpy(&vertices[128 + 32 + at], &value, 4);
    return GeometryRecord({0, 1, 2, 0, 2, 3, 0, 1, 2}, vertices);
  };
  struct Case {
    const char* what;
    std::string text;  // replaces the mesh "canvas"
    std::string record;
    const char* expected;  // in the error line
  };
  const std::string canvas = R"(JMesh "canvas" { FirstVByte = 128; NumVertices = 3; FirstIndex = 6; NumIndices = 3; })";
  // Numbers in the messages come from ShipFile: 224 bytes is 7 vertices of 32; 4 vertices from
  // byte 128 end at byte 256; FirstIndex 7 with 3 indices needs 10 of the 9; with only 2 vertices,
  // canvas's index 2 is out of range.
  const Case cases[] = {
      {"index count past the end", canvas, past_end, "index data runs past the end"},
      {"odd index bytes", canvas, odd_indices, "not a whole number of 16-bit indices"},
      {"vertex bytes cut short", canvas, short_vertices, "vertex data runs past the end"},
      {"first vertex byte negative", R"(JMesh "canvas" { FirstVByte = -32; NumVertices = 3; })", record,
       "mesh <canvas> has vertices outside the 224 bytes"},
      {"vertices past the data", R"(JMesh "canvas" { FirstVByte = 128; NumVertices = 4; })", record,
       "mesh <canvas> has vertices outside"},
      {"indices past the data", R"(JMesh "canvas" { FirstVByte = 128; NumVertices = 3; FirstIndex = 7; NumIndices = 3; })",
       record, "mesh <canvas> has indices outside the 9 indices"},
      {"negative first index", R"(JMesh "canvas" { FirstVByte = 128; NumVertices = 3; FirstIndex = -1; NumIndices = 1; })",
       record, "mesh <canvas> has indices outside"},
      {"index past the mesh's vertices", R"(JMesh "canvas" { FirstVByte = 128; NumVertices = 2; FirstIndex = 6; NumIndices = 3; })",
       record, "mesh <canvas> has an index past its 2 vertices"},
      {"negative count", R"(JMesh "canvas" { NumIndices = -3; })", record, "mesh <canvas> has a negative count"},
      {"vertices without a layout", R"(JMesh "canvas" { VertexType = 9; FirstVByte = 0; NumVertices = 1; })", record,
       "mesh <canvas> has vertices of a type without a layout"},
      {"a position of NaN", canvas, canvas_vertex_with(8, std::nanf("")),
       "mesh <canvas> has a vertex (1) whose position is no real number"},
      {"an infinite normal", canvas, canvas_vertex_with(12, INFINITY),
       "mesh <canvas> has a vertex (1) whose normal is no real number"},
      {"a texture coordinate of -infinity", canvas, canvas_vertex_with(28, -INFINITY),
       "mesh <canvas> has a vertex (1) whose texture coordinate is no real number"},
  };
  for (const Case& c : cases) {
    std::string text = kModelText;
    // Everything from canvas to the end is replaced, so the case's text also has to close the
    // model's braces.
    text.replace(text.find("JMesh \"canvas\""), std::string::npos, c.text + "\n}\n");
    FakeRender render;
    LogCapture log;
    JModel* model = LoadModel(WithTail(text, "ship", c.record));
    ASSERT_NE(model, nullptr) << c.what;
    model->Init();
    const std::vector<std::string> lines = log.Messages();
    // Each lie must yield exactly one logged line, however many later checks it would trip.
    ASSERT_EQ(lines.size(), 1u) << c.what << ": " << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(c.expected), std::string::npos) << c.what << ": " << lines[0];
    EXPECT_NE(lines[0].find("Model <ship>"), std::string::npos) << lines[0];
    // A refused record empties both data blocks, and no mesh is kept.
    EXPECT_TRUE(model->IndexData().empty()) << c.what;
    EXPECT_TRUE(model->VertexData().empty()) << c.what;
    EXPECT_EQ(model->NumMeshes(), 0) << c.what;  // "hull" no longer fits the emptied data either
  }
}

TEST_F(ModelDataTest, SkinnedVerticesMustNameBonesOfTheirList) {
  // Two XYZNUVW4 vertices (40 bytes): the bone indices sit in the last four bytes.
  std::vector<uint8_t> vertices(80, 0);
  // The list has two bones, so indices 0 and 1 are valid; 7 is accepted only because it comes
  // after a 255.
  const uint8_t good[4] = {1, 0, 255, 7};  // only the bones before the first 255 count
  const uint8_t bad[4] = {0, 2, 255, 255};
  // With a 40-byte stride, the first vertex's bone indices are bytes 36 to 39 and the second's are
  // 76 to 79.
  std::memcpy(&vertices[36], good, 4);
  for (const uint8_t* second : {good, bad}) {
    std::memcpy(&vertices[76], second, 4);
    const std::string text = R"(JModel "skin" { JMesh "body" { VertexType = XYZNUVW4; FirstVByte = 0; NumVertices = 2;
        BoneList = {"a", "b"}; } })";
    LogCapture log;
    // No Init here: the bad bone index is already caught by the load itself.
    JModel* model = LoadModel(WithTail(text, "skin", GeometryRecord({}, vertices)));
    ASSERT_NE(model, nullptr);
    // A bad vertex clears the whole vertex block, not just the offending mesh.
    EXPECT_EQ(model->VertexData().empty(), second == bad);
    EXPECT_EQ(log.Contains("has a vertex naming a bone past its bone list"), second == bad);
  }
}

TEST_F(ModelDataTest, MeshesAddedAfterLoadingAreCheckedOnInit) {
  JModel* model = LoadModel(ShipFile());
  ASSERT_NE(model, nullptr);
  auto* extra = new JMesh;
  extra->SetName("extra");
  extra->first_vbyte = 0;
  extra->num_vertices = 8;  // one more than the data holds
  model->AddChild(extra);
  LogCapture log;
  model->Init();
  // A mesh that fails its check on Init is only left out of the list; the data and the meshes that
  // fit stay.
  EXPECT_EQ(model->NumMeshes(), 2);  // the two that fit
  EXPECT_TRUE(log.Contains("Model <ship>: mesh <extra> has vertices outside the 224 bytes of vertex data; it is left out"))
      << ::testing::PrintToString(log.Messages());
  // Unlike a lie found while loading, this one does not empty the vertex data.
  EXPECT_FALSE(model->VertexData().empty());
}

TEST_F(ModelDataTest, AnEmptyStreamLeavesTheGeometryAsItWas) {
  JModel* model = LoadModel(ShipFile());
  ASSERT_NE(model, nullptr);
  MemInStream empty("", 0);
  // Reading an empty stream succeeds and keeps the geometry loaded before, instead of clearing it.
  EXPECT_TRUE(model->ReadBinaryData(empty));
  EXPECT_EQ(model->VertexData(), XyzNuvVertices(7));
  EXPECT_EQ(model->IndexData().size(), 18u);
}

TEST_F(ModelDataTest, MeshCopiesOfIndicesAndVertexElements) {
  JModel* model = LoadModel(ShipFile());
  ASSERT_NE(model, nullptr);
  model->Init();
  JMesh* canvas = model->MeshAt(1);
  std::vector<uint16_t> indices;
  // canvas reads indices 6 to 8 of the record.
  ASSERT_TRUE(canvas->GetIndices(indices));
  EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2}));
  ASSERT_TRUE(canvas->SetIndices({2, 1, 0}));
  ASSERT_TRUE(canvas->GetIndices(indices));
  EXPECT_EQ(indices, (std::vector<uint16_t>{2, 1, 0}));
  // SetIndices only accepts a block with as many indices as the mesh has.
  EXPECT_FALSE(canvas->SetIndices({2, 1}));  // the block is smaller than the mesh's indices

  struct Row {
    uint32_t usage;
    bool found;
    std::vector<float> first_two;  // the first two vertices' elements
  };
  const Row rows[] = {
      {VertexUsage::Position, true, {400, 401, 402, 500, 501, 502}},  // canvas starts at vertex 4
      {VertexUsage::Normal, true, {403, 404, 405, 503, 504, 505}},
      {VertexUsage::TexCoord0, true, {406, 407, 506, 507}},
      {VertexUsage::Diffuse, false, {}},
  };
  for (const Row& row : rows) {
    // The 42 shows that a refused lookup leaves the output untouched rather than cleared.
    std::vector<uint8_t> out = {42};
    EXPECT_EQ(canvas->GetVertexComponent(out, row.usage), row.found) << row.usage;
    if (!row.found) {
      EXPECT_EQ(out, std::vector<uint8_t>{42});  // left as it was
      continue;
    }
    // The copy covers all 3 vertices of canvas: for positions, 6 / 2 = 3 floats times 3 vertices
    // times 4 bytes = 36 bytes.
    ASSERT_EQ(out.size(), row.first_two.size() / 2 * 3 * 4);
    std::vector<float> values(row.first_two.size());
    std::memcpy(values.data(), out.data(), values.size() * 4);
    EXPECT_EQ(values, row.first_two);
  }

  // A mesh outside any model has no data to copy, so both copies are refused.
  JMesh loose;  // no model
  std::vector<uint8_t> out;
  EXPECT_FALSE(loose.GetVertexComponent(out, VertexUsage::Position));
  EXPECT_FALSE(loose.GetIndices(indices));
  // Zero counts succeed, and the outputs are emptied.
  canvas->num_vertices = 0;
  canvas->num_indices = 0;
  out = {1};
  EXPECT_TRUE(canvas->GetVertexComponent(out, VertexUsage::Position));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(canvas->GetIndices(indices));
  EXPECT_TRUE(indices.empty());
  canvas->num_vertices = 4;  // past the data set later by hand: refused, not read past
  EXPECT_FALSE(canvas->GetVertexComponent(out, VertexUsage::Position));
}

TEST_F(ModelDataTest, VertexTypeRebuildsTheLayout) {
  JMesh mesh;
  // XYZNUV, the default, is 32 bytes per vertex; XYZNUVW4 adds 8 for a 40-byte stride.
  EXPECT_EQ(mesh.Layout().stride, 32u);
  ASSERT_TRUE(mesh.SetMemberText("VertexType", "XYZNUVW4"));
  EXPECT_EQ(mesh.Layout().stride, 40u);
  // An unknown type is stored as given but has an empty layout, which the "vertices without a
  // layout" case relies on.
  ASSERT_TRUE(mesh.SetMemberText("VertexType", "9"));
  EXPECT_EQ(mesh.GetVertexType(), 9);
  EXPECT_EQ(mesh.Layout().stride, 0u);
  EXPECT_EQ(mesh.Layout().count, 0);
}

TEST_F(ModelDataTest, MaterialsLoadTheirTexturesAndBindThem) {
  FakeRender render;
  // Textures are numbered by their place in this list; each call reads texture then stage, as the
  // plain material's cloth.tga (place 1) on stage 0 shows.
  render.textures = {"white.tga", "cloth.tga", "detail.tga", "second.tga", "normal.tga", "env.tga"};
  JMaterial material;
  material.diffuse_map = "missing.tga";  // falls back to "white.tga"
  material.detail_map = "detail.tga";    // never loaded
  material.diffuse2_map = "second.tga";
  material.normal_map = "normal.tga";
  material.env_map = "env.tga";
  material.shader = "shiny";
  material.Init();
  // The missing diffuse map falls back to white.tga at place 0, and the detail map stays unloaded
  // at -1.
  EXPECT_EQ(material.DiffuseTexture(), 0);
  EXPECT_EQ(material.DetailTexture(), -1);
  material.Apply(false);
  EXPECT_EQ(render.Calls(), (std::vector<std::string>{"SetTexture 0 0", "SetTexture 3 1", "SetTexture 4 1",
                                                        "SetTexture 5 2", "ApplyShader shiny"}));
  render.calls.clear();

  JMaterial plain;  // only a diffuse map: the other stages keep what they had
  plain.diffuse_map = "cloth.tga";
  plain.Init();
  plain.Apply(true);
  EXPECT_EQ(render.Calls(), (std::vector<std::string>{"SetTexture 1 0"}));
}

TEST_F(ModelDataTest, BoneSettersKeepTheOtherParts) {
  JBone bone;
  const Mat3 turn = Mat3::FromAxisAngle({0, 0, 1}, kPi / 2);
  // Compose takes scale, rotation, then translation, so SetPos must replace the (1, 1, 1)
  // translation and keep the scale (2, 3, 4) and the turn.
  bone.SetMatrix(Mat4::Compose({2, 3, 4}, turn, {1, 1, 1}));
  bone.SetPos({7, 8, 9});
  EXPECT_TRUE(Vec3::NearEqual(bone.GetScale(), {2, 3, 4}, 1e-5f));
  EXPECT_EQ(bone.GetPos(), (Vec3{7, 8, 9}));
  const Mat3 rot = bone.GetRot();
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(Vec3::NearEqual(rot.Row(r), turn.Row(r), 1e-5f)) << r;
  // Resetting the scale keeps the position and the rotation's direction.
  bone.SetScale({1, 1, 1});
  EXPECT_EQ(bone.GetPos(), (Vec3{7, 8, 9}));
  EXPECT_TRUE(Vec3::NearEqual(bone.GetRot().Row(0), turn.Row(0), 1e-5f));
}

TEST_F(ModelDataTest, BoneWorldsFollowTheListAndSkinBonesBind) {
  JModel* model = LoadModel(ShipFile());
  ASSERT_NE(model, nullptr);
  model->Init();
  // The worlds are updated on a copy, so the model's own list keeps its rest worlds for BindBones
  // below.
  std::vector<ModelBone> bones = model->Bones();
  Mat4 root;
  // Row 3 holds the translation, so this root moves everything 10 along x.
  root.m[3][0] = 10;
  JModel::UpdateBoneWorlds(root, bones);
  EXPECT_EQ(bones[2].world.Translation(), (Vec3{11, 3, 8}));  // flag: 1 + 10, 2 + 1, 3 + 5

  JMesh* hull = model->MeshAt(0);
  hull->bone_list = {InlineString("mast"), InlineString("nothing")};
  EXPECT_TRUE(hull->BindBones(model->Bones()));
  // Each bone-list name resolves to its bone's index, and a name the model lacks gives -1.
  EXPECT_EQ(hull->SkinBones(), (std::vector<int32_t>{1, -1}));
  // host "keel" at (1, 2, 3), "mast" at (1, 2, 8): the bind is the host's world times the inverse.
  EXPECT_TRUE(Vec3::NearEqual(hull->SkinBinds()[0].Translation(), {0, 0, -5}, 1e-5f));
  // An unresolved bone gets the identity bind.
  EXPECT_EQ(hull->SkinBinds()[1], Mat4::Identity());
  hull->host_bone = "nowhere";
  // An unknown host bone makes BindBones fail and resets HostBone to -1.
  EXPECT_FALSE(hull->BindBones(model->Bones()));
  EXPECT_EQ(hull->HostBone(), -1);
}

}  // namespace

namespace {

class ModelRegistrationTest : public RegistryTest {};

TEST_F(ModelRegistrationTest, TheModelsAndDrawingModuleRegistersInItsOrder) {
  // The base class is registered first, so the count taken next marks where the model module's own
  // classes begin.
  RegisterObjectClass();
  const int32_t first = Registry().NumClasses();
  RegisterModelClasses();
  std::vector<std::string> names;
  // Classes are collected in the order they were registered, from the first index after the base.
  for (int32_t i = first; i < Registry().NumClasses(); ++i) names.emplace_back(Registry().ClassAt(i)->RegisteredName().c_str());
  EXPECT_EQ(names, (std::vector<std::string>{"JSpritePack", "JSpriteProbe", "JDrawServer", "JAnmSection", "JModel",
                                             "JModelAnim", "JMaterial", "JBone", "JMesh", "JModelServer"}));
}

}  // namespace
