/*
 * Implements the character, the controller that walks it and the track that sends it, all driven
 * from the scene's per-visit render hooks. A controller's visit pushes a context, resolves its
 * character, asks TakeCharacter whether it holds it this time, then either starts the next queued
 * segment or advances the current one, scales the context and renders the character inside it; the
 * character's own PreRender then pushes a nested context with its state, angle, offset and time.
 * The holder handle on the character is the state the controllers share, so that only one of them
 * moves a given character. With Is3D, segment ends are projected from the screen onto the ground z
 * = 0, and positions are projected back; any failed projection ends the segment. JMoveChar drives
 * a controller through WalkTo, or sets the character's position itself.
 */
#include "game/character/character.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/interfaces/draw_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "core/members/value_types_text.h"
#include "core/objects/core_object.h"
#include "core/objects/object_lookup.h"
#include "game/hotspots/hot_spots.h"
#include "platform/system/random.h"
#include "scene/clock/traversal_context.h"
#include "scene/widgets/pixels.h"

namespace {

// Tolerance under which a turn or a distance counts as done, and under which a segment is too
// short to give a heading.
constexpr double kArrived = 1e-10;
constexpr float kGizmoArm = 20.0f;
// ARGB colours used only by the RenderBounds debug drawing.
constexpr uint32_t kCharGizmo = 0xffff0000;
constexpr uint32_t kCharText = 0xff000055;
constexpr uint32_t kHorizonLine = 0xffff00ff;
constexpr uint32_t kSegmentLine = 0xeeff2222;
constexpr uint32_t kQueueLine = 0xeeff7777;

// Draws in screen pixels from x and y only; z is ignored.
void Line(const Vec3& a, const Vec3& b, uint32_t argb) {
  DrawPixelLine(*g_draw_interface, {a.x, a.y}, {b.x, b.y}, argb);
}

// Climbs to the topmost ancestor; two objects are in the same tree when their roots match.
const JObject* RootOf(const JObject* object) {
  while (object->GetParent()) object = object->GetParent();
  return object;
}

}  // namespace

JCharacter* AsCharacter(JObject* object) { return ObjectCast<JCharacter>(object); }
JCharControl* AsCharControl(JObject* object) { return ObjectCast<JCharControl>(object); }

JCharacter* FindCharacter(const char* name, JObject* context) {
  return AsCharacter(FindObjectOfClass("character", name, context));
}

JCharControl* FindCharControl(const char* name, JObject* context) {
  return AsCharControl(FindObjectOfClass("charcontrol", name, context));
}

// ---- JCharacter ------------------------------------------------------------------------

void JCharacter::Describe(ClassInfo& info) {
  // State, Dir, Position and Char go through their setters, so loading Dir stores a cosine and
  // sine and reads back in (-180, 180], e.g. 450 reads as 90.
  info.SetBaseClassName("widget");
  BindStringAccessor(info, "State", &JCharacter::GetState, &JCharacter::SetState);
  BindFloatAccessor(info, "Dir", &JCharacter::GetDir, &JCharacter::SetDir);
  BindVec3Accessor(info, "Position", &JCharacter::GetPosition, &JCharacter::SetPosition);
  BindInt(info, "CurIdle", &JCharacter::cur_idle_);
  BindFloat(info, "CurIdleDuration", &JCharacter::cur_idle_duration_);
  BindStringList(info, "IdleStates", &JCharacter::idle_states_);
  BindVec3List(info, "IdleParam", &JCharacter::idle_param_);
  BindVec3(info, "PrevPos", &JCharacter::prev_pos_);
  BindFloat(info, "CurTime", &JCharacter::cur_time_);
}

void JCharacter::SetState(const char* state) {
  // A null state counts as the empty text, and the comparison ignores case, so "Idle" after "idle"
  // keeps both the stored text and CurTime.
  if (state_.EqualsNoCase(state ? state : "")) return;
  state_ = state ? state : "";
  cur_time_ = 0.0f;
}

// SetDir(270) stores cos 0 and sin -1, read back here as -90.
float JCharacter::GetDir() const { return RadToDeg(std::atan2(sin_, cos_)); }

void JCharacter::SetDir(float degrees) {
  const float radians = DegToRad(degrees);
  cos_ = std::cos(radians);
  sin_ = std::sin(radians);
}

