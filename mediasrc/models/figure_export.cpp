/*
 * Builds the demo figure from two constant tables. Each part's box goes into one shared index
 * block and one vertex block, and the model text names the range it took; the bones are written
 * from their table by recursion. Figure and host use the same ranges and differ only in name and
 * cloth colour. The animations are sampled key functions packed as TVAN chunks, and everything is
 * built in memory before the first file is written.
 */
#include "mediasrc/models/figure_export.h"

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "mediasrc/models/export_bytes.h"

namespace mediasrc {
namespace {

using Vec = std::array<float, 3>;
using Rot = std::array<float, 4>;  // x, y, z, w

struct Bone {
  const char* name;
  const char* parent;  // null for the root
  Vec rest;            // position relative to the parent
};
// Parents are found by name: kBones[0] is written as the root and each other bone under the bone
// its parent names, so a bone whose parent matches no name is left out.
constexpr Bone kBones[] = {
    {"hips", nullptr, {0.0f, 0.0f, 0.95f}},  {"spine", "hips", {0.0f, 0.0f, 0.05f}},
    {"head", "spine", {0.0f, 0.0f, 0.55f}},  {"arm_l", "spine", {0.0f, 0.24f, 0.48f}},
    {"arm_r", "spine", {0.0f, -0.24f, 0.48f}}, {"leg_l", "hips", {0.0f, 0.1f, 0.0f}},
    {"leg_r", "hips", {0.0f, -0.1f, 0.0f}},
};

struct Part {
  const char* name;
  const char* host;
  const char* material;
  Vec lo, hi;  // the box in its bone's space
};
// ModelText pairs kParts[i] with the i-th range, which is built in this same order. The legs'
// boxes reach 0.95 down from hips resting at 0.95, so the feet end at z = 0.
constexpr Part kParts[] = {
    {"torso", "spine", "cloth", {-0.1f, -0.18f, 0.0f}, {0.1f, 0.18f, 0.5f}},
    {"head", "head", "skin", {-0.1f, -0.1f, 0.0f}, {0.1f, 0.1f, 0.22f}},
    {"arm_l", "arm_l", "skin", {-0.04f, -0.04f, -0.5f}, {0.04f, 0.04f, 0.0f}},
    {"arm_r", "arm_r", "skin", {-0.04f, -0.04f, -0.5f}, {0.04f, 0.04f, 0.0f}},
    {"leg_l", "leg_l", "cloth", {-0.05f, -0.05f, -0.95f}, {0.05f, 0.05f, 0.0f}},
    {"leg_r", "leg_r", "cloth", {-0.05f, -0.05f, -0.95f}, {0.05f, 0.05f, 0.0f}},
};

constexpr double kPi = 3.14159265358979323846;

Vec Rest(const char* bone) {
  for (const Bone& b : kBones) {
    if (std::strcmp(b.name, bone) == 0) return b.rest;
  }
  return {};
}

struct MeshRange {
  uint32_t first_vbyte, vertices, first_index, indices;
};

// 24 vertices (four a face with its normal) and 36 indices, counted from the box's first
// vertex, every face wound counter-clockwise about its outward normal.
MeshRange AppendBox(const Part& part, Bytes& indices, Bytes& vertices) {
  // Both starts are taken before appending. A vertex is eight floats (32 bytes) and an index is
  // two bytes, so the second box starts at vertex byte 768 and index 36.
  const MeshRange range{static_cast<uint32_t>(vertices.Size()), 24, static_cast<uint32_t>(indices.Size() / 2), 36};
  for (int axis = 0; axis < 3; ++axis) {
    // Side 1 comes first, so face = axis * 2 + (1 - side) numbers +x, -x, +y, -y, +z, -z as 0 to
    // 5.
    for (int side = 1; side >= 0; --side) {
      const int a = axis == 0 ? 1 : 0;
      const int b = axis == 2 ? 1 : 2;
      Vec normal{};
      normal[axis] = side ? 1.0f : -1.0f;
      const int face = axis * 2 + (1 - side);
      for (int corner = 0; corner < 4; ++corner) {
        // Corners 0 to 3 are (u, v) = (0,0), (1,0), (1,1), (0,1), going once round the rim; u and
        // v are also the texture coordinates.
        const int u = corner == 1 || corner == 2, v = corner >= 2;
        Vec p{};
        p[axis] = side ? part.hi[axis] : part.lo[axis];
        p[a] = u ? part.hi[a] : part.lo[a];
        p[b] = v ? part.hi[b] : part.lo[b];
        for (float c : p) vertices.F32(c);
        for (float c : normal) vertices.F32(c);
        vertices.F32(static_cast<float>(u));
        vertices.F32(static_cast<float>(v));
      }
      // (a, b) spans the face with a x b along +axis for x and z, -axis for y.
      const bool along = (axis == 1) ? !side : side;
      const int order[2][6] = {{0, 2, 1, 0, 3, 2}, {0, 1, 2, 0, 2, 3}};
      for (int i : order[along ? 1 : 0]) indices.U16(static_cast<uint16_t>(face * 4 + i));
    }
  }
  return range;
}

std::string VecText(const Vec& v) { return "{" + Number(v[0]) + ", " + Number(v[1]) + ", " + Number(v[2]) + "}"; }

void BoneText(const Bone& bone, const std::string& pad, std::string& out) {
  out += pad + "JBone \"" + bone.name + "\"\n" + pad + "{\n" + pad + "    Pos = " + VecText(bone.rest) + ";\n";
  for (const Bone& child : kBones) {
    if (child.parent && std::strcmp(child.parent, bone.name) == 0) BoneText(child, pad + "    ", out);
  }
  out += pad + "}\n";
}

// The figure's object tree under the model name given, its clothes of that colour's texture.
std::string ModelText(const std::vector<MeshRange>& ranges, const std::string& name, const char* cloth_colour) {
  std::string out = "// The demo figure's object tree, as exported.\nJModel \"" + name + "\"\n{\n    GeomFile = \"" + name + ".tbg\";\n";
  BoneText(kBones[0], "    ", out);
  // Each material lit and depth-tested by the model shader, coloured by a texture of its colour.
  struct MaterialText {
    const char* name;
    const char* colour;
  };
  for (const MaterialText& m : {MaterialText{"skin", "0xffe0b090"}, MaterialText{"cloth", cloth_colour}}) {
    // Only the cloth map follows the model name, so the host's materials read "host_cloth.tga" and
    // "figure_skin.tga".
    const std::string map = std::string(m.name) == "cloth" ? name : "figure";
    out += std::string("    JMaterial \"") + m.name + "\"\n    {\n        Shader = \"model_lit\";\n" +
           "        DiffuseMap = \"" + map + "_" + m.name + ".tga\";\n        DiffuseColor = " + m.colour + ";\n    }\n";
  }
  for (size_t i = 0; i < ranges.size(); ++i) {
    const Part& part = kParts[i];
    const MeshRange& r = ranges[i];
    out += std::string("    JMesh \"") + part.name + "\"\n    {\n";
    out += std::string("        Material = \"") + part.material + "\";\n";
    out += "        FirstVByte = " + std::to_string(r.first_vbyte) + ";\n";
    out += "        NumVertices = " + std::to_string(r.vertices) + ";\n";
    out += "        FirstIndex = " + std::to_string(r.first_index) + ";\n";
    out += "        NumIndices = " + std::to_string(r.indices) + ";\n";
    out += std::string("        HostBone = \"") + part.host + "\";\n    }\n";
  }
  return out + "}\n";
}

// Half the angle in radians is degrees * pi / 360. So 30 degrees gives 0.2588 times the axis and w
// = 0.9659, and 0 degrees gives {0, 0, 0, 1}, no turn.
Rot Turn(const Vec& axis, double degrees) {
  const double half = degrees * kPi / 360.0;
  const float s = static_cast<float>(std::sin(half));
  return {axis[0] * s, axis[1] * s, axis[2] * s, static_cast<float>(std::cos(half))};
}

struct Track {
  std::string bone;
  std::vector<std::pair<float, Vec>> positions;
  std::vector<std::pair<float, Rot>> rotations;
};

// Each track holds the bone name, then a u16 0, then sixteen floats with 1 at 0, 5, 10 and 15 (a 4
// x 4 identity). After that come positions and rotations, each as a u32 count, all its times, then
// all its values.
void WriteTrack(const Track& track, Bytes& out) {
  out.Text(track.bone);
  out.U16(0);
  for (int i = 0; i < 16; ++i) out.F32(i % 5 == 0 ? 1.0f : 0.0f);
  out.U32(static_cast<uint32_t>(track.positions.size()));
  for (const auto& key : track.positions) out.F32(key.first);
  for (const auto& key : track.positions) {
    for (float c : key.second) out.F32(c);
  }
  out.U32(static_cast<uint32_t>(track.rotations.size()));
  for (const auto& key : track.rotations) out.F32(key.first);
  for (const auto& key : track.rotations) {
    for (float c : key.second) out.F32(c);
  }
  out.U32(0);  // no scale keys: the bones keep their own scale
  out.U32(0);  // no visibility keys: always shown
}

std::vector<uint8_t> Chunk(float duration, const std::vector<Track>& tracks) {
  std::vector<uint8_t> bytes;
  Bytes out(bytes);
  for (char c : std::string("TVAN")) out.U8(static_cast<uint8_t>(c));
  out.U32(1);
  out.Text("figure");
  out.F32(duration);
  out.U32(static_cast<uint32_t>(tracks.size()));
  for (const Track& track : tracks) WriteTrack(track, out);
  return bytes;
}

// Keys at the times of f(t), for t = 0, step, ..., duration.
template <class T>
std::vector<std::pair<float, T>> Keys(float duration, float step, const std::function<T(double)>& f) {
  std::vector<std::pair<float, T>> keys;
  // Rounding lets a quotient just under a whole number count: 1 / 0.25 gives keys at 0, 0.25, 0.5,
  // 0.75 and 1. Each time is i * step, not a running sum.
  const int count = static_cast<int>(std::lround(duration / step));
  for (int i = 0; i <= count; ++i) keys.emplace_back(static_cast<float>(i * step), f(i * step));
  return keys;
}

// Swings about y, the side axis of a figure facing +x, by amplitude * sin(2 pi t + phase) degrees,
// one cycle a second, so the loop closes. A phase of pi swings the other way: at 0.25 s leg_l is
// at 30 and leg_r at -30.
Track Swing(const char* bone, double amplitude, double phase) {
  Track track{bone, {{0.0f, Rest(bone)}}, {}};
  track.rotations = Keys<Rot>(1.0f, 0.25f, [&](double t) {
    return Turn({0.0f, 1.0f, 0.0f}, amplitude * std::sin(2 * kPi * t + phase));
  });
  return track;
}

// A bone held in its rest place. Each animation keys every bone that the other moves, so
// whichever plays last leaves no bone where the other had put it: a figure that stops
// walking stands with its legs together, one that starts walking looks ahead.
Track Still(const char* bone) { return {bone, {{0.0f, Rest(bone)}}, {{0.0f, Turn({0.0f, 0.0f, 1.0f}, 0)}}}; }

std::vector<uint8_t> Walk() {
  Track hips{"hips", {}, {{0.0f, Turn({0.0f, 0.0f, 1.0f}, 0)}}};
  // The hips bob twice a second, once per step: 0.95 at 0, 0.98 at 0.25, and 0.95 again at 0.5.
  hips.positions = Keys<Vec>(1.0f, 0.25f, [](double t) {
    return Vec{0.0f, 0.0f, 0.95f + static_cast<float>(0.03 * std::fabs(std::sin(2 * kPi * t)))};
  });
  // Each leg swings against the other leg and against the arm on its own side.
  return Chunk(1.0f, {hips, Swing("leg_l", 30, 0), Swing("leg_r", 30, kPi), Swing("arm_l", 25, kPi),
                      Swing("arm_r", 25, 0), Still("spine"), Still("head")});
}

std::vector<uint8_t> Idle() {
  Track spine{"spine", {}, {{0.0f, Turn({1.0f, 0.0f, 0.0f}, 0)}}};
  // Keyed every 0.5 s, the spine's height runs 0.05, 0.06, 0.05, 0.04, 0.05; the head's turn runs
  // 0, 20, 0, -20, 0 degrees.
  spine.positions = Keys<Vec>(2.0f, 0.5f, [](double t) {
    return Vec{0.0f, 0.0f, 0.05f + static_cast<float>(0.01 * std::sin(kPi * t))};
  });
  Track head{"head", {{0.0f, Rest("head")}}, {}};
  head.rotations = Keys<Rot>(2.0f, 0.5f, [](double t) { return Turn({0.0f, 0.0f, 1.0f}, 20 * std::sin(kPi * t)); });
  return Chunk(2.0f, {spine, head, Still("hips"), Still("leg_l"), Still("leg_r"), Still("arm_l"), Still("arm_r")});
}

}  // namespace

FigureExport MakeFigureExport() {
  FigureExport result;
  std::vector<uint8_t> index_bytes, vertex_bytes;
  Bytes indices(index_bytes), vertices(vertex_bytes);
  std::vector<MeshRange> ranges;
  for (const Part& part : kParts) ranges.push_back(AppendBox(part, indices, vertices));
  result.tbm = ModelText(ranges, "figure", "0xff3050a0");
  result.host_tbm = ModelText(ranges, "host", "0xff408838");
  result.tbg = GeometryFile(index_bytes, vertex_bytes);
  result.walk = Walk();
  result.idle = Idle();
  return result;
}

bool WriteFigureExport(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const FigureExport figure = MakeFigureExport();
  const std::filesystem::path base(folder);
  // The && chain stops at the first failed write, leaving any earlier files written. The one
  // geometry block goes out as both host.tbg and figure.tbg.
  return WriteFile(base / "figure.tbm", figure.tbm.data(), figure.tbm.size()) &&
         WriteFile(base / "host.tbm", figure.host_tbm.data(), figure.host_tbm.size()) &&
         WriteFile(base / "host.tbg", figure.tbg.data(), figure.tbg.size()) &&
         WriteFile(base / "figure.tbg", figure.tbg.data(), figure.tbg.size()) &&
         WriteFile(base / "figure_walk.raw", figure.walk.data(), figure.walk.size()) &&
         WriteFile(base / "figure_idle.raw", figure.idle.data(), figure.idle.size());
}

}  // namespace mediasrc
