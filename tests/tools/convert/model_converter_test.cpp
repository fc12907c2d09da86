// The model converter on the raw exports of the demo figure, the sky models and the ground
// (the very files the media are made from) and on raw files it must refuse without touching an
// earlier output.
#include "tools/convert/model_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/option_list.h"
#include "mediasrc/models/figure_export.h"
#include "mediasrc/models/sky_export.h"
#include "support/log_capture.h"
#include "support/model_fixture.h"
#include "support/temp_folder.h"

namespace {

// Turns the export builders' byte vectors into strings, for writing files and comparing bytes.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Adds a temporary folder to the model fixture for the converter's inputs and outputs, so
// converted files can be loaded back through persist_.
class ConverterTest : public ModelTest {
 protected:
  // Runs the converter on a command line; what it printed goes to printed_.
  int Convert(const std::string& command_line) {
    OptionList options(command_line.c_str());
    ::testing::internal::CaptureStdout();
    // The return value is the exit code: 0 when the conversion succeeds, 1 when it is refused, as
    // the tests below expect. Stdout is captured only around this call.
    const int code = ConvertModel(options);
    printed_ = ::testing::internal::GetCapturedStdout();
    return code;
  }
  std::string Path(const std::string& name) const { return folder_.Native(name); }
  // The media hold exactly what the converter made of the export today.
  void ExpectCommitted(const std::string& file) const {
    // The committed media are compared byte for byte with the freshly converted file, so any
    // change in the converter's output shows as a mismatch until the media are rebuilt. A missing
    // committed file reads as empty and also fails.
    const std::string committed = std::string(ENGINE_MEDIA_DIR) + "/models/" + file;
    std::ifstream in(committed, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, folder_.ReadFile(file)) << committed << " is out of date: cmake --build build --target model_media";
  }

