// The model viewer: the model and animation paths the start-up hands it, the transparent-
// triangle sort over a table of meshes on a real device, saving the model over its file, and
// the immediate exit.
#include "tools/viewer/model_viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/base/log.h"
#include "core/files/file_path.h"
#include "core/interfaces/file_interface.h"
#include "core/interfaces/render_types.h"
#include "render/modelserver/model_server.h"
#include "render/models/mesh.h"
#include "render/models/model.h"
#include "scene/instances/anim_instance.h"
#include "scene/instances/model_instance.h"
#include "support/log_capture.h"
#include "support/no_file_handles.h"
#include "support/model_fixture.h"
#include "tools/viewer/viewer_fixture.h"

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A file from the bundled models folder under ENGINE_MEDIA_DIR.
std::string BundledFile(const char* name) { return ReadBytes(std::filesystem::path(ENGINE_MEDIA_DIR) / "models" / name); }

// The bundled walk with another model name recorded in it.
std::string WalkNaming(const std::string& model_name) {
  // The search needs the bundled line's exact spacing. If the line is not found, the test records
  // a failure and the walk comes back unchanged.
  std::string walk = BundledFile("figure_walk.tanm");
  const std::string line = "modelname     = \"figure\";";
  const size_t at = walk.find(line);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) walk.replace(at, line.size(), "modelname = \"" + model_name + "\";");
  return walk;
}

// A page whose Model member names "from_the_page", with an animation instance tied to the model
// instance "PlayedModel".
constexpr const char* kViewerPage =
    "modelviewer \"viewer\" { Model = \"from_the_page\";"
    " animinstance \"PlayedAnim\" { ModelInstance = \"PlayedModel\"; } modelinstance \"PlayedModel\" {} }";

class ModelViewerTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    // The figure is copied under three names: figure and stray in media/models, and figure in a
    // folder outside the media.
    const std::string figure = BundledFile("figure.tmdl");
    folder_.WriteFile("media/models/figure.tmdl", figure);
    folder_.WriteFile("media/models/stray.tmdl", figure);
    folder_.WriteFile("elsewhere/figure.tmdl", figure);
    // Three walks name a model that exists (figure), a name with no file (ghost), and a relative
    // path into the outside folder. The doubled backslashes in the C++ text give escaped
    // backslashes inside the quoted name.
    folder_.WriteFile("media/models/walk.tanm", WalkNaming("figure"));
    folder_.WriteFile("media/models/stray.tanm", WalkNaming("ghost"));
    folder_.WriteFile("media/models/far.tanm", WalkNaming("..\\\\..\\\\elsewhere\\\\figure"));
    UseMedia(files_);
  }
  // The test's media, then the bundled ones for the shaders the figure's materials name.
  void UseMedia(JFileServer* files) {
    // The test's media are searched before the bundled ones, so its copies of the figure are found
    // first.
    ASSERT_TRUE(files->AddSearchPath(folder_.Native("media").c_str()));
    ASSERT_TRUE(files->AddSearchPath(ENGINE_MEDIA_DIR));
  }
  // The native path of a file in the test's media/models folder.
  std::string Models(const std::string& file) const { return folder_.Native("media/models/" + file); }

  // A viewer page whose model instance shows the figure, on a model server of its own.
  ModelViewer* ViewerShowingTheFigure() {
    // A model server of its own is made before the page loads, so the figure loads into it.
    Keep(new JModelServer);
    auto* viewer = LoadPage<ModelViewer>(kViewerPage);
    JModelInstance* instance = viewer ? FindModelInstance("PlayedModel", viewer) : nullptr;
    if (!instance) return nullptr;
    // The instance's model name is set directly and loaded at once. figure_ is then the loaded
    // model. Any step that fails gives null.
    instance->model_ = "figure";
    instance->LoadResources();
    figure_ = g_model_interface->GetModel(instance->GetModelID());
    return figure_ ? viewer : nullptr;
  }

  JModel* figure_ = nullptr;
};

