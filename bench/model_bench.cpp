// Posing and skinning a model of 5,000 vertices and 30 bones through the model server (an
// animation applied onto a pose, then the pose drawn: bone worlds, skin matrices, software
// skinning and the copy of the skinned vertices into the dynamic buffer), beside a bare loop
// that blends the same 30 matrices into the same vertices, the two by turns in one loop, each
// timed in the thread's processor time; prints vertices per millisecond for both and the
// model server's time as a multiple of the bare loop's (the goal is 1.5 or less). For that pair the render server is a stand-in that takes the vertex
// bytes into memory and draws nothing, so the software rasteriser's vertex work does not hide
// the model server's; the same model on the real device follows, with that work included.
// Also the demo figure, walking, drawn 100 times a frame: models per 60 Hz frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/draw_bench_scene.h"
#include "core/files/stream.h"
#include "render/anim/model_anim.h"
#include "render/models/mesh.h"
#include "render/models/model.h"
#include "render/modelserver/model_server.h"
#include "support/fake_render.h"

namespace {

constexpr int kBones = 30;
constexpr int kColumns = 50;
constexpr int kRows = 100;
constexpr int kVertices = kColumns * kRows;
constexpr int kIterations = 400;
constexpr int kFigures = 100;
constexpr int kFigureFrames = 50;

struct SourceVertex {
  float x, y, z, nx, ny, nz, u, v;
  uint8_t weights[4];
  uint8_t indices[4];
};
static_assert(sizeof(SourceVertex) == 40);

struct OutVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// A chain of 30 bones up z and a grid of 50 x 100 vertices up the chain, each vertex on the
// two bones nearest to it.
std::vector<SourceVertex> GridVertices() {
  std::vector<SourceVertex> out;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const float z = static_cast<float>(r) / kRows;
      const auto bone = static_cast<uint8_t>(r * (kBones - 1) / kRows);
      SourceVertex vertex{static_cast<float>(c) / kColumns, 0.0f, z, 0, -1, 0, 0, 0, {170, 85, 0, 0},
                          {bone, static_cast<uint8_t>(bone + 1), 255, 255}};
      out.push_back(vertex);
    }
  }
  return out;
}

std::string ModelText() {
  std::string bones;
  for (int i = 0; i < kBones; ++i) bones += "JBone \"b" + std::to_string(i) + "\" { Pos = {0, 0, 0.033}; ";
  for (int i = 0; i < kBones; ++i) bones += "} ";
  std::string list;
  for (int i = 0; i < kBones; ++i) list += (i ? ", \"b" : "\"b") + std::to_string(i) + "\"";
  const int indices = (kColumns - 1) * (kRows - 1) * 6;
  return "JModel \"grid\" { " + bones + "JMesh \"skin\" { VertexType = \"XYZNUVW4\"; BoneList = {" + list +
         "}; FirstVByte = 0; NumVertices = " + std::to_string(kVertices) +
         "; FirstIndex = 0; NumIndices = " + std::to_string(indices) + "; } }";
}

void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

std::string ModelFile() {
  std::string record;
  std::vector<uint16_t> indices;
  for (int r = 0; r + 1 < kRows; ++r) {
    for (int c = 0; c + 1 < kColumns; ++c) {
      const auto a = static_cast<uint16_t>(r * kColumns + c);
      const auto b = static_cast<uint16_t>(a + kColumns);
      for (uint16_t i : {a, static_cast<uint16_t>(a + 1), b, b, static_cast<uint16_t>(a + 1),
                         static_cast<uint16_t>(b + 1)}) {
        indices.push_back(i);
      }
    }
  }
  PutU32(record, static_cast<uint32_t>(indices.size() * 2));
  record.append(reinterpret_cast<const char*>(indices.data()), indices.size() * 2);
  const std::vector<SourceVertex> vertices = GridVertices();
  PutU32(record, static_cast<uint32_t>(vertices.size() * sizeof(SourceVertex)));
  record.append(reinterpret_cast<const char*>(vertices.data()), vertices.size() * sizeof(SourceVertex));
  std::string out = ModelText();
  out += '\0';
  out += "RAWD";
  PutU32(out, 4);
  out += "grid";
  PutU32(out, static_cast<uint32_t>(record.size()));
  return out + record;
}

