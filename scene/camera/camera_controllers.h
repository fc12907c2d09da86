#pragma once
// Widgets that steer a JCamera found by path. JCameraController resolves the camera (at
// initialisation and whenever Camera is set) and holds it weakly; without one a controller
// ignores frames and input. JCharCamera orbits a centre at TrackPoint (plus the world
// position of TrackBone of the model instance ModelInstance, resolved at initialisation) at TrackDist, turned by Heading and
// Pitch, which mouse moves change; the pointer wraps inside the widget. JEditCamera is the
// editor's orbit (left button), pan (middle) and zoom (right button, wheel) camera around
// LookAt, its mouse buttons acting only while Alt is held unless UseControlKey is off.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"
#include "core/objects/weak_handle.h"
#include "window/base/widget.h"

class JCamera;

class JCameraController : public JWidget {
  ENGINE_CLASS(JCameraController)

  JCameraController();  // aligned to its parent on both axes, 1024 x 768

  void Describe(ClassInfo& info) override;
  void Init() override { ResolveCamera(); }

  const char* GetCamera() const { return camera_path_.c_str(); }
  void SetCamera(const char* path);  // stores the path and resolves it at once
  JCamera* Camera() const;           // null while there is none
  void ResolveCamera();

 private:
  InlineString camera_path_;
  WeakHandle camera_;
};

class JCharCamera : public JCameraController {
  ENGINE_CLASS(JCharCamera)

  void Describe(ClassInfo& info) override;
  void Init() override;                   // resolves the camera and the model instance
  void PreRender() override;              // applies the mouse's turns, then places the camera
  void OnMouse(MouseEvent* event) override;  // moves turn the orbit; the pointer wraps

  InlineString model_instance_;  // the instance whose bone is followed
  InlineString track_bone_;
  Vec3 track_point_;             // the orbit centre's offset from the bone
  float track_dist_ = 10.0f;
  float rotate_speed_ = 0.01f;   // degrees per clip-space unit of mouse movement
  float heading_ = 0.0f;         // degrees about the up axis
  float pitch_ = 0.0f;           // degrees from the up axis
  float min_pitch_ = -45.0f;
  float max_pitch_ = 90.0f;
  float min_heading_ = -100000.0f;
  float max_heading_ = 100000.0f;

 private:
  float pending_heading_ = 0.0f;
  float pending_pitch_ = 0.0f;
  Vec2 last_mouse_;
  WeakHandle instance_;  // the followed JModelInstance
};

// Drag states of the edit camera.
enum EditCameraDrag : int32_t { kEditIdle = 1, kEditRotating = 2, kEditZooming = 3, kEditPanning = 4 };

class JEditCamera : public JCameraController {
  ENGINE_CLASS(JEditCamera)

  void Describe(ClassInfo& info) override;
  void Init() override;                      // resolves the camera, then Home
  void PreRender() override;                 // applies the pending changes, then places the camera
  void OnMouse(MouseEvent* event) override;
  void OnWheel(WheelEvent* event) override;  // zooms, whatever keys are held

  void Home();  // Roll, Tilt and Zoom back to their Home values
  int32_t GetDragState() const { return drag_; }

  float roll_ = 0.0f;   // degrees about the up (Z) axis
  float tilt_ = 0.0f;   // degrees about the X axis
  float zoom_ = 800.0f;
  float home_roll_ = 0.0f;
  float home_tilt_ = 0.0f;
  float home_zoom_ = 800.0f;
  float max_roll_ = -1.0f;  // a limit pair applies only when its maximum is not below its minimum
  float max_tilt_ = 0.0f;
  float max_zoom_ = 1200.0f;
  float min_roll_ = 1.0f;
  float min_tilt_ = -180.0f;
  float min_zoom_ = 300.0f;
  float roll_speed_ = 0.2f;  // degrees per pixel
  float tilt_speed_ = 0.2f;
  float zoom_speed_ = 10.0f;  // units per wheel step
  float focus_dist_ = 0.0f;   // depth of the plane that panning drags
  bool use_control_key_ = true;
  Vec3 look_at_;

 private:
  // The world points under the last and the current pointer position on the view plane at
  // that depth.
  void PointerWorldPoints(const JCamera& camera, float depth, const MouseEvent& event, Vec3& last, Vec3& now) const;

  int32_t drag_ = kEditIdle;
  float pending_roll_ = 0.0f;
  float pending_tilt_ = 0.0f;
  float pending_zoom_ = 0.0f;
  Vec3 pending_pan_;
  Vec2 last_mouse_{-1.0f, -1.0f};
};
