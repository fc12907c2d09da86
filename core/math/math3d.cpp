/*
 * Carries out the 3-D value types' out-of-line operations: normalising, quaternion and Euler
 * conversions, matrix products, determinants and cofactor inverses, projection and viewport
 * builders, decomposition and plane intersection. The pieces build on one another: Mat3::Invert
 * feeds IntersectPlanes, which gives the frustum corners and apex, and Decompose relies on
 * Vec3::Normalize and Mat3::Determinant before DecomposeQuat passes its rotation to
 * Quat::FromMat3. Frustum::FromMatrix fills and normalises the planes before ComputeCorners reads
 * them. No state is shared between calls.
 */
#include "core/math/math3d.h"

namespace {

// Unlike IsNearZero this is one-sided: every negative value also counts as not above zero, which
// suits squared lengths and the square roots in FromMat3.
bool NotAboveZero(float value) { return static_cast<double>(value) <= static_cast<double>(kZeroThreshold); }

// Determinant of the 2x2 matrix with rows (a, b) and (c, d).
float Det2(float a, float b, float c, float d) { return a * d - b * c; }

}  // namespace

// ---- Vec3 ------------------------------------------------------------------------------

float Vec3::Normalize() {
  const float length = Length();
  // A zero-length vector is left as it is, and the 0 it returns reaches callers such as Decompose
  // as a zero scale.
  if (IsNearZero(length)) return 0.0f;
  x /= length;
  y /= length;
  z /= length;
  return length;
}

bool Vec3::NearEqual(const Vec3& a, const Vec3& b, float tolerance) {
  // Strict comparison: a tolerance of 0 never matches, and a NaN difference fails.
  return AbsFloat(a.x - b.x) < tolerance && AbsFloat(a.y - b.y) < tolerance &&
         AbsFloat(a.z - b.z) < tolerance;
}

// ---- Quat ------------------------------------------------------------------------------

void Quat::Normalize() {
  const float length = std::sqrt(Dot(*this));
  if (IsNearZero(length)) return;
  x /= length;
  y /= length;
  z /= length;
  w /= length;
}

Quat Quat::FromAxisAngle(const Vec3& axis, float angle) {
  Vec3 unit = axis;
  // A near-zero axis stays unnormalised, so a zero axis gives (0, 0, 0, cos(angle/2)). Example:
  // axis (0, 0, 2), angle pi: unit (0, 0, 1), s = 1, result (0, 0, 1, about 0).
  unit.Normalize();
  const float s = std::sin(angle * 0.5f);
  return {unit.x * s, unit.y * s, unit.z * s, std::cos(angle * 0.5f)};
}

Quat Quat::FromMat3(const Mat3& r) {
  const auto& m = r.m;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  Quat q;
  // Positive trace: s = sqrt(trace + 1) = 2w and k = 1/(4w), and each difference of mirrored
  // entries is 4w times one component, as FromQuat builds them. Identity: trace 3, s = 2, w = 1,
  // the rest 0.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f);
    const float k = 0.5f / s;
    q.w = s * 0.5f;
    q.x = (m[1][2] - m[2][1]) * k;
    q.y = (m[2][0] - m[0][2]) * k;
    q.z = (m[0][1] - m[1][0]) * k;
    return q;
  }
  // Otherwise the largest diagonal picks the biggest component, keeping the divisor well away from
  // zero; a tie goes to x, then y.
  const float largest = MaxFloat(m[0][0], MaxFloat(m[1][1], m[2][2]));
  // If the root is at most the threshold, it is used as the factor itself rather than divided
  // into, so the other components come out near zero instead of infinite.
  auto scale_for = [](float s) { return NotAboveZero(s) ? s : 0.5f / s; };
  if (m[0][0] == largest) {
    // The root is twice the chosen component. A half turn about x, diag(1, -1, -1): s = 2, x = 1,
    // k = 0.25, all others 0.
    const float s = std::sqrt(m[0][0] - m[1][1] - m[2][2] + 1.0f);
    const float k = scale_for(s);
    q.x = s * 0.5f;
    q.y = (m[1][0] + m[0][1]) * k;
    q.z = (m[2][0] + m[0][2]) * k;
    q.w = (m[1][2] - m[2][1]) * k;
  } else if (m[1][1] == largest) {
    const float s = std::sqrt(m[1][1] - m[0][0] - m[2][2] + 1.0f);
    const float k = scale_for(s);
    q.y = s * 0.5f;
    q.x = (m[1][0] + m[0][1]) * k;
    q.z = (m[2][1] + m[1][2]) * k;
    q.w = (m[2][0] - m[0][2]) * k;
  } else {
    const float s = std::sqrt(m[2][2] - m[0][0] - m[1][1] + 1.0f);
    const float k = scale_for(s);
    q.z = s * 0.5f;
    q.x = (m[2][0] + m[0][2]) * k;
    q.y = (m[2][1] + m[1][2]) * k;
    q.w = (m[0][1] - m[1][0]) * k;
  }
  return q;
}

