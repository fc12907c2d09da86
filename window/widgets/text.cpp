#include "window/widgets/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/interfaces/draw_interface.h"
#include "core/members/enum_table.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "platform/system/clock.h"
#include "platform/system/text_encoding.h"
#include "platform/window/virtual_keys.h"
#include "window/widgets/widget_drawing.h"

namespace {

bool IsSeparator(char c) { return c != '\0' && std::strchr(" ,-:;.\n\r\t!?", c) != nullptr; }

// Length of the word at text: the characters up to the next separator and the separators
// after them, within the first `room` characters.
int32_t WordLength(const char* text, int32_t room) {
  int32_t n = 0;
  while (n < room && text[n] != '\0' && !IsSeparator(text[n])) ++n;
  while (n < room && IsSeparator(text[n])) ++n;
  return n;
}

// What a typed character must be to go into the text: a code point of 32 or more that is
// neither DEL nor a C1 control.
bool IsTypedText(int32_t code) { return code >= 32 && code != 0x7F && (code < 0x80 || code > 0x9F); }

// Where the character at `index` starts among the text's bytes.
size_t ByteAt(const std::string& text, int32_t index) {
  return platform::Utf8Offset(text, static_cast<size_t>(std::max(index, 0)));
}

// Erases the characters from `from` up to `to` (indices of characters).
void EraseCharacters(std::string& text, int32_t from, int32_t to) {
  const size_t start = ByteAt(text, from);
  text.erase(start, ByteAt(text, to) - start);
}

// The bytes of a text a label lays out: no screen shows more than the first kLaidOut, and a
// longer text would cost every frame its whole length.
int32_t LaidOutLength(const char* text) {
  return static_cast<int32_t>(strnlen(text, static_cast<size_t>(JLabel::kLaidOut)));
}

}  // namespace

JLabel::JLabel() {
  SetBgColor(0);  // no background
  SetFocusable(false);
}

void JLabel::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindEnum<XAlignEnum>(info, "TextXAlign", &JLabel::text_x_align_);
  BindEnum<YAlignEnum>(info, "TextYAlign", &JLabel::text_y_align_);
  BindInt(info, "MarginX", &JLabel::margin_x_);
  BindInt(info, "MarginY", &JLabel::margin_y_);
  BindDword(info, "ShadowColor", &JLabel::shadow_color_);
  BindInt(info, "ShadowShiftX", &JLabel::shadow_shift_x_);
  BindInt(info, "ShadowShiftY", &JLabel::shadow_shift_y_);
  BindBool(info, "WrapText", &JLabel::wrap_text_);
  BindInt(info, "RowsGap", &JLabel::rows_gap_);
  BindString(info, "TemplateText", &JLabel::template_text_);
  BindInt(info, "Spacing", &JLabel::spacing_);
}

void JLabel::DrawTextLine(const Vec2& position, const char* text, int32_t length) {
  DrawInterface* draw = g_draw_interface;
  if (!draw || !text || text[0] == '\0' || length == 0) return;
  const float height = static_cast<float>(GetFontHeight());
  const int32_t x = static_cast<int32_t>(position.x) + margin_x_;
  const int32_t y = static_cast<int32_t>(position.y) + margin_y_;
  if (shadow_color_ != 0) {
    draw->DrawText(x + shadow_shift_x_, y + shadow_shift_y_, GetFontId(), text, shadow_color_, height, length,
                   spacing_);
    draw->Flush();
  }
  draw->DrawText(x, y, GetFontId(), text, FgColor(), height, length, spacing_);
}

float JLabel::WrapLines(const Rect& area, std::vector<Line>& lines) {
  DrawInterface* draw = g_draw_interface;
  const char* text = GetText();
  const int32_t length = LaidOutLength(text);
  const float height = static_cast<float>(GetFontHeight());
  float y = area.Top;
  Line line;
  float line_width = 0.0f;
  int32_t at = 0;  // the next word's start
  for (;;) {
    const int32_t word = WordLength(text + at, length - at);
    const float word_width =
        word > 0 && draw ? static_cast<float>(draw->GetTextWidth(GetFontId(), text + at, height, word, spacing_)) : 0;
    if (line_width + word_width > area.Width || word == 0) {
      line.rect = AlignRect({area.Left, y, line_width, area.Height}, area, text_x_align_, kYAlignNone);
      lines.push_back(line);
      y += height + static_cast<float>(rows_gap_);
      if (line.count == 0 || at >= length) break;  // a word wider than the label, or the end
      line = Line{{}, at, 0};
      line_width = 0.0f;
      continue;
    }
    line_width += word_width;
    line.count += word;
    at += word;
  }
  return y - area.Top;
}