void JCharacter::SetPosition(const Vec3& position) {
  // Only this setter shifts PrevPos, so a Position loaded through the accessor also moves the
  // earlier value there.
  prev_pos_ = position_;
  position_ = position;
}

JCharControl* JCharacter::Holder() const { return AsCharControl(holder_.Get()); }
void JCharacter::SetHolder(JCharControl* controller) { holder_.Set(controller); }

void JCharacter::EndWalks() {
  // Holds this character for as long as every controller in the tree is visited and its EndWalk
  // runs.
  KeepAlive hold(this);
  ObjectTreeIterator walk(const_cast<JObject*>(RootOf(this)));
  for (JObject* object = walk.Current(); object; object = walk.Next()) {
    JCharControl* controller = AsCharControl(object);
    if (controller && controller->Character() == this) controller->EndWalk();
  }
}

// Back to the plain idle after a variation; from the plain idle, a variation drawn by weight.
void JCharacter::ChooseIdle() {
  if (cur_idle_ != 0) {
    cur_idle_ = 0;
  } else {
    // Each weight is subtracted from 1 until the remainder drops to the draw or below: weights
    // 0.5, 0.3, 0.2 with a draw of 0.4 give 0.5 (no), then 0.2 (yes), so index 1; if the weights
    // sum below 1 and the draw is small, no index matches and the plain idle stays.
    const double g = platform::RandomUnit();
    double h = 1.0;
    for (size_t i = 0; i < idle_param_.size(); ++i) {
      h -= idle_param_[i].z;
      if (h <= g) {
        cur_idle_ = static_cast<int32_t>(i);
        break;
      }
    }
  }
  // cur_idle_ can index past idle_param_; it then keeps its previous duration. Otherwise the
  // duration is uniform between x and y seconds.
  if (cur_idle_ >= 0 && static_cast<size_t>(cur_idle_) < idle_param_.size()) {
    const Vec3& param = idle_param_[static_cast<size_t>(cur_idle_)];
    cur_idle_duration_ = param.x + static_cast<float>(platform::RandomUnit()) * (param.y - param.x);
  }
}

void JCharacter::PreRender() {
  TraversalContext& top = PushContext();
  // The children see the time from before this step, so the first visit in a new state shows 0.
  float t = cur_time_;
  cur_time_ += static_cast<float>(top.DeltaTime);
  if (state_.EqualsNoCase("idle") && !idle_states_.empty()) {
    // Entering idle gives cur_idle_ -1 and duration 0, so this fires at once and ChooseIdle starts
    // on the plain idle (0) with its duration.
    if (t >= cur_idle_duration_) {
      ChooseIdle();
      cur_time_ = 0.0f;
      t = 0.0f;
    }
    // Clamped because cur_idle_ can be -1 or can exceed the state list when idle_param_ has more
    // entries than idle_states_.
    cur_idle_ = std::clamp(cur_idle_, 0, static_cast<int32_t>(idle_states_.size()) - 1);
    top.StateName = idle_states_[static_cast<size_t>(cur_idle_)];
  } else {
    // Resetting here makes the next return to idle choose again at once.
    cur_idle_duration_ = 0.0f;
    cur_idle_ = -1;
    top.StateName = state_;
  }
  float angle = GetDir();
  // Angle is passed in [0, 360): -90 becomes 270.
  if (angle < 0.0f) angle += 360.0f;
  top.Angle = angle;
  top.Offset += position_;
  top.Time = t;
}

void JCharacter::PostRender() { PopContext(); }

void JCharacter::RenderBounds() {
  if (!g_draw_interface) return;
  const float h = kGizmoArm / 2;
  // A square of side kGizmoArm centred on the position, then a line of the same length along the
  // heading.
  g_draw_interface->FillRect({position_.x - h, position_.y - h, kGizmoArm, kGizmoArm}, kCharGizmo);
  Line(position_, position_ + Vec3{cos_, sin_, 0.0f} * kGizmoArm, kCharGizmo);
  g_draw_interface->Flush();
  char text[64];
  std::snprintf(text, sizeof(text), "CharPos={%d, %d}", TruncateToInt(position_.x), TruncateToInt(position_.y));
  g_draw_interface->DrawText(10, 100, GetFontId(), text, kCharText, static_cast<float>(GetFontHeight()), -1, 0);
  g_draw_interface->Flush();
}

// ---- JCharControl ----------------------------------------------------------------------

