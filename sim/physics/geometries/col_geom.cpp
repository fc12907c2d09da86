#include "sim/physics/geometries/col_geom.h"

#include <algorithm>
#include <cmath>

#include "core/interfaces/draw_interface.h"
#include "core/interfaces/model_interface.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "sim/physics/bodies/phys_body.h"
#include "sim/physics/bodies/phys_object.h"
#include "sim/physics/server/ode_convert.h"
#include "sim/physics/server/physics_server.h"

namespace {

constexpr float kDefaultDensity = 5.0f;

bool NearIdentity(const Mat3& r) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (!IsNearZero(r.m[i][j] - (i == j ? 1.0 : 0.0))) return false;
    }
  }
  return true;
}

}  // namespace

ColGeom::~ColGeom() { ReleaseWorldObject(); }

void ColGeom::Describe(ClassInfo& info) {
  info.SetBaseClassName("physentity");
  BindString(info, "Host", &ColGeom::host);
  BindString(info, "Material", &ColGeom::material);
  BindVec3Accessor(info, "Position", &ColGeom::GetPosition, &ColGeom::SetPosition);
  BindVec3Accessor(info, "Rotation", &ColGeom::GetRotation, &ColGeom::SetRotation);
  BindMat4(info, "OffsetTM", &ColGeom::offset_tm);
}

void ColGeom::SetPosition(const Vec3& position) {
  world_.m[3][0] = position.x;
  world_.m[3][1] = position.y;
  world_.m[3][2] = position.z;
}

Vec3 ColGeom::GetRotation() const {
  const Vec3 radians = Mat3::FromMat4(world_).ToEuler();
  return {RadToDeg(radians.x), RadToDeg(radians.y), RadToDeg(radians.z)};
}

void ColGeom::SetRotation(const Vec3& degrees) {
  const Mat3 r = Mat3::FromEuler(DegToRad(degrees.x), DegToRad(degrees.y), DegToRad(degrees.z));
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) world_.m[i][j] = r.m[i][j];
  }
}

// The handles are only ever given a body and a material.
PhysBody* ColGeom::HostBody() const { return static_cast<PhysBody*>(host_body_.Get()); }
PhysMaterial* ColGeom::GetMaterial() const { return static_cast<PhysMaterial*>(material_handle_.Get()); }

float ColGeom::Density() const {
  const PhysMaterial* found = GetMaterial();
  return found ? found->density : kDefaultDensity;
}

float ColGeom::Scale() const { return CurrentWorldScale(); }

PhysObject* ColGeom::OwnObject() const {
  JObject* owner = GetParent();
  while (owner && !ObjectCast<PhysObject>(owner)) owner = owner->GetParent();
  return ObjectCast<PhysObject>(owner);
}

void ColGeom::Init() {
  if (geom_) return;
  PhysObject* own = OwnObject();
  if (!HostBody() && bone_ == -1 && !host.Empty()) {
    // Only a body of the geometry's own physics object hosts it: another object's body of the
    // same name, or the template's, is not its to follow.
    auto* body = own ? ObjectCast<PhysBody>(FindNamed("PhysBody", host.c_str(), own, this)) : nullptr;
    if (body) {
      host_body_.Set(body);
    } else if (g_model_interface) {
      bone_ = FindPoseBone(model_inst_id_, host.c_str());
      g_model_interface->GetBoneWorld(model_inst_id_, bone_, &world_);
    }
  }
  if (!GetMaterial()) {
    // The object's own material first, else the nearest of that name, else the server's default.
    PhysMaterial* found = own ? ObjectCast<PhysMaterial>(FindNamed("PhysMaterial", material.c_str(), own, this)) : nullptr;
    if (!found) found = ObjectCast<PhysMaterial>(FindNamed("PhysMaterial", material.c_str(), nullptr, this));
    if (!found) {
      const PhysicsServer* server = PhysicsServer::Current();
      found = server ? server->DefaultMaterial() : nullptr;
    }
    material_handle_.Set(found);
  }
}

