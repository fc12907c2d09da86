#pragma once
// Text widgets. JLabel shows `Text` in a bitmap font, placed by its own text alignment, with
// margins, a drop shadow and optional greedy word wrapping, and can take the height of its
// wrapped text (`YAlign` Content). JEditBox is a one-line editor with a caret, a selection,
// mouse placement and the editing keys; it stores what is typed in `Text` without emitting
// and emits "Text" on Return and when it loses the focus. Gaining the focus chooses its whole
// text, so that typing replaces it; Left and Right alone move the caret and leave what is
// chosen chosen; Shift with them chooses from the caret on.
//
// A label lays out and draws at most the first kLaidOut bytes of its text. What a text
// measures (its width, its wrapped lines, where each character lies) is kept from frame to
// frame and worked out again when the text, the font or the sizes change: a frame costs what
// shows of a text, not its length.
//
// The edit box's caret and selection are character indices kept inside the text before
// every edit and every draw, so text set from outside never leaves them pointing past it.
// Its text is UTF-8: it inserts a typed character's bytes, and moves over and erases whole
// characters (a byte that forms no character counts as one).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/geometry2d.h"
#include "window/base/widget.h"
#include "window/widgets/widget_drawing.h"

class JLabel : public JWidget {
  ENGINE_CLASS(JLabel)

  static constexpr int32_t kLaidOut = 65536;  // bytes of Text laid out at most

  JLabel();
  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }

  void Draw();
  // Text (length characters, -1 for all) at the position plus the margins, its shadow first.
  void DrawTextLine(const Vec2& position, const char* text, int32_t length);

  // One line of wrapped text: where it is drawn and which characters it holds.
  struct Line {
    Rect rect;
    int32_t start = 0;
    int32_t count = 0;
  };
  // The text broken into lines that fit the area; the result is the height of the block.
  float WrapLines(const Rect& area, std::vector<Line>& lines);

 private:
  int32_t text_x_align_ = kXAlignNone;
  int32_t text_y_align_ = kYAlignNone;
  int32_t margin_x_ = 3;
  int32_t margin_y_ = 0;
  uint32_t shadow_color_ = 0;  // 0: no shadow
  int32_t shadow_shift_x_ = 1;
  int32_t shadow_shift_y_ = 1;
  bool wrap_text_ = false;
  int32_t rows_gap_ = 0;  // extra pixels between wrapped lines
  InlineString template_text_;
  int32_t spacing_ = 0;  // extra pixels between characters

  // The wrapped lines of the text as last laid out, in an area at (0, 0), and what they were
  // laid out for.
  struct Wrapped {
    bool valid = false;
    const char* text = nullptr;
    uint32_t version = 0;
    int32_t font = -1, spacing = 0, rows_gap = 0, x_align = 0;
    float font_height = 0.0f, width = 0.0f, height = 0.0f;
    std::vector<Line> lines;
    float block_height = 0.0f;
  };
  const Wrapped& WrappedLines(const Rect& area);
  void DrawLine(const Vec2& position, const char* text, int32_t length);  // DrawTextLine, unless it cannot show

  Wrapped wrapped_;
  MeasuredText measured_;  // with no spacing: where the text is aligned
  MeasuredText drawn_;     // with Spacing: what is drawn
};

class JEditBox : public JWidget {
  ENGINE_CLASS(JEditBox)

  static constexpr uint32_t kBlinkOnMs = 600;
  static constexpr uint32_t kBlinkPeriodMs = 1000;  // 600 shown, 400 hidden
  static constexpr int32_t kInset = 2;              // text inset from the left edge

  JEditBox();
  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }
  void OnMouse(MouseEvent* event) override;
  void OnKey(KeyEvent* event) override;
  void OnFocusChanged(bool gained) override;
  // Edit box slots, after those of JWidget.
  virtual void OnEnter() {}

  void Draw();

  int32_t Caret() const { return caret_; }
  int32_t SelectionStart() const { return sel_start_; }
  int32_t SelectionEnd() const { return sel_end_; }
  float ScrollOffset() const { return static_cast<float>(scroll_); }

 private:
  void Clamp();                    // caret and selection into [0, length]
  void EraseSelection(std::string& text);
  void Store(const std::string& text, KeyEvent* event);  // Text without emitting; handled
  void RestartBlink();
  void TakeFocus();  // unless it has it
  int32_t WidthUpTo(int32_t count);  // of the first count characters
  // The character under the pointer: the first whose centre (by_centre) or right edge is at
  // or right of it; the count of characters when none is.
  int32_t IndexAt(float pointer, bool by_centre);
  void MoveCaret(int32_t to, bool shift);  // Left and Right: the caret alone; Shift chooses on from it
  void ScrollToCaret(const Rect& area);     // the scroll offset that shows the caret
  int32_t CaretX();                         // where the caret's line stands
  void DrawCaret(const Rect& area);
  float TextLeft() const;            // where the first character starts
  void Measure();                    // measured_ and drawn_ for the text as it is

  uint32_t focused_color_ = 0xaaffffff;
  uint32_t selection_color_ = 0xaa3333ff;
  uint32_t caret_color_ = 0xffffffff;
  int32_t focus_frame_ = -1;  // -1: no focus frame
  float spacing_ = 0.0f;
  uint32_t shadow_color_ = 0;
  int32_t shadow_shift_x_ = 1;
  int32_t shadow_shift_y_ = 1;

  int32_t caret_ = 0;
  int32_t sel_start_ = 0;
  int32_t sel_end_ = 0;  // equal to sel_start_ when nothing is selected
  uint32_t blink_base_ = 0;
  int32_t scroll_ = 0;  // horizontal scroll offset in pixels
  bool entering_ = false;  // Return is dropping the focus
  MeasuredText measured_;  // with no spacing: the caret, the selection and the pointer
  MeasuredText drawn_;     // with Spacing: what is drawn
};
