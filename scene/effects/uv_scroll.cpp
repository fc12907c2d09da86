/*
 * Builds a texture transform from the two speeds and the context's local time in PreRender, and
 * puts the identity back in PostRender. The two hooks must come in pairs, or the shift stays on
 * everything drawn later.
 */
#include "scene/effects/uv_scroll.h"

#include <cmath>

#include "core/interfaces/render_interface.h"
#include "core/members/value_types.h"
#include "scene/clock/traversal_context.h"

void JUVScroll::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindFloat(info, "USpeed", &JUVScroll::u_speed_);
  BindFloat(info, "VSpeed", &JUVScroll::v_speed_);
}

void JUVScroll::PreRender() {
  JAnimation::PreRender();
  if (!g_render_interface) return;
  const float t = static_cast<float>(CurrentContext().Time);
  // Two-component texture coordinates meet the third row as their constant 1.
  Mat4 shift;
  // fmod keeps the sign of its first argument: at USpeed 0.1 and t 12.5 the shift is 0.25, and at
  // t -2.5 it is -0.25.
  shift.m[2][0] = std::fmod(u_speed_ * t, 1.0f);
  shift.m[2][1] = std::fmod(v_speed_ * t, 1.0f);
  g_render_interface->SetTextureTransform(shift);
}

void JUVScroll::PostRender() {
  JAnimation::PostRender();
  if (g_render_interface) g_render_interface->SetTextureTransform(Mat4::Identity());
}