Quat Quat::Slerp(const Quat& q1, const Quat& q2_in, float t) {
  Quat q2 = q2_in;
  float cos_theta = q1.Dot(q2);
  // q and -q are the same rotation; flipping q2 when the dot is negative makes the blend take the
  // shorter arc.
  if (cos_theta < 0.0f) {
    cos_theta = -cos_theta;
    q2 = {-q2.x, -q2.y, -q2.z, -q2.w};
  }
  float k1 = 1.0f - t;
  float k2 = t;
  // Near-equal quaternions would divide by a tiny sin(theta), so the weights stay linear. Example,
  // t = 0.5 at theta = pi/2: both weights are sin(pi/4) = 0.7071.
  if (1.0f - cos_theta > 0.001f) {
    const float theta = std::acos(cos_theta);
    const float sin_theta = std::sin(theta);
    k1 = std::sin((1.0f - t) * theta) / sin_theta;
    k2 = std::sin(t * theta) / sin_theta;
  }
  return {k1 * q1.x + k2 * q2.x, k1 * q1.y + k2 * q2.y, k1 * q1.z + k2 * q2.z,
          k1 * q1.w + k2 * q2.w};
}

// ---- Mat3 ------------------------------------------------------------------------------

Vec3 Mat3::Transform(const Vec3& v) const {
  // Row vector times matrix: component j sums v_i * m[i][j] down column j.
  return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
          v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
          v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

Mat3 Mat3::Multiply(const Mat3& a, const Mat3& b) {
  Mat3 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // For row vectors the product applies a first, then b.
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    }
  }
  return r;
}

float Mat3::Determinant() const {
  // Cofactor expansion along row 0.
  return m[0][0] * Det2(m[1][1], m[1][2], m[2][1], m[2][2]) -
         m[0][1] * Det2(m[1][0], m[1][2], m[2][0], m[2][2]) +
         m[0][2] * Det2(m[1][0], m[1][1], m[2][0], m[2][1]);
}

float Mat3::Invert(const Mat3& src) {
  const float det = src.Determinant();
  // The singular check comes before any write, so this stays untouched; results collect in r, so
  // src may be this object itself.
  if (IsNearZero(det)) return 0.0f;
  const auto& s = src.m;
  Mat3 r;
  // Each entry is the transposed cofactor over the determinant, the adjugate formula.
  r.m[0][0] = Det2(s[1][1], s[1][2], s[2][1], s[2][2]) / det;
  r.m[0][1] = -Det2(s[0][1], s[0][2], s[2][1], s[2][2]) / det;
  r.m[0][2] = Det2(s[0][1], s[0][2], s[1][1], s[1][2]) / det;
  r.m[1][0] = -Det2(s[1][0], s[1][2], s[2][0], s[2][2]) / det;
  r.m[1][1] = Det2(s[0][0], s[0][2], s[2][0], s[2][2]) / det;
  r.m[1][2] = -Det2(s[0][0], s[0][2], s[1][0], s[1][2]) / det;
  r.m[2][0] = Det2(s[1][0], s[1][1], s[2][0], s[2][1]) / det;
  r.m[2][1] = -Det2(s[0][0], s[0][1], s[2][0], s[2][1]) / det;
  r.m[2][2] = Det2(s[0][0], s[0][1], s[1][0], s[1][1]) / det;
  *this = r;
  return det;
}