// Every bone turning about x a little more up the chain, keyed at 0 and 1 second.
JModelAnim* Bend() {
  auto* anim = new JModelAnim;
  for (int i = 0; i < kBones; ++i) {
    AnimTrack track;
    track.bone_name = "b" + std::to_string(i);
    track.position.times = {0.0f, 1.0f};
    track.position.values = {Vec3{0, 0, 0.033f}, Vec3{0, 0, 0.033f}};
    track.rotation.times = {0.0f, 1.0f};
    track.rotation.values = {Quat::FromAxisAngle(Vec3{1, 0, 0}, 0.0f), Quat::FromAxisAngle(Vec3{1, 0, 0}, 0.05f)};
    anim->Tracks().push_back(track);
  }
  anim->SetDuration(1.0f);
  return anim;
}

// A render server that takes what the model server hands it and draws nothing: vertex data is
// copied into memory as into a locked buffer, every other call succeeds at once.
class CpuRender : public FakeRender {
 public:
  CpuRender() : staging_(0x200000) {
    vertex_buffers = {"DrawSystemStatic", "DrawSystemDynamic"};
    index_buffers = {"DrawSystemStatic"};
  }
  void SetWorld(const Mat4& m) override { world = m; }
  bool SetStreamSource(int32_t, int32_t, int32_t) override { return true; }
  int32_t RegisterVertexDeclaration(const VertexLayout&) override { return 0; }
  bool SetIndices(int32_t, int32_t) override { return true; }
  bool CacheIndexData(int32_t, const void*, int32_t, int32_t* generation, int32_t* offset) override {
    *generation = 1;
    *offset = 0;
    return true;
  }
  bool CacheVertexData(int32_t, const void* data, int32_t bytes, int32_t, int32_t* generation,
                       int32_t* offset) override {
    if (bytes < 0 || static_cast<size_t>(bytes) > staging_.size()) return false;
    std::memcpy(staging_.data(), data, static_cast<size_t>(bytes));
    *generation = 1;
    *offset = 0;
    return true;
  }
  bool Draw(int32_t, int32_t, int32_t, int32_t, int32_t) override { return true; }

 private:
  std::vector<uint8_t> staging_;
};

struct Scene : DrawBenchScene {
  JModelServer* models = nullptr;
  int32_t grid = -1;
  int32_t bend = -1;
  int32_t pose = -1;
  Mat4 world;  // a few pixels at the centre

  bool Open(bool on_device = true) {
    if (!DrawBenchScene::Open()) return false;
    if (!on_device) stand_in = std::make_unique<CpuRender>();
    (models = new JModelServer)->AddRef();
    models->Init();
    server->SetView(Mat4::Identity());
    server->SetProjection(Mat4::Identity());
    const std::string bytes = ModelFile();
    MemInStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    auto* model = ObjectCast<JModel>(persist->LoadFromStream(in, ObjectFileKind::Model, nullptr, nullptr));
    if (!model) return false;
    model->InitTree();
    grid = models->LoadModel("grid", model);
    bend = models->LoadAnim("bend", Bend());
    pose = models->CreatePose(grid);
    world = Mat4::Compose(Vec3{0.01f, 0.01f, 0.01f}, Mat3::Identity(), Vec3{0, 0, 0.5f});
    return grid >= 0 && bend >= 0 && pose >= 0;
  }
  ~Scene() {
    if (models) models->Release();
    stand_in.reset();
  }
  std::unique_ptr<CpuRender> stand_in;  // the published render server while it lives
  void PoseAndSkin(float t) {
    models->ApplyAnim(grid, 0, bend, t, pose, 1.0f, -1);
    models->DrawModel(grid, world, pose);
  }
};

// The blend of the bare loop: the same matrices (rows 0-2 the axes, row 3 the translation).
struct Affine {
  float m[12];
};

void Blend(const std::vector<SourceVertex>& in, const std::vector<Affine>& bones, std::vector<OutVertex>& out) {
  for (size_t i = 0; i < in.size(); ++i) {
    const SourceVertex& s = in[i];
    float m[12] = {};
    for (int j = 0; j < 2; ++j) {
      const float w = static_cast<float>(s.weights[j]) * (1.0f / 255.0f);
      const float* b = bones[s.indices[j]].m;
      for (int e = 0; e < 12; ++e) m[e] += w * b[e];
    }
    OutVertex& o = out[i];
    o.x = s.x * m[0] + s.y * m[3] + s.z * m[6] + m[9];
    o.y = s.x * m[1] + s.y * m[4] + s.z * m[7] + m[10];
    o.z = s.x * m[2] + s.y * m[5] + s.z * m[8] + m[11];
    o.nx = s.nx * m[0] + s.ny * m[3] + s.nz * m[6];
    o.ny = s.nx * m[1] + s.ny * m[4] + s.nz * m[7];
    o.nz = s.nx * m[2] + s.ny * m[5] + s.nz * m[8];
    o.u = s.u;
    o.v = s.v;
  }
}

