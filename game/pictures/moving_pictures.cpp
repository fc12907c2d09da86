/*
 * Moves picture vertices over time. JRipplePicture and JSwayPicture each hand themselves to
 * picture_hooks as the displacer while they and their children draw, and Displace applies a ripple
 * or a rotation scaled by FadeFactor. An offscreen ripple picture instead swaps the render target
 * in Draw. It restores the target in PostRender, then draws the captured image as a displaced grid
 * built by BuildGrid and sent through the dynamic vertex buffer. Draw must come before PostRender
 * in each frame, since PostRender undoes the hook and target that Draw set up.
 */
#include "game/pictures/moving_pictures.h"

#include <algorithm>
#include <cmath>

#include "core/base/log.h"
#include "core/interfaces/draw_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "scene/widgets/pixels.h"

namespace {

constexpr const char* kDynamicBuffer = "DrawSystemDynamic";
// Stride of one grid vertex in the dynamic buffer. CacheVertexData reports a byte offset, which is
// divided by this stride to get the first vertex index.
constexpr int32_t kVertexBytes = 32;
constexpr float kGizmoHalf = 4.0f;
constexpr float kGizmoAxisLength = 100.0f;

// exp(-fade u^2) for the distance d over the length; no length: no fade.
float FadeFactor(float fade, float d, float length) {
  // Example: fade 2, d 50, length 100 gives u 0.5 and a factor of exp(-0.5), about 0.61. With fade
  // 0 the factor is always 1.
  const float u = length > 0.0f ? d / length : 0.0f;
  return std::exp(-fade * u * u);
}

// Cells on one side: about length / side, at least one and at most max.
int32_t CellCount(float length, float side, int32_t max) {
  // Example: length 300 with side 64 gives 4.69, truncated to 4 cells; length 30 gives 0.47, so 1.
  // A NaN fails the test and also gives 1.
  const float n = std::trunc(length / side);
  if (!(n >= 1.0f)) return 1;
  return n >= static_cast<float>(max) ? max : static_cast<int32_t>(n);
}

}  // namespace

// ---- JRipplePicture ------------------------------------------------------------------------

JRipplePicture::~JRipplePicture() { picture_hooks::Forget(this); }

void JRipplePicture::Describe(ClassInfo& info) {
  info.SetBaseClassName("picture");
  BindVec2(info, "RippleAxis", &JRipplePicture::ripple_axis_);
  BindFloat(info, "Frequency", &JRipplePicture::frequency_);
  BindFloat(info, "Amplitude", &JRipplePicture::amplitude_);
  BindFloat(info, "Fade", &JRipplePicture::fade_);
  BindFloat(info, "FadeBias", &JRipplePicture::fade_bias_);
  BindBool(info, "Offscreen", &JRipplePicture::offscreen_);
  BindBool(info, "TintChildren", &JRipplePicture::tint_children_);
  BindFloat(info, "CellSide", &JRipplePicture::cell_side_);
}

void JRipplePicture::Init() {
  JPicture::Init();
  clock_.Reset();
  RenderInterface* render = g_render_interface;
  if (!offscreen_ || !render) return;
  sprite_shader_ = render->GetShader("base_sprite");
  filter_shader_ = render->GetShader("ts0_linfilter");
  buffer_ = render->FindVertexBuffer(kDynamicBuffer);
  // A target already made under the shared name is reused. Only when none exists is one created,
  // sized to the picture's extents at Init.
  target_ = render->LoadTexture(kTargetName);
  if (target_ < 0) {
    const Rect area = GetAbsoluteExtents();
    target_ = render->CreateRenderTarget(kTargetName, static_cast<int32_t>(area.Width),
                                         static_cast<int32_t>(area.Height), kTargetFormat);
  }
}

void JRipplePicture::RippleVertex(VertexXYZWDSUV* vertices, int32_t count) {
  if (!vertices) return;
  const Rect area = GetAbsoluteExtents();
  const Vec2 centre{area.Left + area.Width / 2, area.Top + area.Height / 2};
  const float radius = std::max(area.Width, area.Height) / 2, t = clock_.Seconds();
  for (int32_t i = 0; i < count; ++i) {
    const Vec2 v{vertices[i].x, vertices[i].y};
    const float e = FadeFactor(fade_, Vec2::Distance(v, centre), radius);
    // Amplitude serves both as wave number and as displacement length. With amplitude 5 and axis
    // (1, 0), a vertex at x 10 gets phase 50 + 5t and moves up to 5 pixels along x.
    const float phase = amplitude_ * ripple_axis_.Dot(v) + frequency_ * t;
    const Vec2 moved = v + ripple_axis_ * (std::sin(phase) * e * amplitude_);
    vertices[i].x = moved.x;
    vertices[i].y = moved.y;
  }
}