// Drops the translation row and the fourth column.
Mat3 Mat3::FromMat4(const Mat4& src) {
  Mat3 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = src.m[i][j];
  }
  return r;
}

Mat3 Mat3::FromQuat(const Quat& q) {
  Mat3 r;
  // This is a rotation only for a unit quaternion; another length also scales and skews.
  r.m[0][0] = 1.0f - 2.0f * q.y * q.y - 2.0f * q.z * q.z;
  r.m[0][1] = 2.0f * q.x * q.y + 2.0f * q.w * q.z;
  r.m[0][2] = 2.0f * q.x * q.z - 2.0f * q.w * q.y;
  r.m[1][0] = 2.0f * q.x * q.y - 2.0f * q.w * q.z;
  r.m[1][1] = 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z;
  r.m[1][2] = 2.0f * q.y * q.z + 2.0f * q.w * q.x;
  r.m[2][0] = 2.0f * q.x * q.z + 2.0f * q.w * q.y;
  r.m[2][1] = 2.0f * q.y * q.z - 2.0f * q.w * q.x;
  r.m[2][2] = 1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y;
  return r;
}

Mat3 Mat3::FromAxisAngle(const Vec3& axis, float angle) {
  return FromQuat(Quat::FromAxisAngle(axis, angle));
}

Mat3 Mat3::FromEuler(float a, float b, float c) {
  const float sa = std::sin(a), ca = std::cos(a);
  const float sb = std::sin(b), cb = std::cos(b);
  const float sc = std::sin(c), cc = std::cos(c);
  Mat3 r;
  r.m[0][0] = cb * cc;
  r.m[0][1] = cb * sc;
  // ToEuler reads b back from this entry, -sin(b).
  r.m[0][2] = -sb;
  r.m[1][0] = sa * sb * cc - ca * sc;
  r.m[1][1] = ca * cc + sa * sb * sc;
  r.m[1][2] = sa * cb;
  r.m[2][0] = sa * sc + ca * sb * cc;
  r.m[2][1] = ca * sb * sc - sa * cc;
  r.m[2][2] = ca * cb;
  return r;
}

Vec3 Mat3::ToEuler() const {
  // Clamping keeps rounding just beyond +/-1 from making asin return NaN.
  const float beta = std::asin(ClampFloat(m[0][2], -1.0f, 1.0f));
  const float half_pi = kPi * 0.5f;
  // At the poles only a + c (or a - c) is defined; c is taken as 0.
  if (beta >= half_pi) return {-std::atan2(m[1][0], m[1][1]), -half_pi, 0.0f};
  if (beta <= -half_pi) return {std::atan2(m[1][0], m[1][1]), half_pi, 0.0f};
  // For beta strictly inside the poles cos(b) > 0, so the atan2 pairs (sin a cos b, cos a cos b)
  // and (cos b sin c, cos b cos c) keep their signs and give a and c.
  return {std::atan2(m[1][2], m[2][2]), -beta, std::atan2(m[0][1], m[0][0])};
}

void Mat3::Set2DTransform(float sx, float sy, float angle, float tx, float ty) {
  const float c = std::cos(angle), s = std::sin(angle);
  // Scale comes before the rotation. Example: scale 1, angle pi/2, no translation: (1, 0, 1) maps
  // to (cos, sin) = (0, 1).
  m[0][0] = c * sx;  m[0][1] = s * sx;  m[0][2] = 0.0f;
  m[1][0] = -s * sy; m[1][1] = c * sy;  m[1][2] = 0.0f;
  m[2][0] = tx;      m[2][1] = ty;      m[2][2] = 1.0f;
}

// ---- Mat4 ------------------------------------------------------------------------------

