/*
 * Builds the sky dome, cloud plane and sun's disc from coloured XYZDUV vertices, and the ground
 * from lit XYZNUV vertices. Each is one mesh over its whole geometry, written as a geometry file
 * and a model text. WriteSkyExports builds all four models, then writes two files each.
 */
#include "mediasrc/models/sky_export.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>

#include "mediasrc/models/export_bytes.h"

namespace mediasrc {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Vertex writes 24 bytes (three floats, a u32 ARGB colour, two floats) and LitVertex writes 32.
// One Geometry must use one kind only, the kind its model text names.
struct Geometry {
  std::vector<uint8_t> indices, vertices;
  uint32_t count = 0;  // vertices
  uint32_t index_count = 0;

  void Vertex(double x, double y, double z, uint32_t argb, double u, double v) {
    Bytes out(vertices);
    out.F32(static_cast<float>(x));
    out.F32(static_cast<float>(y));
    out.F32(static_cast<float>(z));
    out.U32(argb);
    out.F32(static_cast<float>(u));
    out.F32(static_cast<float>(v));
    ++count;
  }
  // An XYZNUV vertex: a lit one, with its normal instead of a colour.
  void LitVertex(double x, double y, double z, const double normal[3], double u, double v) {
    Bytes out(vertices);
    for (double c : {x, y, z, normal[0], normal[1], normal[2], u, v}) out.F32(static_cast<float>(c));
    ++count;
  }
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    Bytes out(indices);
    for (uint32_t i : {a, b, c}) out.U16(static_cast<uint16_t>(i));
    index_count += 3;
  }
  // The quad a b c d (in order round its rim) as two triangles wound alike.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
};

// Blends the RGB bytes linearly and rounds, always with full alpha, for t from 0 to 1. A channel
// going from 0x40 to 0xC0 at t = 0.5 gives 0x80.
uint32_t Mix(uint32_t from, uint32_t to, double t) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const double a = (from >> shift) & 255, b = (to >> shift) & 255;
    out |= static_cast<uint32_t>(std::lround(a + (b - a) * t)) << shift;
  }
  return out;
}

// Rings of 24 vertices at these elevations (degrees), then one vertex at the zenith.
Geometry Dome() {
  constexpr double kRadius = 4000.0;
  constexpr int kSegments = 24;
  const double rings[] = {-30, -10, 0, 10, 22, 36, 52, 70};
  constexpr int kRings = static_cast<int>(std::size(rings));
  Geometry g;
  for (int r = 0; r < kRings; ++r) {
    const double elevation = rings[r] * kPi / 180.0;
    // The weight is sin(elevation) floored at 0. So the rings at -30, -10 and 0 degrees take the
    // horizon colour, and the 70-degree ring takes about 0.94 of the way to the zenith colour.
    const uint32_t color = Mix(kSkyHorizonColor, kSkyZenithColor, std::max(0.0, std::sin(elevation)));
    for (int s = 0; s < kSegments; ++s) {
      const double azimuth = 2.0 * kPi * s / kSegments;
      const double flat = kRadius * std::cos(elevation);
      g.Vertex(flat * std::cos(azimuth), flat * std::sin(azimuth), kRadius * std::sin(elevation), color,
               static_cast<double>(s) / kSegments, 1.0 - static_cast<double>(r) / kRings);
    }
  }
  // The zenith is vertex 192, after eight rings of 24.
  const uint32_t zenith = g.count;
  g.Vertex(0, 0, kRadius, kSkyZenithColor, 0.5, 0.0);
  for (uint32_t r = 0; r + 1 < kRings; ++r) {
    for (uint32_t s = 0; s < kSegments; ++s) {
      // (s + 1) % kSegments joins the last column to the first with no repeated vertex. On the +x
      // side the first edge points up and the second up and along +y, so each quad faces inward,
      // toward the centre.
      const uint32_t next = (s + 1) % kSegments;
      g.Quad(r * kSegments + s, (r + 1) * kSegments + s, (r + 1) * kSegments + next, r * kSegments + next);
    }
  }
  const uint32_t top = (kRings - 1) * kSegments;
  // The fan adds 24 triangles to the 168 quads: 360 triangles in all, 1080 indices.
  for (uint32_t s = 0; s < kSegments; ++s) g.Triangle(top + s, zenith, top + (s + 1) % kSegments);
  return g;
}

// A 9 x 9 grid; the alpha falls from the middle to 0 at the rim.
Geometry Plane() {
  constexpr double kHalf = 8000.0;
  constexpr double kHeight = 1500.0;
  constexpr int kCells = 8;
  constexpr double kTiles = 8.0;
  Geometry g;
  for (int j = 0; j <= kCells; ++j) {
    for (int i = 0; i <= kCells; ++i) {
      const double u = static_cast<double>(i) / kCells, v = static_cast<double>(j) / kCells;
      const double x = (2 * u - 1) * kHalf, y = (2 * v - 1) * kHalf;
      const double rim = std::min(1.0, std::sqrt(x * x + y * y) / kHalf);
      // Alpha stays 255 out to a third of the half-width and reaches 0 at the rim. So it is 255 at
      // x = 2000, 191 at x = 4000, and 0 at the edge middles and the corners.
      const auto alpha = static_cast<uint32_t>(std::lround(255.0 * std::min(1.0, 1.5 * (1.0 - rim))));
      // The RGB is white, so the vertices only fade the cloud texture, which repeats 8 times
      // across.
      g.Vertex(x, y, kHeight, (alpha << 24) | 0x00FFFFFFu, u * kTiles, v * kTiles);
    }
  }
  constexpr uint32_t kRow = kCells + 1;
  for (uint32_t j = 0; j < kCells; ++j) {
    for (uint32_t i = 0; i < kCells; ++i) {
      const uint32_t a = j * kRow + i;
      g.Quad(a, a + kRow, a + kRow + 1, a + 1);  // wound to face down
    }
  }
  return g;
}