const JLabel::Wrapped& JLabel::WrappedLines(const Rect& area) {
  Wrapped& w = wrapped_;
  const int32_t font = GetFontId();
  const float font_height = static_cast<float>(GetFontHeight());
  const bool same = w.valid && w.text == GetText() && w.version == TextVersion() && w.font == font &&
                    w.spacing == spacing_ && w.rows_gap == rows_gap_ && w.x_align == text_x_align_ &&
                    w.font_height == font_height && w.width == area.Width && w.height == area.Height;
  if (same) return w;
  w = Wrapped{true, GetText(), TextVersion(), font, spacing_, rows_gap_, text_x_align_, font_height, area.Width,
              area.Height, {}, 0.0f};
  w.block_height = WrapLines({0.0f, 0.0f, area.Width, area.Height}, w.lines);
  return w;
}

void JLabel::DrawLine(const Vec2& position, const char* text, int32_t length) {
  // A line wholly above or below the viewport shows nothing; a glyph reaches at most its
  // font's height beside its line.
  if (g_render_interface) {
    const Rect view = g_render_interface->GetViewport();
    const float height = static_cast<float>(GetFontHeight()), top = position.y + static_cast<float>(margin_y_);
    const float reach = std::fabs(height) * 2.0f + static_cast<float>(std::abs(shadow_shift_y_));
    if (view.Height >= 1.0f && (top + reach < view.Top || top - reach > view.Bottom())) return;
  }
  DrawTextLine(position, text, length);
}

void JLabel::Draw() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  Rect area = GetAbsoluteExtents();
  if (BgColor() != 0 && GetText()[0] != '\0') {
    draw->FillRect(area, BgColor());
    draw->Flush();
  }
  draw->SetLinearFilter(FiltersFont());
  const float font_height = static_cast<float>(GetFontHeight());
  float block_height = font_height;
  if (!wrap_text_) {
    measured_.Update(GetText(), TextVersion(), GetFontId(), font_height, 0, kLaidOut);
    drawn_.Update(GetText(), TextVersion(), GetFontId(), font_height, spacing_, kLaidOut);
    const float width = static_cast<float>(measured_.Width());
    const Rect at = AlignRect({area.Left, area.Top, width, font_height}, area, text_x_align_, text_y_align_);
    if (drawn_.Bytes() > 0) {
      const int32_t x = static_cast<int32_t>(at.Left) + margin_x_, y = static_cast<int32_t>(at.Top) + margin_y_;
      if (shadow_color_ != 0) {
        drawn_.Draw(x + shadow_shift_x_, y + shadow_shift_y_, shadow_color_);
        draw->Flush();
      }
      drawn_.Draw(x, y, FgColor());
    }
  } else {
    const Wrapped& wrapped = WrappedLines(area);
    block_height = wrapped.block_height;
    float offset = 0.0f;
    if (text_y_align_ == kYAlignCenter) offset = (area.Height - block_height) * 0.5f;
    if (text_y_align_ == kYAlignBottom) offset = area.Height - block_height;
    for (const Line& line : wrapped.lines) {
      DrawLine({area.Left + line.rect.Left, area.Top + line.rect.Top + offset}, GetText() + line.start, line.count);
    }
  }
  if (GetYAlign() == kYAlignContent) {
    Rect own = GetExtents();
    own.Height = block_height;  // one line of the font's height without wrapping
    SetExtents(own);
  }
  draw->Flush();
}

JEditBox::JEditBox() {
  SetFocusable(true);
  SetClipsToExtents(true);
}

void JEditBox::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindDword(info, "FocusedColor", &JEditBox::focused_color_);
  BindDword(info, "SelectionColor", &JEditBox::selection_color_);
  BindDword(info, "CaretColor", &JEditBox::caret_color_);
  BindInt(info, "FocusFrame", &JEditBox::focus_frame_);
  BindMethod(info, "OnEnter", &JEditBox::OnEnter);
  BindFloat(info, "Spacing", &JEditBox::spacing_);
  BindDword(info, "ShadowColor", &JEditBox::shadow_color_);
  BindInt(info, "ShadowShiftX", &JEditBox::shadow_shift_x_);
  BindInt(info, "ShadowShiftY", &JEditBox::shadow_shift_y_);
}

