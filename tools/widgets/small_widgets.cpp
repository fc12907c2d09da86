/*
 * Implements the small tool widgets. Each Describe binds the members an object file can set, and
 * the setters keep paired members in step: a texture's name and index, a colour and its text.
 * Drawing goes through the global draw interface, plus the render interface for textures, fetched
 * again on each call. Queued draws are flushed before the raw textured quad and after the line and
 * sprite batches.
 */
#include "tools/widgets/small_widgets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/base/log.h"
#include "core/interfaces/draw_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/members/value_types.h"
#include "platform/window/window.h"
#include "scene/widgets/pixels.h"
#include "tools/dialogs/common_dialogs.h"

namespace {

// A frame's natural size; zero for a bad pack or frame.
Vec2 FrameSize(DrawInterface& draw, int32_t pack, int32_t frame) {
  const Rect r = draw.GetFrameRect(pack, frame);
  return {r.Width, r.Height};
}

// Tiles a frame over the rectangle when it has an area.
void TileIfPositive(DrawInterface& draw, const Rect& r, int32_t pack, int32_t frame, uint32_t argb) {
  if (r.Width > 0.0f && r.Height > 0.0f) draw.DrawTiled(r, pack, frame, argb);
}

// Hexadecimal text as "%X" reads it: blanks, an optional sign and 0x, then the digits; false
// when no digit stands there or the number needs more than 32 bits.
bool ParseHex(const char* text, uint32_t& out) {
  // A null text fails without touching out.
  if (!text) return false;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  // The sign is noted before it is skipped; '-' negates modulo 2^32 at the end, so "-1" gives
  // 0xFFFFFFFF.
  const bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  // 0x is skipped only when a hex digit follows, so "0x" alone reads as the number 0 with the x
  // left over, as %X does.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && std::isxdigit(static_cast<unsigned char>(text[2]))) {
    text += 2;
  }
  uint64_t value = 0;
  const char* digits = text;
  for (; std::isxdigit(static_cast<unsigned char>(*text)); ++text) {
    value = value * 16 + static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(*text))
                                                   ? *text - '0'
                                                   : std::toupper(static_cast<unsigned char>(*text)) - 'A' + 10);
    // The check runs after each digit, so "100000000" (0x100000000) fails long before the 64-bit
    // sum could overflow.
    if (value > 0xffffffffu) return false;
  }
  // Text with no digit at all, such as "-" or "x", fails.
  if (text == digits) return false;
  out = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(value)) : static_cast<uint32_t>(value);
  return true;
}

}  // namespace

// JTextureView.

void JTextureView::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindStringAccessor(info, "texname", &JTextureView::GetTextureName, &JTextureView::SetTextureName);
  // Derived: an index is good for one run only, so the name is what a file keeps.
  BindIntAccessor(info, "texID:d", &JTextureView::GetTextureId, &JTextureView::SetTextureId);
}

void JTextureView::SetTextureName(const char* name) {
  // A null name is stored as empty.
  texture_name_ = name ? name : "";
  // Without a render interface the index is -1, and Draw loads the texture by name once one
  // exists.
  texture_id_ = g_render_interface ? g_render_interface->LoadTexture(texture_name_.c_str()) : -1;
}

void JTextureView::SetTextureId(int32_t id) {
  TextureDesc desc;
  if (g_render_interface && g_render_interface->GetTextureDesc(id, &desc)) {
    // A good index also replaces the name with the texture's own, so the name that is kept matches
    // the index.
    texture_id_ = id;
    texture_name_ = desc.name;
    return;
  }
  // An index of no texture is not kept: the view draws its name's texture, or the error one.
  texture_id_ = -1;
  LogError("Invalid texture ID (%d) assigned to textureview <%s>", id, GetName());
}

void JTextureView::Draw() {
  RenderInterface* render = g_render_interface;
  DrawInterface* draw = g_draw_interface;
  if (!render || !draw) return;
  // While the index is -1, each draw tries the name again, so a name set before the render server
  // existed is resolved on a later frame.
  if (texture_id_ == -1 && !texture_name_.Empty()) texture_id_ = render->LoadTexture(texture_name_.c_str());
  // The error texture is fetched by name on every such draw and never stored in texture_id_, so
  // the real name keeps being tried.
  const int32_t texture = texture_id_ != -1 ? texture_id_ : render->LoadTexture("error_texture.dds");
  const Rect r = GetAbsoluteExtents();
  const uint32_t tint = FgColor();
  // A quad list's corners: top-left, top-right, bottom-left, bottom-right.
  const VertexXYZWDSUV quad[4] = {{r.Left, r.Top, 0, 1, tint, 0, 0, 0},
                                  {r.Right(), r.Top, 0, 1, tint, 0, 1, 0},
                                  {r.Left, r.Bottom(), 0, 1, tint, 0, 0, 1},
                                  {r.Right(), r.Bottom(), 0, 1, tint, 0, 1, 1}};
  draw->Flush();  // what is queued goes first, under its own state
  render->ApplyShader(render->GetShader("base_sprite"));
  render->SetTexture(texture, 0);
  draw->DrawVertices2D(quad, 4, kQuadList);
}

