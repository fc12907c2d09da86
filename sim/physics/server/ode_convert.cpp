/*
 * Implements the checks and conversions between the engine and ODE: finiteness and rotation tests,
 * matrix and quaternion reordering, and mass tests and comparisons. It then defines the ode_gate
 * functions, each of which tests or bounds its inputs before calling its ODE setter. A refusal
 * returns false, a verdict enum or a null geometry and sends ODE nothing, while a bounded value is
 * sent clamped. QuietOde silences ODE's informational messages around calls whose failure is
 * judged here, and it restores the previous handler when it goes out of scope.
 */
#include "sim/physics/server/ode_convert.h"

#include <algorithm>
#include <cfloat>
#include <cstdarg>
#include <initializer_list>
#include <limits>

namespace {
constexpr double kOdeEpsilon = DBL_EPSILON;  // ODE's dEpsilon in double precision
void DropMessage(int, const char*, va_list) {}
}  // namespace

// Saves the handler in place and restores it on destruction, so nested QuietOde objects unwind in
// reverse order.
QuietOde::QuietOde() : previous_(dGetMessageHandler()) { dSetMessageHandler(&DropMessage); }
QuietOde::~QuietOde() { dSetMessageHandler(previous_); }

bool IsFinite(const Mat3& m) {
  for (const auto& row : m.m) {
    for (float value : row) {
      if (!IsFinite(value)) return false;
    }
  }
  return true;
}

bool ProperRotation(const Mat3& r, Mat3& out) {
  if (!IsFinite(r)) return false;
  constexpr double kTolerance = 1e-3;
  // Each pair of rows must give the dot products of an orthonormal basis, 1 for a row with itself
  // and 0 with the others, within 1e-3 and summed in double. Rows scaled by 1.01 give 1.0201 and
  // are refused.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double dot = 0.0;
      for (int k = 0; k < 3; ++k) dot += static_cast<double>(r.m[i][k]) * r.m[j][k];
      if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > kTolerance) return false;
    }
  }
  // A determinant not above 0 means a mirror or a flat matrix. The accepted rows are then rebuilt
  // from a unit quaternion.
  if (r.Determinant() <= 0.0f) return false;
  Quat q = Quat::FromMat3(r);
  q.Normalize();
  out = Mat3::FromQuat(q);
  return true;
}

Mat3 RotationFromOde(const dReal* q) {
  // ODE stores w first, while the engine's Quat takes x, y, z and then w.
  Quat engine{static_cast<float>(q[1]), static_cast<float>(q[2]), static_cast<float>(q[3]), static_cast<float>(q[0])};
  return Mat3::FromQuat(engine);
}

void RotationToOde(const Mat3& r, dMatrix3 out) {
  for (int i = 0; i < 3; ++i) {
    // Transposes into ODE's row stride of four: r.m[0][1] lands at out[4], and each fourth element
    // is set to 0.
    for (int j = 0; j < 3; ++j) out[i * 4 + j] = r.m[j][i];
    out[i * 4 + 3] = 0.0;
  }
}

void QuaternionToOde(const Mat3& r, dQuaternion out) {
  Quat q = Quat::FromMat3(r);
  q.Normalize();
  const double length = q.Dot(q);
  // A non-finite or non-unit result after normalising, as from a degenerate matrix, falls back to
  // the default Quat.
  if (!IsFinite(q.x) || !IsFinite(q.y) || !IsFinite(q.z) || !IsFinite(q.w) || std::fabs(length - 1.0) > 1e-3) {
    q = Quat{};
  }
  out[0] = q.w;
  out[1] = q.x;
  out[2] = q.y;
  out[3] = q.z;
}

bool IsValidMass(const dMass& mass) {
  // The !isfinite || <= 0 test refuses a NaN mass as well as a zero or negative one. The rows of
  // ODE's inertia matrix have a stride of four.
  if (!std::isfinite(mass.mass) || mass.mass <= 0.0) return false;
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(mass.c[i])) return false;
    for (int j = 0; j < 3; ++j) {
      if (!std::isfinite(mass.I[i * 4 + j])) return false;
    }
  }
  const QuietOde quiet;  // the caller says what was refused
  return dMassCheck(&mass) != 0;  // the inertia, and the inertia about the centre, positive definite
}

