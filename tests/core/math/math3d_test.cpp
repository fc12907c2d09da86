/*
 * Checks the 3D math helpers: scalar functions, Vec3, Mat3, Mat4, Quat, Plane, Aabb and Frustum.
 * Matrices act on row vectors, p * M, so translation sits in row 3 and Multiply(a, b) applies a
 * first. Composition and decomposition, inversion, Euler and quaternion conversion, and the
 * projection builders are each checked by round trips against known points. Refused or degenerate
 * inputs are checked for the output they leave behind, which is unchanged for most refusals, while
 * a singular Mat4 inversion still writes the adjugate. The frustum cases build a view from a
 * camera's world matrix and check the planes, corners and apex drawn from view * projection.
 */
#include "core/math/math3d.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Absolute tolerance, widened per call where the values are large or come from long chains of
// arithmetic.
constexpr float kTol = 1e-5f;

void ExpectVec3Near(const Vec3& actual, const Vec3& expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// Compares element by element as m[i][j], reporting the row and column index on a mismatch.
template <int N, typename M>
void ExpectMatNear(const M& actual, const M& expected, float tol = kTol) {
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tol) << "element " << i << j;
    }
  }
}
void ExpectMat4Near(const Mat4& a, const Mat4& b, float tol = kTol) { ExpectMatNear<4>(a, b, tol); }
void ExpectMat3Near(const Mat3& a, const Mat3& b, float tol = kTol) { ExpectMatNear<3>(a, b, tol); }

// q and -q are the same rotation.
void ExpectSameRotation(const Quat& a, const Quat& b) {
  // Flipping b's sign when the dot product is negative lets two quaternions for the same rotation
  // compare equal.
  const float sign = a.Dot(b) < 0.0f ? -1.0f : 1.0f;
  EXPECT_NEAR(a.x, sign * b.x, kTol);
  EXPECT_NEAR(a.y, sign * b.y, kTol);
  EXPECT_NEAR(a.z, sign * b.z, kTol);
  EXPECT_NEAR(a.w, sign * b.w, kTol);
}

// Fills row by row, so the first four values are row 0 and the last four are row 3, where a
// translation goes.
Mat4 Filled(std::initializer_list<float> values) {
  Mat4 m;
  auto it = values.begin();
  for (auto& row : m.m) {
    for (float& v : row) v = *it++;
  }
  return m;
}

