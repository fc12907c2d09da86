#pragma once
// The engine's 3-D value types: vectors, quaternions, 3x3 and 4x4 matrices, planes, boxes
// and view frusta. Everything is single precision. Matrices take row vectors multiplied on
// the left (p' = p * M), rows stored one after another, translation in the fourth row; views
// are left-handed with clip depth 0..1. Builders that can meet degenerate input return bool
// (or a determinant) and treat a magnitude below kZeroThreshold as zero; on failure they
// leave their output unchanged unless noted. Nothing here allocates, logs or throws.
#include <cmath>
#include <cstdint>

inline constexpr float kPi = 3.1415927f;               // the 32-bit float value of pi
inline constexpr float kZeroThreshold = 1e-10f;         // compared in double precision
inline constexpr float kFloatMax = 3.4028235e38f;       // largest finite float, for empty boxes

// True when |value| is below the zero threshold (compared in double precision).
inline bool IsNearZero(double value) { return std::fabs(value) < static_cast<double>(kZeroThreshold); }

inline float DegToRad(float degrees) { return degrees * kPi / 180.0f; }
inline float RadToDeg(float radians) { return radians * 180.0f / kPi; }

inline float AbsFloat(float a) { return a < 0.0f ? -a : a; }
inline float MaxFloat(float a, float b) { return a > b ? a : b; }  // the second when equal
// low when low > value, else high when high < value, else value.
inline float ClampFloat(float value, float low, float high) {
  return low > value ? low : (high < value ? high : value);
}

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;

  bool operator==(const Vec3&) const = default;
  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }

  float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
  Vec3 Cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  float LengthSq() const { return Dot(*this); }
  float Length() const { return std::sqrt(LengthSq()); }
  // Divides by the length and returns it; a length below the threshold returns 0, vector kept.
  float Normalize();

  static float Distance(const Vec3& a, const Vec3& b) { return (a - b).Length(); }
  // True when every component differs by strictly less than the tolerance.
  static bool NearEqual(const Vec3& a, const Vec3& b, float tolerance);
};
inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

// Four-component row vector, transformed whole by Mat4::TransformVec4.
struct Vec4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
  bool operator==(const Vec4&) const = default;
};

struct Mat3;
struct Mat4;

// Rotation quaternion; w is the scalar part. Default: the identity rotation.
struct Quat {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

  bool operator==(const Quat&) const = default;
  float Dot(const Quat& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
  // Divides by the four-component length unless that is below the threshold.
  void Normalize();

  // w = cos(angle/2), (x, y, z) = axis normalised (kept when too short) times sin(angle/2).
  static Quat FromAxisAngle(const Vec3& axis, float angle);
  static Quat FromMat3(const Mat3& m);
  // Spherical blend along the shorter arc; plain (unnormalised) blend when nearly equal.
  static Quat Slerp(const Quat& q1, const Quat& q2, float t);
};

// 3x3 matrix, rows stored one after another (m[row][column]). Default: identity.
struct Mat3 {
  float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

  bool operator==(const Mat3&) const = default;
  static Mat3 Identity() { return {}; }
  Vec3 Row(int32_t i) const { return {m[i][0], m[i][1], m[i][2]}; }
  void SetRow(int32_t i, const Vec3& v) { m[i][0] = v.x; m[i][1] = v.y; m[i][2] = v.z; }
  Vec3 Transform(const Vec3& v) const;  // v * M

  static Mat3 Multiply(const Mat3& a, const Mat3& b);  // a * b
  float Determinant() const;
  // this := inverse of m; returns det(m). Singular m: returns 0, this untouched.
  float Invert(const Mat3& m);

  static Mat3 FromMat4(const Mat4& m);  // the upper-left 3x3
  static Mat3 FromQuat(const Quat& q);
  static Mat3 FromAxisAngle(const Vec3& axis, float angle);
  // Rotation from the angles a, b, c (radians) about x, y and z; ToEuler inverts it.
  static Mat3 FromEuler(float a, float b, float c);
  Vec3 ToEuler() const;  // (a, b, c) in radians