JCharControl::JCharControl() {
  SetXAlign(kXAlignParent);
  SetYAlign(kYAlignParent);
  SetCursor("walk");
}

void JCharControl::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindStringAccessor(info, "Char", &JCharControl::GetChar, &JCharControl::SetChar);
  BindFloat(info, "TopScale", &JCharControl::top_scale_);
  BindFloat(info, "BotScale", &JCharControl::bot_scale_);
  BindFloat(info, "TopHorizon", &JCharControl::top_horizon_);
  BindFloat(info, "BotHorizon", &JCharControl::bot_horizon_);
  BindFloat(info, "MoveSpeed", &JCharControl::move_speed_);
  BindFloat(info, "RotSpeed", &JCharControl::rot_speed_);
  BindFloat(info, "CurTime", &JCharControl::cur_time_);
  BindString(info, "CharState", &JCharControl::char_state_);
  BindVec3List(info, "Path", &JCharControl::path_);
  BindEnum<CharMoveStateEnum>(info, "MoveState", &JCharControl::move_state_);
  BindVec3(info, "StartPos", &JCharControl::start_pos_);
  BindVec3(info, "DestPos", &JCharControl::dest_pos_);
  BindFloat(info, "StartDir", &JCharControl::start_dir_);
  BindFloat(info, "DestDir", &JCharControl::dest_dir_);
  BindFloat(info, "DirDelta", &JCharControl::dir_delta_);
  BindBool(info, "Is3D", &JCharControl::is_3d_);
  BindFloat(info, "RunDistance", &JCharControl::run_distance_);
  BindFloat(info, "RunSpeed", &JCharControl::run_speed_);
}

JCharacter* JCharControl::Character() const { return AsCharacter(character_.Get()); }

void JCharControl::SetChar(const char* name) {
  // An unknown or empty name leaves the handle empty; PreRender then retries the lookup on each
  // visit.
  char_ = name ? name : "";
  character_.Set(FindCharacter(char_.c_str(), this));
}

void JCharControl::Init() { character_.Set(FindCharacter(char_.c_str(), this)); }

JHotSpot* JCharControl::CallingHotSpot() const { return ObjectCast<JHotSpot>(calling_hot_spot_.Get()); }
void JCharControl::SetCallingHotSpot(JHotSpot* hot_spot) { calling_hot_spot_.Set(hot_spot); }

bool JCharControl::WalkTo(const Vec3& point, bool clear, float final_dir) {
  JCharacter* character = Character();
  if (!character) return false;
  character->SetHolder(this);  // the walk asked of this controller is the one drawn from now on
  if (clear) ClearPath();
  // With (100, 100) queued, a request for (105, 100) is 5 away and replaces it; final_dir_ then
  // keeps the value from the earlier request.
  if (!path_.empty() && Vec3::Distance(path_.back(), point) < kMergeDistance) {
    path_.back() = point;
    return true;
  }
  path_.push_back(point);
  final_dir_ = final_dir;
  return true;
}

void JCharControl::Stop(const Vec3& point, float dir) {
  JCharacter* character = Character();
  if (!character) return;
  character->SetPosition(point);
  character->SetDir(dir);
  ClearPath();
  move_state_ = kMoveIdle;
}

void JCharControl::EndWalk() {
  // Only a controller that was actually walking resets the character's state, and only when it
  // holds the character.
  const bool walking = move_state_ != kMoveIdle;
  ClearPath();
  move_state_ = kMoveIdle;
  final_dir_ = -1.0f;
  JCharacter* character = Character();
  if (walking && character && character->Holder() == this) character->SetState(char_state_.c_str());
}

void JCharControl::LetGo() {
  EndWalk();
  JCharacter* character = Character();
  if (character && character->Holder() == this) character->SetHolder(nullptr);
}

// A controller asked for a walk takes the character; one that stands it leaves it to
// another that has it and is drawn in this tree, and a walk of its own that another took
// over ends. A holder on a hidden page, or out of the tree, gives the character up.
bool JCharControl::TakeCharacter(JCharacter& character) {
  JCharControl* holder = character.Holder();
  if (holder == this) return true;
  // A walk queued but not yet begun means this controller was just asked to move the character, so
  // it takes the character from any holder.
  const bool starts = move_state_ == kMoveIdle && !path_.empty();
  // The holder keeps the character only while it still points at this character, is visible with
  // its ancestors and shares this root; otherwise this controller takes it over.
  if (holder && holder->Character() == &character && !starts && VisibleWithAncestors(holder) && RootOf(holder) == RootOf(this)) {
    EndWalk();
    return false;
  }
  character.SetHolder(this);
  return true;
}

