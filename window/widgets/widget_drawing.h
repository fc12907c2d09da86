#pragma once
// Small drawing helpers shared by the widget set: scopes that switch additive blending or the
// render viewport for the length of a draw and put them back, and rectangle arithmetic.
#include <cstdint>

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
