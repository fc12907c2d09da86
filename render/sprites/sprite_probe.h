#pragma once
// JSpriteProbe: one pixel of a sprite-pack frame as reflected properties, for hit tests
// written as data. It keeps only its settings; every read asks the draw server.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/base/utilities.h"
#include "core/math/geometry2d.h"
#include "core/objects/object.h"

// The four channels of an ARGB value, each divided by 255, in the order A, R, G, B.
FloatColor UnpackARGB(uint32_t argb);

class JSpriteProbe : public JObject {
  ENGINE_CLASS(JSpriteProbe)

  void Describe(ClassInfo& info) override;  // "SkinPack", "SkinFrame", "Position", "Alpha", "Color"

  Vec2 GetPosition() const { return position_; }
  void SetPosition(const Vec2& position) { position_ = position; }
  uint32_t GetColor() const;  // the pixel at Position; 0 without a draw server or pack
  float GetAlpha() const { return UnpackARGB(GetColor()).a; }

  InlineString skin_pack;
  int32_t skin_frame = -1;

 private:
  Vec2 position_{};
};
