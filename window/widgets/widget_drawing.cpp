/*
 * Helpers the widgets draw with. ViewportScope saves the render viewport, narrows it, and puts it
 * back at its end. MapToFrame scales a distance onto a frame's pixels, and KeyHeld asks the
 * platform layer whether a key is down. MeasuredText caches a text's byte, character and pixel
 * counts. Update must run before any query; it sets marks at most kStride bytes apart, and
 * ByteOfCharacter, WidthBefore, CharacterAt and Draw each start from a mark instead of the text's
 * start. A null g_draw_interface makes every measured width 0.
 */
#include "window/widgets/widget_drawing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/system/text_encoding.h"
#include "platform/window/messages.h"

// on_ stays false without a render interface, so Set and the destructor then leave the viewport
// alone. The viewport is saved before Set narrows it.
ViewportScope::ViewportScope(bool on, const Rect& area) : on_(on && g_render_interface) {
  if (!on_) return;
  saved_ = g_render_interface->GetViewport();
  Set(area);
}

ViewportScope::~ViewportScope() {
  if (!on_ || !g_render_interface) return;
  if (g_draw_interface) g_draw_interface->Flush();
  g_render_interface->SetViewport(saved_);
}

void ViewportScope::Set(const Rect& area) {
  if (!on_ || !g_render_interface) return;
  if (g_draw_interface) g_draw_interface->Flush();
  g_render_interface->SetViewport(area);
}

float MapToFrame(float offset, float length, int32_t pixels) {
  // A NaN or non-positive length, or an empty frame, gives 0 and avoids a division by zero.
  // Example: offset 50 of length 200 onto 100 pixels gives 25, and offset 200 gives 100, clamped
  // to 99, the last pixel.
  if (!(length > 0.0f) || pixels <= 0) return 0.0f;
  const float mapped = offset * static_cast<float>(pixels) / length;
  return std::clamp(mapped, 0.0f, static_cast<float>(pixels - 1));
}

bool KeyHeld(int32_t virtual_key) { return platform::IsKeyDown(virtual_key); }

