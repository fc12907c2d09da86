/*
 * Gizmo widgets that draw a value as a handle from the "sys_gizmos" sprite pack and change it from
 * pointer drags. On a left-button drag start, each editor tests whether the press lies near its
 * handle and, if so, claims the drag through Claim, recording a part code. Later drag calls for
 * the owner apply the pointer's movement since the previous event and emit the value's signal.
 * JPolyLineEditor also keeps a selected point, set by mouse presses and drags and cleared by
 * Delete. Each GizmoPack looks its sprite pack up at most once.
 */
#include "tools/gizmos/gizmos.h"

#include <algorithm>
#include <cmath>

#include "core/interfaces/draw_interface.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "platform/window/virtual_keys.h"
#include "scene/widgets/pixels.h"
#include "window/widgets/widget_drawing.h"

namespace {

// A full turn in radians, used by the angle wrap-around and the angle normalisation.
constexpr float kTwoPi = 2.0f * kPi;
constexpr uint32_t kGizmoYellow = 0xffeeee00;
constexpr int32_t kPointHandleFrame = 1;
constexpr int32_t kAngleHandleFrame = 3;
constexpr float kPointHandleHalf = 3.0f;
constexpr float kPivotGrab = 5.0f;     // pixels around a pivot that grab it
constexpr float kCornerGrab = 8.0f;    // around the frame's resize corner
constexpr float kPointGrab = 8.0f;     // around a poly-line point
constexpr float kEdgeGrab = 16.0f;     // around an edge
constexpr uint32_t kSelectionColour = 0xffff0000;

// Only a left-button start may claim a drag. Other buttons reach no gizmo.
bool StartsWithLeft(const DragState& drag) { return drag.state == kDragStart && drag.button == kMouseLeft; }

// Marks the drag as handled and records this widget and the grabbed part. Later OnDrag calls use
// them through Owns and drag->part.
void Claim(DragState* drag, JWidget* owner, int32_t part) {
  drag->owner = owner;
  drag->part = part;
  drag->handled = true;
}

// True only during the dragging phase for the widget that claimed the start, so a gizmo never
// moves from another owner's drag.
bool Owns(const DragState& drag, const JWidget* widget) {
  return drag.state == kDragging && drag.owner.Get() == widget;
}

// The step since the last drag event, not since the start, so adding it at each event adds up to
// the whole drag.
Vec2 Movement(const DragState& drag) { return drag.current - drag.previous; }

// The angular distance between two angles in radians, across the turn from 2π to 0 too.
float AngularDistance(float a, float b) {
  // Example: a = 0.1 and b = 6.2 give |a − b| = 6.1, and the result is min(6.1, 2π − 6.1) ≈ 0.18.
  const float d = std::fmod(std::fabs(a - b), kTwoPi);
  return std::fmin(d, kTwoPi - d);
}

// The index of the edge of the line nearer than reach to the point, or -1.
int32_t EdgeWithin(const PolyLine2& line, const Vec2& point, bool closed, float reach) {
  // NearestEdge yields a negative index when there is no edge, so an empty line never matches.
  const int32_t edge = line.NearestEdge(point, closed);
  if (edge < 0) return -1;
  const Segment2 s = line.Edge(edge);
  // The nearest edge still counts only when the point lies closer than reach to it.
  return PointSegmentDistance(point, s.a, s.b) < reach ? edge : -1;
}

}  // namespace

int32_t GizmoPack::Get() {
  // The lookup happens only once a draw interface exists. Until then Get keeps returning -1 and
  // tries again on the next call.
  if (!looked_up && g_draw_interface) {
    handle = g_draw_interface->LoadSpritePack("sys_gizmos", nullptr, false);
    looked_up = true;
  }
  return handle;
}

void DrawPointHandle(int32_t pack, const Vec2& point, uint32_t argb) {
  if (!g_draw_interface) return;
  // The sprite is placed kPointHandleHalf pixels up and left of the point, not at the point
  // itself.
  g_draw_interface->DrawSpriteAt(point.x - kPointHandleHalf, point.y - kPointHandleHalf, pack, kPointHandleFrame,
                                 argb, 0.0f, false);
}

// JAngleEditor.

JAngleEditor::JAngleEditor() {
  SetAlignment(kXAlignParent, kYAlignParent);
  SetFgColor(kGizmoYellow);
  SetBgColor(kGizmoYellow);
}

void JAngleEditor::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindFloat(info, "Angle", &JAngleEditor::angle_);
  BindVec2(info, "Pivot", &JAngleEditor::pivot_);
  BindFloat(info, "InnerRadius", &JAngleEditor::inner_radius_);
  BindFloat(info, "OuterRadius", &JAngleEditor::outer_radius_);
  BindFloat(info, "DragSector", &JAngleEditor::drag_sector_);
}

void JAngleEditor::PreRender() {
  if (!g_draw_interface) return;
  // Angle_ is stored in degrees. It is turned into radians here, and a quarter turn is added to
  // the sprite's rotation.
  g_draw_interface->DrawSpriteAt(pivot_.x, pivot_.y, pack_.Get(), kAngleHandleFrame, FgColor(),
                                 angle_ * kPi / 180.0f + kPi / 2.0f, false);
}

