/*
 * Turns a direction into a walk along a maze corridor. Arrow presses noted by OnKey or keys held
 * at poll time, and left clicks resolved by OnMouse, all end in MoveAlongBestPath. That method
 * scans the visible JPath descendants for the segment near the character that best matches the
 * direction, and fills path_ with the rest of that corridor. PreRender reads and clears pressed_
 * every frame, and asks for a walk only while move_state_ is kMoveIdle, so input during a walk is
 * dropped.
 */
#include "game/maze/maze_control.h"

#include <cmath>
#include <iterator>

#include "core/math/geometry2d.h"
#include "core/objects/object_lookup.h"
#include "platform/window/messages.h"
#include "platform/window/virtual_keys.h"
#include "scene/widgets/path.h"

void JMazeControl::Describe(ClassInfo& info) { info.SetBaseClassName("charcontrol"); }

bool JMazeControl::MoveAlongBestPath(float degrees) {
  JCharacter* character = Character();
  if (!character) return false;
  ClearPath();
  const Vec3 at = character->GetPosition();
  const Vec2 p{at.x, at.y};
  const float radians = DegToRad(degrees);
  // Screen y grows downward, so 90 degrees gives (0, 1), pointing down.
  const Vec2 g{std::cos(radians), std::sin(radians)};
  const float reach_sq = kReach * kReach;

  float best = -1.0f;
  PolyLine2 best_path;
  size_t best_index = 0;
  bool forward = true;
  bool found = false;
  ObjectTreeIterator walk(this);
  for (JObject* object = walk.Current(); object; object = walk.Next()) {
    JPath* corridor = ObjectCast<JPath>(object);
    if (!corridor || !corridor->IsVisible()) continue;
    const PolyLine2 points = corridor->GetPath();
    for (size_t i = 0; i + 1 < points.points.size(); ++i) {
      const Vec2 a = points.points[i], b = points.points[i + 1];
      if (Segment2::DistanceSq({a, b}, p) > reach_sq) continue;
      Vec2 d = b - a;
      d.Normalize();
      // w is the cosine between the wanted direction and the segment: 1 walks it forward, -1 walks
      // it backward. best starts at -1, so the first usable segment is always taken.
      const float w = g.Dot(d);
      // Ties keep the earlier candidate; an end within reach is no walk that way.
      if (w > best && (b - p).LengthSq() > reach_sq) {
        best = w, best_path = points, best_index = i, forward = true, found = true;
      }
      if (-w > best && (a - p).LengthSq() > reach_sq) {
        best = -w, best_path = points, best_index = i, forward = false, found = true;
      }
    }
  }
  if (!found) return false;
  character->SetHolder(this);
  const std::vector<Vec2>& chosen = best_path.points;
  // Forward queues the points after the segment's start; backward queues the segment's start and
  // everything before it. For points P0..P3 and segment 1, forward gives P2, P3 and backward gives
  // P1, P0.
  if (forward) {
    for (size_t i = best_index + 1; i < chosen.size(); ++i) path_.push_back({chosen[i].x, chosen[i].y, 0.0f});
  } else {
    for (size_t i = best_index + 1; i-- > 0;) path_.push_back({chosen[i].x, chosen[i].y, 0.0f});
  }
  return true;
}

namespace {

constexpr struct {
  int32_t key;
  float degrees;
} kArrows[] = {{platform::kVkRight, 0.0f}, {platform::kVkDown, 90.0f}, {platform::kVkLeft, 180.0f},
               {platform::kVkUp, 270.0f}};

}  // namespace

void JMazeControl::PreRender() {
  JCharControl::PreRender();
  // A press and its release taken in the same frame leave the key up when it is polled: the
  // press is counted once, at this look, and a press during a walk is not kept for later.
  const uint32_t pressed = pressed_;
  pressed_ = 0;
  if (move_state_ != kMoveIdle) return;
  for (size_t i = 0; i < std::size(kArrows); ++i) {
    if (platform::IsKeyDown(kArrows[i].key) || (pressed & (1u << i))) MoveAlongBestPath(kArrows[i].degrees);
  }
}

void JMazeControl::OnKey(KeyEvent* event) {
  if (!event || event->type != kKeyDown) return;
  for (size_t i = 0; i < std::size(kArrows); ++i) {
    if (event->virtual_key == kArrows[i].key) pressed_ |= 1u << i;
  }
}

void JMazeControl::OnMouse(MouseEvent* event) {
  JCharacter* character = Character();
  if (!event || !character || event->type != kMouseDown || event->button != kMouseLeft) return;
  const Vec3 at = character->GetPosition();
  // The z term scales the vector but does not change the angle that atan2 takes from x and y.
  Vec3 v{static_cast<float>(event->x) - at.x, static_cast<float>(event->y) - at.y, -at.z};
  v.Normalize();
  MoveAlongBestPath(RadToDeg(std::atan2(v.y, v.x)));
}
