/*
 * Gives each collision shape its class description, its ODE geometry and, for most shapes, its
 * mass, live resize and outline drawing, all built on ColGeom. Sphere, box, capsule and cylinder
 * sizes pass through CheckedSize, with Scale() when the shape is made or weighed and with the
 * resize factor when it is resized. Every ODE call goes through ode_gate. The plane and the mesh
 * refuse bad input with Refuse and a null geometry. The mesh also keeps the scaled buffers ODE
 * reads in place, its trimesh data and a mass cached when the shape is made.
 */
#include <algorithm>

#include "core/base/log.h"
#include "core/files/stream.h"
#include "core/interfaces/draw_interface.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "sim/physics/geometries/col_geom.h"
#include "sim/physics/geometries/plane_value.h"
#include "sim/physics/server/ode_convert.h"

namespace {

// Segment count for every sphere, cylinder and sphere-sector outline drawn below.
constexpr int32_t kSegments = 16;

}  // namespace

// ---- sphere ----

void ColSphere::Describe(ClassInfo& info) {
  info.SetBaseClassName("colgeom");
  BindFloat(info, "Radius", &ColSphere::radius);
}

dGeomID ColSphere::CreateShape(dSpaceID space) { return ode_gate::CreateSphere(space, CheckedSize(radius, Scale())); }

bool ColSphere::ComputeMass(dMass& out) { return ode_gate::SphereMass(out, Density(), CheckedSize(radius, Scale())); }

// Resizes by factor, not Scale(). The geometry is resized either way, and the result only says
// whether the new radius reached kMinWorldSize.
bool ColSphere::Resize(float factor) {
  const float r = CheckedSize(radius, factor);
  ode_gate::ResizeSphere(geom_, r);
  return r >= kMinWorldSize;
}

void ColSphere::RenderBounds() {
  if (DrawInterface* draw = BeginDraw(true)) {
    draw->DrawSphere(Vec3{}, radius, LineColor(), FillColor(), kSegments);
    EndDraw(draw);
  }
}

// ---- box ----

void ColBox::Describe(ClassInfo& info) {
  info.SetBaseClassName("colgeom");
  BindVec3(info, "Extents", &ColBox::extents);
}

Vec3 ColBox::Sides(float factor) {
  return {CheckedSize(extents.x, factor), CheckedSize(extents.y, factor), CheckedSize(extents.z, factor)};
}

dGeomID ColBox::CreateShape(dSpaceID space) { return ode_gate::CreateBox(space, Sides(Scale())); }

bool ColBox::ComputeMass(dMass& out) { return ode_gate::BoxMass(out, Density(), Sides(Scale())); }

bool ColBox::Resize(float factor) {
  const Vec3 sides = Sides(factor);
  ode_gate::ResizeBox(geom_, sides);
  // The box is judged by its smallest side: sides 2, 0.001 and 3 pass only if 0.001 reaches
  // kMinWorldSize.
  return std::min({sides.x, sides.y, sides.z}) >= kMinWorldSize;
}

void ColBox::RenderBounds() {
  if (DrawInterface* draw = BeginDraw(true)) {
    draw->DrawAABB(Aabb::FromCenterSize(Vec3{}, extents.x, extents.y, extents.z), LineColor(), FillColor());
    EndDraw(draw);
  }
}

// ---- capsule ----

void ColCapsule::Describe(ClassInfo& info) {
  info.SetBaseClassName("colgeom");
  BindFloat(info, "Height", &ColCapsule::height);
  BindFloat(info, "Radius", &ColCapsule::radius);
}

float ColCapsule::Length(float factor) {
  // Height includes both caps, so the straight part is Height minus two radii. Checked sizes 3 and
  // 1 give 1, while 1.5 and 1 give -0.5, which is refused and replaced by 0.
  const float length = CheckedSize(height, factor) - 2.0f * CheckedSize(radius, factor);
  if (length >= 0.0f) return length;
  Refuse(kBadSize, "its Height is less than its two caps (2 Radius); its cylinder part is taken as 0 long");
  return 0.0f;
}

dGeomID ColCapsule::CreateShape(dSpaceID space) {
  // Scale() is read once so the radius and the length derived from it use the same factor.
  const float s = Scale();
  return ode_gate::CreateCapsule(space, CheckedSize(radius, s), Length(s));
}