namespace {

// Needed because a default Mat4 is the identity, not zero.
Mat4 ZeroMat4() {
  Mat4 r;
  for (auto& row : r.m) {
    for (float& v : row) v = 0.0f;
  }
  return r;
}

// Rows 0-2 = row_scale[i] times row i of r with w 0, row 3 = (t, 1).
Mat4 ScaledRows(const float row_scale[3], const Mat3& r, const Vec3& t) {
  Mat4 out;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out.m[i][j] = row_scale[i] * r.m[i][j];
    out.m[i][3] = 0.0f;
  }
  out.m[3][0] = t.x;
  out.m[3][1] = t.y;
  out.m[3][2] = t.z;
  out.m[3][3] = 1.0f;
  return out;
}

}  // namespace

Mat4 Mat4::Multiply(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}

// Multiply writes into its own result first, so b may be this matrix too.
void Mat4::MultiplyInPlace(const Mat4& b) { *this = Multiply(*this, b); }

void Mat4::TransformVec4(Vec4& v) const {
  // The input is copied so that writing v.x does not feed into the later components.
  const Vec4 in = v;
  v.x = in.x * m[0][0] + in.y * m[1][0] + in.z * m[2][0] + in.w * m[3][0];
  v.y = in.x * m[0][1] + in.y * m[1][1] + in.z * m[2][1] + in.w * m[3][1];
  v.z = in.x * m[0][2] + in.y * m[1][2] + in.z * m[2][2] + in.w * m[3][2];
  v.w = in.x * m[0][3] + in.y * m[1][3] + in.z * m[2][3] + in.w * m[3][3];
}

Vec3 Mat4::TransformPoint(const Vec3& p) const { return TransformDirection(p) + Row(3); }

Vec3 Mat4::TransformDirection(const Vec3& d) const {
  return {d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],
          d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
          d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]};
}

Mat4 Mat4::FromAxes(const Vec3& x_axis, const Vec3& y_axis, const Vec3& z_axis, const Vec3& origin) {
  Mat3 r;
  r.SetRow(0, x_axis);
  r.SetRow(1, y_axis);
  r.SetRow(2, z_axis);
  const float ones[3] = {1.0f, 1.0f, 1.0f};
  return ScaledRows(ones, r, origin);
}

Mat4 Mat4::FacingView(const Mat4& view, const Vec3& origin) {
  const auto& v = view.m;
  // The transpose taken here undoes the view's rotation only when its upper 3x3 is orthonormal.
  return FromAxes({v[0][0], v[1][0], v[2][0]}, {-v[0][1], -v[1][1], -v[2][1]}, {v[0][2], v[1][2], v[2][2]}, origin);
}

void Mat4::SetScaleRotTrans(float s, const Mat3& r, const Vec3& t) {
  const float scale[3] = {s, s, s};
  *this = ScaledRows(scale, r, t);
}

Mat4 Mat4::Compose(const Vec3& scale, const Mat3& r, const Vec3& t) {
  // Row i scaled by scale[i] stretches the local axis before rotation. Example: scale (2, 1, 1), r
  // identity, t (5, 0, 0): (1, 0, 0) goes to (7, 0, 0).
  const float row_scale[3] = {scale.x, scale.y, scale.z};
  return ScaledRows(row_scale, r, t);
}

// No input is checked and it always returns true. Depth maps z = n to 0 and z = f to f/w = 1, with
// w = z from m[2][3].
bool Mat4::SetPerspective(float w, float h, float n, float f) {
  *this = ZeroMat4();
  m[0][0] = 2.0f * n / w;
  m[1][1] = 2.0f * n / h;
  m[2][2] = f / (f - n);
  m[2][3] = 1.0f;
  m[3][2] = n * f / (n - f);
  return true;
}

bool Mat4::SetPerspectiveFov(float angle, float n, float f, float aspect) {
  // Near-plane width. Example: angle pi/2, n 1: width 2; aspect 2 gives height 1, so m[0][0] = 1
  // and m[1][1] = 2.
  const float width = 2.0f * n * std::tan(angle * 0.5f);
  // An aspect of 0 would give an infinite height, so it is refused like a negative one.
  if (width <= 0.0f || aspect <= 0.0f || n <= 0.0f || n >= f) return false;
  return SetPerspective(width, width / aspect, n, f);
}

