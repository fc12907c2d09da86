#include "window/widgets/widget_drawing.h"

#include <algorithm>

#include "platform/window/messages.h"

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
  if (!(length > 0.0f) || pixels <= 0) return 0.0f;
  const float mapped = offset * static_cast<float>(pixels) / length;
  return std::clamp(mapped, 0.0f, static_cast<float>(pixels - 1));
}

bool KeyHeld(int32_t virtual_key) { return platform::IsKeyDown(virtual_key); }