void JEditBox::Measure() {
  const float height = static_cast<float>(GetFontHeight());
  measured_.Update(GetText(), TextVersion(), GetFontId(), height, 0);
  drawn_.Update(GetText(), TextVersion(), GetFontId(), height, static_cast<int32_t>(spacing_));
}

void JEditBox::Clamp() {
  Measure();
  const int32_t length = measured_.Characters();
  caret_ = std::clamp(caret_, 0, length);
  sel_start_ = std::clamp(sel_start_, 0, length);
  sel_end_ = std::clamp(sel_end_, 0, length);
}

void JEditBox::RestartBlink() { blink_base_ = platform::TickMs(); }

void JEditBox::EraseSelection(std::string& text) {
  const int32_t from = std::min(sel_start_, sel_end_), to = std::max(sel_start_, sel_end_);
  EraseCharacters(text, from, to);
  caret_ = sel_start_ = sel_end_ = from;
}

// With Shift the selection runs from where it began, or from the caret when there was none,
// to the caret; without, only the caret moves: what is chosen stays chosen, and the next
// letter replaces it.
void JEditBox::MoveCaret(int32_t to, bool shift) {
  if (!shift) {
    caret_ = to;
    return;
  }
  if (sel_start_ == sel_end_) sel_start_ = caret_;
  caret_ = to;
  sel_end_ = caret_;
}

void JEditBox::Store(const std::string& text, KeyEvent* event) {
  SetText(text.c_str());
  RestartBlink();
  event->handled = true;
}

void JEditBox::OnKey(KeyEvent* event) {
  if (!event || !HasFocus() || event->type != kKeyDown) return;
  Clamp();
  std::string text = GetText();
  const int32_t length = measured_.Characters();
  const bool selected = sel_start_ != sel_end_;
  const bool shift = KeyHeld(platform::kVkShift);
  switch (event->virtual_key) {
    case platform::kVkBack:
      if (caret_ <= 0) return;
      if (selected) {
        EraseSelection(text);
      } else {
        --caret_;
        EraseCharacters(text, caret_, caret_ + 1);
      }
      Store(text, event);
      return;
    case platform::kVkReturn:
      // The focus loss on the way emits no "Text": Return emits it once, after "OnEnter".
      entering_ = true;
      SetFocus(false);
      entering_ = false;
      event->handled = true;
      Emit("OnEnter");
      Emit("Text");
      SetCapture(false);
      return;
    case platform::kVkLeft:
    case platform::kVkRight:
      MoveCaret(event->virtual_key == platform::kVkLeft ? std::max(caret_ - 1, 0) : std::min(caret_ + 1, length),
                shift);
      RestartBlink();
      event->handled = true;
      return;
    case platform::kVkDelete:
      if (selected) {
        EraseSelection(text);
      } else if (caret_ < length) {
        EraseCharacters(text, caret_, caret_ + 1);
      }
      Store(text, event);
      return;
    default:
      break;
  }
  std::string typed;
  if (!IsTypedText(event->character) || !platform::Utf8Append(typed, event->character)) return;
  if (selected) EraseSelection(text);
  text.insert(ByteAt(text, caret_), typed);
  ++caret_;
  Store(text, event);
}

float JEditBox::TextLeft() const { return GetAbsoluteExtents().Left + static_cast<float>(kInset + scroll_); }

int32_t JEditBox::WidthUpTo(int32_t count) {
  if (!g_draw_interface || count <= 0) return 0;
  Measure();
  return measured_.WidthBefore(measured_.ByteOfCharacter(count));
}

int32_t JEditBox::IndexAt(float pointer, bool by_centre) {
  Measure();
  return measured_.CharacterAt(pointer - TextLeft(), by_centre);
}