// JHeartBit.

void JHeartBit::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindFloat(info, "MinVal", &JHeartBit::min_val_);
  BindFloat(info, "MaxVal", &JHeartBit::max_val_);
  BindBool(info, "AutoScale", &JHeartBit::auto_scale_);
  BindFloatAccessor(info, "Value", &JHeartBit::GetValue, &JHeartBit::SetValue);
}

// Width 99.7 keeps 99 values. Below 1 it keeps none, so SetValue then drops even the value just
// added.
size_t JHeartBit::Capacity() const {
  const float width = GetExtents().Width;
  return width >= 1.0f ? static_cast<size_t>(TruncateToInt(width)) : 0;
}

void JHeartBit::SetValue(float value) {
  // Trimming follows every append, so after the widget shrinks the surplus goes with the next
  // value.
  values_.push_back(value);
  while (values_.size() > Capacity()) values_.pop_front();
}

void JHeartBit::Draw() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  const Rect area = GetAbsoluteExtents();
  // The background is filled only when its alpha byte is nonzero.
  if (BgColor() >> 24) draw->FillRect(area, BgColor());
  if (*GetText()) {
    draw->DrawText(TruncateToInt(area.Left) + 2, TruncateToInt(area.Top) + 2, GetFontId(), GetText(), FgColor(),
                   static_cast<float>(GetFontHeight()), -1, 0);
  }
  if (values_.empty()) return;
  if (auto_scale_) {
    // Auto-scale writes back into the bound MinVal and MaxVal. The minimum is capped at 0 so zero
    // stays in range: values {2,4} give 0..4, and all zeros give -1..1.
    max_val_ = *std::max_element(values_.begin(), values_.end());
    min_val_ = std::min(*std::min_element(values_.begin(), values_.end()), 0.0f);
    if (max_val_ == min_val_) max_val_ += 1.0f, min_val_ -= 1.0f;
  }
  // A range of nothing (set so with auto-scale off) is widened like auto-scale widens it.
  float low = min_val_, high = max_val_;
  if (!(high - low != 0.0f)) low -= 1.0f, high += 1.0f;
  // For example, with Top 10 and Height 40 (Bottom 50) and range 0..4, the value 1 maps to 50 -
  // 40*1/4 = 40; high sits at the top, low at the bottom.
  auto point_y = [&](float value) { return TruncateToInt(area.Bottom() - area.Height * (value - low) / (high - low)); };
  int32_t x = TruncateToInt(area.Left);
  int32_t y = point_y(values_.front());
  // n values draw n-1 segments, each one pixel wide, from the left edge with the oldest leftmost;
  // since Capacity is the width, the line fits.
  for (size_t i = 1; i < values_.size(); ++i) {
    const int32_t next_y = point_y(values_[i]);
    draw->DrawLine2D(x, y, x + 1, next_y, FgColor(), FgColor());
    ++x;
    y = next_y;
  }
  draw->Flush();
}

// JBevel.

JBevel::JBevel() { SetSkinPack("sys_bevel"); }

void JBevel::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindInt(info, "LeftTopFrame", &JBevel::left_top_);
  BindInt(info, "RightTopFrame", &JBevel::right_top_);
  BindInt(info, "LeftBottomFrame", &JBevel::left_bottom_);
  BindInt(info, "RightBottomFrame", &JBevel::right_bottom_);
  BindInt(info, "LeftFrame", &JBevel::left_);
  BindInt(info, "TopFrame", &JBevel::top_);
  BindInt(info, "RightFrame", &JBevel::right_);
  BindInt(info, "BottomFrame", &JBevel::bottom_);
  BindInt(info, "CenterFrame", &JBevel::center_);
}

