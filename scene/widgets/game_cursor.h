#pragma once
// JCursor: the game's own mouse cursor, a switch whose active child is shown at the pointer.
// Each visit it reads the pointer position, moves itself there (a 10 x 10 rectangle at the
// pointer, unaligned for the visit) and adds the position to the traversal context's Offset
// for its children; the post-render hook undoes both. Without an active child it leaves the
// context and its rectangle alone. While HideSysCursor is set the system cursor is hidden
// during the visits, and shown again when the widget is destroyed.
#include "core/math/geometry2d.h"
#include "window/widgets/buttons.h"

class JCursor : public JSwitch {
  ENGINE_CLASS(JCursor)

  JCursor();  // aligned to its parent on both axes
  ~JCursor() override;
  void Describe(ClassInfo& info) override;
  void PreRender() override;
  void PostRender() override;
  void RenderBounds() override;  // a small cross at the top-left corner

  bool GetHideSysCursor() const { return hide_sys_cursor_; }
  void SetHideSysCursor(bool hide) { hide_sys_cursor_ = hide; }
  Vec2 GetPosition() const { return position_; }
  void SetPosition(const Vec2& position);  // also moves the pointer, to whole pixels

 private:
  bool hide_sys_cursor_ = false;
  Vec2 position_;
  Rect saved_extents_;   // the absolute extents before the visit
  bool applied_ = false;  // the pre-render hook moved the widget and the context this visit
};
