#pragma once
// Small drawing helpers shared by the widget set: scopes that switch additive blending or the
// render viewport for the length of a draw and put them back, and rectangle arithmetic.
#include <cstdint>
#include <vector>

#include "core/interfaces/draw_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/math/geometry2d.h"

// Additive blending on while it lives, when asked for; off again at its end.
class AdditiveScope {
 public:
  explicit AdditiveScope(bool on) : on_(on && g_draw_interface) {
    if (on_) g_draw_interface->SetAdditive(true);
  }
  ~AdditiveScope() {
    if (on_ && g_draw_interface) g_draw_interface->SetAdditive(false);
  }
  AdditiveScope(const AdditiveScope&) = delete;
  AdditiveScope& operator=(const AdditiveScope&) = delete;

 private:
  bool on_;
};

// The render viewport limited to a rectangle while it lives (when asked for and a render
// server exists); the viewport before it comes back at its end. The draw queue is flushed
// on both changes, so what was queued is drawn with the viewport it was queued under.
class ViewportScope {
 public:
  ViewportScope(bool on, const Rect& area);
  ~ViewportScope();
  ViewportScope(const ViewportScope&) = delete;
  ViewportScope& operator=(const ViewportScope&) = delete;
  void Set(const Rect& area);  // another limit inside the same scope

 private:
  bool on_;
  Rect saved_;
};

inline Rect Offset(const Rect& r, float dx, float dy) { return {r.Left + dx, r.Top + dy, r.Width, r.Height}; }
// Whether the rectangles overlap: sharing an edge or a corner is not enough.
inline bool Intersects(const Rect& a, const Rect& b) {
  return a.Left < b.Right() && b.Left < a.Right() && a.Top < b.Bottom() && b.Top < a.Bottom();
}

// A distance into a span of `length` pixels mapped onto `pixels` frame pixels, kept inside
// the frame: 0 for a span of no length.
float MapToFrame(float offset, float length, int32_t pixels);

// Whether a key (Windows virtual-key code) is held as of the last input message.
bool KeyHeld(int32_t virtual_key);

// What a widget's text measures with its font, kept from frame to frame and worked out again
// only when the text (its version), the font, the height or the spacing changed. Marks every
// kStride bytes (each at a character's start) hold the characters and the width before them,
// so the width before a character, the character under a point and the drawing of what shows
// each measure at most kStride bytes, whatever the text's length: drawing starts at the mark
// before the viewport's left edge, and the draw server ends it past the right one. Where the
// pen may move left (a negative spacing or height) widths do not add up piece by piece: the
// text is measured whole each time then.
class MeasuredText {
 public:
  static constexpr int32_t kStride = 4096;

  // max_bytes: at most that many bytes of the text count; -1 all of them.
  void Update(const char* text, uint32_t version, int32_t font, float height, int32_t spacing,
              int32_t max_bytes = -1);
  int32_t Bytes() const { return marks_.back().byte; }
  int32_t Characters() const { return marks_.back().character; }
  int32_t Width() const { return marks_.back().width; }
  int32_t ByteOfCharacter(int32_t index) const;  // of the index-th character, kept inside the text
  int32_t WidthBefore(int32_t byte) const;       // of the bytes before that one, a character's start
  // The first character whose right edge (its centre when by_centre) lies at or past x, x
  // counted from the text's start; the character count when there is none.
  int32_t CharacterAt(float x, bool by_centre) const;
  // The text with the pen starting at (x, y), as DrawInterface::DrawText draws it.
  void Draw(int32_t x, int32_t y, uint32_t argb) const;

 private:
  struct Mark {
    int32_t byte = 0, character = 0, width = 0;
  };
  const Mark& MarkBefore(int32_t byte) const;  // the last mark at or before that byte
  int32_t Measure(int32_t from, int32_t bytes) const;

  const char* text_ = "";
  uint32_t version_ = 0;
  int32_t font_ = -1, spacing_ = 0, max_bytes_ = -1;
  float height_ = 0.0f;
  bool valid_ = false, additive_ = true;
  std::vector<Mark> marks_{Mark{}};  // the first at 0, the last at the end
};
