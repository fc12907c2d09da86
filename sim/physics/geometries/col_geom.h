#pragma once
// ColGeom and its shapes: collision geometries of the world. Host names a body of the
// geometry's own physics object, else a bone of its model. A geometry hosted by a body
// moves with it at its OffsetTM and, at every push, adds its mass (its material's Density, 5
// without a material) to the body; one hosted by a bone, or by nothing (the model instance's
// root), is placed in the world at OffsetTM times that matrix instead, taking no part in any
// mass. At every pull the geometry takes its world matrix: OffsetTM times its body's
// transform, else the bone's (the root's) matrix. Sizes are engine lengths: the world gets
// them times WorldScale and times the host's x scale; offsets convert with WorldScale like
// every other length. Planes and meshes stay where they were made.
//
// Refused, each logged once: sizes that are negative, not finite or above kMaxWorldSize in the world
// (taken as 0), a capsule
// shorter than its two caps (its cylinder part taken as 0 long), a mass of nothing (a density
// or size of 0), a world size below kMinWorldSize (a capsule's cylinder part aside: the shape
// collides with nothing while it is that small), a plane without a normal, a mesh whose
// triangles are missing or name vertices it does not have, and a plane given a body (it stays
// in place).
#include <ode/ode.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"
#include "core/objects/weak_handle.h"
#include "sim/physics/bodies/phys_entity.h"

class DrawInterface;
class PhysBody;
class PhysMaterial;
class PhysObject;

class ColGeom : public PhysEntity {
  ENGINE_CLASS(ColGeom)

  ~ColGeom() override;
  void Describe(ClassInfo& info) override;  // "Host", "Material", "Position", "Rotation", "OffsetTM"
  void Init() override;                     // finds the host body or bone, and the material
  void Sync(bool pull) override;
  void Create() override;                   // the shape in the server's space, on its body
  void ReleaseWorldObject() override;

  virtual bool IsPlaceable() const { return true; }
  virtual dGeomID CreateShape(dSpaceID space) { (void)space; return nullptr; }
  // The shape's mass at its density, in world units without the host scale; false when it
  // has none.
  virtual bool ComputeMass(dMass& out) { (void)out; return false; }
  // World sizes = sizes x factor. False when one of them is below kMinWorldSize: ODE's
  // collision of such a shape gives contacts that are not numbers, or aborts (a box with a side
  // of 0, or a cylinder of no length, against a cylinder).
  virtual bool Resize(float factor) { (void)factor; return true; }
  // The sizes the mass is made of, at most four, into out; their count.
  virtual int32_t MassInputs(float* out) const { (void)out; return 0; }

  Vec3 GetPosition() const { return world_.Translation(); }
  void SetPosition(const Vec3& position);
  Vec3 GetRotation() const;              // degrees about x, y and z
  void SetRotation(const Vec3& degrees);  // the rotation rows; the translation stays

  dGeomID WorldGeom() const { return geom_; }
  const Mat4& World() const { return world_; }
  PhysBody* HostBody() const;
  PhysMaterial* GetMaterial() const;
  float Density() const;
  PhysObject* OwnObject() const;  // the nearest ancestor that is a physics object; null when none

  Mat4 offset_tm;         // placement relative to the host
  InlineString host;      // a body of the object, else a bone of the model
  InlineString material;  // a PhysMaterial; else the server's default

 protected:
  enum Refusal : uint32_t {
    kBadSize = 1, kNoMass = 2, kNoShape = 4, kPlaneOnBody = 8, kTooSmall = 16, kBadOffset = 32, kBadPlace = 64
  };
  static constexpr double kMinWorldSize = 1e-6;  // world units
  // The size times factor as the world may take it: negative, not finite or above
  // kMaxWorldSize refused, taken as 0.
  float CheckedSize(float size, float factor);
  float HostScaleX() const;  // the host body's x scale, else the world matrix's
  // Sets the draw server up for the shape's debug drawing; null without one.
  DrawInterface* BeginDraw(bool z_test) const;
  void EndDraw(DrawInterface* draw) const;
  uint32_t FillColor() const;
  uint32_t LineColor() const;
  float Scale() const;

  dGeomID geom_ = nullptr;

 private:
  void Push();
  // The push would find nothing changed since the last one on this body: same sizes and
  // factor, scale, offset and density, and the last push gave the body a mass.
  bool PushedAsBefore(const PhysBody& body, float s, float factor, const float (&sizes)[4]) const;
  // sizes: the shape's MassInputs, four at most, the rest 0.
  void AddMassToBody(PhysBody& body, const Vec3& offset, const Mat3& rotation, const float (&sizes)[4]);

  struct SentOffset {  // what the world was last given as the offset
    bool valid = false;
    Mat4 offset_tm;
    float scale = 0.0f;
    Vec3 offset;
    Mat3 rotation;
  };