TEST_F(ModelViewerTest, TheClassesRegisterLastWithTheirMembersInOrder) {
  const int32_t n = Registry().NumClasses();
  ASSERT_GE(n, 2);
  // The viewer's two classes are the last ones registered: ModelViewer, then TestDriver.
  EXPECT_STREQ(Registry().ClassAt(n - 2)->RegisteredName().c_str(), "ModelViewer");
  EXPECT_STREQ(Registry().ClassAt(n - 1)->RegisteredName().c_str(), "TestDriver");
  // Each class declares exactly these members of its own, in this order.
  EXPECT_EQ(OwnMemberNames("ModelViewer"),
            (std::vector<std::string>{"Model", "Animation", "Exit", "SortTransparent", "SaveModel"}));
  EXPECT_EQ(OwnMemberNames("TestDriver"),
            (std::vector<std::string>{"TestNames", "ActiveTests", "Exit", "SaveSettings", "LoadSettings"}));
}

TEST_F(ModelViewerTest, TheOptionsNameTheModelAndTheAnimation) {
  struct Case {
    const char* what;
    std::string model, anim;   // the options; empty: not given
    std::string model_file;    // the viewer's model path's file name
    bool in_models_folder;     // that path lies in media/models
    const char* loaded_model;  // the model the animation instance loaded; null: none
  };
  // Each case gives the start-up options and what must follow: the model path's file name, whether
  // that path lies in media/models, and which model the animation instance loaded.
  const Case cases[] = {
      {"model only", Models("figure.tmdl"), "", "figure.tmdl", true, "figure"},
      {"animation only: the model it records", "", Models("walk.tanm"), "figure.tmdl", true, "figure"},
      {"animation only: its own name when the recorded model is missing", "", Models("stray.tanm"), "stray.tmdl",
       true, "stray"},
      {"animation only: the recorded name's folder is ignored", "", Models("far.tanm"), "figure.tmdl", true, "figure"},
      {"animation only, by bare name: the recorded model among the media", "", "walk", "figure.tmdl", false, "figure"},
      {"both: the model named wins", Models("stray.tmdl"), Models("walk.tanm"), "stray.tmdl", true, "stray"},
      {"neither: the page's own", "", "", "from_the_page", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh servers each time: they load and search what the viewer names.
    auto* files = Keep(new JFileServer);
    UseMedia(files);
    auto* models = Keep(new JModelServer);
    auto* viewer = LoadPage<ModelViewer>(kViewerPage);
    ASSERT_NE(viewer, nullptr);
    const int32_t paths_before = files->NumSearchPaths();
    LogCapture log;
    // An empty option is passed as null, as if it had not been given.
    StartModelViewer(*viewer, c.model.empty() ? nullptr : c.model.c_str(), c.anim.empty() ? nullptr : c.anim.c_str());
    EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
    const FilePath model_path(viewer->GetModel());
    EXPECT_EQ(model_path.NameExt(), c.model_file);
    // The model path's folder is compared with that of a file in media/models, which decides
    // in_models_folder.
    EXPECT_EQ(std::string(model_path.DriveAndDirectory()) == FilePath(Models("x").c_str()).DriveAndDirectory(),
              c.in_models_folder)
        << viewer->GetModel();
    // A search path is added exactly when the model path lies in media/models, and none otherwise.
    EXPECT_EQ(files->NumSearchPaths(), paths_before + (c.in_models_folder ? 1 : 0));
    EXPECT_EQ(viewer->GetAnimation(), c.anim);
    auto* instance = FindModelInstance("PlayedModel", viewer);
    ASSERT_NE(instance, nullptr);
    if (c.loaded_model) {
      ASSERT_EQ(models->NumModels(), 1);
      EXPECT_STREQ(models->GetModel(0)->GetName(), c.loaded_model);
      // The instance holds only the model's name. Its model ID stays -1 until the instance is
      // visited.
      EXPECT_STREQ(instance->model_.c_str(), viewer->GetModel());  // the name only: loaded at its visit
      EXPECT_EQ(instance->GetModelID(), -1);
    } else {
      EXPECT_EQ(models->NumModels(), 0);
    }
    // The animation gets ID 0 when one was named, and -1 otherwise.
    EXPECT_EQ(viewer->PlayedAnimId(), c.anim.empty() ? -1 : 0);
  }
}

TEST(WrapTexCoordTest, WholeStepsGoAndEveryValueEndsInTheUnitRange) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value, wrapped;
  } cases[] = {{0.25f, 0.25f}, {1.5f, 0.5f},  {-0.25f, 0.75f}, {1.0f, 1.0f}, {0.0f, 0.0f},
               {2.0f, 1.0f},   {-1.0f, 0.0f}, {1e30f, 1.0f},   {-1e30f, 0.0f}, {inf, 0.0f},
               {-inf, 0.0f},   {std::nanf(""), 0.0f}};
  // The table shows the rules. Fractions wrap into the unit range: 1.5 becomes 0.5 and -0.25
  // becomes 0.75. A positive whole number becomes 1.0 and a negative one 0.0, even at 1e30.
  // Infinities and NaN become 0.
  for (const auto& c : cases) EXPECT_EQ(WrapTexCoord(c.value), c.wrapped) << c.value;
}