void JAngleEditor::OnDrag(DragState* drag) {
  if (!drag) return;
  if (StartsWithLeft(*drag)) {
    const Vec2 d = drag->start - pivot_;
    const float distance = d.Length();
    // The press must fall in the ring between the inner and outer radius, counting both edges. A
    // press at distance 3 with the default radii 5 and 30 is ignored.
    if (!(distance >= inner_radius_ && distance <= outer_radius_)) return;
    float a = std::atan2(d.y, d.x);
    if (a < 0.000001f) a += kTwoPi - 0.000001f;
    // The press direction must lie within drag_sector_ radians of the current angle. With angle_ =
    // 90 the handle points at about 1.571 rad, so a press straight along +y (atan2 = 1.571) claims
    // the drag.
    if (AngularDistance(a, angle_ * kPi / 180.0f) < drag_sector_) Claim(drag, this, -1);
  } else if (Owns(*drag, this)) {
    const Vec2 d = drag->current - pivot_;
    if (d.LengthSq() == 0.0f) return;  // on the centre the direction is none: the angle stays
    // The angle follows the pointer's direction from the pivot, not the pointer's movement.
    // Example: d = (−10, −10) gives −135°, which becomes 225°.
    float degrees = std::atan2(d.y, d.x) * 180.0f / kPi;
    if (degrees < 0.0f) degrees += 360.0f;
    angle_ = degrees;
    Emit("angle");
  }
}

// JPivotEditor.

JPivotEditor::JPivotEditor() {
  SetAlignment(kXAlignParent, kYAlignParent);
  SetFgColor(0xffeeeeff);
}

void JPivotEditor::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindVec3(info, "Value", &JPivotEditor::value_);
}

void JPivotEditor::PreRender() {
  if (!g_draw_interface) return;
  // Value_.z plays no part in the drawing; the handle is drawn at (x, y).
  DrawPointHandle(g_draw_interface->LoadSpritePack("sys_gizmos", nullptr, false), {value_.x, value_.y}, FgColor());
}

void JPivotEditor::OnDrag(DragState* drag) {
  if (!drag) return;
  if (StartsWithLeft(*drag)) {
    // The 3-D distance includes value_.z against a press at z = 0. With z = 4 a press exactly on
    // the point still grabs (4 < 5), and with |z| ≥ 5 no press grabs the pivot.
    if (Vec3::Distance({drag->start.x, drag->start.y, 0.0f}, value_) < kPivotGrab) Claim(drag, this, -1);
  } else if (Owns(*drag, this)) {
    const Vec2 move = Movement(*drag);
    value_.x += move.x;
    value_.y += move.y;
    Emit("value");
  }
}

// JFrameEditor.

JFrameEditor::JFrameEditor() {
  SetFgColor(kGizmoYellow);
  SetBgColor(kGizmoYellow);
}

void JFrameEditor::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindFrame(info, "Value", &JFrameEditor::value_);
}

void JFrameEditor::PreRender() {
  if (!g_draw_interface) return;
  g_draw_interface->DrawRect(value_, BgColor());
  DrawPointHandle(pack_.Get(), {value_.Right(), value_.Bottom()}, FgColor());
}

void JFrameEditor::OnDrag(DragState* drag) {
  if (!drag) return;
  if (StartsWithLeft(*drag)) {
    const Vec2 p = drag->start;
    const Vec2 corners[4] = {{value_.Left, value_.Top},
                             {value_.Right(), value_.Top},
                             {value_.Right(), value_.Bottom()},
                             {value_.Left, value_.Bottom()}};
    // The bottom-right corner is tested before the edges. A press near it resizes, even though it
    // also lies within kEdgeGrab of two edges.
    if (Vec2::Distance(p, corners[2]) < kCornerGrab) {
      Claim(drag, this, kResize);
      return;
    }
    // Left, right, top, bottom.
    const int edges[4][2] = {{0, 3}, {1, 2}, {0, 1}, {3, 2}};
    // A press within 16 pixels of any edge moves the frame. A press deep inside a frame larger
    // than 32 pixels each way grabs nothing.
    for (const auto& edge : edges) {
      if (PointSegmentDistance(p, corners[edge[0]], corners[edge[1]]) < kEdgeGrab) {
        Claim(drag, this, kMove);
        return;
      }
    }
  } else if (Owns(*drag, this)) {
    const Vec2 move = Movement(*drag);
    // Resizing keeps the top-left corner fixed. A movement of (3, −2) adds 3 to Width and
    // subtracts 2 from Height.
    if (drag->part == kResize) {
      value_.Width += move.x;
      value_.Height += move.y;
    } else {
      value_.Left += move.x;
      value_.Top += move.y;
    }
    Emit("value");
  }
}

// JPolyLineEditor.

JPolyLineEditor::JPolyLineEditor() {
  SetFgColor(kGizmoYellow);
  SetBgColor(kGizmoYellow);
  SetFocusable(true);  // a chosen point holds the focus, so Delete reaches it and nothing else
}