  struct SentPlace {  // what the world was last given as the place of a geometry without a body
    bool valid = false;
    Mat4 placed;
    float scale = 0.0f;
  };

  struct MassKey {  // what a geometry's mass is made of
    // Density, WorldScale, the shape's sizes (four at most, the rest 0), the offset, the
    // offset's rotation rows.
    float values[18];
  };
  struct CachedMass {
    bool valid = false;
    bool has_mass = false;
    MassKey key{};
    dMass mass{};
  };

  struct SentSize {  // the sizes and factor of the last resize (only this class sets them)
    bool valid = false;
    float factor = 0.0f;
    float sizes[4] = {};
  };

  // What the push and the pull read at every frame comes first, together.
  int32_t sent_enabled_ = -1;  // what the world was last told: 1 enabled, 0 disabled
  bool too_small_ = false;     // the last resize left a world size below kMinWorldSize
  // The body the last push gave this geometry's mass to, null when it gave none (compared
  // only): a body whose geometries all gave it the same masses as last time has the same sum.
  const PhysBody* mass_body_ = nullptr;
  WeakHandle material_handle_;
  WeakHandle host_body_;
  SentSize sent_size_;
  SentOffset sent_;
  CachedMass mass_;
  Mat4 world_;
  int32_t bone_ = -1;
  SentPlace sent_place_;
};

class ColSphere : public ColGeom {
  ENGINE_CLASS(ColSphere)
  void Describe(ClassInfo& info) override;
  void RenderBounds() override;
  dGeomID CreateShape(dSpaceID space) override;
  bool ComputeMass(dMass& out) override;
  bool Resize(float factor) override;
  int32_t MassInputs(float* out) const override {
    out[0] = radius;
    return 1;
  }

  float radius = 100.0f;
};

class ColBox : public ColGeom {
  ENGINE_CLASS(ColBox)
  void Describe(ClassInfo& info) override;
  void RenderBounds() override;
  dGeomID CreateShape(dSpaceID space) override;
  bool ComputeMass(dMass& out) override;
  bool Resize(float factor) override;
  int32_t MassInputs(float* out) const override {
    out[0] = extents.x;
    out[1] = extents.y;
    out[2] = extents.z;
    return 3;
  }

  Vec3 extents{10.0f, 10.0f, 10.0f};

 private:
  Vec3 Sides(float factor);  // Extents x factor, each bounded by CheckedSize
};

// Height includes both caps.
class ColCapsule : public ColGeom {
  ENGINE_CLASS(ColCapsule)
  void Describe(ClassInfo& info) override;
  void RenderBounds() override;
  dGeomID CreateShape(dSpaceID space) override;
  bool ComputeMass(dMass& out) override;
  bool Resize(float factor) override;
  int32_t MassInputs(float* out) const override {
    out[0] = height;
    out[1] = radius;
    return 2;
  }

  float height = 200.0f;
  float radius = 50.0f;

 private:
  // (Height - 2 Radius) x factor; a capsule shorter than its caps is refused, 0.
  float Length(float factor);
};

class ColCylinder : public ColGeom {
  ENGINE_CLASS(ColCylinder)
  void Describe(ClassInfo& info) override;
  void RenderBounds() override;
  dGeomID CreateShape(dSpaceID space) override;
  bool ComputeMass(dMass& out) override;
  bool Resize(float factor) override;
  int32_t MassInputs(float* out) const override {
    out[0] = height;
    out[1] = radius;
    return 2;
  }

  float height = 200.0f;
  float radius = 50.0f;
};

// The points p with a x + b y + c z + d = 0, in engine units.
class ColPlane : public ColGeom {
  ENGINE_CLASS(ColPlane)
  void Describe(ClassInfo& info) override;
  bool IsPlaceable() const override { return false; }
  dGeomID CreateShape(dSpaceID space) override;

  Plane plane{0.0f, 0.0f, 1.0f, 0.0f};
};

// A triangle mesh: three vertex indices a triangle. Its lists travel in the object file's
// binary tail: i32 count and the indices, then i32 count and three f32 a vertex.
class ColMesh : public ColGeom {
  ENGINE_CLASS(ColMesh)
  ~ColMesh() override;
  void Describe(ClassInfo& info) override;
  void RenderBounds() override;
  bool IsPlaceable() const override { return false; }
  dGeomID CreateShape(dSpaceID space) override;
  bool ComputeMass(dMass& out) override;
  void ReleaseWorldObject() override;
  void WriteBinaryData(OutStream& out) override;
  bool ReadBinaryData(InStream& in) override;

  bool ValidTriangles() const;  // whole triangles, every index naming a vertex

  std::vector<Vec3> vertices;
  std::vector<int32_t> indices;

 private:
  std::vector<float> scaled_;           // read by ODE in place while the geometry lives
  std::vector<dTriIndex> world_indices_;
  dTriMeshDataID data_ = nullptr;
  dMass mass_{};
  bool has_mass_ = false;
};