bool SameMass(const dMass& a, const dMass& b) {
  int differs = a.mass != b.mass;  // no branch per element
  for (int i = 0; i < 3; ++i) {
    differs |= a.c[i] != b.c[i];
    for (int j = 0; j < 3; ++j) differs |= a.I[i * 4 + j] != b.I[i * 4 + j];
  }
  return differs == 0;
}

bool IsCentred(const dMass& mass) {
  return std::fabs(mass.c[0]) <= kOdeEpsilon && std::fabs(mass.c[1]) <= kOdeEpsilon && std::fabs(mass.c[2]) <= kOdeEpsilon;
}

// ---- the gate ----

namespace ode_gate {

namespace {

// The value within lo to hi; the fallback when it is not a number. changed: it was not the value.
float Bounded(float value, float lo, float hi, float fallback, bool& changed) {
  // NaN takes the fallback and anything else is clamped. !(out == value) also marks NaN as
  // changed; for example, a bounce of 1.5 becomes 1 and sets changed.
  float out = std::isnan(value) ? fallback : std::clamp(value, lo, hi);
  changed |= !(out == value);
  return out;
}

}  // namespace

void SetMessageHandler(dMessageFunction* handler) { dSetMessageHandler(handler); }

int Iterations(long long asked) {
  // The count is clamped as a long long before it is narrowed: 0 runs 1 iteration, and 5000 runs
  // 1000.
  return static_cast<int>(std::clamp<long long>(asked, kMinIterations, kMaxIterations));
}

void SetWorldRest(dWorldID world) {
  // Auto-disable is judged from an average over one sample, which is the last step alone.
  dWorldSetAutoDisableFlag(world, 1);
  dWorldSetAutoDisableAverageSamplesCount(world, 1);
}

bool SetErp(dWorldID world, float erp) {
  if (!ErpAllowed(erp)) return false;
  dWorldSetERP(world, erp);
  return true;
}

bool SetCfm(dWorldID world, float cfm) {
  if (!CfmAllowed(cfm)) return false;
  dWorldSetCFM(world, cfm);
  return true;
}

bool SetGravity(dWorldID world, const Vec3& gravity) {
  if (!IsFinite(gravity)) return false;
  dWorldSetGravity(world, gravity.x, gravity.y, gravity.z);
  return true;
}

void StepExact(dWorldID world, float step) {
  if (StepAllowed(step)) dWorldStep(world, step);
}

void StepQuick(dWorldID world, long long iterations, float step) {
  if (!StepAllowed(step)) return;
  dWorldSetQuickStepNumIterations(world, Iterations(iterations));
  dWorldQuickStep(world, step);
}

bool ContactSurface(const SurfaceValues& v, const SurfaceValues& fallback, dSurfaceParameters& out) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  bool changed = false;
  // Starting from a zeroed struct leaves every field not named below at 0. The mode switches on
  // bounce, soft ERP and soft CFM.
  out = dSurfaceParameters{};
  out.mode = dContactBounce | dContactSoftERP | dContactSoftCFM;
  out.mu = Bounded(v.mu, 0.0f, kInf, fallback.mu, changed);
  out.mu2 = Bounded(v.mu2, 0.0f, kInf, fallback.mu2, changed);
  out.bounce = Bounded(v.bounce, 0.0f, 1.0f, fallback.bounce, changed);
  out.bounce_vel = Bounded(v.bounce_vel, 0.0f, kMax, fallback.bounce_vel, changed);
  out.soft_erp = Bounded(v.soft_erp, 0.0f, 1.0f, fallback.soft_erp, changed);
  out.soft_cfm = Bounded(v.soft_cfm, 0.0f, kMax, fallback.soft_cfm, changed);
  out.motion1 = Bounded(v.motion1, -kMax, kMax, fallback.motion1, changed);
  out.motion2 = Bounded(v.motion2, -kMax, kMax, fallback.motion2, changed);
  out.slip1 = Bounded(v.slip1, 0.0f, kMax, fallback.slip1, changed);
  out.slip2 = Bounded(v.slip2, 0.0f, kMax, fallback.slip2, changed);
  return !changed;
}

int Collide(dGeomID g1, dGeomID g2, dContact* room, int count) {
  // The count is clamped before use. dCollide writes each contact's geom part in place, stepping
  // through room by sizeof(dContact).
  count = std::clamp(count, 0, 0xffff);
  if (count == 0) return 0;
  return dCollide(g1, g2, count, &room[0].geom, sizeof(dContact));
}