  TempFolder folder_;
  std::string printed_;
};

TEST_F(ConverterTest, TheDemoFigureConvertsAndLoadsBackTheSame) {
  // Writes the figure's raw exports into the folder; the commands below read them from there.
  ASSERT_TRUE(mediasrc::WriteFigureExport(folder_.Native()));
  // The output names follow the inputs: figure.tbm gives figure.tmdl and figure_walk.raw gives
  // figure_walk.tanm. Only the model is announced.
  EXPECT_EQ(Convert("--convert --model=" + Path("figure.tbm") + " --anim=" + Path("figure_walk.raw")), 0);
  EXPECT_EQ(printed_, "Converted model.\n");
  EXPECT_EQ(Convert("--convert --anim=" + Path("figure_idle.raw")), 0);
  EXPECT_EQ(printed_, "");  // only a model is announced

  // The export as a modelling tool gave it, and the converted file as the engine loads it.
  const mediasrc::FigureExport figure = mediasrc::MakeFigureExport();
  // The reference is the exported text model with its binary geometry read straight from the tbg
  // bytes, with no converter involved.
  auto* exported = ObjectCast<JModel>(Load(figure.tbm));
  ASSERT_NE(exported, nullptr);
  MemInStream geometry(figure.tbg.data(), static_cast<int32_t>(figure.tbg.size()));
  ASSERT_TRUE(exported->ReadBinaryData(geometry));
  // Loaded by path through the persist server. Keep holds the object until the test ends.
  auto* model = ObjectCast<JModel>(Keep(persist_->Load(Path("figure.tmdl").c_str(), nullptr)));
  ASSERT_NE(model, nullptr);
  // Both models are initialised, so their vertex and index data are compared in the same state.
  exported->Init();
  model->Init();

  EXPECT_EQ(model->VertexData(), exported->VertexData());
  EXPECT_EQ(model->IndexData(), exported->IndexData());
  // 6 meshes × 24 vertices × 32 bytes per XYZNUV vertex = 4608 bytes.
  EXPECT_EQ(model->VertexData().size(), 6u * 24 * 32);
  EXPECT_EQ(model->geom_file, "figure.tbg");
  // Each table turns one mesh, material or bone into a line of text; the converted and exported
  // models must give identical lines.
  struct Table {
    const char* what;
    int32_t count;
    std::function<std::string(JModel*, int32_t)> row;
  };
  const Table tables[] = {
      {"meshes", 6,
       [](JModel* m, int32_t i) {
         const JMesh* mesh = m->MeshAt(i);
         return std::string(mesh->GetName()) + " " + mesh->material.c_str() + " " + std::to_string(mesh->first_vbyte) +
                " " + std::to_string(mesh->num_vertices) + " " + std::to_string(mesh->first_index) + " " +
                std::to_string(mesh->num_indices) + " " + std::to_string(mesh->MaterialIndex()) + " " +
                std::to_string(mesh->HostBone());
       }},
      {"materials", 2,
       [](JModel* m, int32_t i) {
         const JMaterial* material = m->MaterialAt(i);
         return std::string(material->GetName()) + " " + std::to_string(material->diffuse_color);
       }},
      {"bones", 7,
       [](JModel* m, int32_t i) {
         const ModelBone& bone = m->Bones()[static_cast<size_t>(i)];
         const Vec3 p = bone.world.Translation();
         return std::string(bone.bone.Get()->GetName()) + " " + std::to_string(bone.parent) + " " +
                std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
       }},
  };
  const int32_t counts[] = {model->NumMeshes(), model->NumMaterials(), static_cast<int32_t>(model->Bones().size())};
  for (size_t t = 0; t < std::size(tables); ++t) {
    // The counts are asserted first so the row functions never index past the end of the shorter
    // model.
    ASSERT_EQ(counts[t], tables[t].count) << tables[t].what;
    for (int32_t i = 0; i < tables[t].count; ++i) {
      EXPECT_EQ(tables[t].row(model, i), tables[t].row(exported, i)) << tables[t].what << " " << i;
    }
  }
  // For mesh 1, first_vbyte is 768 = 24 × 32, right after mesh 0's vertices. Its 36 indices start
  // at index 36. It uses material 0 and hangs on bone 2.
  EXPECT_EQ(tables[0].row(model, 1), "head skin 768 24 36 36 0 2");

  struct AnimRow {
    const char* file;
    const char* name;
    int32_t tracks;
    float duration;
  };
  for (const AnimRow& row : {AnimRow{"figure_walk.tanm", "figure_walk", 7, 1.0f},
                             AnimRow{"figure_idle.tanm", "figure_idle", 7, 2.0f}}) {
    auto* anim = ObjectCast<JModelAnim>(Keep(persist_->Load(Path(row.file).c_str(), nullptr)));
    ASSERT_NE(anim, nullptr) << row.file;
    EXPECT_STREQ(anim->GetName(), row.name);
    EXPECT_EQ(anim->GetModelName(), "figure");
    EXPECT_EQ(anim->GetNumTracks(), row.tracks);
    EXPECT_EQ(anim->GetDuration(), row.duration);
    // Each animation's 7 tracks must bind to the converted model's 7 bones.
    EXPECT_TRUE(anim->BindTracks(*model)) << row.file;
  }

  for (const char* file : {"figure.tmdl", "figure_walk.tanm", "figure_idle.tanm"}) ExpectCommitted(file);
}

// The sky models' vertices carry colours; the ground's carry normals, for the model shader.
TEST_F(ConverterTest, TheSkyModelsAndTheGroundConvertToOneMeshEach) {
  ASSERT_TRUE(mediasrc::WriteSkyExports(folder_.Native()));
  struct Row {
    mediasrc::ModelExport exported;
    int32_t vertex_type;
    size_t stride;       // bytes a vertex
    const char* shader;  // the material's
  };
  std::vector<Row> rows;
  // The sky models have 24-byte vertices and no material shader; the ground has eight-float
  // 32-byte vertices and the model_lit shader.
  for (mediasrc::ModelExport& sky : mediasrc::MakeSkyExports()) rows.push_back({std::move(sky), kVertexXYZDUV, 24, ""});
  rows.push_back({mediasrc::MakeGroundExport(), kVertexXYZNUV, 32, "model_lit"});
  for (const Row& row : rows) {
    const std::string& name = row.exported.name;
    EXPECT_EQ(Convert("--convert --model=" + Path(name + ".tbm")), 0);
    EXPECT_EQ(printed_, "Converted model.\n") << name;
    auto* model = ObjectCast<JModel>(Keep(persist_->Load(Path(name + ".tmdl").c_str(), nullptr)));
    ASSERT_NE(model, nullptr) << name;
    model->Init();
    EXPECT_STREQ(model->GetName(), name.c_str());
    ASSERT_EQ(model->NumMeshes(), 1) << name;
    const JMesh* mesh = model->MeshAt(0);
    EXPECT_EQ(mesh->GetVertexType(), row.vertex_type) << name;
    ASSERT_NE(model->MaterialAt(0), nullptr) << name;
    EXPECT_STREQ(model->MaterialAt(0)->shader.c_str(), row.shader) << name;
    EXPECT_GT(mesh->num_indices, 0) << name;
    // A single mesh must account for all the vertex data: vertex count × stride = bytes stored.
    EXPECT_EQ(model->VertexData().size(), static_cast<size_t>(mesh->num_vertices) * row.stride) << name;
    // A null result means FindGeometryFault found no fault in the geometry.
    EXPECT_EQ(model->FindGeometryFault(nullptr), nullptr) << name;
    ExpectCommitted(name + ".tmdl");
  }
}

// Each failure: exit code 1, one line saying why, nothing printed, the earlier output kept.
TEST_F(ConverterTest, RefusedInputLeavesTheEarlierOutputAlone) {
  const mediasrc::FigureExport figure = mediasrc::MakeFigureExport();
  std::string cut_geometry = Text(figure.tbg);
  // After the cut, the vertex byte count claims one byte more than is present.
  cut_geometry.resize(cut_geometry.size() - 1);  // the vertex count says one byte more
  // One vertex less, said truthfully: the last mesh's last vertex is missing.
  std::string short_geometry = cut_geometry.substr(0, cut_geometry.size() - 31);
  // This is the offset of the vertex byte count: 4 bytes of index byte count plus 6 meshes × 36
  // indices × 2 bytes = 436.
  const size_t vertex_count_at = 4 + 6 * 36 * 2;
  // 4607 − 31 = 4576 bytes remain, which matches the new count exactly. The count is written as a
  // little-endian 0x11e0.
  short_geometry.replace(vertex_count_at, 4, std::string("\xe0\x11\0\0", 4));  // 6 x 24 x 32 - 32 = 4576
  // The first vertex (position, normal, texture coordinates: 32 bytes) given a float that is no number.
  const auto first_vertex_with = [&](size_t at, float value) {
    std::string bytes = Text(figure.tbg);
    // The + 4 skips the vertex byte count itself and lands on the first vertex.
    std::memcpy(bytes.data() + vertex_count_at + 4 + at, &value, 4);
    return bytes;
  };
  std::string index_past = Text(figure.tbg);  // the first index names a vertex no mesh has
  // The first index, just after the index byte count, becomes 65535, far past the 24 vertices of
  // the first mesh.
  index_past.replace(4, 2, "\xff\xff");
  std::string bad_magic = Text(figure.walk);
  // Byte 3 is the last character of the "TVAN" magic.
  bad_magic[3] = 'X';
  std::string cut_anim = Text(figure.walk);
  cut_anim.resize(cut_anim.size() / 2);
  // The walk lasting the given seconds: its duration follows "TVAN", the version and the model name.
  const auto walk_lasting = [&](float seconds) {
    std::string bytes = Text(figure.walk);
    uint32_t name_length = 0;
    // The model name's u32 length sits at offset 8, after the magic and the version. The duration
    // follows the name at 12 + length.
    std::memcpy(&name_length, bytes.data() + 8, 4);
    std::memcpy(bytes.data() + 12 + name_length, &seconds, 4);
    return bytes;
  };
  // When a case uses this text, the option is still passed but no file is written.
  const std::string none = "(none)";  // the option names a file that is not there
  struct Case {
    const char* what;
    std::string tbm, tbg, raw;  // empty: not written (tbm, raw: not named either)
    const char* log;
  };
  const Case cases[] = {
      {"geometry cut short", figure.tbm, cut_geometry, "", "Model <figure>: its vertex data runs past the end of the data; its geometry is refused (read from figure.tbg)"},
      {"a mesh past the vertices", figure.tbm, short_geometry, "", "Model <figure>: mesh <leg_r> has vertices outside"},
      {"an index past the vertices", figure.tbm, index_past, "",
       "has an index past its 24 vertices; its geometry is refused (read from figure.tbg)"},
      {"a position of NaN", figure.tbm, first_vertex_with(4, std::nanf("")), "",
       "has a vertex (0) whose position is no real number; its geometry is refused (read from figure.tbg)"},
      {"an infinite normal", figure.tbm, first_vertex_with(12, -INFINITY), "",
       "has a vertex (0) whose normal is no real number; its geometry is refused (read from figure.tbg)"},
      {"a texture coordinate of NaN", figure.tbm, first_vertex_with(28, std::nanf("")), "",
       "has a vertex (0) whose texture coordinate is no real number; its geometry is refused (read from figure.tbg)"},
      {"no geometry file", figure.tbm, "", "", "figure.tbg> cannot be opened"},
      {"a tree that is no model", "JMaterial \"figure\" { }\n", Text(figure.tbg), "", "holds a material, not a model"},
      {"an object file cut at byte 100", figure.tbm.substr(0, 100), Text(figure.tbg), "", "figure.tbm"},
      {"an empty object file", " ", Text(figure.tbg), "", "figure.tbm"},
      {"no object file", none, Text(figure.tbg), "", "figure.tbm>: there is no such file (--model)"},
      {"animation of another kind", "", "", bad_magic, "File walk is not model animation file."},
      {"animation cut short", "", "", cut_anim, "Animation file walk"},
      {"animation lasting NaN", "", "", walk_lasting(std::nanf("")), "Animation file walk lasts nan seconds"},
      {"animation lasting forever", "", "", walk_lasting(INFINITY), "Animation file walk lasts inf seconds"},
      {"animation lasting 0", "", "", walk_lasting(0.0f), "Animation file walk lasts 0 seconds"},
      {"animation lasting less", "", "", walk_lasting(-1.0f), "Animation file walk lasts -1 seconds"},
      {"bytes after the animation", "", "", Text(figure.walk) + std::string(16, '\0'),
       "Animation file walk holds 16 bytes after the animation."},
      {"no animation file", "", "", none, "walk.raw>: there is no such file (--anim)"},
      {"nothing named", "", "", "", "Nothing to convert"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh folder holding "earlier" outputs, so any overwrite or removal shows.
    TempFolder folder;
    std::string command = "--convert";
    folder.WriteFile("figure.tmdl", "earlier");
    folder.WriteFile("walk.tanm", "earlier");
    if (!c.tbm.empty()) {
      command += " --model=" + folder.Native("figure.tbm");
      if (c.tbm != none) folder.WriteFile("figure.tbm", c.tbm);
      // The geometry file is only written when the model is named.
      if (!c.tbg.empty()) folder.WriteFile("figure.tbg", c.tbg);
    }
    if (!c.raw.empty()) {
      command += " --anim=" + folder.Native("walk.raw");
      if (c.raw != none) folder.WriteFile("walk.raw", c.raw);
    }
    LogCapture log;
    EXPECT_EQ(Convert(command), 1) << c.what;
    EXPECT_EQ(printed_, "") << c.what;
    const std::vector<std::string> lines = log.Messages();
    // Exactly one log line is expected. It needs only to contain the case's text, so a short
    // fragment such as "figure.tbm" is enough.
    ASSERT_EQ(lines.size(), 1u) << c.what << ": " << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(c.log), std::string::npos) << c.what << ": " << lines[0];
    // These are the output names the converter derives from figure.tbm and walk.raw.
    for (const char* output : {"figure.tmdl", "walk.tanm"}) EXPECT_EQ(folder.ReadFile(output), "earlier") << c.what;
  }
}

// A model written is announced and kept even when the animation beside it fails, and an
// output that cannot be created is a failure too.
TEST_F(ConverterTest, EachOutputIsWrittenOrNamedAsNotWritten) {
  const mediasrc::FigureExport figure = mediasrc::MakeFigureExport();
  folder_.WriteFile("figure.tbm", figure.tbm);
  folder_.WriteFile("figure.tbg", Text(figure.tbg));
  // Four bytes that are not a valid animation, so the animation fails after the model has
  // succeeded.
  folder_.WriteFile("walk.raw", "TVAX");
  {
    LogCapture log;
    // The exit code is 1 even though the model was written and announced.
    EXPECT_EQ(Convert("--convert --model=" + Path("figure.tbm") + " --anim=" + Path("walk.raw")), 1);
    EXPECT_EQ(printed_, "Converted model.\n");
    EXPECT_EQ(log.Messages().size(), 1u) << ::testing::PrintToString(log.Messages());
    EXPECT_NE(folder_.ReadFile("figure.tmdl").find("model \"figure\""), std::string::npos);
    // The failed animation leaves no output file.
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "walk.tanm"));
  }
  std::filesystem::remove(folder_.Path() / "figure.tmdl");
  // A folder standing at the output path makes the file impossible to create, so the model write
  // fails.
  std::filesystem::create_directory(folder_.Path() / "figure.tmdl");  // no file can be made there
  LogCapture log;
  EXPECT_EQ(Convert("--convert --model=" + Path("figure.tbm")), 1);
  EXPECT_EQ(printed_, "");
  EXPECT_EQ(log.Messages().size(), 1u) << ::testing::PrintToString(log.Messages());
  EXPECT_TRUE(log.Contains("figure.tmdl")) << ::testing::PrintToString(log.Messages());
  // The converter leaves the folder that blocked it in place.
  EXPECT_TRUE(std::filesystem::is_directory(folder_.Path() / "figure.tmdl"));
}

}  // namespace
