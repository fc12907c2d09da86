/*
 * Exposes one pixel of a sprite-pack frame as reflected properties. Every Color read loads the
 * pack named by SkinPack through the draw server and asks it for the pixel of SkinFrame at
 * Position. Alpha takes the top byte of that same value.
 */
#include "render/sprites/sprite_probe.h"

#include "core/interfaces/draw_interface.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"

FloatColor UnpackARGB(uint32_t argb) {
  // Example: 0x80ff0000 gives A 128/255 (about 0.502), R 1, G 0, B 0.
  auto channel = [argb](int32_t shift) { return static_cast<float>((argb >> shift) & 0xffu) / 255.0f; };
  return FloatColor{channel(24), channel(16), channel(8), channel(0)};
}

void JSpriteProbe::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindString(info, "SkinPack", &JSpriteProbe::skin_pack);
  BindInt(info, "SkinFrame", &JSpriteProbe::skin_frame);
  BindVec2Accessor(info, "Position", &JSpriteProbe::GetPosition, &JSpriteProbe::SetPosition);
  BindFloatAccessor(info, "Alpha", &JSpriteProbe::GetAlpha, nullptr);
  BindDwordAccessor(info, "Color", &JSpriteProbe::GetColor, nullptr);
}

uint32_t JSpriteProbe::GetColor() const {
  DrawInterface* draw = g_draw_interface;
  if (!draw) return 0;
  const int32_t pack = draw->LoadSpritePack(skin_pack.c_str(), nullptr, false);
  return draw->GetPixel(pack, skin_frame, position_);
}