bool AddContact(dWorldID world, dJointGroupID group, dContact& contact, const dSurfaceParameters& surface, dBodyID b1,
                dBodyID b2) {
  // ODE's collision gives some contacts whose normal or depth is not a number (a sphere whose
  // centre is a cylinder's, or that lies in a mesh's plane); a joint made of one makes its
  // bodies' state not a number, and the next step aborts inside the library.
  const dContactGeom& g = contact.geom;
  // A single sum of depth, position and normal is not finite if any term is NaN or infinite, so
  // one test covers all seven values.
  double sum = g.depth;
  for (int i = 0; i < 3; ++i) sum += g.pos[i] + g.normal[i];
  if (!std::isfinite(sum) || (g.normal[0] == 0.0 && g.normal[1] == 0.0 && g.normal[2] == 0.0)) return false;
  contact.surface = surface;
  // The joint is made in the group, so it is freed with the group, and it is then attached to the
  // two bodies.
  dJointAttach(dJointCreateContact(world, group, &contact), b1, b2);
  return true;
}

void SetBodyRest(dBodyID body, bool auto_disable) { dBodySetAutoDisableFlag(body, auto_disable ? 1 : 0); }

void EnableBody(dBodyID body, bool enabled) {
  if (enabled) {
    dBodyEnable(body);
  } else {
    dBodyDisable(body);
  }
}

bool SetBodyMotion(dBodyID body, const Vec3& force, const Vec3& torque, const Vec3& velocity, const Vec3& spin) {
  // All four vectors are checked before the first is sent, so a refusal leaves the body as it was.
  if (!IsFinite(force) || !IsFinite(torque) || !IsFinite(velocity) || !IsFinite(spin)) return false;
  dBodySetForce(body, force.x, force.y, force.z);
  dBodySetTorque(body, torque.x, torque.y, torque.z);
  dBodySetAngularVel(body, spin.x, spin.y, spin.z);
  dBodySetLinearVel(body, velocity.x, velocity.y, velocity.z);
  return true;
}

Placed SetBodyPlace(dBodyID body, const Vec3& position, const Mat3& rotation) {
  if (!IsFinite(position) || !IsFinite(rotation)) return Placed::kNotFinite;
  if (!InWorld(position)) return Placed::kOutOfWorld;
  dQuaternion q;
  QuaternionToOde(rotation, q);
  dBodySetPosition(body, position.x, position.y, position.z);
  dBodySetQuaternion(body, q);
  return Placed::kSent;
}

namespace {
// The coordinate moved onto the world's bound when it lies past it; 0 when it is not a number.
double IntoWorld(double value) {
  // 2e6 becomes 1e6, -3e6 becomes -1e6, and NaN becomes 0.
  if (std::isnan(value)) return 0.0;
  return std::clamp(value, -kWorldBound, kWorldBound);
}
}  // namespace

BodyState StateOf(dBodyID body) { return {dBodyGetPosition(body), dBodyGetLinearVel(body), dBodyGetAngularVel(body)}; }

bool KeepBodyInWorld(dBodyID body) {
  // A body within bounds is left untouched and true is returned. Otherwise the body is pulled onto
  // the bound coordinate by coordinate, and all its motion is zeroed so the next step starts from
  // rest.
  if (StateInWorld(StateOf(body))) return true;
  const dReal* p = dBodyGetPosition(body);
  dBodySetPosition(body, IntoWorld(p[0]), IntoWorld(p[1]), IntoWorld(p[2]));
  dBodySetLinearVel(body, 0.0, 0.0, 0.0);
  dBodySetAngularVel(body, 0.0, 0.0, 0.0);
  dBodySetForce(body, 0.0, 0.0, 0.0);
  dBodySetTorque(body, 0.0, 0.0, 0.0);
  return false;
}

MassGiven SetBodyMass(dBodyID body, const dMass& mass) {
  if (!IsValidMass(mass)) return MassGiven::kRefused;
  // ODE takes only a centred mass, so a mass that is already centred is sent as it is.
  if (IsCentred(mass)) {
    dBodySetMass(body, &mass);
    return MassGiven::kGiven;
  }
  dMass centred = mass;
  // Translating by minus the centre moves the inertia to the body's origin; for example, a centre
  // of (0.5, 0, 0) is moved by -0.5 along x. The centre is then set to exactly 0 to drop rounding,
  // and the moved mass is checked again because its inertia changed.
  dMassTranslate(&centred, -centred.c[0], -centred.c[1], -centred.c[2]);
  centred.c[0] = centred.c[1] = centred.c[2] = 0.0;
  if (!IsValidMass(centred)) return MassGiven::kRefused;
  dBodySetMass(body, &centred);
  return MassGiven::kCentred;
}

