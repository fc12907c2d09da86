/*
 * Draws the active child of a switch at the mouse pointer. The pre-render hook saves the widget's
 * extents, drops its parent alignment, moves it to the pointer and shifts the traversal context's
 * Offset. The post-render hook undoes exactly that, but only when the pre-render hook set
 * applied_, so the two must run as a pair in that order. The system cursor's visibility is set on
 * every visit and put back on destruction.
 */
#include "scene/widgets/game_cursor.h"

#include "core/interfaces/draw_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/interfaces/window_interface.h"
#include "core/members/value_types.h"
#include "scene/clock/traversal_context.h"
#include "scene/widgets/pixels.h"

namespace {

constexpr float kCursorSize = 10.0f;
constexpr int32_t kCrossArm = 3;
constexpr uint32_t kCrossColour = 0xff0000ff;

}  // namespace

// Starts aligned to its parent, which the post-render hook restores after each visit.
JCursor::JCursor() { SetAlignment(kXAlignParent, kYAlignParent); }

JCursor::~JCursor() {
  // Only a widget that hid the system cursor shows it again, so one that never hid it leaves it
  // alone.
  if (hide_sys_cursor_ && g_render_interface) g_render_interface->ShowCursor(true);
}

void JCursor::Describe(ClassInfo& info) {
  info.SetBaseClassName("switch");
  BindBoolAccessor(info, "HideSysCursor", &JCursor::GetHideSysCursor, &JCursor::SetHideSysCursor);
  BindVec2Accessor(info, "Position", &JCursor::GetPosition, &JCursor::SetPosition);
}

void JCursor::SetPosition(const Vec2& position) {
  position_ = position;
  // The window server takes client pixels and turns them into the screen's itself.
  if (g_window_interface) {
    // Each component is truncated towards zero before it goes out, so a position of (12.9, -3.7)
    // moves the pointer to (12, -3).
    g_window_interface->SetMousePos(
        {static_cast<float>(TruncateToInt(position.x)), static_cast<float>(TruncateToInt(position.y))});
  }
}

void JCursor::PreRender() {
  // Cleared first, so a visit without an active child leaves the post-render hook nothing to undo.
  applied_ = false;
  if (g_render_interface) g_render_interface->ShowCursor(!hide_sys_cursor_);
  if (!GetActiveChild()) return;
  saved_extents_ = GetAbsoluteExtents();
  // Alignment is turned off so the absolute extents set below stand for this visit.
  SetXAlign(kXAlignNone);
  SetYAlign(kYAlignNone);
  if (g_window_interface) position_ = g_window_interface->GetMousePos();
  SetAbsoluteExtents({position_.x, position_.y, kCursorSize, kCursorSize});
  TraversalContext& context = CurrentContext();
  context.Offset.x += position_.x;
  context.Offset.y += position_.y;
  applied_ = true;
}

// Restores the extents and alignment saved by the pre-render hook and takes back the same
// position_ from the Offset.
void JCursor::PostRender() {
  if (!applied_) return;
  applied_ = false;
  SetAbsoluteExtents(saved_extents_);
  SetXAlign(kXAlignParent);
  SetYAlign(kYAlignParent);
  TraversalContext& context = CurrentContext();
  context.Offset.x -= position_.x;
  context.Offset.y -= position_.y;
}

void JCursor::RenderBounds() {
  if (!g_draw_interface) return;
  const Rect r = GetAbsoluteExtents();
  const int32_t x = TruncateToInt(r.Left);
  const int32_t y = TruncateToInt(r.Top);
  // Two lines of kCrossArm pixels each way from the top-left corner, in one colour, flushed at
  // once.
  g_draw_interface->DrawLine2D(x - kCrossArm, y, x + kCrossArm, y, kCrossColour, kCrossColour);
  g_draw_interface->DrawLine2D(x, y - kCrossArm, x, y + kCrossArm, kCrossColour, kCrossColour);
  g_draw_interface->Flush();
}