  // 2-D affine transform for row vectors (x, y, 1): scale, rotation (radians), translation.
  void Set2DTransform(float sx, float sy, float angle, float tx, float ty);
  void Set2DTransform(float s, float angle, float tx, float ty) { Set2DTransform(s, s, angle, tx, ty); }
};

// 4x4 matrix, rows stored one after another (m[row][column]); row 3 holds the translation.
// Default: identity.
struct Mat4 {
  float m[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f},
                   {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

  bool operator==(const Mat4&) const = default;
  static Mat4 Identity() { return {}; }
  Vec3 Row(int32_t i) const { return {m[i][0], m[i][1], m[i][2]}; }
  Vec3 Translation() const { return Row(3); }

  static Mat4 Multiply(const Mat4& a, const Mat4& b);  // a * b: p * (a * b) = (p * a) * b
  void MultiplyInPlace(const Mat4& b);                 // this := this * b
  void TransformVec4(Vec4& v) const;                   // v := v * M, all four components
  Vec3 TransformPoint(const Vec3& p) const;            // (p, 1) * M, no divide by w
  Vec3 TransformDirection(const Vec3& d) const;        // (d, 0) * M

  // Rows 0-2 = the axes (w 0), row 3 = the origin (w 1).
  static Mat4 FromAxes(const Vec3& x_axis, const Vec3& y_axis, const Vec3& z_axis, const Vec3& origin);
  // The axes of the view's rotation undone, y turned down as a sprite's frame runs (the view's
  // columns 0, -1 and 2), at the origin: a quad laid in its x and y faces the camera.
  static Mat4 FacingView(const Mat4& view, const Vec3& origin);
  void SetScaleRotTrans(float s, const Mat3& r, const Vec3& t);  // rows 0-2 = s * rows of r
  static Mat4 Compose(const Vec3& scale, const Mat3& r, const Vec3& t);  // row i scaled by scale[i]

  bool SetPerspective(float w, float h, float n, float f);
  // Field of view angle in radians, aspect = width / height; false for an empty view
  // (angle or aspect not positive, near not positive or not before far).
  bool SetPerspectiveFov(float angle, float n, float f, float aspect);
  bool GetPerspectiveFov(float& angle, float& n, float& f, float& aspect) const;
  // Centred volume of width w and height w / aspect; false when flat or the height infinite.
  bool SetOrtho(float w, float n, float f, float aspect);
  bool SetOrthoOffCenter(float x, float y, float w, float h, float n, float f);
  bool SetViewport(float x, float y, float w, float h);      // clip space to pixels
  bool SetScreenToClip(float x, float y, float w, float h);  // pixels to clip space

  // this := adjugate(m) / det(m); returns det(m). Singular m: the adjugate undivided.
  float Invert(const Mat4& m);
  // Splits into per-axis scale, rotation rows and translation (a mirror goes to scale x).
  void Decompose(Vec3& scale, Mat3& r, Vec3& t) const;
  void DecomposeQuat(Vec3& scale, Quat& r, Vec3& t) const;
};

// a, b, c normalised, c = a x b, b = c x a; false when a, b or a x b is too short.
bool OrthonormalizeBasis(Vec3& a, Vec3& b, Vec3& c);

// The points p with a*px + b*py + c*pz + d = 0; (a, b, c) is the normal.
struct Plane {
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;

  bool operator==(const Plane&) const = default;
  Vec3 Normal() const { return {a, b, c}; }
  float DistanceTo(const Vec3& p) const { return a * p.x + b * p.y + c * p.z + d; }  // signed, unnormalised
  void Normalize();  // all four divided by |(a, b, c)|
  // Where the ray from origin along direction meets the plane; false when parallel or behind.
  bool IntersectRay(const Vec3& origin, const Vec3& direction, Vec3& point) const;
};

// The point common to three planes; false when their normals are (nearly) dependent.
bool IntersectPlanes(const Plane& p1, const Plane& p2, const Plane& p3, Vec3& point);

// Axis-aligned box.
struct Aabb {
  Vec3 min;
  Vec3 max;

  bool operator==(const Aabb&) const = default;
  static Aabb FromCenterSize(const Vec3& c, float sx, float sy, float sz);
  static Aabb FromCenterEdge(const Vec3& c, float edge);  // a cube
  void SetEmpty();  // min = +largest float, max = -largest float
};

// View volume: six planes, then the eight corners.
struct Frustum {
  enum PlaneIndex : int32_t { kNear, kFar, kLeft, kRight, kTop, kBottom, kPlaneCount };
  static constexpr int32_t kCornerCount = 8;

  Plane planes[kPlaneCount];
  // (left, top, near), (right, top, near), (left, bottom, near), (right, bottom, near),
  // then the same four on the far plane.
  Vec3 corners[kCornerCount];

  // Planes from the columns of a view-projection matrix, normalised, then the corners.
  static Frustum FromMatrix(const Mat4& view_projection);
  void ComputeCorners();  // corners from the planes; one whose planes do not meet is kept
  bool GetApex(Vec3& point) const;      // the eye point: right, left and top planes meet
};