void JCharControl::StartNextPathPoint() {
  JCharacter* character = Character();
  if (!character || path_.empty()) return;
  const Vec3 next = path_.front();
  // Erasing from the front shifts the rest of the queue down by one.
  path_.erase(path_.begin());
  const Vec3 from = character->GetPosition();
  const Vec3 v = next - from;
  // A point on the character's own position keeps the current heading rather than the undefined
  // atan2(0, 0).
  const float heading = v.Length() < kArrived ? character->GetDir() : RadToDeg(std::atan2(v.y, v.x));
  start_pos_ = from;
  dest_pos_ = next;
  start_dir_ = character->GetDir();
  dest_dir_ = heading;
  // Yields the shortest signed turn: start 170 and destination -170 give -340, plus 360 gives 20;
  // start -170 and destination 170 give 340, which folds to -20.
  float delta = dest_dir_ - start_dir_;
  if (start_dir_ > dest_dir_) delta += 360.0f;
  delta = std::fmod(delta, 360.0f);
  if (std::fabs(delta) > 180.0f) delta += delta < 0.0f ? 360.0f : -360.0f;
  dir_delta_ = delta;
}

float JCharControl::PerspectiveScale() const {
  const JCharacter* character = Character();
  if (!character) return 1.0f;
  const float span = bot_horizon_ - top_horizon_;
  // Equal horizons give no scale between them: the one of the last frame stays.
  if (std::fabs(span) < kZeroThreshold) return last_scale_;
  // With horizons at 0 and 1024 and scales 0.5 and 1.5, a character at y 512 gets 0.5 + 0.5 * 1 =
  // 1.0; y outside the band extrapolates.
  const float scale = top_scale_ + (character->GetPosition().y - top_horizon_) / span * (bot_scale_ - top_scale_);
  if (std::isfinite(scale)) last_scale_ = scale;
  return last_scale_;
}

bool JCharControl::ScreenToGround(const Vec2& screen, Vec3& out) const {
  if (!g_render_interface) return false;
  const Rect r = GetAbsoluteExtents();
  Mat4 to_clip, inverse;
  if (!to_clip.SetScreenToClip(r.Left, r.Top, r.Width, r.Height)) return false;
  // Screen-to-clip times the inverse of view times projection takes a screen point back to world
  // space; a near-zero value from Invert counts as a camera that cannot be inverted.
  if (IsNearZero(inverse.Invert(Mat4::Multiply(g_render_interface->GetView(), g_render_interface->GetProjection())))) {
    return false;
  }
  const Mat4 m = Mat4::Multiply(to_clip, inverse);
  // The same screen point at clip depths 0 and 1 gives two world points, and the ray runs from the
  // first toward the second.
  Vec4 near{screen.x, screen.y, 0.0f, 1.0f}, far{screen.x, screen.y, 1.0f, 1.0f};
  m.TransformVec4(near);
  m.TransformVec4(far);
  if (IsNearZero(near.w) || IsNearZero(far.w)) return false;
  const Vec3 a{near.x / near.w, near.y / near.w, near.z / near.w};
  Vec3 dir = Vec3{far.x / far.w, far.y / far.w, far.z / far.w} - a;
  dir.Normalize();
  // A ray along the ground never meets it.
  if (std::fabs(dir.z) < 1e-6f) return false;
  // Steps along the ray by the parameter that brings z to 0.
  const Vec3 ground = a - dir * (a.z / dir.z);
  if (!std::isfinite(ground.x) || !std::isfinite(ground.y)) return false;
  out = {ground.x, ground.y, 0.0f};
  return true;
}

