#pragma once
// Pictures, panels and grids. JPicture draws one frame of its skin (tiled, stretched, or at
// natural size with rotation and mirroring) and can hit-test by the frame's alpha; JPanel is
// a container with an optional fill; JPopupPanel slides between a hidden and a shown
// position, pops when the pointer moves over it and hides after a time without hover; JGrid
// lays its widget children out in rows and columns.
//
// A popup panel's times of 0 or less take effect at once; its position is always finite.
#include <cstdint>

#include "core/base/utilities.h"
#include "core/math/geometry2d.h"
#include "core/members/enum_table.h"
#include "window/base/widget.h"

class JPicture : public JWidget {
  ENGINE_CLASS(JPicture)

  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }
  void RenderBounds() override;  // the picture once more, additively
  void Init() override;          // SpritePivot: Pivot := the frame's hot spot
  bool HitTest(int32_t x, int32_t y) override;

  void Draw();

 private:
  bool tile_ = false;
  bool stretch_ = false;
  bool mirror_ = false;
  float rotation_ = 0.0f;  // handed to the draw server for natural-size drawing
  bool z_enable_ = false;
  bool auto_size_ = false;
  bool sprite_pivot_ = false;
  bool pixel_precise_ = false;
};

class JPanel : public JWidget {
  ENGINE_CLASS(JPanel)

  JPanel();
  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }
  void PostRender() override;  // flushes what the children queued
  void OnMouse(MouseEvent* event) override;

  void Draw();  // the fill, when BgColor is not transparent
  void OnLBDbl() {}
};

enum JPopupState : int32_t { kPopupPopped = 0, kPopupHidden = 1, kPopupPopping = 2, kPopupHiding = 3 };

struct PopupStateEnum {
  static constexpr const char* kName = "enum_JPopupState";
  static constexpr EnumEntry kTable[] = {{"Popped", kPopupPopped},
                                         {"Hidden", kPopupHidden},
                                         {"Popping", kPopupPopping},
                                         {"Hiding", kPopupHiding},
                                         {"", -1}};
};

class JPopupPanel : public JPanel {
  ENGINE_CLASS(JPopupPanel)

  void Describe(ClassInfo& info) override;
  void PreRender() override { Update(); }  // moves; draws no fill of its own
  void OnMouse(MouseEvent* event) override;

  void Update();
  void Pop();        // unless popped: slides out from the hidden position
  void Hide();       // unless hidden: slides back
  void TogglePop();  // hidden or hiding: Pop; popped or popping: starts hiding
  int32_t GetState() const { return state_; }
  // Stores it and restarts the timer; hiding or hidden, the press under way on a widget of
  // the panel is called off (its capture let go).
  void SetState(int32_t state);

 private:
  float pop_time_ = 0.5f;  // seconds from hidden to shown
  float hide_time_ = 0.5f;
  Vec2 hide_pos_;  // absolute top-left while hidden
  Vec2 pop_pos_;   // absolute top-left while shown
  float timeout_ = 5.0f;  // seconds without hover before a shown panel hides
  Rect hotspot_;          // stored and saved only
  int32_t state_ = kPopupHidden;
  Stopwatch timer_;  // time in the current state
};

class JGrid : public JWidget {
  ENGINE_CLASS(JGrid)

  void Describe(ClassInfo& info) override;
  void Layout() override;  // rows of NCols children (or NRows rows), relative to the grid

 private:
  int32_t rows_ = 0;
  int32_t cols_ = 1;
  int32_t h_spacing_ = 0;
  int32_t v_spacing_ = 0;
  int32_t margin_l_ = 0;
  int32_t margin_r_ = 0;
  int32_t margin_t_ = 0;
  int32_t margin_b_ = 0;
  bool stretch_ = false;  // every child takes the cell's size
  bool uniform_ = false;  // every cell at the same pitch
};