void JEditBox::OnMouse(MouseEvent* event) {
  if (!event || event->button != kMouseLeft) return;
  Clamp();
  const int32_t length = measured_.Characters();
  const float pointer = static_cast<float>(event->x);
  if (event->type == kMouseDoubleClick) {
    sel_start_ = 0;
    sel_end_ = caret_ = length;
    RestartBlink();
    event->handled = true;
  } else if (event->type == kMouseDown) {
    TakeFocus();
    caret_ = sel_start_ = sel_end_ = IndexAt(pointer, true);
    SetCapture(true);
    RestartBlink();
    if (GetAbsoluteExtents().Contains(pointer, static_cast<float>(event->y))) event->handled = true;
  } else if (event->type == kMouseUp) {
    SetCapture(false);
    event->handled = true;
  } else if (event->type == kMouseMove) {
    TakeFocus();
    caret_ = sel_end_ = IndexAt(pointer, false);
    event->handled = true;
  }
}

// Focusing a box that has the focus already tells it that it lost it and gained it again:
// a click or a drag inside a focused box would emit "Text" each time.
void JEditBox::TakeFocus() {
  if (!HasFocus()) SetFocus(true);
}

// Gained, the whole text is chosen, so that the first letter typed replaces it (a press in the
// box then puts the caret where it lands).
void JEditBox::OnFocusChanged(bool gained) {
  if (gained) {
    Measure();
    sel_start_ = 0;
    sel_end_ = caret_ = measured_.Characters();
    RestartBlink();
  } else if (!entering_) {
    Emit("Text");
  }
}

void JEditBox::Draw() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  Clamp();
  const Rect area = GetAbsoluteExtents();
  Rect clip = area;
  if (ClipsToExtents() && g_render_interface) clip.Intersect(g_render_interface->GetViewport());
  const ViewportScope viewport(ClipsToExtents(), clip);
  if (HasFocus()) ScrollToCaret(area);
  if (HasFocus() && focus_frame_ >= 0) {
    if (const int32_t skin = GetSkinPackId(); skin >= 0) {
      draw->DrawSprite(area, skin, focus_frame_, focused_color_, 0.0f, false);
    }
  } else if (BgColor() != 0) {
    draw->FillRect(area, BgColor());
  }
  const float font_height = static_cast<float>(GetFontHeight());
  if (HasFocus() && sel_start_ != sel_end_ && GetText()[0] != '\0') {
    const float x1 = static_cast<float>(WidthUpTo(std::min(sel_start_, sel_end_)));
    const float x2 = static_cast<float>(WidthUpTo(std::max(sel_start_, sel_end_)));
    draw->FillRect({area.Left + x1 + static_cast<float>(scroll_), area.Top + 1.0f, x2 - x1, font_height + 1.0f},
                   selection_color_);
  }
  draw->SetLinearFilter(FiltersFont());
  const int32_t x = static_cast<int32_t>(TextLeft()), y = static_cast<int32_t>(area.Top);
  if (shadow_color_ != 0) drawn_.Draw(x + shadow_shift_x_, y + shadow_shift_y_, shadow_color_);
  drawn_.Draw(x, y, FgColor());
  if (HasFocus()) DrawCaret(area);
  draw->Flush();
}

// The caret keeps inside the box by scrolling the text, whether or not it shows this frame,
// before the text is drawn. The text is scrolled no further left than its end needs: a short
// text typed over a long one shows from its first letter.
void JEditBox::ScrollToCaret(const Rect& area) {
  const int32_t width = static_cast<int32_t>(area.Right()) - static_cast<int32_t>(area.Left);
  Measure();
  scroll_ = std::max(scroll_, std::min(0, width - 4 - measured_.Width()));
  const int32_t x = CaretX();
  const int32_t right = static_cast<int32_t>(area.Right()), left = static_cast<int32_t>(area.Left);
  if (x > right - 2) {
    scroll_ -= x - (right - 3);
  } else if (x < left + 2) {
    scroll_ += left + 2 - x;
  }
}

int32_t JEditBox::CaretX() { return static_cast<int32_t>(TextLeft()) + WidthUpTo(caret_) - 1; }

void JEditBox::DrawCaret(const Rect& area) {
  const int32_t x = CaretX();
  if ((platform::TickMs() - blink_base_) % kBlinkPeriodMs >= kBlinkOnMs) return;
  const int32_t top = static_cast<int32_t>(area.Top);
  g_draw_interface->DrawLine2D(x, top + 2, x, static_cast<int32_t>(area.Bottom()) - 5 + 2, caret_color_, caret_color_);
}
