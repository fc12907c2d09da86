#pragma once
// The one way into ODE. Every value the engine hands the library passes through here first:
// the library's own checks end the program, and some values it takes without a check (a count
// of solver iterations) can hold a frame for ever. So this file alone calls ODE's setters;
// the rest of the physics code reads ODE's state freely but changes it only through the
// functions below, which take each value only within what the library and a frame can afford
// and say what they refused (the caller names the refusal once, with its object).
//
// The ODE functions this file owns, as name patterns (no other file may call them):
//   dWorldSet*  dWorldStep  dWorldQuickStep  dWorldStepFast1
//   dBodySet*  dBodyAdd*  dBodyEnable  dBodyDisable
//   dGeomSet*  dGeom*Set*  dGeomEnable  dGeomDisable  dGeomClearOffset  dGeomTriMeshDataBuild*
//   dJointSet*  dJointAdd*  dJointCreate*  dJointAttach
//   dMass*  dCreate*  dCollide  dSetMessageHandler  dSetErrorHandler  dSetDebugHandler
//
// It is also the boundary between the engine's single-precision row-vector math and ODE's
// double precision: vectors copied component by component, quaternions reordered between the
// engine's (x, y, z, w) and ODE's (w, x, y, z), rotation matrices transposed (ODE's columns
// are the engine's rows) into ODE's 3 x 4 layout.
#include <ode/ode.h>

#include <cmath>
#include <cstddef>

#include "core/math/math3d.h"

// The world's bound, in world units. ODE's hash space divides every geometry's box by the edge
// of its cell, 2^-3 world units at the finest level the space is made with, and ends the program
// when the quotient leaves an int: a box edge past 2^28 (2.7e8) world units. A geometry's box is
// hashed only up to 2^10 on a side (a larger one is kept apart), so with every position within
// kWorldBound of the origin no hashed box reaches past 1.1e6: 250 times inside what the space
// holds. Shape sizes stay within kMaxWorldSize, a tenth of it: a contact's depth is at most a
// size, and its correction moves a body by about that depth in one step, so a shape as large as
// the world allows throws nothing past the bound in one step.
constexpr double kWorldBound = 1e6;
constexpr double kMaxWorldSize = 1e5;

inline bool IsFinite(float value) { return std::isfinite(value); }
inline bool IsFinite(const Vec3& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }
bool IsFinite(const Mat3& m);
// Finite and within kWorldBound of the origin, each coordinate.
inline bool InWorld(double value) { return std::fabs(value) <= kWorldBound; }
inline bool InWorld(const Vec3& v) { return InWorld(v.x) && InWorld(v.y) && InWorld(v.z); }
// The rotation as ODE may take it: rows of unit length at right angles to each other that turn
// the right way round (no mirror), within a thousandth, made exact into out. False for anything
// else (a row of nothing, a shear, a mirror): ODE's colliders normalise the axes they are given,
// and end the program on an axis of no length.
bool ProperRotation(const Mat3& r, Mat3& out);

inline Vec3 FromOde(const dReal* v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}
// ODE (w, x, y, z) to the engine's rotation rows.
Mat3 RotationFromOde(const dReal* q);
// The rotation rows as ODE's matrix.
void RotationToOde(const Mat3& r, dMatrix3 out);
// The rotation rows as a normalised ODE quaternion; the identity when they give none.
void QuaternionToOde(const Mat3& r, dQuaternion out);

// A mass ODE accepts: finite, a positive mass, and dMassCheck's positive definite inertia
// (also about the centre).
bool IsValidMass(const dMass& mass);
// While it lives, ODE's informational messages are dropped: for calls whose complaints the
// caller checks and reports itself.
class QuietOde {
 public:
  QuietOde();
  ~QuietOde();
  QuietOde(const QuietOde&) = delete;
  QuietOde& operator=(const QuietOde&) = delete;

 private:
  dMessageFunction* previous_;
};

// Equal element by element, as ==, but with no branch per element: the push and the pull
// compare every body's and geometry's values at every frame, and most of them are equal. Each
// element adds all ones or none to one int, over one flat run of elements, which the compiler
// compares four at a time.
template <class T>
bool SameRun(const T* a, const T* b, size_t n) {
  int differs = 0;
  for (size_t i = 0; i < n; ++i) differs |= -static_cast<int>(a[i] != b[i]);
  return differs == 0;
}
template <class T, size_t N>
bool SameValues(const T (&a)[N], const T (&b)[N]) {
  return SameRun(a, b, N);
}
inline bool SameValues(const Vec3& a, const Vec3& b) { return !((a.x != b.x) | (a.y != b.y) | (a.z != b.z)); }
inline bool SameValues(const Mat4& a, const Mat4& b) { return SameRun(&a.m[0][0], &b.m[0][0], 16); }

