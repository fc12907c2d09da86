#include "sim/physics/server/ode_convert.h"

#include <cfloat>
#include <cstdarg>

namespace {
constexpr double kOdeEpsilon = DBL_EPSILON;  // ODE's dEpsilon in double precision
void DropMessage(int, const char*, va_list) {}
}  // namespace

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
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double dot = 0.0;
      for (int k = 0; k < 3; ++k) dot += static_cast<double>(r.m[i][k]) * r.m[j][k];
      if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > kTolerance) return false;
    }
  }
  if (r.Determinant() <= 0.0f) return false;
  Quat q = Quat::FromMat3(r);
  q.Normalize();
  out = Mat3::FromQuat(q);
  return true;
}

Mat3 RotationFromOde(const dReal* q) {
  Quat engine{static_cast<float>(q[1]), static_cast<float>(q[2]), static_cast<float>(q[3]), static_cast<float>(q[0])};
  return Mat3::FromQuat(engine);
}

void RotationToOde(const Mat3& r, dMatrix3 out) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i * 4 + j] = r.m[j][i];
    out[i * 4 + 3] = 0.0;
  }
}

void QuaternionToOde(const Mat3& r, dQuaternion out) {
  Quat q = Quat::FromMat3(r);
  q.Normalize();
  const double length = q.Dot(q);
  if (!IsFinite(q.x) || !IsFinite(q.y) || !IsFinite(q.z) || !IsFinite(q.w) || std::fabs(length - 1.0) > 1e-3) {
    q = Quat{};
  }
  out[0] = q.w;
  out[1] = q.x;
  out[2] = q.y;
  out[3] = q.z;
}

bool IsValidMass(const dMass& mass) {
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