bool Mat4::GetPerspectiveFov(float& angle, float& n, float& f, float& aspect) const {
  constexpr float kTolerance = 1e-6f;
  // Refuses orthographic matrices (m[2][3] = 0) and m[2][2] = 1, which would divide by zero when
  // finding f.
  if (AbsFloat(m[2][3]) < kTolerance || AbsFloat(m[3][2]) < kTolerance ||
      AbsFloat(m[2][2] - 1.0f) < kTolerance) {
    return false;
  }
  // Inverts SetPerspective: m[3][2] = -n * m[2][2]. Example, n 1, f 3: m[2][2] = 1.5, m[3][2] =
  // -1.5, so n = 1 and f = 1.5 / 0.5 = 3.
  n = -m[3][2] / m[2][2];
  f = n * m[2][2] / (m[2][2] - 1.0f);
  const float width = 2.0f * n / m[0][0];
  const float height = 2.0f * n / m[1][1];
  aspect = width / height;
  angle = 2.0f * std::atan(width / (2.0f * n));
  return true;
}

bool Mat4::SetOrtho(float w, float n, float f, float aspect) {
  // The centred case of the off-centre volume. An aspect of 0 would give an infinite
  // height (a flat, NaN-laden matrix), so it is refused.
  const float h = w / aspect;
  if (!std::isfinite(h)) return false;
  return SetOrthoOffCenter(-0.5f * w, -0.5f * h, w, h, n, f);
}

bool Mat4::SetOrthoOffCenter(float x, float y, float w, float h, float n, float f) {
  // Every check precedes the write, so failure leaves the matrix unchanged.
  if (IsNearZero(f - n) || IsNearZero(w) || IsNearZero(h)) return false;
  *this = ZeroMat4();
  m[0][0] = 2.0f / w;
  m[1][1] = 2.0f / h;
  m[2][2] = 1.0f / (f - n);
  // Maps x..x+w to -1..1: at x, (2x - 2x - w)/w = -1; at x + w it is 1. Depth maps n..f to 0..1.
  m[3][0] = -(2.0f * x + w) / w;
  m[3][1] = -(2.0f * y + h) / h;
  m[3][2] = -n / (f - n);
  m[3][3] = 1.0f;
  return true;
}

bool Mat4::SetViewport(float x, float y, float w, float h) {
  *this = ZeroMat4();
  // Clip x -1..1 goes to x..x+w; clip y +1 goes to y and -1 to y + h, so screen y runs down. Depth
  // passes through; always true.
  m[0][0] = w * 0.5f;
  m[1][1] = -h * 0.5f;
  m[2][2] = 1.0f;
  m[3][0] = x + w * 0.5f;
  m[3][1] = y + h * 0.5f;
  m[3][3] = 1.0f;
  return true;
}

bool Mat4::SetScreenToClip(float x, float y, float w, float h) {
  if (IsNearZero(w) || IsNearZero(h)) return false;
  *this = ZeroMat4();
  // Inverts SetViewport in x and y: pixel x goes to -1, pixel y to +1, y + h to -1.
  m[0][0] = 2.0f / w;
  m[1][1] = -2.0f / h;
  m[2][2] = 1.0f;
  m[3][0] = -2.0f * x / w - 1.0f;
  m[3][1] = 2.0f * y / h + 1.0f;
  m[3][3] = 1.0f;
  return true;
}