// ---- the sort ------------------------------------------------------------------------------

// XYZNUV vertices; only the texture coordinates matter to the sort.
struct UvVertex {
  // The normal defaults to +z. u and v have no defaults, and each vertex in the table sets them
  // with designated initializers.
  float x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 1, u, v;
};

// Triangles over the texture "glass", whose left half is clear and right half opaque.
constexpr uint16_t kClear[3] = {0, 1, 2};          // u 0.1 .. 0.4: every sample clear
constexpr uint16_t kOpaque[3] = {3, 4, 5};         // u 0.6 .. 0.9
constexpr uint16_t kTiny[3] = {6, 7, 8};           // under a texel, in the clear half: no sample
constexpr uint16_t kWrappedClear[3] = {9, 10, 11}; // u 1.3, 1.1: 0.3, 0.1, a smaller clear area
constexpr uint16_t kWrappedOpaque[3] = {12, 13, 14};  // u -0.4, -0.1: 0.6, 0.9
// Vertex k here is index k in the triangles above: three vertices for each triangle, in the same
// order.
const std::vector<UvVertex> kVertices = {
    {.u = 0.1f, .v = 0.0f},  {.u = 0.4f, .v = 0.0f},  {.u = 0.4f, .v = 1.0f},  {.u = 0.6f, .v = 0.0f},
    {.u = 0.9f, .v = 0.0f},  {.u = 0.9f, .v = 1.0f},  {.u = 0.2f, .v = 0.5f},  {.u = 0.21f, .v = 0.5f},
    {.u = 0.2f, .v = 0.51f}, {.u = 1.3f, .v = 0.0f},  {.u = 1.1f, .v = 0.0f},  {.u = 1.1f, .v = 1.0f},
    {.u = -0.4f, .v = 0.0f}, {.u = -0.1f, .v = 0.0f}, {.u = -0.1f, .v = 1.0f}};

// Joins whole triangles of three indices each, then appends rest as it stands. The "trailing" case
// uses rest to leave two indices that form no triangle.
std::vector<uint16_t> Triangles(std::initializer_list<const uint16_t*> triangles, std::vector<uint16_t> rest = {}) {
  std::vector<uint16_t> out;
  for (const uint16_t* t : triangles) out.insert(out.end(), t, t + 3);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

class SortTransparentTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    WithDevice();
  }
  // A 64 x 64 A8R8G8B8 texture; the left half's alpha is clear_alpha, the right half's 255.
  void MakeTexture(const char* name, uint8_t clear_alpha) {
    // One mip level, 64 x 64. Each row starts at the locked pitch, not at width x 4, so padded
    // rows are written correctly.
    TextureDesc desc;
    desc.width = desc.height = 64;
    desc.mip_levels = 1;
    desc.format = kPixelA8R8G8B8;
    desc.SetName(name);
    const int32_t texture = render_->CreateTexture(desc);
    ASSERT_GE(texture, 0);
    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(render_->LockTexture(texture, Rect{0, 0, 64, 64}, 0, &pitch));
    ASSERT_NE(bits, nullptr);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        uint8_t* pixel = bits + y * pitch + x * 4;
        pixel[0] = pixel[1] = pixel[2] = 200;
        // In A8R8G8B8 the fourth byte of each pixel is alpha. Columns 0 to 31 form the left half.
        pixel[3] = x < 32 ? clear_alpha : 255;
      }
    }
    ASSERT_TRUE(render_->UnlockTexture(texture, 0));
  }
};