Geometry Sun() {
  constexpr double kHalf = 40.0;
  Geometry g;
  // An 80-wide opaque white square with v = 1 on its -y edge; 0, 1, 2, 3 run counter-clockwise
  // seen from +z.
  g.Vertex(-kHalf, -kHalf, 0, 0xFFFFFFFFu, 0, 1);
  g.Vertex(kHalf, -kHalf, 0, 0xFFFFFFFFu, 1, 1);
  g.Vertex(kHalf, kHalf, 0, 0xFFFFFFFFu, 1, 0);
  g.Vertex(-kHalf, kHalf, 0, 0xFFFFFFFFu, 0, 0);
  g.Quad(0, 1, 2, 3);
  return g;
}

// A square 60 wide at z = 0 about the origin in 6 x 6 cells, facing up, its "ground.tga"
// tiled every 4 units.
Geometry Ground() {
  constexpr double kHalf = 30.0;
  constexpr int kCells = 6;
  constexpr double kTile = 4.0;
  constexpr double kUp[3] = {0.0, 0.0, 1.0};
  Geometry g;
  for (int j = 0; j <= kCells; ++j) {
    for (int i = 0; i <= kCells; ++i) {
      const double x = (2.0 * i / kCells - 1) * kHalf, y = (2.0 * j / kCells - 1) * kHalf;
      // Repeats the texture every 4 units, 15 times across. v runs against y, so the corner (30,
      // 30) gets (7.5, -7.5).
      g.LitVertex(x, y, 0, kUp, x / kTile, -y / kTile);
    }
  }
  constexpr uint32_t kRow = kCells + 1;
  for (uint32_t j = 0; j < kCells; ++j) {
    for (uint32_t i = 0; i < kCells; ++i) {
      const uint32_t a = j * kRow + i;
      g.Quad(a, a + 1, a + kRow + 1, a + kRow);  // counter-clockwise seen from above
    }
  }
  return g;
}

// One material and one mesh over all the vertices; the material's lines come as they are.
ModelExport Export(const std::string& name, const std::string& what, const std::string& material,
                   const char* vertex_type, const Geometry& g) {
  ModelExport out{name, "", GeometryFile(g.indices, g.vertices)};
  out.tbm = "// " + what + ", as exported.\nJModel \"" + name + "\"\n{\n    GeomFile = \"" + name + ".tbg\";\n";
  // The material is spliced in verbatim, so each line carries its own indent and newline. An empty
  // string, as the dome's, leaves an empty material.
  out.tbm += "    JMaterial \"" + name + "\"\n    {\n" + material + "    }\n";
  out.tbm += "    JMesh \"" + name + "\"\n    {\n        Material = \"" + name + "\";\n";
  out.tbm += std::string("        VertexType = \"") + vertex_type + "\";\n        FirstVByte = 0;\n";
  out.tbm += "        NumVertices = " + std::to_string(g.count) + ";\n        FirstIndex = 0;\n";
  out.tbm += "        NumIndices = " + std::to_string(g.index_count) + ";\n    }\n}\n";
  return out;
}

std::string Texture(const std::string& file) { return "        DiffuseMap = \"" + file + "\";\n"; }

}  // namespace

std::vector<ModelExport> MakeSkyExports() {
  return {Export("skydome", "The sky dome", "", "XYZDUV", Dome()),
          Export("skyplane", "The cloud plane", Texture("clouds.tga"), "XYZDUV", Plane()),
          Export("sun", "The sun's disc", Texture("sun.tga"), "XYZDUV", Sun())};
}

ModelExport MakeGroundExport() {
  // The ground alone names a shader, and its vertices are the lit kind with normals.
  return Export("ground", "The ground", "        Shader = \"model_lit\";\n" + Texture("ground.tga"), "XYZNUV", Ground());
}

bool WriteSkyExports(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::filesystem::path base(folder);
  std::vector<ModelExport> models = MakeSkyExports();
  // The ground is written with the sky models, eight files in all, stopping at the first failed
  // write.
  models.push_back(MakeGroundExport());
  for (const ModelExport& model : models) {
    if (!WriteFile(base / (model.name + ".tbm"), model.tbm.data(), model.tbm.size()) ||
        !WriteFile(base / (model.name + ".tbg"), model.tbg.data(), model.tbg.size())) {
      return false;
    }
  }
  return true;
}

}  // namespace mediasrc