bool JCharControl::GroundToScreen(const Vec3& ground, Vec3& out) const {
  if (!g_render_interface) return false;
  const Rect r = GetAbsoluteExtents();
  Mat4 to_clip, from_clip;
  if (!to_clip.SetScreenToClip(r.Left, r.Top, r.Width, r.Height) || IsNearZero(from_clip.Invert(to_clip))) return false;
  // The reverse chain: world through view and projection to clip, then the inverted screen-to-clip
  // mapping back to the controller's pixels.
  const Mat4 m = Mat4::Multiply(Mat4::Multiply(g_render_interface->GetView(), g_render_interface->GetProjection()),
                                from_clip);
  Vec4 v{ground.x, ground.y, ground.z, 1.0f};
  m.TransformVec4(v);
  if (IsNearZero(v.w)) return false;
  out = {v.x / v.w, v.y / v.w, v.z / v.w};
  return std::isfinite(out.x) && std::isfinite(out.y);
}

bool JCharControl::SegmentEnds(Vec3& a, Vec3& b) const {
  if (!is_3d_) {
    a = start_pos_;
    b = dest_pos_;
    return true;
  }
  // With Is3D the stored ends are screen points and are projected again each time they are asked
  // for.
  return ScreenToGround({start_pos_.x, start_pos_.y}, a) && ScreenToGround({dest_pos_.x, dest_pos_.y}, b);
}

void JCharControl::Advance(JCharacter& character) {
  // The position is recomputed from the segment start using the time before this step, not
  // accumulated: at speed 100 and t 0.5 the character is 50 along, capped at the segment length,
  // and on the first visit of a segment it stays at the start.
  const double t = cur_time_;
  cur_time_ += static_cast<float>(CurrentContext().DeltaTime);
  const double speed = move_state_ == kMoveRun ? run_speed_ : move_speed_;
  double travelled = speed * t;
  const float turned = static_cast<float>(t) * rot_speed_;
  // At 360 degrees per second and t 0.25 up to 90 degrees are turned; a dir_delta_ of 20 is then
  // taken whole.
  const float turn = std::fabs(dir_delta_) <= turned ? dir_delta_ : std::copysign(turned, dir_delta_);
  Vec3 a, b;
  // The queued points are kept, so the next visit starts the following one.
  if (!SegmentEnds(a, b)) {
    move_state_ = kMoveIdle;  // no ground under the segment: the character stays where it is
    return;
  }
  Vec3 direction = b - a;
  const double length = direction.Length();
  direction.Normalize();
  travelled = std::min(travelled, length);
  Vec3 position = a + direction * static_cast<float>(travelled);
  // The ground point is turned back into screen coordinates in place.
  if (is_3d_ && !GroundToScreen(position, position)) {
    move_state_ = kMoveIdle;
    return;
  }
  if (is_3d_) position.z = 0.0f;
  character.SetDir(start_dir_ + turn);
  character.SetPosition(position);
  // Arrival needs both the full turn and the full distance; only then does the next visit start
  // another point.
  if (std::fabs(dir_delta_ - turn) < kArrived && std::fabs(travelled - length) < kArrived) {
    move_state_ = kMoveIdle;
    // The direction asked for the end of the walk waits for its last segment.
    if (final_dir_ != -1.0f && path_.empty()) {
      character.SetDir(final_dir_);
      final_dir_ = -1.0f;
    }
  }
}

void JCharControl::PlaceOnGround(const JCharacter& character) {
  const Vec3 p = character.GetPosition();
  const float heading = DegToRad(character.GetDir());
  Vec3 g, ahead;
  // The ground under the character and the ground 10 pixels ahead along its heading give the
  // forward axis; a degenerate one falls back to x.
  if (ScreenToGround({p.x, p.y}, g) &&
      ScreenToGround({p.x + 10.0f * std::cos(heading), p.y + 10.0f * std::sin(heading)}, ahead)) {
    Vec3 f = ahead - g;
    if (IsNearZero(f.Normalize())) f = {1.0f, 0.0f, 0.0f};
    // Up crossed with forward gives the side axis, so the rows form a rotation standing on z = 0
    // at g.
    Vec3 s = Vec3{0.0f, 0.0f, 1.0f}.Cross(f);
    s.Normalize();
    Mat3 rotation;
    rotation.SetRow(0, f);
    rotation.SetRow(1, s);
    rotation.SetRow(2, {0.0f, 0.0f, 1.0f});
    ground_world_.SetScaleRotTrans(1.0f, rotation, g);
  }
  CurrentContext().World = ground_world_;  // the last good placement when the ground is not seen
}