// Vertices per millisecond of posing, skinning and drawing the grid on the real device.
double PoseAndSkinRateOnDevice(benchmark::State& state) {
  Scene scene;
  if (!scene.Open(true)) {
    state.SkipWithError("no render device");
    return 0.0;
  }
  for (int i = 0; i < 20; ++i) scene.PoseAndSkin(0.05f * static_cast<float>(i));  // warm
  glFinish();
  int step = 0;
  const double per_second = FramesPerSecond(state, [&] {
    scene.PoseAndSkin(0.001f * static_cast<float>(step++ % 1000));
  });
  glFinish();
  return per_second * kVertices / 1000.0;
}

// The 30 matrices of the bare loop.
std::vector<Affine> BareBones() {
  std::vector<Affine> bones(kBones);
  for (int i = 0; i < kBones; ++i) {
    const Mat4 m = Mat4::Compose(Vec3{1, 1, 1}, Mat3::FromAxisAngle(Vec3{1, 0, 0}, 0.01f * i), Vec3{0, 0, 0.03f * i});
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 3; ++c) bones[static_cast<size_t>(i)].m[r * 3 + c] = m.m[r][c];
    }
  }
  return bones;
}

// The model server (on the stand-in) and the bare loop by turns in one loop, each timed in
// the thread's processor time.
void BM_ModelServerPoseAndSkinOverBareLoop(benchmark::State& state) {
  Scene scene;
  if (!scene.Open(false)) {
    state.SkipWithError("no render device");
    return;
  }
  const std::vector<SourceVertex> vertices = GridVertices();
  const std::vector<Affine> bones = BareBones();
  std::vector<OutVertex> out(vertices.size());
  for (int i = 0; i < 20; ++i) scene.PoseAndSkin(0.05f * static_cast<float>(i));  // warm
  double server_seconds = 0.0, bare_seconds = 0.0;
  int step = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    scene.PoseAndSkin(0.001f * static_cast<float>(step++ % 1000));
    const double middle = ThreadSeconds();
    Blend(vertices, bones, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    server_seconds += middle - start;
    bare_seconds += ThreadSeconds() - middle;
  }
  const double vertices_done = static_cast<double>(state.iterations()) * kVertices;
  state.counters["server_vertices_per_ms"] = vertices_done / (server_seconds * 1000.0);
  state.counters["bare_vertices_per_ms"] = vertices_done / (bare_seconds * 1000.0);
  state.counters["server_time_vs_bare_ratio"] = server_seconds / bare_seconds;
}
BENCHMARK(BM_ModelServerPoseAndSkinOverBareLoop)->Iterations(kIterations)->Unit(benchmark::kMillisecond);

void BM_ModelServerPoseSkinAndDrawOnDevice(benchmark::State& state) {
  state.counters["vertices_per_ms"] = PoseAndSkinRateOnDevice(state);
}
BENCHMARK(BM_ModelServerPoseSkinAndDrawOnDevice)->Iterations(kIterations / 4)->Unit(benchmark::kMillisecond);

// The demo figure walking, 100 of it a frame, each on its own pose.
void BM_FiguresPerFrame(benchmark::State& state) {
  Scene scene;
  if (!OpenedOrSkipped(scene, state)) return;
  const int32_t figure = scene.models->LoadModel("figure", nullptr);
  const int32_t walk = scene.models->LoadAnim("figure_walk", nullptr);
  if (figure < 0 || walk < 0) {
    state.SkipWithError("no demo figure");
    return;
  }
  std::vector<int32_t> poses;
  for (int i = 0; i < kFigures; ++i) poses.push_back(scene.models->CreatePose(figure));
  int frame = 0;
  const double fps = FramesPerSecond(state, [&] {
    scene.Frame([&] {
      for (int i = 0; i < kFigures; ++i) {
        const float x = -0.9f + 0.18f * static_cast<float>(i % 10);
        const float y = -0.9f + 0.18f * static_cast<float>(i / 10);
        const Mat4 world = Mat4::Compose(Vec3{0.05f, 0.05f, 0.05f}, Mat3::Identity(), Vec3{x, y, 0.5f});
        scene.models->ApplyAnim(figure, 0, walk, 0.02f * static_cast<float>(frame + i), poses[static_cast<size_t>(i)],
                                1.0f, -1);
        scene.models->DrawModel(figure, world, poses[static_cast<size_t>(i)]);
      }
    });
    ++frame;
  });
  state.counters["models_per_second"] = fps * kFigures;
  state.counters["models_per_60hz_frame"] = fps * kFigures / 60.0;
}
BENCHMARK(BM_FiguresPerFrame)->Iterations(kFigureFrames)->Unit(benchmark::kMillisecond);

}  // namespace