float Mat4::Invert(const Mat4& src) {
  // Cofactors through the 2x2 minors of the upper and lower row pairs.
  const auto& a = src.m;
  // The six 2x2 minors of rows 0-1 (s) and of rows 2-3 (c) give both the determinant and every
  // cofactor.
  const float s0 = Det2(a[0][0], a[0][1], a[1][0], a[1][1]);
  const float s1 = Det2(a[0][0], a[0][2], a[1][0], a[1][2]);
  const float s2 = Det2(a[0][0], a[0][3], a[1][0], a[1][3]);
  const float s3 = Det2(a[0][1], a[0][2], a[1][1], a[1][2]);
  const float s4 = Det2(a[0][1], a[0][3], a[1][1], a[1][3]);
  const float s5 = Det2(a[0][2], a[0][3], a[1][2], a[1][3]);
  const float c5 = Det2(a[2][2], a[2][3], a[3][2], a[3][3]);
  const float c4 = Det2(a[2][1], a[2][3], a[3][1], a[3][3]);
  const float c3 = Det2(a[2][1], a[2][2], a[3][1], a[3][2]);
  const float c2 = Det2(a[2][0], a[2][3], a[3][0], a[3][3]);
  const float c1 = Det2(a[2][0], a[2][2], a[3][0], a[3][2]);
  const float c0 = Det2(a[2][0], a[2][1], a[3][0], a[3][1]);
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

  // Results collect in r, so src may be this matrix itself; callers must test the returned
  // determinant before using the result.
  Mat4 r;
  r.m[0][0] = a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3;
  r.m[0][1] = -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3;
  r.m[0][2] = a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3;
  r.m[0][3] = -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3;
  r.m[1][0] = -a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1;
  r.m[1][1] = a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1;
  r.m[1][2] = -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1;
  r.m[1][3] = a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1;
  r.m[2][0] = a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0;
  r.m[2][1] = -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0;
  r.m[2][2] = a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0;
  r.m[2][3] = -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0;
  r.m[3][0] = -a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0;
  r.m[3][1] = a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0;
  r.m[3][2] = -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0;
  r.m[3][3] = a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0;
  if (!IsNearZero(det)) {
    for (auto& row : r.m) {
      for (float& v : row) v /= det;
    }
  }
  *this = r;
  return det;
}

void Mat4::Decompose(Vec3& scale, Mat3& r, Vec3& t) const {
  r = Mat3::FromMat4(*this);
  float lengths[3];
  for (int i = 0; i < 3; ++i) {
    Vec3 row = r.Row(i);
    // Each row of the upper 3x3 is scale[i] times a rotation row, as Compose builds it, so its
    // length is that scale; a zero row stays zero with scale 0.
    lengths[i] = row.Normalize();
    r.SetRow(i, row);
  }
  scale = {lengths[0], lengths[1], lengths[2]};
  // A negative determinant means a mirror; negating row 0 and scale.x leaves a proper rotation.
  // Example: row 0 (-1, 0, 0) gives scale.x -1 and row (1, 0, 0).
  if (r.Determinant() < 0.0f) {
    scale.x = -scale.x;
    r.SetRow(0, -r.Row(0));
  }
  t = Translation();
}

void Mat4::DecomposeQuat(Vec3& scale, Quat& r, Vec3& t) const {
  Mat3 rotation;
  Decompose(scale, rotation, t);
  r = Quat::FromMat3(rotation);
}

// ---- Bases, planes, boxes, frusta -------------------------------------------------------

bool OrthonormalizeBasis(Vec3& a, Vec3& b, Vec3& c) {
  // Works on copies, so on failure a, b and c are untouched.
  Vec3 na = a, nb = b;
  if (NotAboveZero(na.LengthSq()) || NotAboveZero(nb.LengthSq())) return false;
  na.Normalize();
  nb.Normalize();
  Vec3 nc = na.Cross(nb);
  if (NotAboveZero(nc.LengthSq())) return false;
  nc.Normalize();
  a = na;
  // b is rebuilt as c x a, dropping its part along a. Example: a (2, 0, 0), b (1, 1, 0): a (1, 0,
  // 0), c (0, 0, 1), b (0, 1, 0).
  b = nc.Cross(na);
  c = nc;
  return true;
}

void Plane::Normalize() {
  const float length = Normal().Length();
  // A plane without a normal has no direction to scale to; dividing would give NaNs.
  if (IsNearZero(length)) return;
  // Dividing d too makes DistanceTo a true signed distance.
  a /= length;
  b /= length;
  c /= length;
  d /= length;
}