void JPolyLineEditor::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindPolyLine2(info, "Value", &JPolyLineEditor::value_);
  BindBool(info, "Smooth", &JPolyLineEditor::smooth_);
  BindBool(info, "Closed", &JPolyLineEditor::closed_);
}

// Selected_ can point past the end after the line is replaced through "Value". Checking it here
// keeps every use of the index inside the line.
int32_t JPolyLineEditor::Selected() const { return selected_ >= 0 && selected_ < value_.Count() ? selected_ : -1; }

void JPolyLineEditor::PreRender() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  const int32_t pack = pack_.Get();
  const int32_t count = value_.Count();
  for (int32_t i = 0; i < count; ++i) {
    DrawPointHandle(pack, value_[i], FgColor());
    // Each point is joined to the next. The last point is joined back to point 0 only when
    // closed_: with 3 points the edges are 0–1 and 1–2, plus 2–0 when closed.
    if (closed_ || i + 1 < count) {
      const Vec2 a = value_[i], b = value_[(i + 1) % count];
      draw->DrawLine2D(TruncateToInt(a.x), TruncateToInt(a.y), TruncateToInt(b.x), TruncateToInt(b.y), BgColor(),
                       BgColor());
    }
  }
  if (const int32_t s = Selected(); s >= 0) {
    // A 10-by-10 square centred on the selected point.
    draw->DrawRect({value_[s].x - 5.0f, value_[s].y - 5.0f, 10.0f, 10.0f}, kSelectionColour);
  }
}

void JPolyLineEditor::OnMouse(MouseEvent* event) {
  if (!event || event->type != kMouseDown || event->button != kMouseLeft) return;
  const Vec2 p{static_cast<float>(event->x), static_cast<float>(event->y)};
  // Holding Ctrl inserts a point instead of selecting one. A press that is not near an edge
  // changes nothing, and the current selection stays.
  if (KeyHeld(platform::kVkControl)) {
    const int32_t edge = EdgeWithin(value_, p, closed_, kEdgeGrab);
    if (edge < 0) return;
    // The new point is placed at the pressed position, at index edge + 1, so it follows the edge's
    // first point. It then becomes the selection.
    value_.InsertPoint(edge + 1, p);
    selected_ = edge + 1;
    SetFocus(true);
    Emit("value");
    return;
  }
  // A press away from every point sets the selection to -1, which deselects.
  selected_ = value_.FindPoint(p, kPointGrab);
  if (selected_ < 0) return;
  SetFocus(true);
  event->handled = true;
}

void JPolyLineEditor::OnKey(KeyEvent* event) {
  if (!event || event->type != kKeyDown || event->virtual_key != platform::kVkDelete) return;
  if (!HasFocus()) return;  // the author chose something else since the point
  const int32_t s = Selected();
  if (s < 0) return;
  value_.RemovePoint(s);
  // The selection moves to the point that took the removed one's place, or to the new last point.
  // With 4 points, removing index 3 selects 2 and removing index 1 selects 1.
  selected_ = value_.Empty() ? -1 : std::min(s, value_.Count() - 1);
  event->handled = true;
  Emit("value");
}

void JPolyLineEditor::OnDrag(DragState* drag) {
  if (!drag) return;
  if (StartsWithLeft(*drag)) {
    // A point under the press wins over an edge. Only a press clear of every point, but near an
    // edge, moves the whole line.
    if (const int32_t point = value_.FindPoint(drag->start, kPointGrab); point >= 0) {
      selected_ = point;
      Claim(drag, this, kMovePoint);
    } else if (EdgeWithin(value_, drag->start, closed_, kEdgeGrab) >= 0) {
      Claim(drag, this, kMoveLine);
    }
  } else if (Owns(*drag, this)) {
    const Vec2 move = Movement(*drag);
    if (drag->part == kMovePoint) {
      // Only the selected point moves, and it moves by the step since the last event. Selected()
      // guards against a line that shrank during the drag.
      if (const int32_t s = Selected(); s >= 0) value_[s] += move;
    } else {
      value_.Translate(move);
    }
    Emit("value");
  }
}

// JVec3Editor.

void JVec3Editor::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindFloatAccessor(info, "x", &JVec3Editor::GetX, &JVec3Editor::SetX);
  BindFloatAccessor(info, "y", &JVec3Editor::GetY, &JVec3Editor::SetY);
  BindFloatAccessor(info, "z", &JVec3Editor::GetZ, &JVec3Editor::SetZ);
  BindVec3Accessor(info, "Value", &JVec3Editor::GetValue, &JVec3Editor::SetValue);
}

void JVec3Editor::SetValue(const Vec3& value) {
  value_ = value;
  // All three component signals fire, so anything bound to x, y or z follows a change to the whole
  // vector.
  Emit("x");
  Emit("y");
  Emit("z");
}

void JVec3Editor::SetX(float x) {
  value_.x = x;
  // A single component change is reported as a change of the whole vector.
  Emit("Value");
}

void JVec3Editor::SetY(float y) {
  value_.y = y;
  Emit("Value");
}

void JVec3Editor::SetZ(float z) {
  value_.z = z;
  Emit("Value");
}