void MeasuredText::Update(const char* text, uint32_t version, int32_t font, float height, int32_t spacing,
                          int32_t max_bytes) {
  if (!text) text = "";
  // The text is compared by pointer, not by content, so a caller that edits the text in place must
  // change version to get it measured again.
  if (valid_ && text == text_ && version == version_ && font == font_ && height == height_ && spacing == spacing_ &&
      max_bytes == max_bytes_) {
    return;
  }
  valid_ = true;
  text_ = text;
  version_ = version;
  font_ = font;
  height_ = height;
  spacing_ = spacing;
  max_bytes_ = max_bytes;
  // A height of -1 counts as additive along with non-negative heights. Any other negative height,
  // or a negative spacing, makes each width query measure from byte 0.
  additive_ = spacing >= 0 && (height == -1.0f || height >= 0.0f);
  marks_.assign(1, Mark{});
  const size_t limit = max_bytes >= 0 ? static_cast<size_t>(max_bytes) : SIZE_MAX;
  Mark at;
  for (;;) {
    // Each piece stops at the NUL, at the byte limit or after kStride bytes, whichever comes
    // first. Example: a 10000-byte ASCII text gives pieces of 4096, 4096 and 1808 bytes, with
    // marks at 0, 4096, 8192 and 10000.
    const size_t piece = strnlen(text + at.byte, std::min<size_t>(limit - static_cast<size_t>(at.byte), kStride));
    int32_t end = at.byte + static_cast<int32_t>(piece);
    // A piece shorter than kStride stopped at the NUL or at the limit, so it is the last one.
    const bool last = piece < static_cast<size_t>(kStride) || static_cast<size_t>(end) >= limit;
    while (!last && end > at.byte && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // a character's start
    if (end == at.byte && !last) end = at.byte + static_cast<int32_t>(piece);  // no start in the piece
    const std::string_view part(text + at.byte, static_cast<size_t>(end - at.byte));
    at.character += static_cast<int32_t>(platform::Utf8Count(part));
    if (additive_) {  // held at what an int holds: a text of billions of pixels
      at.width = static_cast<int32_t>(std::min<int64_t>(int64_t{at.width} + Measure(at.byte, end - at.byte), INT32_MAX));
    }
    at.byte = end;
    if (last) break;
    // Non-additive texts get no inner marks, so their queries always start at byte 0.
    if (additive_) marks_.push_back(at);
  }
  if (!additive_) at.width = Measure(0, at.byte);
  // The final mark is skipped only when an inner mark already sits at the end, as when the length
  // is a multiple of kStride. Either way marks_ ends at the text's end, which is where Bytes,
  // Characters and Width read. An empty text gets two marks at 0.
  if (marks_.back().byte != at.byte || marks_.size() == 1) marks_.push_back(at);
}

int32_t MeasuredText::Measure(int32_t from, int32_t bytes) const {
  if (!g_draw_interface || bytes <= 0) return 0;
  return g_draw_interface->GetTextWidth(font_, text_ + from, height_, bytes, spacing_);
}

const MeasuredText::Mark& MeasuredText::MarkBefore(int32_t byte) const {
  const auto after = std::upper_bound(marks_.begin(), marks_.end(), byte,
                                      [](int32_t b, const Mark& mark) { return b < mark.byte; });
  // A byte before 0 falls back to the first mark.
  return after == marks_.begin() ? marks_.front() : *(after - 1);
}

int32_t MeasuredText::ByteOfCharacter(int32_t index) const {
  index = std::clamp(index, 0, Characters());
  // Example: index 5000 in an ASCII text finds the mark at character 4096 and steps 904 characters
  // from byte 4096, giving byte 5000.
  const auto after = std::upper_bound(marks_.begin(), marks_.end(), index,
                                      [](int32_t i, const Mark& mark) { return i < mark.character; });
  const Mark& mark = after == marks_.begin() ? marks_.front() : *(after - 1);
  const std::string_view rest(text_ + mark.byte, static_cast<size_t>(Bytes() - mark.byte));
  return mark.byte + static_cast<int32_t>(platform::Utf8Offset(rest, static_cast<size_t>(index - mark.character)));
}

int32_t MeasuredText::WidthBefore(int32_t byte) const {
  byte = std::clamp(byte, 0, Bytes());
  if (!additive_) return Measure(0, byte);
  const Mark& mark = MarkBefore(byte);
  return static_cast<int32_t>(std::min<int64_t>(int64_t{mark.width} + Measure(mark.byte, byte - mark.byte), INT32_MAX));
}

int32_t MeasuredText::CharacterAt(float x, bool by_centre) const {
  // Every character before a mark that lies left of x ends left of x: the walk starts there.
  const Mark* from = &marks_.front();
  if (additive_) {
    for (const Mark& mark : marks_) {
      // The scan stops at the first mark that is at the text's end or not left of x.
      if (mark.byte >= Bytes() || !(static_cast<float>(mark.width) < x)) break;
      from = &mark;
    }
  }
  const std::string_view text(text_, static_cast<size_t>(Bytes()));
  float pen = static_cast<float>(from->width);
  int32_t index = from->character;
  int32_t code = 0;
  for (size_t at = static_cast<size_t>(from->byte); at < text.size(); ++index) {
    const size_t bytes = platform::Utf8Next(text.substr(at), code);
    const float width = static_cast<float>(Measure(static_cast<int32_t>(at), static_cast<int32_t>(bytes)));
    if (by_centre ? pen + width / 2.0f >= x : pen + width >= x) break;
    pen += width;
    at += bytes;
  }
  // If the walk runs out of text, index is left at the character count.
  return index;
}

void MeasuredText::Draw(int32_t x, int32_t y, uint32_t argb) const {
  DrawInterface* draw = g_draw_interface;
  if (!draw || Bytes() == 0) return;
  const Mark* from = &marks_.front();
  if (additive_ && g_render_interface) {
    // From the mark before the one at the viewport's left edge: a glyph drawn beside its pen
    // (by its hotspot) still shows.
    const float left = g_render_interface->GetViewport().Left;
    // Example: with x 0, mark widths 0, 30000, 60000 and 90000, and a left edge at 70000, the mark
    // at 60000 is the last one left of the edge, so drawing starts at 30000.
    for (size_t i = 0; i + 2 < marks_.size() && static_cast<float>(int64_t{x} + marks_[i + 2].width) < left; ++i) {
      from = &marks_[i + 1];
    }
  }
  // -1, to its end, when all of the text counts.
  const int32_t length = text_[Bytes()] == '\0' ? -1 : Bytes() - from->byte;
  draw->DrawText(static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + from->width, INT32_MIN, INT32_MAX)), y, font_, text_ + from->byte, argb, height_, length, spacing_);
}
