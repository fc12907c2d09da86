/*
 * Widgets that steer a JCamera found by path. Each collects mouse input into pending amounts, and
 * its PreRender folds those into its angles, clamps them and writes the camera matrix, so input
 * between frames takes effect once per frame. JCharCamera orbits a point offset from a model bone
 * and wraps the pointer at the widget's edges. JEditCamera rolls, tilts, zooms and pans around
 * LookAt with mouse drags and the wheel.
 */
#include "scene/camera/camera_controllers.h"

#include <cmath>

#include "core/interfaces/model_interface.h"
#include "core/interfaces/window_interface.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "core/objects/core_object.h"
#include "platform/window/messages.h"
#include "scene/camera/camera.h"
#include "scene/instances/model_instance.h"

namespace {

constexpr int32_t kVkAlt = 18;
constexpr float kWrapMargin = 5.0f;  // pixels from an edge at which the pointer wraps

// A point through a matrix, divided by its w (kept when w is 0).
Vec3 Project(const Mat4& m, float x, float y, float z) {
  Vec4 v{x, y, z, 1.0f};
  m.TransformVec4(v);
  // A w of 0 cannot be divided out, so the point is returned as transformed.
  if (v.w == 0.0f) return {v.x, v.y, v.z};
  return {v.x / v.w, v.y / v.w, v.z / v.w};
}

// The coordinate moved inside [low + margin, high - margin] by wrapping to the far side.
float Wrap(float value, float low, float high) {
  // Example: with low 0 and high 800, 3 becomes 795, 798 becomes 5 and 400 stays.
  if (value - low < kWrapMargin) return high - kWrapMargin;
  if (high - value < kWrapMargin) return low + kWrapMargin;
  return value;
}

// Clamped to [low, high] only when the pair is a range.
void ClampIfRange(float& value, float low, float high) {
  // An inverted pair, such as MinZoom 1 above MaxZoom 0, turns clamping off for that value.
  if (high >= low) value = ClampFloat(value, low, high);
}

}  // namespace

// ---- JCameraController ------------------------------------------------------------------

JCameraController::JCameraController() {
  SetXAlign(kXAlignParent);
  SetYAlign(kYAlignParent);
  SetExtents({0.0f, 0.0f, 1024.0f, 768.0f});
}

void JCameraController::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindStringAccessor(info, "Camera", &JCameraController::GetCamera, &JCameraController::SetCamera);
}

void JCameraController::SetCamera(const char* path) {
  // Resolving at once makes a new path take effect immediately; Init resolves the stored path
  // again.
  camera_path_ = path;
  ResolveCamera();
}

void JCameraController::ResolveCamera() {
  camera_.Set(ObjectCast<JCamera>(FindObjectOfClass("camera", camera_path_.c_str(), this)));
}

JCamera* JCameraController::Camera() const { return ObjectCast<JCamera>(camera_.Get()); }

// ---- JCharCamera -------------------------------------------------------------------------

void JCharCamera::Describe(ClassInfo& info) {
  info.SetBaseClassName("cameracontroller");
  BindString(info, "ModelInstance", &JCharCamera::model_instance_);
  BindString(info, "TrackBone", &JCharCamera::track_bone_);
  BindVec3(info, "TrackPoint", &JCharCamera::track_point_);
  BindFloat(info, "TrackDist", &JCharCamera::track_dist_);
  BindFloat(info, "RotateSpeed", &JCharCamera::rotate_speed_);
  BindFloat(info, "Heading", &JCharCamera::heading_);
  BindFloat(info, "Pitch", &JCharCamera::pitch_);
  BindFloat(info, "MinPitch", &JCharCamera::min_pitch_);
  BindFloat(info, "MaxPitch", &JCharCamera::max_pitch_);
  BindFloat(info, "MinHeading", &JCharCamera::min_heading_);
  BindFloat(info, "MaxHeading", &JCharCamera::max_heading_);
}

void JCharCamera::Init() {
  ResolveCamera();
  // The model instance is looked up only here, so changing ModelInstance afterwards has no effect
  // until Init runs again.
  instance_.Set(FindModelInstance(model_instance_.c_str(), this));
}

