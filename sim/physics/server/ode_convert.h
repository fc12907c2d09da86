#pragma once
// The boundary between the engine's single-precision row-vector math and ODE's double
// precision: vectors copied component by component, quaternions reordered between the
// engine's (x, y, z, w) and ODE's (w, x, y, z), rotation matrices transposed (ODE's columns
// are the engine's rows) into ODE's 3 x 4 layout. Values that would reach ODE are checked
// for being finite first, since the library's own checks abort the program.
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