void ZeroMass(dMass& mass) { dMassSetZero(&mass); }
void AddMass(dMass& sum, const dMass& add) { dMassAdd(&sum, &add); }

void MoveMass(dMass& mass, const Vec3& offset) {
  if (IsFinite(offset)) dMassTranslate(&mass, offset.x, offset.y, offset.z);
}

void TurnMass(dMass& mass, const Mat3& rotation) {
  if (!IsFinite(rotation)) return;
  dMatrix3 r;
  RotationToOde(rotation, r);
  dMassRotate(&mass, r);
}

namespace {
// Positive finite numbers, as ODE makes a mass of.
bool Positive(std::initializer_list<float> values) {
  // v > 0 is false for NaN, so NaN is refused along with zero and negative values.
  return std::all_of(values.begin(), values.end(), [](float v) { return v > 0.0f && std::isfinite(v); });
}
}  // namespace

bool SphereMass(dMass& mass, float density, float radius) {
  if (!Positive({density, radius})) return false;
  dMassSetSphere(&mass, density, radius);
  return true;
}

bool BoxMass(dMass& mass, float density, const Vec3& sides) {
  if (!Positive({density, sides.x, sides.y, sides.z})) return false;
  dMassSetBox(&mass, density, sides.x, sides.y, sides.z);
  return true;
}

bool CapsuleMass(dMass& mass, float density, float radius, float length) {
  // The capsule's straight length may be 0, and !(length >= 0) also refuses NaN.
  if (!Positive({density, radius}) || !(length >= 0.0f) || !std::isfinite(length)) return false;
  // Direction 3 lays the capsule's mass along ODE's z axis, the axis along which ODE's capsule
  // geometry lies.
  dMassSetCapsule(&mass, density, 3, radius, length);
  return true;
}

bool CylinderMass(dMass& mass, float density, float radius, float length) {
  if (!Positive({density, radius, length})) return false;
  dMassSetCylinder(&mass, density, 3, radius, length);
  return true;
}

bool MeshMass(dMass& mass, float density, dGeomID mesh) {
  if (!Positive({density}) || !mesh) return false;
  const QuietOde quiet;  // a mesh that holds no volume has no mass: judged below
  dMassSetTrimesh(&mass, density, mesh);
  // The result of dMassSetTrimesh counts only if IsValidMass accepts it.
  return IsValidMass(mass);
}

bool WorldSize(double size, double factor, float& out) {
  const double world = size * factor;
  // NaN fails both comparisons and is refused. Size 2 at factor 3 gives 6 and passes, while size
  // 1e5 at factor 2 gives 2e5, which is past kMaxWorldSize, so out is 0.
  const bool allowed = world >= 0.0 && world <= kMaxWorldSize;
  out = allowed ? static_cast<float>(world) : 0.0f;
  return allowed;
}

namespace {
// A size a shape may be given, whatever reached the gate: from 0 to kMaxWorldSize.
dReal Size(float size) { return size >= 0.0f && size <= kMaxWorldSize ? size : 0.0; }
}  // namespace

// Each size goes through Size, which sends 0 for a value that is negative, NaN or larger than
// kMaxWorldSize.
dGeomID CreateSphere(dSpaceID space, float radius) { return dCreateSphere(space, Size(radius)); }
dGeomID CreateBox(dSpaceID space, const Vec3& sides) {
  return dCreateBox(space, Size(sides.x), Size(sides.y), Size(sides.z));
}
dGeomID CreateCapsule(dSpaceID space, float radius, float length) {
  return dCreateCapsule(space, Size(radius), Size(length));
}
dGeomID CreateCylinder(dSpaceID space, float radius, float length) {
  return dCreateCylinder(space, Size(radius), Size(length));
}

dGeomID CreatePlane(dSpaceID space, const Vec3& normal, double offset) {
  const float length = normal.Length();
  // The normal is divided by its own length, so ODE gets a unit normal whatever the caller sent.
  if (!(length > 0.0f) || !std::isfinite(length) || !InWorld(offset)) return nullptr;
  return dCreatePlane(space, normal.x / length, normal.y / length, normal.z / length, offset);
}