Mat4 Zero4() { return Filled({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }

// Builds a scale, then an Euler rotation, then a translation into one matrix, so the decomposition
// tests have known parts to recover.
Mat4 Transform(const Vec3& scale, const Vec3& euler, const Vec3& t) {
  return Mat4::Compose(scale, Mat3::FromEuler(euler.x, euler.y, euler.z), t);
}

// p * M with the divide by w.
Vec3 Project(const Mat4& m, const Vec3& p) {
  Vec4 v{p.x, p.y, p.z, 1.0f};
  m.TransformVec4(v);
  return {v.x / v.w, v.y / v.w, v.z / v.w};
}

}  // namespace

// ClampFloat keeps values already inside the range, including one equal to low, and pulls outside
// values to the nearer bound.
TEST(Scalars, ClampMaxAbs) {
  struct Case { float value, low, high, expected; };
  for (const Case& c : std::vector<Case>{{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {0, 0, 10, 0}}) {
    EXPECT_EQ(ClampFloat(c.value, c.low, c.high), c.expected);
  }
  EXPECT_EQ(MaxFloat(1.0f, 2.0f), 2.0f);
  EXPECT_EQ(AbsFloat(-3.5f), 3.5f);
  EXPECT_FLOAT_EQ(DegToRad(180.0f), kPi);
  EXPECT_FLOAT_EQ(RadToDeg(kPi * 0.5f), 90.0f);
}

// Normalize returns the length it had. A vector as small as 1e-11 is treated as zero: it is left
// unchanged and reports 0. NearEqual is strict, so a difference of exactly 0.5 against a tolerance
// of 0.5 is not near.
TEST(Vec3, NormalizeAndCompare) {
  struct Case { Vec3 in; float length; Vec3 out; };
  const std::vector<Case> cases = {
      {{0, 0, 0}, 0.0f, {0, 0, 0}},
      {{3, 4, 0}, 5.0f, {0.6f, 0.8f, 0}},
      {{1e-11f, 0, 0}, 0.0f, {1e-11f, 0, 0}},  // below the threshold: kept
      {{0, 0, -2}, 2.0f, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    Vec3 v = c.in;
    EXPECT_FLOAT_EQ(v.Normalize(), c.length);
    ExpectVec3Near(v, c.out, 1e-7f);
  }
  EXPECT_TRUE(Vec3::NearEqual({1, 2, 3}, {1.05f, 2, 3}, 0.1f));
  EXPECT_FALSE(Vec3::NearEqual({1, 2, 3}, {1, 2, 3.5f}, 0.5f));  // strict
  EXPECT_FLOAT_EQ(Vec3::Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
}

// With row vectors, Multiply(translate, scale) moves first and scales after: (1 + 5) * 2 = 12.
// MultiplyInPlace(b) gives the same result as Multiply(this, b).
TEST(Mat4, MultiplyAppliesLeftFirst) {
  Mat4 translate;
  translate.m[3][0] = 5.0f;
  const Mat4 scale = Mat4::Compose({2, 2, 2}, Mat3::Identity(), {});
  const Vec3 p{1, 0, 0};
  // Translate, then scale: (1 + 5) * 2.
  ExpectVec3Near(Mat4::Multiply(translate, scale).TransformPoint(p), {12, 0, 0});
  Mat4 m = translate;
  m.MultiplyInPlace(scale);
  EXPECT_EQ(m, Mat4::Multiply(translate, scale));
  ExpectVec3Near(scale.TransformPoint(translate.TransformPoint(p)), {12, 0, 0});
}

// Invert returns the determinant and writes the inverse, which must be a two-sided identity for
// rigid, scaled, mirrored, perspective and general matrices alike.
TEST(Mat4, InvertGivesIdentity) {
  Mat4 perspective;
  ASSERT_TRUE(perspective.SetPerspectiveFov(DegToRad(60.0f), 1.0f, 500.0f, 4.0f / 3.0f));
  const std::vector<Mat4> cases = {
      Mat4::Identity(),
      Transform({1, 1, 1}, {0.1f, 0.2f, 0.3f}, {10, -20, 30}),
      Transform({2, 0.5f, 3}, {-1.0f, 0.7f, 2.5f}, {-4, 0, 9}),
      Transform({-1, 1, 1}, {0, 0, 0}, {1, 2, 3}),  // mirror
      perspective,
      Filled({2, 1, 0, 3, 0, 1, 4, 1, 1, 0, 1, 0, 5, 2, 1, 1}),
  };
  for (const Mat4& m : cases) {
    Mat4 inverse;
    const float det = inverse.Invert(m);
    EXPECT_GT(AbsFloat(det), 1e-6f);
    ExpectMat4Near(Mat4::Multiply(m, inverse), Mat4::Identity(), 1e-4f);
    ExpectMat4Near(Mat4::Multiply(inverse, m), Mat4::Identity(), 1e-4f);
  }
  // In place.
  Mat4 m = cases[2];
  // The target may be the matrix being inverted.
  m.Invert(m);
  ExpectMat4Near(Mat4::Multiply(cases[2], m), Mat4::Identity(), 1e-4f);
  // Determinant of a known matrix.
  EXPECT_FLOAT_EQ(Mat4().Invert(Filled({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1})), 24.0f);
}

// On singular input Invert returns 0 but still writes the adjugate. For diag(1,2,3,0) only the
// last cofactor, 1 * 2 * 3 = 6, is nonzero.
TEST(Mat4, InvertSingularLeavesAdjugate) {
  const Mat4 singular = Filled({1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0});
  Mat4 out;
  EXPECT_EQ(out.Invert(singular), 0.0f);
  ExpectMat4Near(out, Filled({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6}));
  // Two equal rows: M * adj(M) = det * I = 0.
  const Mat4 dependent = Filled({1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 5, 2, 7, 1, 0, 3});
  EXPECT_EQ(out.Invert(dependent), 0.0f);
  ExpectMat4Near(Mat4::Multiply(dependent, out), Zero4(), 1e-4f);
}

// Decompose recovers scale, rotation and translation from Compose. DecomposeQuat may choose a
// different but equivalent split, so it is checked by rebuilding the same matrix.
TEST(Mat4, DecomposeInvertsCompose) {
  struct Case { Vec3 scale, euler, t; };
  const std::vector<Case> cases = {
      {{1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
      {{2, 3, 4}, {0.1f, 0.2f, 0.3f}, {5, 6, 7}},
      {{-2, 1, 1}, {0.5f, -0.4f, 1.2f}, {-1, 0, 1}},  // a mirror lands on the x scale
  };
  for (const Case& c : cases) {
    const Mat4 m = Transform(c.scale, c.euler, c.t);
    Vec3 scale, t;
    Mat3 r;
    m.Decompose(scale, r, t);
    ExpectVec3Near(scale, c.scale);
    ExpectVec3Near(t, c.t);
    ExpectMat3Near(r, Mat3::FromEuler(c.euler.x, c.euler.y, c.euler.z));
    Quat q;
    m.DecomposeQuat(scale, q, t);
    ExpectMat4Near(Mat4::Compose(scale, Mat3::FromQuat(q), t), m);
  }
  // A mirror in y is reported on x, with a proper rotation that rebuilds the same matrix.
  const Mat4 mirrored_y = Transform({1, -1, 1}, {0.3f, 0, 0}, {});
  Vec3 scale, t;
  Mat3 r;
  mirrored_y.Decompose(scale, r, t);
  EXPECT_LT(scale.x, 0.0f);
  EXPECT_GT(r.Determinant(), 0.0f);
  ExpectMat4Near(Mat4::Compose(scale, r, t), mirrored_y);
}

// FromAxes puts its four vectors in rows 0 to 3 with a last column of 0, 0, 0, 1, and
// SetScaleRotTrans scales all three axes by one factor.
TEST(Mat4, BuildersFromRows) {
  const Mat4 axes = Mat4::FromAxes({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12});
  EXPECT_EQ(axes, Filled({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1}));
  Mat4 srt;
  srt.SetScaleRotTrans(2.0f, Mat3::FromEuler(0, 0, 0), {1, 2, 3});
  EXPECT_EQ(srt, Filled({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}));
}

// The tolerances for near and far are relative, since a far distance of 5000 cannot be recovered
// to an absolute 1e-5.
TEST(Mat4, PerspectiveFovRoundTrip) {
  struct Case { float angle, n, f, aspect; };
  for (const Case& c : std::vector<Case>{{60, 1, 100, 1.5f}, {90, 0.5f, 5000, 1}, {30, 10, 20, 0.75f}}) {
    Mat4 m;
    ASSERT_TRUE(m.SetPerspectiveFov(DegToRad(c.angle), c.n, c.f, c.aspect));
    float angle, n, f, aspect;
    ASSERT_TRUE(m.GetPerspectiveFov(angle, n, f, aspect));
    EXPECT_NEAR(RadToDeg(angle), c.angle, 1e-3f);
    EXPECT_NEAR(n, c.n, c.n * 1e-4f);
    EXPECT_NEAR(f, c.f, c.f * 1e-3f);
    EXPECT_NEAR(aspect, c.aspect, 1e-5f);
  }
  // Near and far land on clip depth 0 and 1; the edge of a 90 degree view on x = 1.
  Mat4 m;
  ASSERT_TRUE(m.SetPerspectiveFov(DegToRad(90.0f), 1.0f, 100.0f, 1.0f));
  ExpectVec3Near(Project(m, {0, 0, 1}), {0, 0, 0});
  ExpectVec3Near(Project(m, {0, 0, 100}), {0, 0, 1});
  // At 90 degrees and aspect 1, x / z = 50 / 50 reaches the edge at x = 1 and y = -1. With near 1
  // the depth is m22 * (1 - 1/z), here m22 * (1 - 1/50).
  ExpectVec3Near(Project(m, {50, -50, 50}), {1, -1, m.m[2][2] - 1.0f / 50.0f * m.m[2][2]});
  float a, n, f, aspect;
  // The identity is not a perspective matrix, so nothing can be read back from it.
  EXPECT_FALSE(Mat4::Identity().GetPerspectiveFov(a, n, f, aspect));
}

// Each refusal must leave the matrix exactly as it was, which the distinct filled values show.
TEST(Mat4, PerspectiveFovRefusesDegenerateInput) {
  struct Case { const char* what; float angle, n, f, aspect; };
  const std::vector<Case> cases = {
      {"near equals far", 60, 10, 10, 1},  {"near beyond far", 60, 20, 10, 1},
      {"near zero", 60, 0, 10, 1},         {"negative aspect", 60, 1, 10, -1},
      {"zero aspect", 60, 1, 10, 0},       {"zero angle", 0, 1, 10, 1},
  };
  for (const Case& c : cases) {
    Mat4 m = Filled({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Mat4 before = m;
    EXPECT_FALSE(m.SetPerspectiveFov(DegToRad(c.angle), c.n, c.f, c.aspect)) << c.what;
    EXPECT_EQ(m, before) << c.what;
  }
}

// SetOrtho takes a width and gets the height from the aspect, 200 / 2 = 100, mapping x from -100
// to 100 and y from -50 to 50 onto -1 to 1, and near and far onto depths 0 and 1. The off-centre
// form maps the corner (10,20) and the corner (10 + 100, 20 + 50) to -1 and 1. A zero width, equal
// near and far, zero aspect or zero height is refused, and the identity is left untouched.
TEST(Mat4, OrthoMapsVolumeToClip) {
  Mat4 ortho;
  ASSERT_TRUE(ortho.SetOrtho(200.0f, 1.0f, 11.0f, 2.0f));  // 200 wide, 100 high
  ExpectVec3Near(Project(ortho, {100, 50, 1}), {1, 1, 0});
  ExpectVec3Near(Project(ortho, {-100, -50, 11}), {-1, -1, 1});
  Mat4 off;
  ASSERT_TRUE(off.SetOrthoOffCenter(10, 20, 100, 50, 0, 1));
  ExpectVec3Near(Project(off, {10, 20, 0}), {-1, -1, 0});
  ExpectVec3Near(Project(off, {110, 70, 1}), {1, 1, 1});
  Mat4 untouched;
  EXPECT_FALSE(untouched.SetOrtho(0, 1, 2, 1));
  EXPECT_FALSE(untouched.SetOrtho(10, 1, 1, 1));
  EXPECT_FALSE(untouched.SetOrtho(10, 1, 2, 0));  // infinite height
  EXPECT_FALSE(untouched.SetOrthoOffCenter(0, 0, 10, 0, 0, 1));
  EXPECT_EQ(untouched, Mat4::Identity());
}

// The viewport flips y: clip (-1,1) lands on pixel (x,y) and clip (1,-1) on (x+w, y+h), while
// depth passes through. SetScreenToClip must be the exact inverse, and a zero or near-zero size is
// refused.
TEST(Mat4, ViewportAndScreenToClipAreInverse) {
  struct Case { float x, y, w, h; };
  for (const Case& c : std::vector<Case>{{0, 0, 800, 600}, {100, 50, 320, 240}}) {
    Mat4 viewport, to_clip;
    ASSERT_TRUE(viewport.SetViewport(c.x, c.y, c.w, c.h));
    ASSERT_TRUE(to_clip.SetScreenToClip(c.x, c.y, c.w, c.h));
    // Clip (-1, 1) is the top-left pixel corner, (1, -1) the bottom-right.
    ExpectVec3Near(viewport.TransformPoint({-1, 1, 0.5f}), {c.x, c.y, 0.5f});
    ExpectVec3Near(viewport.TransformPoint({1, -1, 0}), {c.x + c.w, c.y + c.h, 0});
    ExpectVec3Near(to_clip.TransformPoint({c.x + c.w / 2, c.y + c.h / 2, 0}), {0, 0, 0});
    ExpectMat4Near(Mat4::Multiply(viewport, to_clip), Mat4::Identity());
  }
  Mat4 m;
  EXPECT_FALSE(m.SetScreenToClip(0, 0, 0, 600));
  EXPECT_FALSE(m.SetScreenToClip(0, 0, 800, 1e-12f));
}

// Rotation matrices have determinant 1, and Invert returns that determinant. For the 2D transform
// the determinant is 6, and Invert returns the same 6.
TEST(Mat3, InvertAndDeterminant) {
  const std::vector<Mat3> cases = {
      Mat3::FromEuler(0.1f, 0.2f, 0.3f),
      Mat3::Multiply(Mat3::FromAxisAngle({1, 1, 0}, 2.0f), Mat3::FromEuler(-1, 0, 0.5f)),
  };
  for (const Mat3& m : cases) {
    Mat3 inverse;
    EXPECT_NEAR(inverse.Invert(m), 1.0f, kTol);  // rotations
    ExpectMat3Near(Mat3::Multiply(m, inverse), Mat3::Identity());
  }
  Mat3 s;
  s.Set2DTransform(2.0f, 3.0f, 0.0f, 4.0f, 5.0f);
  EXPECT_FLOAT_EQ(s.Determinant(), 6.0f);
  Mat3 inverse;
  EXPECT_FLOAT_EQ(inverse.Invert(s), 6.0f);
  ExpectMat3Near(Mat3::Multiply(inverse, s), Mat3::Identity());

  // Unlike the Mat4 version, Mat3::Invert leaves its target untouched on singular input.
  Mat3 singular;
  singular.SetRow(2, {0, 0, 0});
  Mat3 out = Mat3::FromEuler(1, 2, 3);
  const Mat3 before = out;
  EXPECT_EQ(out.Invert(singular), 0.0f);
  EXPECT_EQ(out, before);
}

// Away from the poles ToEuler returns the angles given to FromEuler. At a y angle of plus or minus
// pi/2 it returns z = 0 and folds the turn into x, giving the same matrix.
TEST(Mat3, EulerRoundTrip) {
  const std::vector<Vec3> cases = {{0.1f, 0.2f, 0.3f}, {-1.0f, 0.5f, 2.0f}, {3.0f, -1.5f, -3.0f}, {0, 0, 0}};
  for (const Vec3& a : cases) ExpectVec3Near(Mat3::FromEuler(a.x, a.y, a.z).ToEuler(), a);
  // At the poles the angles differ but the rotation is the same.
  for (const Vec3& a : std::vector<Vec3>{{0.3f, kPi / 2, 0.2f}, {0.3f, -kPi / 2, 0.2f}}) {
    const Mat3 m = Mat3::FromEuler(a.x, a.y, a.z);
    const Vec3 e = m.ToEuler();
    EXPECT_EQ(e.z, 0.0f);
    ExpectMat3Near(Mat3::FromEuler(e.x, e.y, e.z), m);
  }
}

TEST(Mat3, TwoDimensionalTransform) {
  Mat3 m;
  m.Set2DTransform(2.0f, DegToRad(90.0f), 10.0f, 20.0f);
  // (1, 0) scaled to 2, turned to (0, 2), moved by (10, 20).
  ExpectVec3Near(m.Transform({1, 0, 1}), {10, 22, 1});
}

TEST(Quat, MatrixRoundTrips) {
  struct Case { Vec3 axis; float degrees; };
  // 180 degree turns reach the non-positive-trace branches for each axis.
  const std::vector<Case> cases = {
      {{0, 0, 1}, 30},  {{1, 2, 3}, 75},  {{1, 0, 0}, 180}, {{0, 1, 0}, 180},
      {{0, 0, 1}, 180}, {{1, -1, 0.5f}, 250}, {{0, 0, 1}, 0},
  };
  // Each axis is normalised before use, so (1,2,3) and non-unit axes give proper rotations with
  // determinant 1.
  for (const Case& c : cases) {
    const Quat q = Quat::FromAxisAngle(c.axis, DegToRad(c.degrees));
    const Mat3 m = Mat3::FromQuat(q);
    ExpectSameRotation(Quat::FromMat3(m), q);
    ExpectMat3Near(Mat3::FromQuat(Quat::FromMat3(m)), m);
    EXPECT_NEAR(m.Determinant(), 1.0f, kTol);
    ExpectMat3Near(Mat3::FromAxisAngle(c.axis, DegToRad(c.degrees)), m);
  }
}

// The rotations are checked on row vectors: 90 degrees about z takes x to y, about x takes y to z,
// and about y takes z to x. A zero axis gives no vector part but keeps w = cos(angle/2), and
// normalising an all-zero quaternion leaves it at zero.
TEST(Quat, RotatesRowVectors) {
  struct Case { Vec3 axis; float degrees; Vec3 in, out; };
  const std::vector<Case> cases = {
      {{0, 0, 1}, 90, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, 2}, 90, {1, 0, 0}, {0, 1, 0}},  // the axis is normalised
      {{1, 0, 0}, 90, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, 90, {0, 0, 1}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    ExpectVec3Near(Mat3::FromAxisAngle(c.axis, DegToRad(c.degrees)).Transform(c.in), c.out);
  }
  Quat zero_axis = Quat::FromAxisAngle({0, 0, 0}, 1.0f);
  EXPECT_EQ(zero_axis.x, 0.0f);
  EXPECT_FLOAT_EQ(zero_axis.w, std::cos(0.5f));
  Quat q{0, 0, 0, 0};
  q.Normalize();
  EXPECT_EQ(q, (Quat{0, 0, 0, 0}));
  q = {0, 3, 0, 4};
  q.Normalize();
  EXPECT_EQ(q, (Quat{0, 0.6f, 0, 0.8f}));
}

// Slerp takes the shorter arc, so blending toward -b gives the same halfway rotation as blending
// toward b. Between q and -q it returns q for every t. Once the cosine reaches 0.9995 it falls
// back to a plain linear blend that is not renormalised.
TEST(Quat, Slerp) {
  const Quat a = Quat::FromAxisAngle({0, 0, 1}, 0.0f);
  const Quat b = Quat::FromAxisAngle({0, 0, 1}, DegToRad(90.0f));
  ExpectSameRotation(Quat::Slerp(a, b, 0.0f), a);
  ExpectSameRotation(Quat::Slerp(a, b, 1.0f), b);
  ExpectSameRotation(Quat::Slerp(a, b, 0.5f), Quat::FromAxisAngle({0, 0, 1}, DegToRad(45.0f)));
  // The shorter arc: -b is the same rotation.
  const Quat minus_b{-b.x, -b.y, -b.z, -b.w};
  ExpectSameRotation(Quat::Slerp(a, minus_b, 0.5f), Quat::FromAxisAngle({0, 0, 1}, DegToRad(45.0f)));
  // q and -q: q for every t.
  const Quat q = Quat::FromAxisAngle({1, 2, 3}, 1.0f);
  for (float t : {0.0f, 0.3f, 1.0f}) {
    const Quat r = Quat::Slerp(q, {-q.x, -q.y, -q.z, -q.w}, t);
    EXPECT_NEAR(r.x, q.x, 1e-6f);
    EXPECT_NEAR(r.w, q.w, 1e-6f);
  }
  // Nearly equal: the plain blend, not normalised.
  const Quat p{0, 0, 0, 1};
  const Quat near{0.0316188f, 0, 0, 0.9995f};  // cosine 0.9995
  const Quat blend = Quat::Slerp(p, near, 0.5f);
  EXPECT_FLOAT_EQ(blend.x, 0.5f * near.x);
  EXPECT_FLOAT_EQ(blend.w, 0.5f * (1.0f + near.w));
}

// The first vector is normalised, its component is removed from the second, which is then
// normalised, and the third is built from the two: (1,3,0) becomes (0,3,0) and then (0,1,0), so
// the third is (0,0,1). A zero or parallel input is refused and the third vector is left as it
// was.
TEST(Basis, Orthonormalize) {
  Vec3 a{2, 0, 0}, b{1, 3, 0}, c;
  ASSERT_TRUE(OrthonormalizeBasis(a, b, c));
  ExpectVec3Near(a, {1, 0, 0});
  ExpectVec3Near(b, {0, 1, 0});
  ExpectVec3Near(c, {0, 0, 1});
  struct Case { Vec3 a, b; };
  for (const Case& f : std::vector<Case>{{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {-3, 0, 0}}}) {
    Vec3 fa = f.a, fb = f.b, fc{7, 7, 7};
    EXPECT_FALSE(OrthonormalizeBasis(fa, fb, fc));
    EXPECT_EQ(fc, (Vec3{7, 7, 7}));
  }
}

// A plane a, b, c, d holds the points where ax + by + cz + d = 0. A ray hits only in its forward
// direction and not when it runs parallel, a start on the plane counts as a hit, and the point is
// written only on a hit. Normalize divides all four values by the normal's length: (0,3,4,10) / 5
// = (0,0.6,0.8,2).
TEST(Plane, IntersectRay) {
  const Plane ground{0, 0, 1, 0};
  struct Case { Vec3 origin, direction; bool hit; Vec3 point; };
  const std::vector<Case> cases = {
      {{1, 2, 10}, {0, 0, -1}, true, {1, 2, 0}},
      {{0, 0, 10}, {1, 0, -1}, true, {10, 0, 0}},
      {{0, 0, 10}, {0, 0, 1}, false, {}},   // pointing away
      {{0, 0, 10}, {1, 0, 0}, false, {}},   // parallel
      {{0, 0, 0}, {0, 1, 1}, true, {0, 0, 0}},  // starting on the plane
  };
  for (const Case& c : cases) {
    Vec3 point{9, 9, 9};
    EXPECT_EQ(ground.IntersectRay(c.origin, c.direction, point), c.hit);
    ExpectVec3Near(point, c.hit ? c.point : Vec3{9, 9, 9});
  }
  Plane p{0, 3, 4, 10};
  p.Normalize();
  EXPECT_EQ(p, (Plane{0, 0.6f, 0.8f, 2}));
  Plane none{0, 0, 0, 5};
  none.Normalize();  // no normal: kept rather than turned into NaNs
  EXPECT_EQ(none, (Plane{0, 0, 0, 5}));
}

// Solves the three plane equations together: x + y = 3, x - y = 1 and 2z = -2 give (2,1,-1). When
// two normals are parallel there is no single point, so the call is refused and the point is left
// unchanged.
TEST(Plane, IntersectThree) {
  Vec3 point;
  ASSERT_TRUE(IntersectPlanes({1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, 1, -3}, point));
  ExpectVec3Near(point, {1, 2, 3});
  ASSERT_TRUE(IntersectPlanes({1, 1, 0, -3}, {1, -1, 0, -1}, {0, 0, 2, 2}, point));
  ExpectVec3Near(point, {2, 1, -1});
  point = {5, 5, 5};
  EXPECT_FALSE(IntersectPlanes({1, 0, 0, 0}, {2, 0, 0, 1}, {0, 0, 1, 0}, point));
  EXPECT_EQ(point, (Vec3{5, 5, 5}));
}

// FromCenterSize takes full sizes, so centre (1,2,3) with sizes 2, 4, 6 spans (0,0,0) to (2,4,6).
// FromCenterEdge uses one edge length for all three axes. SetEmpty puts min at the largest float
// and max at its negative.
TEST(Aabb, Builders) {
  EXPECT_EQ(Aabb::FromCenterSize({1, 2, 3}, 2, 4, 6), (Aabb{{0, 0, 0}, {2, 4, 6}}));
  EXPECT_EQ(Aabb::FromCenterEdge({0, 0, 0}, 2), (Aabb{{-1, -1, -1}, {1, 1, 1}}));
  Aabb box;
  box.SetEmpty();
  EXPECT_EQ(box.min.x, 3.4028235e38f);
  EXPECT_EQ(box.max.z, -3.4028235e38f);
}

TEST(Frustum, PlanesAndCornersOfKnownCamera) {
  // A camera at (1, 2, 3) looking along +z, 90 degrees, square, near 1, far 10.
  const Vec3 eye{1, 2, 3};
  Mat4 view;
  view.Invert(Mat4::FromAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, eye));
  Mat4 projection;
  ASSERT_TRUE(projection.SetPerspectiveFov(DegToRad(90.0f), 1.0f, 10.0f, 1.0f));
  // The view is the inverse of the camera's world matrix, and view * projection applies it first,
  // so the planes come out in world space.
  const Frustum f = Frustum::FromMatrix(Mat4::Multiply(view, projection));

  // Normals point into the volume. Near sits at z = 3 + 1 = 4 and far at z = 13, and each side
  // plane passes through the eye at (1,2,3): for the left plane r*1 + r*3 - 4r = 0.
  const float r = 1.0f / std::sqrt(2.0f);
  struct PlaneCase { Frustum::PlaneIndex index; Plane expected; };
  const std::vector<PlaneCase> planes = {
      {Frustum::kNear, {0, 0, 1, -4}},        {Frustum::kFar, {0, 0, -1, 13}},
      {Frustum::kLeft, {r, 0, r, -4 * r}},    {Frustum::kRight, {-r, 0, r, -2 * r}},
      {Frustum::kTop, {0, -r, r, -r}},        {Frustum::kBottom, {0, r, r, -5 * r}},
  };
  for (const PlaneCase& c : planes) {
    const Plane& p = f.planes[c.index];
    EXPECT_NEAR(p.a, c.expected.a, kTol) << c.index;
    EXPECT_NEAR(p.b, c.expected.b, kTol) << c.index;
    EXPECT_NEAR(p.c, c.expected.c, kTol) << c.index;
    EXPECT_NEAR(p.d, c.expected.d, 1e-4f) << c.index;
  }
  // The near corners lie 1 either side of the eye's x and y at z = 4, and the far ones 10 either
  // side at z = 13. Corners list y high before y low, then x low before x high.
  const Vec3 corners[8] = {{0, 3, 4},   {2, 3, 4},   {0, 1, 4},   {2, 1, 4},
                           {-9, 12, 13}, {11, 12, 13}, {-9, -8, 13}, {11, -8, 13}};
  for (int i = 0; i < Frustum::kCornerCount; ++i) ExpectVec3Near(f.corners[i], corners[i], 1e-3f);
  Vec3 apex;
  ASSERT_TRUE(f.GetApex(apex));
  ExpectVec3Near(apex, eye, 1e-4f);
}

// With a turned, non-square camera the apex must still come back to the eye.
TEST(Frustum, ApexOfTurnedCamera) {
  const Vec3 eye{5, -3, 2};
  const Mat3 turn = Mat3::FromEuler(0.3f, 0.5f, -0.2f);
  Mat4 view;
  view.Invert(Mat4::FromAxes(turn.Row(0), turn.Row(1), turn.Row(2), eye));
  Mat4 projection;
  ASSERT_TRUE(projection.SetPerspectiveFov(DegToRad(50.0f), 0.5f, 200.0f, 1.6f));
  const Frustum f = Frustum::FromMatrix(Mat4::Multiply(view, projection));
  Vec3 apex;
  ASSERT_TRUE(f.GetApex(apex));
  ExpectVec3Near(apex, eye, 1e-3f);
  // Every corner lies on its three planes and inside (or on) the other three.
  for (int i = 0; i < Frustum::kCornerCount; ++i) {
    // The small negative margin allows for float error in corners that lie exactly on three of the
    // planes.
    for (const Plane& p : f.planes) EXPECT_GT(p.DistanceTo(f.corners[i]), -1e-2f);
  }
}