void JCharControl::PreRender() {
  // Pushed before every early return, because PostRender pops whether or not anything was drawn.
  TraversalContext& top = PushContext();
  if (character_.IsEmpty()) SetChar(char_.c_str());
  JCharacter* character = Character();
  if (!character) return;
  KeepAlive hold(character);
  // A controller that does not hold the character neither moves it nor draws it.
  if (!TakeCharacter(*character)) return;
  if (move_state_ == kMoveIdle) {
    if (!path_.empty()) {
      StartNextPathPoint();
      // A new segment restarts the clock, so Advance measures from its start.
      cur_time_ = 0.0f;
      move_state_ = kMoveWalk;
      character->SetState("move");
      Vec3 a, b;
      // A segment longer than RunDistance turns the walk into a run, with RunSpeed used in
      // Advance.
      if (SegmentEnds(a, b) && run_distance_ < Vec3::Distance(a, b)) {
        character->SetState("run");
        move_state_ = kMoveRun;
      }
    } else {
      // A disabled controller keeps whatever CharState holds instead of forcing idle.
      if (IsEnabled()) char_state_ = "idle";
      character->SetState(char_state_.c_str());
    }
  } else {
    Advance(*character);
  }
  // Multiplies the context pushed above, so the character and its children are drawn at the
  // perspective size.
  top.Scale *= PerspectiveScale();
  if (is_3d_) PlaceOnGround(*character);
  character->RenderTree();
}

void JCharControl::PostRender() { PopContext(); }

void JCharControl::RenderBounds() {
  if (!g_draw_interface) return;
  const Rect r = GetAbsoluteExtents();
  // Each horizon is drawn as a line across the controller's rectangle.
  for (float y : {top_horizon_, bot_horizon_}) Line({r.Left, y, 0}, {r.Left + r.Width, y, 0}, kHorizonLine);
  JCharacter* character = Character();
  if (!character) return;
  character->RenderBounds();
  const Vec3 at = character->GetPosition();
  if (move_state_ != kMoveIdle) Line(at, dest_pos_, kSegmentLine);
  if (!path_.empty()) {
    // The first queued point is joined to the current destination while walking, or to the
    // character when idle.
    Line(move_state_ != kMoveIdle ? dest_pos_ : at, path_.front(), move_state_ != kMoveIdle ? kSegmentLine : kQueueLine);
    for (size_t i = 1; i < path_.size(); ++i) Line(path_[i - 1], path_[i], kQueueLine);
  }
  g_draw_interface->Flush();
}

// ---- JMoveChar -------------------------------------------------------------------------

void JMoveChar::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindBool(info, "Immediately", &JMoveChar::immediately_);
  BindBool(info, "Teleport", &JMoveChar::teleport_);
  BindString(info, "CharControl", &JMoveChar::char_control_);
  BindVec3(info, "Position", &JMoveChar::position_);
  BindFloat(info, "Dir", &JMoveChar::dir_);
}

JCharControl* JMoveChar::Controller() const { return AsCharControl(controller_.Get()); }

void JMoveChar::Init() { controller_.Set(FindCharControl(char_control_.c_str(), this)); }

void JMoveChar::OnPlay() {
  JCharControl* controller = Controller();
  // With no controller the track ends at once.
  if (!controller) {
    Stop();
    return;
  }
  const Vec3 ground{position_.x, position_.y, 0.0f};
  if (!teleport_) {
    // Immediately is the clear flag, so it replaces the queue; no final direction is asked here,
    // OnStop sets it.
    controller->WalkTo(ground, immediately_, -1.0f);
  } else if (JCharacter* character = controller->Character()) {
    // Without a character, a teleporting track does nothing and keeps playing.
    character->SetPosition(ground);
    if (dir_ != -1.0f) character->SetDir(dir_);
    character->EndWalks();  // put there, it stays there
  }
}

void JMoveChar::PreRender() {
  JAnimation::PreRender();
  JCharControl* controller = Controller();
  JCharacter* character = controller ? controller->Character() : nullptr;
  // Distance within 1 counts as arrival, and Stop then runs OnStop, which sets the exact point.
  if (IsPlaying() && character && Vec3::Distance(character->GetPosition(), position_) < 1.0f) Stop();
}

void JMoveChar::OnStop() {
  JCharControl* controller = Controller();
  // Without a Dir the character stays wherever the walk left it.
  if (controller && controller->Character() && dir_ != -1.0f) {
    controller->Stop({position_.x, position_.y, 0.0f}, dir_);
  }
}