dGeomID CreateMesh(dSpaceID space, const float* vertices, int vertex_count, const dTriIndex* indices, int index_count,
                   dTriMeshDataID& data) {
  // data is nulled first so that a refused call leaves no handle for the caller to destroy.
  data = nullptr;
  if (vertex_count <= 0 || index_count <= 0 || index_count % 3 != 0) return nullptr;
  for (int i = 0; i < index_count; ++i) {
    // The indices and vertex coordinates are checked before ODE builds anything, since the builder
    // reads the arrays through those indices.
    if (indices[i] >= static_cast<dTriIndex>(vertex_count)) return nullptr;
  }
  for (int i = 0; i < 3 * vertex_count; ++i) {
    if (!InWorld(vertices[i])) return nullptr;
  }
  data = dGeomTriMeshDataCreate();
  // Strides: three floats for each vertex and three indices for each triangle. The arrays are used
  // in place.
  dGeomTriMeshDataBuildSingle(data, vertices, 3 * sizeof(float), vertex_count, indices, index_count,
                              3 * sizeof(dTriIndex));
  return dCreateTriMesh(space, data, nullptr, nullptr, nullptr);
}

void ResizeSphere(dGeomID geom, float radius) {
  const dReal r = Size(radius);
  // The radius is set only when it differs after bounding: setting -1 on a sphere of radius 0
  // sends nothing.
  if (dGeomSphereGetRadius(geom) != r) dGeomSphereSetRadius(geom, r);
}

void ResizeBox(dGeomID geom, const Vec3& sides) {
  const dReal x = Size(sides.x), y = Size(sides.y), z = Size(sides.z);
  dVector3 now;
  dGeomBoxGetLengths(geom, now);
  if (now[0] != x || now[1] != y || now[2] != z) dGeomBoxSetLengths(geom, x, y, z);
}

void ResizeCapsule(dGeomID geom, float radius, float length) {
  const dReal r = Size(radius), l = Size(length);
  dReal now_r = 0, now_l = 0;
  dGeomCapsuleGetParams(geom, &now_r, &now_l);
  if (now_r != r || now_l != l) dGeomCapsuleSetParams(geom, r, l);
}

void ResizeCylinder(dGeomID geom, float radius, float length) {
  const dReal r = Size(radius), l = Size(length);
  dReal now_r = 0, now_l = 0;
  dGeomCylinderGetParams(geom, &now_r, &now_l);
  if (now_r != r || now_l != l) dGeomCylinderSetParams(geom, r, l);
}

void SetGeomBody(dGeomID geom, dBodyID body) {
  // ODE planes are non-placeable and cannot take a body, so they are left unattached.
  if (dGeomGetClass(geom) != dPlaneClass) dGeomSetBody(geom, body);
}

void SetGeomData(dGeomID geom, void* data) { dGeomSetData(geom, data); }

void EnableGeom(dGeomID geom, bool enabled) {
  if (enabled) {
    dGeomEnable(geom);
  } else {
    dGeomDisable(geom);
  }
}

void SetGeomCollides(dGeomID geom, bool collides) {
  // Turns all category and collide bits on, or all off so that the geometry matches nothing.
  const unsigned long bits = collides ? ~0ul : 0ul;
  dGeomSetCategoryBits(geom, bits);
  dGeomSetCollideBits(geom, bits);
}

bool SetGeomOffset(dGeomID geom, const Vec3& offset, const Mat3& rotation) {
  // ODE's offset calls apply only to a geometry attached to a body, so a geometry without one is
  // refused.
  if (!dGeomGetBody(geom) || !InWorld(offset) || !IsFinite(rotation)) return false;
  dMatrix3 r;
  RotationToOde(rotation, r);
  dGeomSetOffsetPosition(geom, offset.x, offset.y, offset.z);
  dGeomSetOffsetRotation(geom, r);
  return true;
}

void ClearGeomOffset(dGeomID geom) {
  if (dGeomGetBody(geom)) dGeomClearOffset(geom);
}

bool PlaceGeom(dGeomID geom, const Vec3& position, const Mat3& rotation) {
  if (!InWorld(position) || !IsFinite(rotation)) return false;
  dMatrix3 r;
  RotationToOde(rotation, r);
  dGeomSetPosition(geom, position.x, position.y, position.z);
  dGeomSetRotation(geom, r);
  return true;
}

}  // namespace ode_gate