void JBevel::Draw() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  // The pack is loaded on first use; a negative id means none could be loaded, and nothing is
  // drawn.
  const int32_t skin = GetSkinPackId();
  if (skin < 0) return;
  const Rect a = GetAbsoluteExtents();
  const uint32_t tint = FgColor();
  const Vec2 lt = FrameSize(*draw, skin, left_top_), rt = FrameSize(*draw, skin, right_top_);
  const Vec2 lb = FrameSize(*draw, skin, left_bottom_), rb = FrameSize(*draw, skin, right_bottom_);
  const Vec2 l = FrameSize(*draw, skin, left_), t = FrameSize(*draw, skin, top_);
  const Vec2 r = FrameSize(*draw, skin, right_), b = FrameSize(*draw, skin, bottom_);
  // The centre is inset by the edge widths and heights: a 100x40 bevel with 8-pixel borders gets
  // an 84x24 centre at offset (8,8).
  TileIfPositive(*draw, {a.Left + l.x, a.Top + t.y, a.Width - l.x - r.x, a.Height - t.y - b.y}, skin, center_, tint);
  // Edges run between the corners, so their lengths come from the corner sizes. A widget smaller
  // than its borders gives a non-positive size, and that strip is skipped.
  TileIfPositive(*draw, {a.Left + lb.x, a.Bottom() - b.y, a.Width - lb.x - rb.x, b.y}, skin, bottom_, tint);
  TileIfPositive(*draw, {a.Left + lt.x, a.Top, a.Width - lt.x - rt.x, t.y}, skin, top_, tint);
  TileIfPositive(*draw, {a.Left, a.Top + lt.y, l.x, a.Height - lt.y - lb.y}, skin, left_, tint);
  TileIfPositive(*draw, {a.Right() - r.x, a.Top + rt.y, r.x, a.Height - rt.y - rb.y}, skin, right_, tint);
  // Corners come last so they cover the ends of the strips.
  draw->DrawSpriteAt(a.Left, a.Top, skin, left_top_, tint, 0.0f, false);
  draw->DrawSpriteAt(a.Right() - rt.x, a.Top, skin, right_top_, tint, 0.0f, false);
  draw->DrawSpriteAt(a.Left, a.Bottom() - lb.y, skin, left_bottom_, tint, 0.0f, false);
  draw->DrawSpriteAt(a.Right() - rb.x, a.Bottom() - rb.y, skin, right_bottom_, tint, 0.0f, false);
  draw->Flush();
}

// JColorBox.

void JColorBox::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindDwordAccessor(info, "ColorVal", &JColorBox::GetColor, &JColorBox::SetColor);
  BindBool(info, "HasAlpha", &JColorBox::has_alpha_);
  BindStringAccessor(info, "ColorTextVal", &JColorBox::GetColorText, &JColorBox::SetColorText);
}

void JColorBox::SetColor(uint32_t argb) {
  color_ = argb;
  char text[16];
  // %X does not pad: 0x00FF0000 becomes "FF0000". Sixteen bytes hold the at most eight digits.
  std::snprintf(text, sizeof(text), "%X", argb);
  color_text_ = text;
}

void JColorBox::SetColorText(const char* text) {
  // The text is kept even when it is not a number; the colour changes only on a successful parse,
  // so the two can differ.
  color_text_ = text ? text : "";
  uint32_t parsed = 0;
  if (ParseHex(text, parsed)) color_ = parsed;
}

Rect JColorBox::ColorArea() const {
  const Rect a = GetAbsoluteExtents();
  const float w = a.Width - 2.0f, h = a.Height - 2.0f;
  // Width 42 leaves w = 40: with HasAlpha the swatch is 30 wide and the alpha strip 10 wide at
  // Left + 31.
  return {a.Left + 1.0f, a.Top + 1.0f, has_alpha_ ? w * 0.75f : w, h};
}

Rect JColorBox::AlphaArea() const {
  if (!has_alpha_) return {};
  const Rect a = GetAbsoluteExtents();
  const float w = a.Width - 2.0f;
  return {a.Left + 1.0f + w * 0.75f, a.Top + 1.0f, w * 0.25f, a.Height - 2.0f};
}

void JColorBox::Draw() {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  // The swatch is shown opaque whatever the colour's alpha.
  draw->FillRect(ColorArea(), color_ | 0xff000000u);
  if (has_alpha_) {
    const uint32_t alpha = color_ >> 24;
    // The alpha is shown as a grey of that brightness: alpha 0x80 draws 0xFF808080.
    draw->FillRect(AlphaArea(), 0xff000000u | alpha << 16 | alpha << 8 | alpha);
  }
  const Rect a = GetAbsoluteExtents();
  draw->DrawSpriteAt(a.Left + 1.0f, a.Top + 1.0f, GetSkinPackId(), GetSkinFrame(), FgColor(), 0.0f, false);
}

void JColorBox::OnMouse(MouseEvent* event) {
  if (!event || event->type != kMouseDown || event->button != kMouseLeft) return;
  // Only a press on the swatch counts, not one on the alpha strip.
  if (!ColorArea().Contains(static_cast<float>(event->x), static_cast<float>(event->y))) return;
  ColorDialog dialog(color_);
  // The cursor is shown for the modal dialog and hidden again whether or not the colour is
  // accepted.
  platform::ShowCursor(true);
  const bool accepted = dialog.Run();
  platform::ShowCursor(false);
  if (!accepted) return;
  // The alpha byte is kept; only the low 24 bits of ArgbToColorRef's result replace the colour.
  SetColor((color_ & 0xff000000u) | (ArgbToColorRef(dialog.Result()) & 0xffffffu));
  // The signal comes after SetColor, so listeners read the new value and text.
  Emit("ColorVal");
  // The event is marked handled only when the colour is accepted.
  event->handled = true;
  SetFocus(true);
}

// JToolTip.

void JToolTip::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindFloat(info, "Timeout", &JToolTip::timeout_);
}