bool Plane::IntersectRay(const Vec3& origin, const Vec3& direction, Vec3& point) const {
  const float denominator = Normal().Dot(direction);
  if (IsNearZero(denominator)) return false;
  // Solves n . (origin + t * direction) + d = 0; t is in units of direction, which need not be
  // unit length. t = 0, an origin on the plane, is accepted.
  const float t = -(Normal().Dot(origin) + d) / denominator;
  if (t < 0.0f) return false;
  point = origin + direction * t;
  return true;
}

bool IntersectPlanes(const Plane& p1, const Plane& p2, const Plane& p3, Vec3& point) {
  Mat3 normals;  // columns are the three normals
  const Plane* planes[3] = {&p1, &p2, &p3};
  for (int col = 0; col < 3; ++col) {
    // With the normals as columns, the system n_i . p = -d_i reads p * N = (-d1, -d2, -d3), so p =
    // (-d) * N^-1, which Transform computes.
    normals.m[0][col] = planes[col]->a;
    normals.m[1][col] = planes[col]->b;
    normals.m[2][col] = planes[col]->c;
  }
  Mat3 inverse;
  if (IsNearZero(inverse.Invert(normals))) return false;
  point = inverse.Transform({-p1.d, -p2.d, -p3.d});
  return true;
}

Aabb Aabb::FromCenterSize(const Vec3& c, float sx, float sy, float sz) {
  const Vec3 half{sx * 0.5f, sy * 0.5f, sz * 0.5f};
  return {c - half, c + half};
}

Aabb Aabb::FromCenterEdge(const Vec3& c, float edge) { return FromCenterSize(c, edge, edge, edge); }

void Aabb::SetEmpty() {
  // Inverted bounds, so taking min and max with any point gives that point as both bounds.
  min = {kFloatMax, kFloatMax, kFloatMax};
  max = {-kFloatMax, -kFloatMax, -kFloatMax};
}

Frustum Frustum::FromMatrix(const Mat4& vp) {
  // For row vectors each clip component is the point (x, y, z, 1) dotted with one matrix column.
  auto column = [&vp](int i) { return Plane{vp.m[0][i], vp.m[1][i], vp.m[2][i], vp.m[3][i]}; };
  auto add = [](const Plane& p, const Plane& q, float sign) {
    return Plane{p.a + sign * q.a, p.b + sign * q.b, p.c + sign * q.c, p.d + sign * q.d};
  };
  const Plane c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
  Frustum out;
  // Clip conditions 0 <= z, z <= w, -w <= x, x <= w, y <= w and -w <= y give these planes, with
  // normals pointing inward: DistanceTo is positive inside.
  out.planes[kNear] = c2;
  out.planes[kFar] = add(c3, c2, -1.0f);
  out.planes[kLeft] = add(c3, c0, 1.0f);
  out.planes[kRight] = add(c3, c0, -1.0f);
  out.planes[kTop] = add(c3, c1, -1.0f);
  out.planes[kBottom] = add(c3, c1, 1.0f);
  for (Plane& p : out.planes) p.Normalize();
  out.ComputeCorners();
  return out;
}

void Frustum::ComputeCorners() {
  static constexpr PlaneIndex kCornerPlanes[kCornerCount][3] = {
      {kLeft, kTop, kNear},    {kRight, kTop, kNear},    {kLeft, kBottom, kNear},
      {kRight, kBottom, kNear}, {kLeft, kTop, kFar},     {kRight, kTop, kFar},
      {kLeft, kBottom, kFar},  {kRight, kBottom, kFar}};
  for (int i = 0; i < kCornerCount; ++i) {
    const auto& p = kCornerPlanes[i];
    // The success flag is ignored, so a corner whose planes do not meet keeps its old value.
    IntersectPlanes(planes[p[0]], planes[p[1]], planes[p[2]], corners[i]);
  }
}

bool Frustum::GetApex(Vec3& point) const {
  // Side planes of a perspective volume pass through the eye; for a volume from SetOrtho the left
  // and right normals are parallel, so this returns false.
  return IntersectPlanes(planes[kRight], planes[kLeft], planes[kTop], point);
}
