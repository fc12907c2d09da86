#pragma once
// JCamera: the widget through which a 3-D scene is drawn. Its pre-render hook hands the
// render server its projection, its view (the inverse of its camera matrix), an identity
// world matrix and its own rectangle as the viewport, and clears the depth buffer, so that
// everything below it in the tree draws through it. The aspect follows the rectangle. It gives
// back the matrices between the world, view, clip and screen spaces.
//
// The camera matrix maps camera space to the world: rows right, up, viewing direction and
// position (row vectors, Z-up world). A camera matrix without an inverse is viewed as though
// its axes were the world's, moved to its position; a projection that cannot be built from
// the settings (zero range, non-positive field or aspect, an empty rectangle) keeps the
// previous one. Nothing is logged.
#include <cstdint>

#include "core/math/geometry2d.h"
#include "core/math/math3d.h"
#include "window/base/widget.h"

// The spaces between which GetSpaceTransform converts.
enum CameraSpace : int32_t { kSpaceWorld = 0, kSpaceView = 1, kSpaceClip = 2, kSpaceScreen = 3 };

class JCamera : public JWidget {
  ENGINE_CLASS(JCamera)

  JCamera();  // aligned to its parent on both axes, 1024 x 768, projection built

  void Describe(ClassInfo& info) override;
  void PreRender() override;     // aspect from the rectangle, then the matrices, viewport and depth clear
  void PostRender() override;    // with RestoreState: the viewport saved by PreRender
  void RenderBounds() override;  // the three axes and the view frustum

  // The matrix that takes points from one space to the other (row vectors: out applies the
  // first step first); a space to itself is the identity. False for an unknown space, or a
  // step back from the screen while the rectangle is empty.
  bool GetSpaceTransform(int32_t from, int32_t to, Mat4& out) const;

  const Mat4& CameraMatrix() const { return camera_; }
  void SetCameraMatrix(const Mat4& camera) { camera_ = camera; }
  const Mat4& Projection() const { return projection_; }
  Mat4 ViewMatrix() const;  // the camera matrix inverted, or the fallback above
  void UpdateProjection();  // from FOVx, ZNear, ZFar, Aspect and Ortho; a refused one keeps the old

  float GetZNear() const { return z_near_; }
  void SetZNear(float value);
  float GetZFar() const { return z_far_; }
  void SetZFar(float value);
  float GetFOVx() const { return RadToDeg(fov_x_); }  // degrees; kept in radians
  void SetFOVx(float degrees);
  float GetAspect() const { return aspect_; }
  void SetAspect(float value);
  bool GetOrtho() const { return ortho_; }
  void SetOrtho(bool value);
  Vec3 GetPos() const { return camera_.Row(3); }
  void SetPos(const Vec3& position);
  Vec3 GetViewDir() const { return camera_.Row(2); }
  void SetViewDir(const Vec3& direction);  // rebuilds right and up around it
  Vec3 GetViewUp() const { return camera_.Row(1); }
  void SetViewUp(const Vec3& up);          // rebuilds right and the direction around it

  bool restore_state_ = false;

 private:
  void SetRows(const Vec3& right, const Vec3& up, const Vec3& direction);

  float z_near_ = 10.0f;
  float z_far_ = 50000.0f;
  float fov_x_ = DegToRad(90.0f);  // radians; the ortho width when Ortho is on
  float aspect_ = 1.3333334f;
  bool ortho_ = false;
  Mat4 camera_;
  Mat4 projection_;
  Rect saved_viewport_{0.0f, 0.0f, 1024.0f, 768.0f};
};