bool ColCapsule::ComputeMass(dMass& out) {
  const float s = Scale();
  return ode_gate::CapsuleMass(out, Density(), CheckedSize(radius, s), Length(s));
}

bool ColCapsule::Resize(float factor) {
  const float r = CheckedSize(radius, factor);
  ode_gate::ResizeCapsule(geom_, r, Length(factor));
  return r >= kMinWorldSize;  // a capsule of no length is a sphere
}

void ColCapsule::RenderBounds() {
  if (DrawInterface* draw = BeginDraw(true)) {
    // Drawn in the shape's own units: a cylinder along z centred on the origin, with a sphere
    // sector at each end point.
    const float length = height - 2.0f * radius;
    const Vec3 low{0.0f, 0.0f, -length / 2.0f}, high{0.0f, 0.0f, length / 2.0f};
    draw->DrawCylinder(low, radius, length, LineColor(), FillColor(), false, kSegments);
    draw->DrawSphereSector(low, radius, 0.0f, 360.0f, 90.0f, 90.0f, LineColor(), FillColor(), kSegments);
    draw->DrawSphereSector(high, radius, 0.0f, 360.0f, 0.0f, 90.0f, LineColor(), FillColor(), kSegments);
    EndDraw(draw);
  }
}

// ---- cylinder ----

void ColCylinder::Describe(ClassInfo& info) {
  info.SetBaseClassName("colgeom");
  BindFloat(info, "Height", &ColCylinder::height);
  BindFloat(info, "Radius", &ColCylinder::radius);
}

dGeomID ColCylinder::CreateShape(dSpaceID space) {
  const float s = Scale();
  return ode_gate::CreateCylinder(space, CheckedSize(radius, s), CheckedSize(height, s));
}

bool ColCylinder::ComputeMass(dMass& out) {
  const float s = Scale();
  return ode_gate::CylinderMass(out, Density(), CheckedSize(radius, s), CheckedSize(height, s));
}

bool ColCylinder::Resize(float factor) {
  // The result is true only when both the radius and the height reach kMinWorldSize.
  const float r = CheckedSize(radius, factor), length = CheckedSize(height, factor);
  ode_gate::ResizeCylinder(geom_, r, length);
  return std::min(r, length) >= kMinWorldSize;
}

void ColCylinder::RenderBounds() {
  if (DrawInterface* draw = BeginDraw(true)) {
    draw->DrawCylinder(Vec3{0.0f, 0.0f, -height / 2.0f}, radius, height, LineColor(), FillColor(), true, kSegments);
    EndDraw(draw);
  }
}

// ---- plane ----

void ColPlane::Describe(ClassInfo& info) {
  info.SetBaseClassName("colgeom");
  BindPlane(info, "Plane", &ColPlane::plane);
}

dGeomID ColPlane::CreateShape(dSpaceID space) {
  // Normalises a copy, so the bound field keeps its values as edited. The !(length > 0) test below
  // refuses a NaN length as well as zero.
  Plane p = plane;
  const float length = p.Normal().Length();
  if (!(length > 0.0f) || !IsFinite(length) || !IsFinite(p.d)) {
    Refuse(kNoShape, "its plane has no normal (a, b and c are 0) or is not finite; no plane is made");
    return nullptr;
  }
  p.Normalize();
  // ODE's plane is a·x + b·y + c·z = offset. The offset sent is -d times Scale(), computed in
  // double, and ode_gate returns null for one past kWorldBound.
  dGeomID made = ode_gate::CreatePlane(space, p.Normal(), -static_cast<double>(p.d) * Scale());
  if (!made) Refuse(kNoShape, "its plane lies beyond the world's bound (1e6 world units from the origin); no plane is made");
  return made;
}

// ---- mesh ----

ColMesh::~ColMesh() { ReleaseWorldObject(); }

void ColMesh::Describe(ClassInfo& info) { info.SetBaseClassName("colgeom"); }