TEST_F(SortTransparentTest, ClearTrianglesGoLastAndEveryIndexStays) {
  MakeTexture("glass", 0);
  MakeTexture("stone", 255);
  struct Case {
    const char* mesh;
    const char* members;  // material and visibility
    std::vector<uint16_t> before, after;
  };
  // The expectations set the rules. Clear triangles go after the rest, and the smaller clear area
  // comes before kClear. kTiny, which samples nothing, stays with the opaque ones. A mesh with no
  // material of its own sorts only after a textured one ("after_the_skip"). Trailing indices stay
  // put, and hidden, untextured and all-opaque meshes keep their order.
  const std::vector<Case> cases = {
      {"before_any_texture", "", Triangles({kClear, kOpaque}), Triangles({kClear, kOpaque})},
      {"glass", "Material = \"glass\";", Triangles({kClear, kOpaque, kTiny, kWrappedClear, kWrappedOpaque}),
       Triangles({kOpaque, kTiny, kWrappedOpaque, kWrappedClear, kClear})},
      {"no_texture", "Material = \"bare\";", Triangles({kClear, kOpaque}), Triangles({kClear, kOpaque})},
      {"after_the_skip", "", Triangles({kClear, kOpaque}), Triangles({kOpaque, kClear})},  // still glass
      {"trailing", "Material = \"glass\";", Triangles({kClear, kOpaque}, {4, 2}), Triangles({kOpaque, kClear}, {4, 2})},
      {"hidden", "Material = \"glass\"; Visible = false;", Triangles({kClear, kOpaque}), Triangles({kClear, kOpaque})},
      {"stone", "Material = \"stone\";", Triangles({kClear, kOpaque}), Triangles({kClear, kOpaque})},
  };
  // Three materials: glass and stone use the textures made above, and bare has no diffuse map.
  std::string text = "JModel \"sorted\" { JMaterial \"glass\" { DiffuseMap = \"glass\"; }"
                     " JMaterial \"stone\" { DiffuseMap = \"stone\"; } JMaterial \"bare\" { DiffuseMap = \"\"; }";
  std::vector<uint16_t> indices;
  for (const Case& c : cases) {
    // All meshes share the vertex list from byte 0. Each takes the next slice of one index buffer,
    // starting at FirstIndex, the count of indices laid down so far.
    text += " JMesh \"" + std::string(c.mesh) + "\" { " + c.members + " FirstVByte = 0; NumVertices = " +
            std::to_string(kVertices.size()) + "; FirstIndex = " + std::to_string(indices.size()) +
            "; NumIndices = " + std::to_string(c.before.size()) + "; }";
    indices.insert(indices.end(), c.before.begin(), c.before.end());
  }
  const std::string bytes = WithTail(text + " }", "sorted", GeometryRecord(indices, VertexBytes(kVertices)));
  MemInStream file(bytes.data(), static_cast<int32_t>(bytes.size()));
  auto* model = ObjectCast<JModel>(Keep(persist_->LoadFromStream(file, ObjectFileKind::Model, nullptr, nullptr)));
  ASSERT_NE(model, nullptr);
  model->InitTree();
  ASSERT_EQ(model->NumMeshes(), static_cast<int32_t>(cases.size()));
  // Material 2, bare, has no texture at all, so its mesh has nothing to sample.
  ASSERT_EQ(model->MaterialAt(2)->DiffuseTexture(), -1) << "no fallback texture among these media";

  SortTransparentTriangles(model);
  for (size_t i = 0; i < cases.size(); ++i) {
    std::vector<uint16_t> sorted;
    ASSERT_TRUE(model->MeshAt(static_cast<int32_t>(i))->GetIndices(sorted));
    EXPECT_EQ(sorted, cases[i].after) << cases[i].mesh;
  }
  EXPECT_EQ(model->IndexGeneration(), -1) << "the buffers take the new order at the next draw";
  // A null model is only called here; the test passes as long as the call returns.
  SortTransparentTriangles(nullptr);
}

// ---- saving --------------------------------------------------------------------------------

