/*
 * Builds the crate and ball as meshes of lit XYZNUV vertices. Each model text adds a bone "body",
 * a body "rigid" hosted by it, and the collision shape text it is given. The floor gets an empty
 * geometry file and a plane only. All models are built first, then written two files each.
 */
#include "mediasrc/models/physics_export.h"

#include <cmath>
#include <filesystem>

#include "mediasrc/models/export_bytes.h"

namespace mediasrc {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Each vertex is eight floats (32 bytes) and each index is 16 bits, so a mesh must stay under
// 65536 vertices; the ball uses 153.
struct Mesh {
  std::vector<uint8_t> indices, vertices;
  uint32_t count = 0, index_count = 0;

  void Vertex(const double p[3], const double n[3], double u, double v) {
    Bytes out(vertices);
    for (double c : {p[0], p[1], p[2], n[0], n[1], n[2], u, v}) out.F32(static_cast<float>(c));
    ++count;
  }
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    Bytes out(indices);
    for (uint32_t i : {a, b, c}) out.U16(static_cast<uint16_t>(i));
    index_count += 3;
  }
};

// Six faces of four vertices, each wound counter-clockwise seen from outside.
Mesh Cube(double half) {
  Mesh m;
  for (int axis = 0; axis < 3; ++axis) {
    for (double sign : {1.0, -1.0}) {
      double n[3] = {0, 0, 0}, u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
      n[axis] = sign;
      u[(axis + 1) % 3] = 1.0;
      // u is the next axis and v is the one after it times sign. Each axis is the cross product of
      // the two after it, so u x v = sign * axis = n; for the -z face, u = x and v = -y.
      v[(axis + 2) % 3] = sign;  // u x v points along the normal
      const uint32_t first = m.count;
      for (int corner = 0; corner < 4; ++corner) {
        // The corners (a, b) go (-1,-1), (1,-1), (1,1), (-1,1) round the rim, counter-clockwise
        // about n. The -z face's first corner is half * (-1, 1, -1).
        const double a = corner == 1 || corner == 2 ? 1.0 : -1.0, b = corner >= 2 ? 1.0 : -1.0;
        const double p[3] = {half * (n[0] + a * u[0] + b * v[0]), half * (n[1] + a * u[1] + b * v[1]),
                             half * (n[2] + a * u[2] + b * v[2])};
        m.Vertex(p, n, (a + 1) / 2, (b + 1) / 2);
      }
      m.Triangle(first, first + 1, first + 2);
      m.Triangle(first, first + 2, first + 3);
    }
  }
  return m;
}

// Rings from pole to pole; the seam's vertices doubled for the texture.
Mesh Sphere(double radius) {
  constexpr int kSegments = 16, kRings = 8;
  Mesh m;
  // There are nine rings of 17 vertices, with the polar angle measured from +z. Column 16 repeats
  // column 0's place with u = 1, so the texture does not wrap back across the seam. Every vertex
  // of rings 0 and 8 sits on a pole.
  for (int r = 0; r <= kRings; ++r) {
    const double polar = kPi * r / kRings;
    for (int s = 0; s <= kSegments; ++s) {
      const double azimuth = 2 * kPi * s / kSegments;
      const double n[3] = {std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar)};
      const double p[3] = {radius * n[0], radius * n[1], radius * n[2]};
      m.Vertex(p, n, static_cast<double>(s) / kSegments, static_cast<double>(r) / kRings);
    }
  }
  constexpr uint32_t kRow = kSegments + 1;
  for (uint32_t r = 0; r < kRings; ++r) {
    for (uint32_t s = 0; s < kSegments; ++s) {
      const uint32_t a = r * kRow + s;
      // The cells give 256 triangles and 768 indices, counter-clockwise seen from outside. On the
      // +x side, a to a + kRow points down and a to a + kRow + 1 points down and along +y, so
      // their cross product points out. At the poles, one triangle of each pair has no area.
      m.Triangle(a, a + kRow, a + kRow + 1);
      m.Triangle(a, a + kRow + 1, a + 1);
    }
  }
  return m;
}

ModelExport Export(const std::string& name, const std::string& what, const Mesh& m, const std::string& shape) {
  ModelExport out{name, "", GeometryFile(m.indices, m.vertices)};
  std::string& t = out.tbm;
  t = "// " + what + ", as exported.\nJModel \"" + name + "\"\n{\n    GeomFile = \"" + name + ".tbg\";\n";
  t += "    JBone \"body\"\n    {\n        Pos = {0, 0, 0};\n    }\n";
  t += "    JMaterial \"" + name + "\"\n    {\n        Shader = \"model_lit\";\n";
  t += "        DiffuseMap = \"" + name + ".tga\";\n    }\n";
  t += "    JMesh \"" + name + "\"\n    {\n        Material = \"" + name + "\";\n        VertexType = \"XYZNUV\";\n";
  t += "        FirstVByte = 0;\n        NumVertices = " + std::to_string(m.count) + ";\n        FirstIndex = 0;\n";
  t += "        NumIndices = " + std::to_string(m.index_count) + ";\n        HostBone = \"body\";\n    }\n";
  t += "    // The physics template: a body driving the bone, and its shape.\n";
  // The shape text must be whole indented lines. It goes last, after the body "rigid" that its
  // Host names.
  t += "    PhysBody \"rigid\"\n    {\n        HostBone = \"body\";\n    }\n";
  t += shape + "}\n";
  return out;
}

}  // namespace

// No mesh, only the template: the plane z = 0.
ModelExport Floor() {
  // The geometry file holds only two zero counts, eight bytes, but the tbm still names it.
  ModelExport out{"floor", "", GeometryFile({}, {})};
  out.tbm = "// The ground plane of the physics demo, as exported: nothing to draw.\nJModel \"floor\"\n{\n";
  out.tbm += "    GeomFile = \"floor.tbg\";\n    ColPlane \"floor\"\n    {\n    }\n}\n";
  return out;
}

std::vector<ModelExport> MakePhysicsExports() {
  // Cube(0.5) puts the corners at ±0.5, giving a box 1 wide; Sphere(0.4) matches the ColSphere's
  // radius.
  return {Floor(), Export("crate", "A crate of the physics demo", Cube(0.5),
                 "    ColBox \"box\"\n    {\n        Host = \"rigid\";\n        Extents = {1, 1, 1};\n    }\n"),
          Export("ball", "A ball of the physics demo", Sphere(0.4),
                 "    ColSphere \"sphere\"\n    {\n        Host = \"rigid\";\n        Radius = 0.4;\n    }\n")};
}

bool WritePhysicsExports(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::filesystem::path base(folder);
  for (const ModelExport& model : MakePhysicsExports()) {
    if (!WriteFile(base / (model.name + ".tbm"), model.tbm.data(), model.tbm.size()) ||
        !WriteFile(base / (model.name + ".tbg"), model.tbg.data(), model.tbg.size())) {
      return false;
    }
  }
  return true;
}

}  // namespace mediasrc
