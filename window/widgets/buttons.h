#pragma once
// The clickable and switching widgets. JButton is a push or toggle button drawn from a skin
// frame stretched over its rectangle, with centred text (and an optional shadow) or a glyph;
// JPolyButton hit-tests a polygon; JCheckBox is a toggle button drawn as a box and a label;
// JCheckGroup gives its check boxes radio behaviour; JSwitch shows exactly one of its
// children, chosen by index or name; JShortcut emits "Action" when its key is released.
//
// Buttons answer input through their hooks (reached only after a successful hit test) and
// tell the world by signals: "Press", "Unpress", "Pressed", "activeidx", "Action". A push
// button clicks ("Unpress") only when a press of its own is released over it; a press dragged
// off it is cancelled. Setting `Pressed` directly neither moves the button nor emits. Nothing
// here logs.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/geometry2d.h"
#include "core/members/enum_table.h"
#include "window/base/widget.h"
#include "window/widgets/widget_drawing.h"

// The Windows virtual-key names a shortcut's XKey takes ("enum_JXKey").
struct XKeyEnum {
  static constexpr const char* kName = "enum_JXKey";
  static constexpr EnumEntry kTable[] = {
      {"BACK", 8},      {"TAB", 9},       {"CLEAR", 12},    {"RETURN", 13},   {"SHIFT", 16},    {"CONTROL", 17},
      {"MENU", 18},     {"PAUSE", 19},    {"CAPITAL", 20},  {"ESCAPE", 27},   {"PRIOR", 33},    {"NEXT", 34},
      {"END", 35},      {"HOME", 36},     {"LEFT", 37},     {"UP", 38},       {"RIGHT", 39},    {"DOWN", 40},
      {"SELECT", 41},   {"PRINT", 42},    {"EXECUTE", 43},  {"SNAPSHOT", 44}, {"INSERT", 45},   {"DELETE", 46},
      {"HELP", 47},     {"F1", 112},      {"F2", 113},      {"F3", 114},      {"F4", 115},      {"F5", 116},
      {"F6", 117},      {"F7", 118},      {"F8", 119},      {"F9", 120},      {"F10", 121},     {"F11", 122},
      {"F12", 123},     {"NUMLOCK", 144}, {"SCROLL", 145},  {"", -1}};
};

class JButton : public JWidget {
  ENGINE_CLASS(JButton)

  static constexpr uint32_t kPixelHitAlpha = 0x50;  // PixelPrecise hits where alpha exceeds this

  JButton();
  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }
  bool HitTest(int32_t x, int32_t y) override;
  void OnMouse(MouseEvent* event) override;
  void CallOffPress() override;  // the capture let go; a push button comes up without clicking
  // Button slots, after those of JWidget.
  virtual void OnUnpressed() {}  // after Unpress
  virtual void OnPressed() {}    // after Press

  void Draw();
  void Press();    // moves by (PressDX, PressDY) unless pressed; emits "Press", "Pressed"
  void Unpress();  // moves back if pressed; emits "Unpress", "Pressed"
  void SetPressed(bool value);  // Press or Unpress when the value differs
  bool IsPressed() const { return pressed_; }
  bool IsTwoState() const { return two_state_; }
  void SetTwoState(bool value) { two_state_ = value; }
  const char* GetGlyphPack() const { return glyph_pack_.c_str(); }
  void SetGlyphPack(const char* name);  // stores and resolves at once
  int32_t NormalFrame() const { return normal_frame_; }

 protected:
  int32_t normal_frame_ = 0;
  int32_t pressed_frame_ = -1;   // -1: keep the normal frame
  int32_t hover_frame_ = -1;
  int32_t disabled_frame_ = -1;

 private:
  bool pressed_ = false;
  bool two_state_ = false;
  int32_t press_dx_ = 1;
  int32_t press_dy_ = 1;
  InlineString glyph_pack_;
  int32_t glyph_frame_ = 0;
  uint32_t shadow_color_ = 0;  // 0: no shadow
  int32_t shadow_shift_x_ = 1;
  int32_t shadow_shift_y_ = 1;
  bool pixel_precise_ = false;
  int32_t glyph_index_ = -1;  // the glyph pack's handle; -1 until resolved
  MeasuredText label_;         // Text with the font

  void CancelPress();  // moves back and emits "Pressed" only
};

class JPolyButton : public JButton {
  ENGINE_CLASS(JPolyButton)

  static constexpr uint32_t kGizmoColor = 0xffeeee00;

  JPolyButton();
  void Describe(ClassInfo& info) override;
  bool HitTest(int32_t x, int32_t y) override;  // inside the contour (parent-relative); else the rectangle
  void RenderBounds() override { DrawGizmo(); }
  void DrawGizmo();  // handles and edges of the contour
  const PolyLine2& Contour() const { return contour_; }

 private:
  PolyLine2 contour_;
};

class JCheckBox : public JButton {
  ENGINE_CLASS(JCheckBox)

  static constexpr int32_t kTextGap = 4;  // pixels between the box and its text

  JCheckBox();
  void PreRender() override { Draw(); }
  void Draw();
};

class JCheckGroup : public JWidget {
  ENGINE_CLASS(JCheckGroup)

  JCheckGroup();
  void Describe(ClassInfo& info) override;
  void PreRender() override;  // a box the user pressed becomes the active one

  int32_t GetActiveIdx() const { return active_idx_; }
  void SetActiveIdx(int32_t index);  // presses box `index`, releases the others, emits "activeidx"

 private:
  int32_t active_idx_ = -1;
};

class JSwitch : public JWidget {
  ENGINE_CLASS(JSwitch)

  JSwitch();
  void Describe(ClassInfo& info) override;

  int32_t GetActiveIdx() const { return active_idx_; }
  void SetActiveIdx(int32_t index);  // hides every child, then shows child `index` if there is one
  const char* GetActive() const;     // the active child's name, "" out of range
  void SetActive(const char* name);  // shows the child of that name, made as a widget when missing
  JObject* GetActiveChild() const { return GetChild(active_idx_); }

 private:
  void HideAll();

  int32_t active_idx_ = 0;
  mutable InlineString active_name_;  // what GetActive last answered
};

class JShortcut : public JWidget {
  ENGINE_CLASS(JShortcut)

  JShortcut();
  void Describe(ClassInfo& info) override;
  void OnKey(KeyEvent* event) override;  // the key's release with the required modifiers held

  const char* GetKey() const;  // the one character whose code is the key code
  void SetKey(const char* text);
  int32_t GetXKey() const { return key_; }
  void SetXKey(int32_t key) { key_ = key; }
  void Action() { Emit("Action"); }

 private:
  int32_t key_ = 0;
  bool control_ = false;
  bool alt_ = false;
  bool shift_ = false;
  mutable char key_text_[2] = {0, 0};
};