TEST_F(ModelViewerTest, SavingWritesTheModelOverItsFileAndNothingWithoutOne) {
  ModelViewer* viewer = ViewerShowingTheFigure();
  ASSERT_NE(viewer, nullptr);

  // A path with nothing there: nothing is written, not even a temporary file.
  const std::string missing = Models("missing.tmdl");
  // A path with no file behind it: SaveModel writes neither the model nor a temporary file.
  viewer->SetModel(missing.c_str());
  viewer->SaveModel();
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_FALSE(std::filesystem::exists(missing + ".tmp"));

  // The model's file: its indices reversed in memory come back from the file.
  const std::string path = Models("figure.tmdl");
  viewer->SetModel(path.c_str());
  JMesh* mesh = figure_->MeshAt(0);
  std::vector<uint16_t> indices;
  ASSERT_TRUE(mesh->GetIndices(indices));
  ASSERT_GT(indices.size(), 3u);
  // Reversing the indices makes a change that the reread file must carry.
  std::vector<uint16_t> reversed(indices.rbegin(), indices.rend());
  ASSERT_TRUE(mesh->SetIndices(reversed));
  LogCapture log;
  viewer->SaveModel();
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  const std::string saved = ReadBytes(path);
  MemInStream in(saved.data(), static_cast<int32_t>(saved.size()));
  // The saved bytes are read back as a new model, separate from the one in memory.
  auto* reread = ObjectCast<JModel>(Keep(persist_->LoadFromStream(in, ObjectFileKind::Model, nullptr, nullptr)));
  ASSERT_NE(reread, nullptr);
  reread->InitTree();
  ASSERT_EQ(reread->NumMeshes(), figure_->NumMeshes());
  std::vector<uint16_t> reread_indices;
  ASSERT_TRUE(reread->MeshAt(0)->GetIndices(reread_indices));
  EXPECT_EQ(reread_indices, reversed);
}

TEST_F(ModelViewerTest, SavingAModelNamedBareSaysWhyNothingIsWritten) {
  ModelViewer* viewer = ViewerShowingTheFigure();
  ASSERT_NE(viewer, nullptr);
  const std::string before = ReadBytes(Models("figure.tmdl"));
  // A bare name, not a path: one message says so, and the figure's file keeps its bytes.
  viewer->SetModel("figure");  // as --model=figure gives it
  LogCapture log;
  viewer->SaveModel();
  ASSERT_EQ(log.Messages().size(), 1u) << ::testing::PrintToString(log.Messages());
  EXPECT_NE(log.Messages()[0].find("Model <figure> is a bare name"), std::string::npos) << log.Messages()[0];
  EXPECT_EQ(ReadBytes(Models("figure.tmdl")), before);
  // A path that names no file stays silent, as before.
  viewer->SetModel(Models("missing.tmdl").c_str());
  LogCapture quiet;
  viewer->SaveModel();
  EXPECT_TRUE(quiet.Messages().empty()) << ::testing::PrintToString(quiet.Messages());
}

TEST_F(ModelViewerTest, SavingOverAFileThatCannotBeReplacedSaysSoAndKeepsIt) {
  ModelViewer* viewer = ViewerShowingTheFigure();
  ASSERT_NE(viewer, nullptr);
  const std::string path = Models("figure.tmdl");
  const std::string before = ReadBytes(path);
  viewer->SetModel(path.c_str());
  LogCapture log;
  {
    // The guard lives only in this block, so only the save runs without file handles.
    const NoFileHandles none;  // the temporary file cannot be made
    viewer->SaveModel();
  }
  // Exactly one message, naming the path, and the file keeps its bytes.
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Could not save model <" + path + ">"}));
  EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(ModelViewerTest, ExitEndsTheProgramAtOnceWithZeroAndItsLogWritten) {
  auto* viewer = LoadPage<ModelViewer>(kViewerPage);
  ASSERT_NE(viewer, nullptr);
  // The threadsafe death test style runs the test again in a child process, so the exit ends only
  // the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The matcher reads the child's stderr, so the logged line must be written out before the exit
  // with code 0.
  EXPECT_EXIT(
      {
        LogInfo("viewer closing");
        viewer->InvokeMember("Exit", -1);
      },
      ::testing::ExitedWithCode(0), "viewer closing");
}

}  // namespace