void ColGeom::Create() {
  PhysicsServer* server = PhysicsServer::Current();
  if (!server || !server->IsOpen()) return;
  ReleaseWorldObject();
  geom_ = CreateShape(server->Space());
  sent_ = {};
  sent_place_ = {};
  sent_size_ = {};
  sent_enabled_ = -1;
  mass_body_ = nullptr;
  mass_ = {};
  if (!geom_) return;
  server->TrackWorldObject(this);
  if (PhysBody* body = HostBody(); body && body->WorldBody()) {
    if (dGeomGetClass(geom_) == dPlaneClass) {
      Refuse(kPlaneOnBody, "a plane cannot move with a body; it stays where it is");
    } else {
      ode_gate::SetGeomBody(geom_, body->WorldBody());
    }
  }
  ode_gate::SetGeomData(geom_, OwnObject());
}

void ColGeom::ReleaseWorldObject() {
  if (!geom_) return;
  PhysicsServer* server = PhysicsServer::Current();
  if (server) server->ForgetGeom(geom_);
  dGeomDestroy(geom_);  // also takes it off its body
  geom_ = nullptr;
  if (server) server->UntrackWorldObject(this);
}

void ColGeom::Sync(bool pull) {
  if (!geom_) return;
  if (!pull) {
    Push();
    return;
  }
  JObject::SetEnabled(dGeomIsEnabled(geom_) != 0);
  if (const PhysBody* body = HostBody()) {
    static const Mat4 identity;
    world_ = SameValues(offset_tm, identity) ? body->Transform() : Mat4::Multiply(offset_tm, body->Transform());
  } else if (g_model_interface) {
    g_model_interface->GetBoneWorld(model_inst_id_, bone_, &world_);
  }
}

void ColGeom::Push() {
  // The enabled state and the sizes are sent when they changed: only this class sets them.
  if (sent_enabled_ != static_cast<int32_t>(IsEnabled())) {
    sent_enabled_ = IsEnabled() ? 1 : 0;
    ode_gate::EnableGeom(geom_, IsEnabled());
  }
  if (!IsPlaceable()) return;
  const float s = Scale();
  float sizes[4] = {};
  MassInputs(sizes);
  PhysBody* body = HostBody();
  const float factor = s * (body ? body->HostScale().x : HostScaleX());
  if (body && PushedAsBefore(*body, s, factor, sizes) && dGeomGetBody(geom_)) {
    // Sizes, offset and mass are as the last push left them: the body takes the same mass.
    body->AddGeomMass(mass_.mass, false);
    return;
  }
  if (!sent_size_.valid || factor != sent_size_.factor || !SameValues(sizes, sent_size_.sizes)) {
    sent_size_.valid = true;
    sent_size_.factor = factor;
    std::copy(sizes, sizes + 4, sent_size_.sizes);
    // A shape too small to collide safely takes part in no collision until it grows.
    too_small_ = !Resize(factor);
    if (too_small_ && !WasRefused(kBadSize)) {
      Refuse(kTooSmall, "a world size is 0 or below a millionth of a world unit; it collides with nothing while so small");
    }
    ode_gate::SetGeomCollides(geom_, !too_small_);
  }
  if (body && dGeomGetBody(geom_)) {
    // The offset is sent when it changed (ODE's own default is none).
    if (!sent_.valid || !SameValues(offset_tm, sent_.offset_tm) || s != sent_.scale) {
      Vec3 scale, t;
      Mat3 rotation;
      offset_tm.Decompose(scale, rotation, t);
      sent_.offset = Vec3{t.x * scale.x, t.y * scale.y, t.z * scale.z} * s;
      sent_.offset_tm = offset_tm;
      sent_.scale = s;
      sent_.valid = ProperRotation(rotation, sent_.rotation) && InWorld(sent_.offset);
      const bool none = IsNearZero(sent_.offset.x) && IsNearZero(sent_.offset.y) && IsNearZero(sent_.offset.z) &&
                        NearIdentity(sent_.rotation);
      if (!sent_.valid) {
        Refuse(kBadOffset, "its OffsetTM has no rotation (a row of nothing, or rows not at right angles) or places "
                           "it beyond the world's bound (1e6 world units); the offset is not sent, nor its mass");
      } else if (none) {
        ode_gate::ClearGeomOffset(geom_);  // no pose of its own to work out
      } else {
        ode_gate::SetGeomOffset(geom_, sent_.offset, sent_.rotation);
      }
    }
    if (sent_.valid) {
      AddMassToBody(*body, sent_.offset, sent_.rotation, sizes);
    } else {
      mass_body_ = nullptr;
    }
  } else {
    mass_body_ = nullptr;
    // Offsets belong to geometries on a body; this one is placed in the world instead, sent
    // only when its place changed (nothing in the world moves it; a new place rehashes it).
    const Mat4 placed = Mat4::Multiply(offset_tm, world_);
    if (!sent_place_.valid || !SameValues(placed, sent_place_.placed) || s != sent_place_.scale) {
      sent_place_ = {true, placed, s};
      Vec3 placed_scale, placed_t;
      Mat3 decomposed, placed_r;
      placed.Decompose(placed_scale, decomposed, placed_t);
      const Vec3 position = placed_t * s;
      if (!ProperRotation(decomposed, placed_r) || !ode_gate::PlaceGeom(geom_, position, placed_r)) {
        Refuse(kBadPlace, "its place has no rotation (a row of nothing, or rows not at right angles) or lies beyond "
                          "the world's bound (1e6 world units); it stays where it was");
      }
    }
  }
}

