/*
 * Draws particles through the global draw interface: PSSprite as frames of a sprite pack, PSText
 * as text in a font. Init loads the pack or font by name inside a NamedAt scope built from where
 * an object file named it. Apply runs only in steps that carry the render bit. It walks the
 * instance's particle list, reading each particle's position and its companion's size, colour and
 * emission index. Both renderers set blending before the walk and turn additive blending off after
 * it.
 */
#include "sim/particles/renderers/ps_renderers.h"

#include <cmath>
#include <string_view>

#include "core/base/named_at.h"
#include "core/interfaces/draw_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/members/value_types.h"
#include "platform/system/text_encoding.h"
#include "sim/particles/emitters/ps_emitter.h"
#include "sim/particles/server/particle_server.h"

namespace {

// What a ParentSpace system's particles are offset by when drawn.
Vec3 DrawOffset(const ParticleInstance& instance) {
  // Positions of a ParentSpace system are relative to the instance, so its world position is
  // added; other positions are already in world space and get a zero offset.
  return instance.system && instance.system->parent_space_ ? instance.WorldPosition() : Vec3{};
}

// A camera-facing quad: the frame scaled by the size, rolled by the angle, its hotspot at p.
Mat4 FacingPlacement(const Mat4& view, const Vec2& hotspot, float sx, float sy, float roll, const Vec3& p) {
  const float s = std::sin(roll), k = std::cos(roll);
  Mat4 local;
  // Rows 0 and 1 are the quad's axes, rotated by roll and scaled by sx and sy. Row 3 shifts the
  // quad so the hotspot sits at the origin: with roll 0, hotspot (8,8) and sx = sy = 2, the shift
  // is (-16,-16).
  local.m[0][0] = k * sx;
  local.m[0][1] = s * sx;
  local.m[1][0] = -s * sy;
  local.m[1][1] = k * sy;
  local.m[3][0] = -hotspot.x * k * sx + hotspot.y * s * sy;
  local.m[3][1] = -hotspot.x * s * sx - hotspot.y * k * sy;
  return Mat4::Multiply(local, Mat4::FacingView(view, p));
}

// A text position as whole pixels; false for one no pixel can hold.
bool PixelOf(float value, int32_t& out) {
  // The negated test also rejects NaN. Values of 1e9 or more in magnitude skip the particle.
  // Conversion truncates toward zero: 12.7 gives 12 and -3.5 gives -3.
  if (!(std::fabs(value) < 1e9f)) return false;
  out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

void PSSprite::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindStringAccessor(info, "Package", &PSSprite::GetPackage, &PSSprite::SetPackage);
  BindInt(info, "Frame", &PSSprite::frame_);
  BindBool(info, "Additive", &PSSprite::additive_);
  BindBool(info, "Flush", &PSSprite::flush_);
  BindBool(info, "ScreenSpace", &PSSprite::screen_space_);
}

void PSSprite::SetPackage(const char* name) {
  package_ = name;
  // Kept for Init, which scopes the pack load under where it was named.
  package_named_at_ = NamedHere();
}

void PSSprite::Init() {
  const NamedAt named(package_named_at_);
  // With no draw interface the handle stays -1, the same as after a failed load.
  pack_ = g_draw_interface ? g_draw_interface->LoadSpritePack(package_.c_str(), nullptr, true) : -1;
}

void PSSprite::Apply(ParticleInstance& instance, float, int32_t flags, ParticleServer&) {
  DrawInterface* draw = g_draw_interface;
  // Steps without the render bit, such as catch-up steps, draw nothing.
  if (!(flags & kStepRender) || !draw) return;
  // With no render interface a default matrix stands in; only 3D sprites use it.
  const Mat4 view = g_render_interface ? g_render_interface->GetView() : Mat4{};
  draw->SetAdditive(additive_);
  draw->SetZTest(true);
  draw->SetZWrite(false);
  const Vec3 offset = DrawOffset(instance);
  // The hotspot is looked up once per instance because the frame is fixed; screen-space sprites
  // ignore it.
  const Vec2 hotspot = screen_space_ ? Vec2{} : draw->GetFrameHotspot(pack_, frame_);
  for (const Particle* p = instance.first; p; p = p->next) {
    const ParticleExtra& extra = p->Extra();
    if (screen_space_) {
      const Rect rect{p->position.x + offset.x, p->position.y + offset.y, extra.size.x, extra.size.y};
      draw->DrawSprite(rect, pack_, frame_, extra.color, p->rotation.y, false);
    } else {
      draw->DrawSprite3D(
          FacingPlacement(view, hotspot, extra.size.x, extra.size.y, p->rotation.y, p->position + offset), pack_,
          frame_, extra.color);
    }
  }
  // Additive blending is switched off so the next drawer does not inherit it; the depth state is
  // left as set.
  if (flush_) draw->Flush();
  draw->SetAdditive(false);
}

void PSText::Describe(ClassInfo& info) {
  info.SetBaseClassName("PSOperator");
  BindString(info, "String", &PSText::string_);
  BindStringAccessor(info, "Font", &PSText::GetFont, &PSText::SetFont);
  BindEnum<PSTextModeEnum>(info, "Mode", &PSText::mode_);
  BindDword(info, "ShadowColor", &PSText::shadow_color_);
  BindVec2(info, "ShadowShift", &PSText::shadow_shift_);
  BindBool(info, "FilterFont", &PSText::filter_font_);
  BindBool(info, "Stretch", &PSText::stretch_);
  BindBool(info, "Additive", &PSText::additive_);
}

void PSText::SetFont(const char* name) {
  font_ = name;
  font_named_at_ = NamedHere();
}

void PSText::Init() {
  const NamedAt named(font_named_at_, "font");
  font_pack_ = g_draw_interface ? g_draw_interface->LoadSpritePack(font_.c_str(), nullptr, true) : -1;
}

void PSText::Apply(ParticleInstance& instance, float, int32_t flags, ParticleServer&) {
  DrawInterface* draw = g_draw_interface;
  if (!(flags & kStepRender) || !draw) return;
  draw->SetAdditive(additive_);
  draw->SetLinearFilter(filter_font_);
  const Vec3 offset = DrawOffset(instance);
  // The particle of emission n shows the text's character n, of however many bytes: where
  // each character starts, once a frame.
  const std::string_view text(string_.c_str(), static_cast<size_t>(string_.Length()));
  if (mode_ == kTextCharacter) {
    starts_.clear();
    int32_t code = 0;
    // Byte offsets are rebuilt on every Apply, ending with the text's length, so character n spans
    // starts_[n] up to starts_[n+1]. For "aé", where é takes two bytes, starts_ is {0,1,3}.
    for (size_t at = 0; at < text.size(); at += platform::Utf8Next(text.substr(at), code)) starts_.push_back(at);
    starts_.push_back(text.size());
  }
  for (const Particle* p = instance.first; p; p = p->next) {
    int32_t x = 0, y = 0;
    // A particle whose position cannot be held in pixels is skipped, not clamped.
    if (!PixelOf(p->position.x + offset.x, x) || !PixelOf(p->position.y + offset.y, y)) continue;
    const ParticleExtra& extra = p->Extra();
    if (mode_ == kTextString) {
      draw->DrawText(x, y, font_pack_, string_.c_str(), extra.color, extra.size.y, -1, 0);
    } else if (mode_ == kTextCharacter && extra.emission_index >= 0 &&
               static_cast<size_t>(extra.emission_index) + 1 < starts_.size()) {
      // The bound check keeps n+1 inside starts_. With {0,1,3}, emission indices 0 and 1 draw, and
      // index 2 or higher draws nothing.
      const size_t at = starts_[static_cast<size_t>(extra.emission_index)];
      // Character mode passes the character's byte length; String mode passes -1 with the whole
      // string.
      const auto bytes = static_cast<int32_t>(starts_[static_cast<size_t>(extra.emission_index) + 1] - at);
      draw->DrawText(x, y, font_pack_, text.data() + at, extra.color, extra.size.y, bytes, 0);
    }
  }
  // PSText always flushes, whereas PSSprite flushes only when Flush is set.
  draw->Flush();
  draw->SetAdditive(false);
}