void JRipplePicture::Draw() {
  // Flushing first draws what was queued before the hook or target changes, so earlier quads are
  // neither displaced nor sent to the offscreen target.
  if (g_draw_interface) g_draw_interface->Flush();
  RenderInterface* render = g_render_interface;
  drawing_offscreen_ = false;
  if (offscreen_ && target_ >= 0 && render) {
    saved_target_ = render->GetRenderTarget(&saved_depth_);
    saved_viewport_ = render->GetViewport();
    // If the switch fails, drawing_offscreen_ stays false and the picture takes the branch below,
    // displacing nothing.
    drawing_offscreen_ = render->SetRenderTarget(target_, -1);
  }
  if (drawing_offscreen_) {
    const Rect area = GetAbsoluteExtents();
    render->Clear(0);  // nothing of an earlier frame shows through
    picture_hooks::EnterOffscreen(this, {area.Left, area.Top});
  } else {
    // Without a target an offscreen picture displaces nothing of its own.
    picture_hooks::Enter(this, offscreen_ ? nullptr : this);
  }
  JPicture::Draw();
}

void JRipplePicture::PostRender() {
  // The hook is released first in both modes. Only an offscreen frame has a target and viewport to
  // restore and a grid to draw.
  picture_hooks::Leave(this);
  if (!drawing_offscreen_) return;
  drawing_offscreen_ = false;
  RenderInterface* render = g_render_interface;
  if (!render) return;
  render->SetRenderTarget(saved_target_, saved_depth_);
  render->SetViewport(saved_viewport_);  // a new target resets it
  DrawGrid();
}

void JRipplePicture::RenderBounds() {
  if (!g_draw_interface) return;
  g_draw_interface->SetAdditive(true);
  JPicture::Draw();
  g_draw_interface->SetAdditive(false);
}

void JRipplePicture::BuildGrid(const Rect& area, float u_max, float v_max) {
  // Written as a comparison that is false for NaN, so a NaN side also becomes kMinCellSide.
  const float side = cell_side_ >= kMinCellSide ? cell_side_ : kMinCellSide;  // NaN too
  const int32_t cols = CellCount(area.Width, side, kMaxCells), rows = CellCount(area.Height, side, kMaxCells);
  // Example: a 200 by 100 area with side 64 gives 3 by 1 cells of about 66.7 by 100 pixels, which
  // makes 12 vertices.
  const float cw = area.Width / static_cast<float>(cols), ch = area.Height / static_cast<float>(rows);
  const uint32_t colour = tint_children_ ? FgColor() : 0xffffffffu;
  grid_.clear();
  grid_.reserve(static_cast<size_t>(cols) * static_cast<size_t>(rows) * 4);
  auto corner = [&](int32_t i, int32_t j) {
    const float fi = static_cast<float>(i), fj = static_cast<float>(j);
    grid_.push_back(VertexXYZWDSUV{area.Left + fi * cw, area.Top + fj * ch, 0.0f, 1.0f, colour, 0,
                                   u_max * fi / static_cast<float>(cols), v_max * fj / static_cast<float>(rows)});
  };
  for (int32_t j = 0; j < rows; ++j) {
    for (int32_t i = 0; i < cols; ++i) {
      corner(i, j);
      corner(i + 1, j);
      corner(i, j + 1);
      corner(i + 1, j + 1);
    }
  }
}

