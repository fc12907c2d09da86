#pragma once
// The value widgets: JSlider (a position 0 .. 1 - Expand set by dragging, drawn as a tiled
// track and a thumb of up to three parts), JProgress (a bar filled to its position, settable
// with the mouse, with a scaled range and optional steps), JScrollBar (lays its "up",
// "down" and "slider" buttons along the bar) and JScrollBox (finds its "vbar" and "hbar").
// Values leave as the signals "Position" and "ScaledPosition".
//
// Positions are always finite: a bar of no length, a step of 0 or a range of no width
// leaves the position as it was instead of dividing by nothing, and non-finite values are
// refused. Child buttons and bars are held weakly, so deleting one leaves nothing dangling.
#include <cstdint>

#include "core/objects/weak_handle.h"
#include "window/base/widget.h"

class JButton;
class JScrollBar;

class JSlider : public JWidget {
  ENGINE_CLASS(JSlider)

  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }
  void OnMouse(MouseEvent* event) override;
  // The press ends: the capture goes, and the held button's later moves set nothing.
  void CallOffPress() override;

  void Draw();
  float GetPosition() const { return position_; }
  void SetPosition(float position);  // non-finite values are refused

 private:
  float position_ = 0.0f;
  float expand_ = 0.0f;  // thumb length as a fraction of the bar
  bool vertical_ = false;
  int32_t thumb_beg_ = -1;  // -1: a one-part thumb (the middle frame alone)
  int32_t thumb_mid_ = -1;
  int32_t thumb_end_ = -1;
  bool snap_to_click_ = false;  // stored and saved only
  bool capture_on_drag_ = true;
  bool called_off_ = false;  // the press under way was called off; its moves are not taken
};

class JProgress : public JWidget {
  ENGINE_CLASS(JProgress)

  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }
  void OnMouse(MouseEvent* event) override;
  // The press ends: the capture goes, and the held button's later moves set nothing.
  void CallOffPress() override;

  void Draw();
  float GetPosition() const { return position_; }
  void SetPosition(float position);  // non-finite values are refused
  float GetScaledPosition() const { return min_ + (max_ - min_) * position_; }
  void SetScaledPosition(float value);  // kept as it was for a range of no width
  float GetMinVal() const { return min_; }
  void SetMinVal(float value);
  float GetMaxVal() const { return max_; }
  void SetMaxVal(float value);

 private:
  Rect FillArea() const;  // the absolute rectangle inside the borders

  float position_ = 0.0f;
  bool vertical_ = false;  // mouse input along y
  int32_t fill_frame_ = -1;
  bool editable_ = true;  // stored and saved only
  int32_t left_border_ = 0;
  int32_t top_border_ = 0;
  int32_t right_border_ = 0;
  int32_t bottom_border_ = 0;
  bool discrete_ = false;
  float discrete_step_ = 1.0f;  // in scaled units
  bool capture_on_drag_ = true;
  bool called_off_ = false;  // the press under way was called off; its moves are not taken
  float min_ = 0.0f;
  float max_ = 1.0f;
};

class JScrollBar : public JWidget {
  ENGINE_CLASS(JScrollBar)

  void Describe(ClassInfo& info) override;
  void Init() override;    // finds the "up", "down" and "slider" buttons among its children
  void Layout() override;  // the buttons at the ends, the slider between them

 private:
  bool vertical_ = false;
  WeakHandle up_;
  WeakHandle down_;
  WeakHandle slider_;
};

class JScrollBox : public JWidget {
  ENGINE_CLASS(JScrollBox)

  void Init() override;  // finds its "vbar" and "hbar" scroll bars
  JScrollBar* VerticalBar() const;
  JScrollBar* HorizontalBar() const;

 private:
  WeakHandle vbar_;
  WeakHandle hbar_;
};