// With 3 vertices, indices {0, 1, 3} fail on 3, and 7 indices fail as not whole triangles. The
// vertex count is widened to int64 for the comparison.
bool ColMesh::ValidTriangles() const {
  if (indices.empty() || indices.size() % 3 != 0) return false;
  const auto count = static_cast<int64_t>(vertices.size());
  return std::all_of(indices.begin(), indices.end(), [count](int32_t index) { return index >= 0 && index < count; });
}

dGeomID ColMesh::CreateShape(dSpaceID space) {
  const float factor = Scale() * HostScaleX();
  // Vertices are tested after scaling by Scale() times HostScaleX(), so a mesh that fits unscaled
  // may still lie past kWorldBound. InWorld is also false for NaN.
  const bool in_world = std::all_of(vertices.begin(), vertices.end(), [factor](const Vec3& v) { return InWorld(v * factor); });
  if (!ValidTriangles() || !in_world) {
    Refuse(kNoShape, "its triangles are missing, not whole, name vertices it does not have, or its vertices "
                     "are not finite or lie beyond the world's bound (1e6 world units from the origin); no mesh is made");
    return nullptr;
  }
  // ODE reads these member buffers in place while the mesh lives, so they are rebuilt here and not
  // built as locals. Four vertices give twelve floats, x, y and z in turn.
  scaled_.clear();
  for (const Vec3& v : vertices) {
    for (float c : {v.x, v.y, v.z}) scaled_.push_back(c * factor);
  }
  world_indices_.assign(indices.begin(), indices.end());
  dGeomID geom = ode_gate::CreateMesh(space, scaled_.data(), static_cast<int>(vertices.size()), world_indices_.data(),
                                      static_cast<int>(world_indices_.size()), data_);
  // The mass is worked out once, from the geometry just made; ComputeMass only returns this cached
  // copy.
  has_mass_ = ode_gate::MeshMass(mass_, Density(), geom);
  return geom;
}

bool ColMesh::ComputeMass(dMass& out) {
  if (!has_mass_) return false;
  out = mass_;
  return true;
}

// The base release runs before the trimesh data is destroyed, and the handle is nulled so a second
// call destroys nothing. The destructor calls this itself, since a virtual call made from a base
// destructor cannot reach an override.
void ColMesh::ReleaseWorldObject() {
  ColGeom::ReleaseWorldObject();
  if (data_) dGeomTriMeshDataDestroy(data_);
  data_ = nullptr;
}

void ColMesh::RenderBounds() {
  DrawInterface* draw = BeginDraw(false);
  if (!draw) return;
  const uint32_t fill = FillColor(), line = LineColor();
  const auto count = static_cast<int64_t>(vertices.size());
  // Only whole triangles are drawn: with 7 indices, i takes 0 and 3 and the last index is left
  // out. A triangle naming a missing vertex is skipped.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const int32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
    const Vec3 &pa = vertices[static_cast<size_t>(a)], &pb = vertices[static_cast<size_t>(b)],
               &pc = vertices[static_cast<size_t>(c)];
    draw->FillTriangle3D(pa, pb, pc, fill, fill, fill);
    draw->DrawLine3D(pa, pb, line, line);
    draw->DrawLine3D(pb, pc, line, line);
    draw->DrawLine3D(pc, pa, line, line);
  }
  draw->Flush();
}

void ColMesh::WriteBinaryData(OutStream& out) {
  // Layout: an int32 count, that many int32 indices, then the vertices as WriteVec3Array writes
  // them. ReadBinaryData reads them back in this order.
  out.WriteI32(static_cast<int32_t>(indices.size()));
  for (int32_t index : indices) out.WriteI32(index);
  WriteVec3Array(out, vertices);
}

bool ColMesh::ReadBinaryData(InStream& in) {
  int32_t count = 0;
  if (!ReadListCount(in, 4, count)) return false;
  std::vector<int32_t> read;
  for (int32_t i = 0; i < count; ++i) {  // grown as read: a count that lies runs short first
    int32_t index = 0;
    if (!ReadI32(in, index)) return false;
    read.push_back(index);
  }
  std::vector<Vec3> points;
  if (!ReadVec3Array(in, points)) return false;
  // The members are replaced only after both lists were read whole, so a failed read leaves the
  // mesh as it was.
  indices = std::move(read);
  vertices = std::move(points);
  return true;
}