void JRipplePicture::DrawGrid() {
  RenderInterface* render = g_render_interface;
  const Rect area = GetAbsoluteExtents();
  // The picture lies at the target's top-left: the grid maps its share of the target.
  TextureDesc desc;
  float u_max = 1.0f, v_max = 1.0f;
  // Example: a 320-pixel-wide picture on a 1024-pixel target gives u_max 0.3125. If the
  // description cannot be read, the whole texture is used.
  if (render->GetTextureDesc(target_, &desc) && desc.width > 0 && desc.height > 0) {
    u_max = std::min(1.0f, area.Width / static_cast<float>(desc.width));
    v_max = std::min(1.0f, area.Height / static_cast<float>(desc.height));
  }
  BuildGrid(area, u_max, v_max);
  const auto count = static_cast<int32_t>(grid_.size());
  RippleVertex(grid_.data(), count);
  render->SetTexture(target_, 0);
  render->ApplyShader(sprite_shader_);
  render->ApplyShader(filter_shader_);
  int32_t generation = -1, offset = 0;  // always appended
  if (buffer_ < 0 || !render->SetStreamSource(buffer_, kVertexXYZWDSUV, 0) ||
      !render->CacheVertexData(buffer_, grid_.data(), count * kVertexBytes, kVertexBytes, &generation, &offset)) {
    // grid_failure_logged_ keeps a failing buffer from logging every frame; the grid is then not
    // drawn.
    if (!grid_failure_logged_) {
      InlineString path;
      GetFullPath(path);
      LogError("JRipplePicture at path <%s>: Could not put its %d grid vertices in the vertex buffer \"%s\"",
               path.c_str(), count, kDynamicBuffer);
      grid_failure_logged_ = true;
    }
    return;
  }
  // Four vertices per cell, in quad-list order, starting at the vertex index derived from the
  // returned offset.
  render->Draw(0, 0, offset / kVertexBytes, count, kQuadList);
}

// ---- JSwayPicture --------------------------------------------------------------------------

JSwayPicture::~JSwayPicture() { picture_hooks::Forget(this); }

void JSwayPicture::Describe(ClassInfo& info) {
  info.SetBaseClassName("picture");
  BindVec2(info, "Pivot", &JSwayPicture::pivot_);
  BindVec2(info, "Axis", &JSwayPicture::axis_);
  BindFloat(info, "Frequency", &JSwayPicture::frequency_);
  BindFloat(info, "Amplitude", &JSwayPicture::amplitude_);
  BindFloat(info, "Fade", &JSwayPicture::fade_);
  BindFloat(info, "FadeBias", &JSwayPicture::fade_bias_);
}

void JSwayPicture::Init() {
  JPicture::Init();
  clock_.Reset();
}

Vec2 JSwayPicture::PivotPoint() const {
  const Rect area = GetAbsoluteExtents();
  return {area.Left + pivot_.x * area.Width, area.Top + pivot_.y * area.Height};
}

void JSwayPicture::SwayVertex(VertexXYZWDSUV* vertices, int32_t count) {
  if (!vertices) return;
  const Rect area = GetAbsoluteExtents();
  const Vec2 p = PivotPoint();
  const float diagonal = std::sqrt(area.Width * area.Width + area.Height * area.Height);
  // Amplitude is squared: amplitude 0.2 swings at most 0.04 radians, before the fade.
  const float swing = std::sin(frequency_ * clock_.Seconds()) * amplitude_ * amplitude_;
  for (int32_t i = 0; i < count; ++i) {
    const Vec2 d = Vec2{vertices[i].x, vertices[i].y} - p;
    const float angle = swing * FadeFactor(fade_, d.Length(), diagonal);
    const float c = std::cos(angle), s = std::sin(angle);
    vertices[i].x = p.x + d.x * c - d.y * s;
    vertices[i].y = p.y + d.x * s + d.y * c;
  }
}

void JSwayPicture::Draw() {
  picture_hooks::Enter(this, this);
  JPicture::Draw();
}

void JSwayPicture::PostRender() { picture_hooks::Leave(this); }

void JSwayPicture::DrawGizmo() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  // Suspending the hooks keeps this picture's own displacement, and that of any picture around it,
  // off the marker and the axis line.
  picture_hooks::Suspend();
  // The -2 sentinel makes the pack load once, at the first gizmo; whatever the load returns is
  // kept.
  if (gizmo_pack_ == -2) gizmo_pack_ = draw->LoadSpritePack("quest_base", nullptr, false);
  const Vec2 p = PivotPoint();
  draw->DrawSpriteAt(p.x - kGizmoHalf, p.y - kGizmoHalf, gizmo_pack_, 0, 0xffffffff, 0.0f, false);
  const Vec2 tip = p + axis_ * kGizmoAxisLength;
  DrawPixelLine(*draw, p, tip, kAxisColor);
  picture_hooks::Resume();
}