void JCharCamera::PreRender() {
  JCamera* camera = Camera();
  if (!camera) return;
  // Input gathered since the last frame is folded in once, then cleared so that it is not applied
  // twice.
  pitch_ = ClampFloat(pitch_ + pending_pitch_, min_pitch_, max_pitch_);
  heading_ = ClampFloat(heading_ + pending_heading_, min_heading_, max_heading_);
  pending_pitch_ = pending_heading_ = 0.0f;
  Mat4 bone;
  JModelInstance* instance = AsModelInstance(instance_.Get());
  // Without an instance or model server, bone stays as constructed, and the centre is the track
  // point plus that matrix's translation.
  if (instance && g_model_interface) {
    g_model_interface->GetBoneWorld(instance->GetInstanceID(),
                                    g_model_interface->FindBone(instance->GetModelID(), track_bone_.c_str()), &bone);
  }
  const Vec3 centre = track_point_ + bone.Translation();
  const float h = DegToRad(heading_), p = DegToRad(pitch_);
  // Pitch is measured from the up axis: heading 0, pitch 90 and TrackDist 100 put the eye 100
  // units along +X from the centre; pitch 0 puts it straight above.
  const Vec3 eye = centre + track_dist_ * Vec3{std::cos(h) * std::sin(p), std::sin(h) * std::sin(p), std::cos(p)};
  Vec3 d = centre - eye;
  d.Normalize();
  // Example: at heading 0, looking along -X gives right = (0, -1, 0), which is also what the
  // fallback below yields for heading 0.
  Vec3 right = Vec3{0.0f, 0.0f, 1.0f}.Cross(d);
  // Looking straight along the up axis the cross product vanishes; the heading still says
  // which way is right (the limit as the pitch leaves 0).
  if (right.Normalize() == 0.0f) right = {std::sin(h), -std::cos(h), 0.0f};
  Vec3 up = d.Cross(right);
  up.Normalize();
  camera->SetCameraMatrix(Mat4::FromAxes(right, up, d, eye));
}

void JCharCamera::OnMouse(MouseEvent* event) {
  JCamera* camera = Camera();
  if (!camera || !event || event->type != kMouseMove) return;
  Mat4 to_clip;
  // Both pointer positions go through the same screen-to-clip matrix, so the turn scales with
  // clip-space distance rather than pixels; when the transform fails, the pending amounts keep
  // their values.
  if (camera->GetSpaceTransform(kSpaceScreen, kSpaceClip, to_clip)) {
    const Vec3 now = Project(to_clip, static_cast<float>(event->x), static_cast<float>(event->y), 0.0f);
    const Vec3 last = Project(to_clip, last_mouse_.x, last_mouse_.y, 0.0f);
    pending_pitch_ = (now.y - last.y) * rotate_speed_;
    pending_heading_ = (now.x - last.x) * rotate_speed_;
  }
  const Rect r = GetAbsoluteExtents();
  const Vec2 position{static_cast<float>(event->x), static_cast<float>(event->y)};
  const Vec2 wrapped{Wrap(position.x, r.Left, r.Right()), Wrap(position.y, r.Top, r.Bottom())};
  if (!(wrapped == position) && g_window_interface) g_window_interface->SetMousePos(wrapped);
  // The wrapped position is stored, so the jump to the far edge is not read as movement on the
  // next event.
  last_mouse_ = wrapped;
}

// ---- JEditCamera -------------------------------------------------------------------------

void JEditCamera::Describe(ClassInfo& info) {
  info.SetBaseClassName("cameracontroller");
  BindFloat(info, "Roll", &JEditCamera::roll_);
  BindFloat(info, "Tilt", &JEditCamera::tilt_);
  BindFloat(info, "Zoom", &JEditCamera::zoom_);
  BindFloat(info, "HomeRoll", &JEditCamera::home_roll_);
  BindFloat(info, "HomeTilt", &JEditCamera::home_tilt_);
  BindFloat(info, "HomeZoom", &JEditCamera::home_zoom_);
  BindFloat(info, "MaxRoll", &JEditCamera::max_roll_);
  BindFloat(info, "MaxTilt", &JEditCamera::max_tilt_);
  BindFloat(info, "MaxZoom", &JEditCamera::max_zoom_);
  BindFloat(info, "MinRoll", &JEditCamera::min_roll_);
  BindFloat(info, "MinTilt", &JEditCamera::min_tilt_);
  BindFloat(info, "MinZoom", &JEditCamera::min_zoom_);
  BindFloat(info, "RollSpeed", &JEditCamera::roll_speed_);
  BindFloat(info, "TiltSpeed", &JEditCamera::tilt_speed_);
  BindFloat(info, "ZoomSpeed", &JEditCamera::zoom_speed_);
  BindFloat(info, "FocusDist", &JEditCamera::focus_dist_);
  BindBool(info, "UseControlKey", &JEditCamera::use_control_key_);
  BindVec3(info, "LookAt", &JEditCamera::look_at_);
  BindMethod(info, "Home", &JEditCamera::Home);
}

void JEditCamera::Init() {
  ResolveCamera();
  // Starting from the home values replaces whatever Roll, Tilt and Zoom were loaded with.
  Home();
}

void JEditCamera::Home() {
  roll_ = home_roll_;
  tilt_ = home_tilt_;
  zoom_ = home_zoom_;
}

