#pragma once
// The gizmo editors: widgets that show a value as a handle and change it when the author
// drags the handle, emitting a signal with each change, so that object files (and the
// inspector and the bounds editor) connect them to the members being edited. Values are
// absolute window pixels. Handles come from the sprite pack "sys_gizmos" (frame 1 the point
// handle, drawn 3 pixels up and left of its point; frame 3 the angle handle).
//
// The drag protocol is the window server's: on a drag start of the left button a gizmo whose
// handle lies under the pointer claims the drag as its owner; while it owns the drag and the
// pointer is over it, each move changes the value by the pointer's movement. The angle and
// pivot editors align to their parent, so they hear the pointer anywhere over it; the frame
// and poly-line editors hear it inside their own extents.
#include <cstdint>

#include "core/math/geometry2d.h"
#include "core/math/math3d.h"
#include "window/base/widget.h"

// A sprite-pack handle looked up once: the gizmos that keep it ask the draw server at the
// first draw only.
struct GizmoPack {
  int32_t Get();

  int32_t handle = -1;
  bool looked_up = false;
};

// Draws the point handle of "sys_gizmos" for a point.
void DrawPointHandle(int32_t pack, const Vec2& point, uint32_t argb);

class JAngleEditor : public JWidget {
  ENGINE_CLASS(JAngleEditor)

  JAngleEditor();
  void Describe(ClassInfo& info) override;
  void PreRender() override;  // the angle handle at Pivot, turned by Angle
  void OnDrag(DragState* drag) override;

  float angle_ = 0.0f;  // degrees
  Vec2 pivot_;          // absolute centre; its own member, not JWidget's Pivot
  float inner_radius_ = 5.0f;
  float outer_radius_ = 30.0f;
  float drag_sector_ = 0.5f;  // radians

 private:
  GizmoPack pack_;
};

class JPivotEditor : public JWidget {
  ENGINE_CLASS(JPivotEditor)

  JPivotEditor();
  void Describe(ClassInfo& info) override;
  void PreRender() override;
  void OnDrag(DragState* drag) override;

  Vec3 value_;  // x and y the absolute point; z counts in the grab distance
};

class JFrameEditor : public JWidget {
  ENGINE_CLASS(JFrameEditor)

  static constexpr int32_t kResize = 1;  // drag parts
  static constexpr int32_t kMove = 2;

  JFrameEditor();
  void Describe(ClassInfo& info) override;
  void PreRender() override;  // the outline and the resize handle at the bottom-right corner
  void OnDrag(DragState* drag) override;

  Rect value_;

 private:
  GizmoPack pack_;
};

class JPolyLineEditor : public JWidget {
  ENGINE_CLASS(JPolyLineEditor)

  static constexpr int32_t kMovePoint = 1;  // drag parts
  static constexpr int32_t kMoveLine = 2;

  JPolyLineEditor();
  void Describe(ClassInfo& info) override;
  void PreRender() override;
  // A left press selects the point under it; with Ctrl it inserts a point on the nearest edge.
  // Either takes the keyboard focus.
  void OnMouse(MouseEvent* event) override;
  // Delete removes the selected point while the editor holds the focus (chosen last).
  void OnKey(KeyEvent* event) override;
  void OnDrag(DragState* drag) override;

  int32_t Selected() const;  // the selected point, -1 when none (or it is past the line's end)

  PolyLine2 value_;
  bool smooth_ = false;  // kept and saved only
  bool closed_ = true;   // the last point joins the first

 private:
  GizmoPack pack_;
  int32_t selected_ = -1;
};

// Three numbers over one vector; setting one emits "Value", setting the vector emits "x",
// "y" and "z". It draws nothing and takes no input.
class JVec3Editor : public JWidget {
  ENGINE_CLASS(JVec3Editor)

  void Describe(ClassInfo& info) override;

  Vec3 GetValue() const { return value_; }
  void SetValue(const Vec3& value);
  float GetX() const { return value_.x; }
  void SetX(float x);
  float GetY() const { return value_.y; }
  void SetY(float y);
  float GetZ() const { return value_.z; }
  void SetZ(float z);

 private:
  Vec3 value_;
};