bool ColGeom::PushedAsBefore(const PhysBody& body, float s, float factor, const float (&sizes)[4]) const {
  // The last push gave this body a mass (so its sizes and offset were sent), made of the same
  // density, scale, sizes and offset.
  if (mass_body_ != &body || !mass_.valid || !mass_.has_mass || !sent_.valid || !sent_size_.valid) return false;
  const int differs = (factor != sent_size_.factor) | (s != sent_.scale) | (Density() != mass_.key.values[0]);
  return differs == 0 && SameValues(sizes, sent_size_.sizes) && SameValues(offset_tm, sent_.offset_tm);
}

void ColGeom::AddMassToBody(PhysBody& body, const Vec3& offset, const Mat3& rotation, const float (&sizes)[4]) {
  // The mass is worked out again only when what it is made of changed: ODE checks every mass
  // it makes, which costs more than the rest of a push.
  MassKey key{};
  key.values[0] = Density();
  key.values[1] = Scale();
  std::copy(sizes, sizes + 4, key.values + 2);
  key.values[6] = offset.x;
  key.values[7] = offset.y;
  key.values[8] = offset.z;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) key.values[9 + i * 3 + j] = rotation.m[i][j];
  }
  const bool changed = !mass_.valid || !SameValues(key.values, mass_.key.values) || mass_body_ != &body;
  mass_body_ = &body;
  if (changed) {
    mass_.key = key;
    mass_.valid = true;
    dMass& m = mass_.mass;
    mass_.has_mass = ComputeMass(m) && m.mass > 0.0 && std::isfinite(m.mass);
    if (mass_.has_mass && (!IsNearZero(offset.x) || !IsNearZero(offset.y) || !IsNearZero(offset.z))) {
      ode_gate::MoveMass(m, offset);
    }
    if (mass_.has_mass && !NearIdentity(rotation)) ode_gate::TurnMass(m, rotation);
  }
  if (!mass_.has_mass) {
    mass_body_ = nullptr;
    if (!WasRefused(kBadSize) && !too_small_) Refuse(kNoMass, "adds no mass to its body (a density or size of 0); it adds none");
    return;
  }
  body.AddGeomMass(mass_.mass, changed);
}

float ColGeom::HostScaleX() const {
  if (const PhysBody* body = HostBody()) return body->HostScale().x;
  Vec3 scale, t;
  Mat3 r;
  world_.Decompose(scale, r, t);
  return scale.x;
}

float ColGeom::CheckedSize(float size, float factor) {
  float world = 0.0f;
  if (ode_gate::WorldSize(size, factor, world)) return world;
  Refuse(kBadSize, "a size is negative, not a number or above 1e5 world units (a tenth of the world's bound) in "
                   "the world; it is taken as 0");
  return 0.0f;
}

DrawInterface* ColGeom::BeginDraw(bool z_test) const {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return nullptr;
  draw->SetTransform(world_);
  if (z_test) draw->SetZTest(true);
  return draw;
}

void ColGeom::EndDraw(DrawInterface* draw) const {
  draw->SetZTest(false);
  draw->Flush();
}

uint32_t ColGeom::FillColor() const {
  const PhysicsServer* server = PhysicsServer::Current();
  return server ? server->geom_color_ : 0x207102a0u;
}

uint32_t ColGeom::LineColor() const {
  const PhysicsServer* server = PhysicsServer::Current();
  return server ? server->geom_lines_color_ : 0x227102a0u;
}