void JEditCamera::PreRender() {
  JCamera* camera = Camera();
  if (!camera) return;
  roll_ += pending_roll_;
  tilt_ += pending_tilt_;
  zoom_ += pending_zoom_;
  look_at_ += pending_pan_;
  pending_roll_ = pending_tilt_ = pending_zoom_ = 0.0f;
  pending_pan_ = {};
  ClampIfRange(roll_, min_roll_, max_roll_);
  ClampIfRange(tilt_, min_tilt_, max_tilt_);
  ClampIfRange(zoom_, min_zoom_, max_zoom_);
  Mat3 base;  // looking down the Z axis with Y pointing down the screen
  base.SetRow(1, {0.0f, -1.0f, 0.0f});
  base.SetRow(2, {0.0f, 0.0f, -1.0f});
  // With row vectors, the tilt about X acts on the base frame first and the roll about the world Z
  // axis acts last.
  const Mat3 m = Mat3::Multiply(Mat3::Multiply(base, Mat3::FromAxisAngle({1.0f, 0.0f, 0.0f}, DegToRad(tilt_))),
                                Mat3::FromAxisAngle({0.0f, 0.0f, 1.0f}, DegToRad(roll_)));
  Vec3 d = m.Row(2);
  d.Normalize();
  // The eye sits Zoom minus ZNear back from LookAt along the direction: Zoom 500 with ZNear 10
  // puts it 490 units away.
  const Vec3 position = look_at_ - d * (zoom_ - camera->GetZNear());
  camera->SetCameraMatrix(Mat4::FromAxes(m.Row(0), m.Row(1), m.Row(2), position));
}

void JEditCamera::PointerWorldPoints(const JCamera& camera, float depth, const MouseEvent& event, Vec3& last,
                                     Vec3& now) const {
  // The clip-space depth of a view-space point at depth, used so that both pointer positions
  // become world points at the same depth.
  const float clip_z = Project(camera.Projection(), 0.0f, 0.0f, depth).z;
  Mat4 to_world;
  camera.GetSpaceTransform(kSpaceScreen, kSpaceWorld, to_world);  // identity when it cannot
  last = Project(to_world, last_mouse_.x, last_mouse_.y, clip_z);
  now = Project(to_world, static_cast<float>(event.x), static_cast<float>(event.y), clip_z);
}

void JEditCamera::OnMouse(MouseEvent* event) {
  if (!event) return;
  JCamera* camera = Camera();
  // With UseControlKey, input is acted on only while Alt is held; otherwise it is always acted on.
  const bool acting = !use_control_key_ || platform::IsKeyDown(kVkAlt);
  if (camera && acting) {
    if (event->type == kMouseDown) {
      if (event->button == kMouseRight) drag_ = kEditZooming;
      if (event->button == kMouseLeft) drag_ = kEditRotating;
      if (event->button == kMouseMiddle) drag_ = kEditPanning;
      SetCapture(true);
    }
    // An event without a button ends any drag.
    if (event->button == kMouseNone) drag_ = kEditIdle;
    if (event->type == kMouseUp) {
      drag_ = kEditIdle;
      SetCapture(false);
    }
    // A negative last position stands for none, so no delta is taken from it.
    if (event->type == kMouseMove && drag_ != kEditIdle && last_mouse_.x >= 0.0f && last_mouse_.y >= 0.0f) {
      const float x = static_cast<float>(event->x), y = static_cast<float>(event->y);
      Vec3 last, now;
      if (drag_ == kEditRotating) {
        pending_roll_ = (x - last_mouse_.x) * roll_speed_;
        pending_tilt_ = (y - last_mouse_.y) * tilt_speed_;
      } else if (drag_ == kEditPanning) {
        // Panning measures at FocusDist, or at ZNear when that is larger; LookAt moves by last
        // minus now, against the pointer, so the scene follows the drag.
        PointerWorldPoints(*camera, MaxFloat(focus_dist_, camera->GetZNear()), *event, last, now);
        pending_pan_ = last - now;
      } else {
        PointerWorldPoints(*camera, MaxFloat(focus_dist_, camera->GetZFar()), *event, last, now);
        const bool along_x = AbsFloat(x - last_mouse_.x) > AbsFloat(y - last_mouse_.y);
        // The larger axis of motion decides the sign: moving right, or down when vertical motion
        // dominates, gives a negative zoom, which brings the eye closer to LookAt.
        const bool towards = along_x ? last_mouse_.x < x : last_mouse_.y < y;
        pending_zoom_ = (now - last).Length() * (towards ? -1.0f : 1.0f);
      }
      event->handled = true;
    }
  }
  // Recorded on every event, even when not acting, so a drag begun later measures from the true
  // last position.
  last_mouse_ = {static_cast<float>(event->x), static_cast<float>(event->y)};
}

void JEditCamera::OnWheel(WheelEvent* event) {
  if (!event || !Camera()) return;
  drag_ = kEditZooming;
  // A positive delta lowers Zoom; each wheel event replaces the pending zoom rather than adding to
  // it.
  pending_zoom_ = -zoom_speed_ * static_cast<float>(event->delta);
  event->handled = true;
}