// The same mass, centre and inertia (ODE's padding elements aside).
bool SameMass(const dMass& a, const dMass& b);

// True when the centre lies at the origin within ODE's epsilon, as dBodySetMass demands.
bool IsCentred(const dMass& mass);

// ---- the gate ----
// Each function below is the only route to the ODE setters it wraps. Those that may refuse
// return false (or a verdict) and then give ODE nothing, or the bounded value they name.
namespace ode_gate {

// ODE's message handlers (informational messages; its errors and debug messages abort).
void SetMessageHandler(dMessageFunction* handler);

// ---- the world and its solver ----

// The quick stepper's iterations a step may run. Each costs a pass over every constraint row
// (three a contact, 256 contacts a step at most), so the most is a few milliseconds a step; a
// count past an int, or below 1, would keep ODE in its loop for ever.
constexpr int kMinIterations = 1;
constexpr int kMaxIterations = 1000;
// The count within those bounds (a count below the least runs the least).
int Iterations(long long asked);
inline bool IterationsAllowed(long long asked) { return asked >= kMinIterations && asked <= kMaxIterations; }
// A step length ODE can take: a finite number above 0.
inline bool StepAllowed(float step) { return step > 0.0f && std::isfinite(step); }
// The world's error reduction, a fraction of the error a step corrects: 0 to 1.
inline bool ErpAllowed(float erp) { return erp >= 0.0f && erp <= 1.0f; }
// The world's constraint force mixing: a finite number, not negative.
inline bool CfmAllowed(float cfm) { return cfm >= 0.0f && std::isfinite(cfm); }

// A new world's bodies come to rest by themselves, judged on each step alone.
void SetWorldRest(dWorldID world);
bool SetErp(dWorldID world, float erp);  // false, nothing sent: outside 0 to 1 or not a number
bool SetCfm(dWorldID world, float cfm);  // false, nothing sent: negative or not finite
bool SetGravity(dWorldID world, const Vec3& gravity);  // in world units; false: not finite
// One step of the stepper: the exact one (Normal), or the quick one at Iterations (iterations).
// Nothing for a step length StepAllowed refuses.
void StepExact(dWorldID world, float step);
void StepQuick(dWorldID world, long long iterations, float step);

// ---- contacts ----

// Material values for a contact surface, each bounded when it reaches ODE: friction (Mu, Mu2)
// and slips not negative (an infinite friction never slides), Bounce, SoftERP 0 to 1,
// BounceVel and SoftCFM finite and not negative, motions finite. A value outside is taken as
// the nearest allowed one, a value that is not a number as the given fallback.
struct SurfaceValues {
  float mu, mu2, bounce, bounce_vel, soft_erp, soft_cfm, motion1, motion2, slip1, slip2;
};
// The surface (bounce, soft ERP and soft CFM) of those values; false when one of them was
// bounded or replaced by its fallback.
bool ContactSurface(const SurfaceValues& values, const SurfaceValues& fallback, dSurfaceParameters& out);
// The contacts of two geometries into room (at most 65535: the count shares its word with
// ODE's flags); their number.
int Collide(dGeomID g1, dGeomID g2, dContact* room, int count);
// A contact joint of the group between the bodies (null: the static world) with that surface;
// false, no joint: a point, normal or depth that is not a finite number, or a normal of nothing.
bool AddContact(dWorldID world, dJointGroupID group, dContact& contact, const dSurfaceParameters& surface, dBodyID b1,
                dBodyID b2);

// ---- bodies ----

void SetBodyRest(dBodyID body, bool auto_disable);  // whether the world may put it to rest
void EnableBody(dBodyID body, bool enabled);
// Force, torque, linear and angular velocity in world units; false, nothing sent: one of them
// is not finite.
bool SetBodyMotion(dBodyID body, const Vec3& force, const Vec3& torque, const Vec3& velocity, const Vec3& spin);
enum class Placed { kSent, kNotFinite, kOutOfWorld };
// Position (world units) and the rotation rows, given as the nearest unit quaternion; nothing
// sent unless kSent.
Placed SetBodyPlace(dBodyID body, const Vec3& position, const Mat3& rotation);
// A body's place and velocities where the world keeps them: ODE holds them in the body itself,
// so the pointers its getters give hold for the body's life, and reading them after a step
// costs no call into the library.
struct BodyState {
  const dReal* position;
  const dReal* velocity;
  const dReal* spin;
};
BodyState StateOf(dBodyID body);
// Within the world's bound, its velocities numbers.
inline bool StateInWorld(const BodyState& state) {
  const dReal *p = state.position, *v = state.velocity, *w = state.spin;
  const double sum = v[0] + v[1] + v[2] + w[0] + w[1] + w[2];  // not finite when one of them is not
  return InWorld(p[0]) && InWorld(p[1]) && InWorld(p[2]) && std::isfinite(sum);
}
// After a step: false when the step carried the body past the world's bound or left its
// velocities no numbers; it is then put back on the bound, stopped, its force and torque 0.
bool KeepBodyInWorld(dBodyID body);
enum class MassGiven { kGiven, kRefused, kCentred };
// The body's mass: refused when IsValidMass refuses it; a centre off the body's origin is moved
// back to it first (kCentred), as ODE takes no other.
MassGiven SetBodyMass(dBodyID body, const dMass& mass);

// ---- masses ----

void ZeroMass(dMass& mass);
void AddMass(dMass& sum, const dMass& add);
void MoveMass(dMass& mass, const Vec3& offset);
void TurnMass(dMass& mass, const Mat3& rotation);  // the rotation rows
// Masses of a density: false, the mass unchanged, unless the density and sizes are positive
// finite numbers (sizes in world units; a capsule's length without its caps may be 0).
bool SphereMass(dMass& mass, float density, float radius);
bool BoxMass(dMass& mass, float density, const Vec3& sides);
bool CapsuleMass(dMass& mass, float density, float radius, float length);
bool CylinderMass(dMass& mass, float density, float radius, float length);
// A mesh's mass, as IsValidMass takes it: false for a mesh that holds no volume.
bool MeshMass(dMass& mass, float density, dGeomID mesh);

// ---- geometries ----

// A size times factor in world units as a shape may have it: from 0 to kMaxWorldSize. False,
// out 0, for one negative, not a number or larger.
bool WorldSize(double size, double factor, float& out);
// Shapes of sizes (world units) bounded by WorldSize, and set again only when they differ.
dGeomID CreateSphere(dSpaceID space, float radius);
dGeomID CreateBox(dSpaceID space, const Vec3& sides);
dGeomID CreateCapsule(dSpaceID space, float radius, float length);
dGeomID CreateCylinder(dSpaceID space, float radius, float length);
// The plane of that normal and offset; null for a normal of nothing, an offset past the
// world's bound or values not finite.
dGeomID CreatePlane(dSpaceID space, const Vec3& normal, double offset);
// A mesh of vertices (three floats each, read in place while the mesh lives) and indices;
// null, no data, for indices naming no vertex or not whole triangles.
dGeomID CreateMesh(dSpaceID space, const float* vertices, int vertex_count, const dTriIndex* indices, int index_count,
                   dTriMeshDataID& data);
void ResizeSphere(dGeomID geom, float radius);
void ResizeBox(dGeomID geom, const Vec3& sides);
void ResizeCapsule(dGeomID geom, float radius, float length);
void ResizeCylinder(dGeomID geom, float radius, float length);
void SetGeomBody(dGeomID geom, dBodyID body);  // a plane or mesh stays without one
void SetGeomData(dGeomID geom, void* data);
void EnableGeom(dGeomID geom, bool enabled);
void SetGeomCollides(dGeomID geom, bool collides);  // whether it takes part in collisions at all
// The offset from its body (world units; rotation rows ProperRotation made): false, nothing
// sent, for a geometry on no body, an offset past the world's bound or rows not finite.
bool SetGeomOffset(dGeomID geom, const Vec3& offset, const Mat3& rotation);
void ClearGeomOffset(dGeomID geom);  // no offset: what ODE has without one
// The place of a geometry on no body (a plane or mesh has its own): false, nothing sent, as
// for the offset.
bool PlaceGeom(dGeomID geom, const Vec3& position, const Mat3& rotation);

}  // namespace ode_gate
