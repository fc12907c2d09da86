#pragma once
// The particle renderers: operators that queue one draw-server primitive a particle in the
// steps that carry the render bit (the last step of each update), in list order. Particles of
// a system whose ParentSpace is set are drawn offset by the instance's world position.
//
// PSSprite draws every particle as the frame `Frame` of the sprite pack `Package`: flat on the
// screen (ScreenSpace: at the particle's x and y, its size's x and y in pixels, rolled by its
// second rotation angle) or as a quad in the scene facing the camera with the frame's hotspot
// at the particle, scaled by its size and rolled the same way. It draws with the depth test on
// and depth writes off (left so), additively when Additive is set (back off after), and
// flushes the draw queue after the instance when Flush is set.
//
// PSText draws every particle as text of the font `Font` at its x and y (truncated), as tall
// as its size's y: the whole String, or (Character mode) the one character of String at the
// particle's emission index, nothing past its end. It flushes after every instance.
//
// A pack or font that does not load leaves its handle -1, and the renderer draws nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/inline_string.h"
#include "core/math/geometry2d.h"
#include "core/math/math3d.h"
#include "sim/particles/emitters/ps_operator.h"

class PSSprite : public PSOperator {
  ENGINE_CLASS(PSSprite)

  void Describe(ClassInfo& info) override;
  void Init() override;  // loads the pack
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;
  const char* GetPackage() const { return package_.c_str(); }
  void SetPackage(const char* name);  // also keeps where an object file named it

  InlineString package_ = "particles";
  InlineString package_named_at_;  // where an object file named the pack; empty otherwise
  int32_t frame_ = 0;
  bool additive_ = false;
  bool flush_ = false;
  bool screen_space_ = true;
  int32_t pack_ = -1;  // the pack's handle once initialised
};

class PSText : public PSOperator {
  ENGINE_CLASS(PSText)

  void Describe(ClassInfo& info) override;
  void Init() override;  // loads the font
  void Apply(ParticleInstance& instance, float dt, int32_t flags, ParticleServer& server) override;
  const char* GetFont() const { return font_.c_str(); }
  void SetFont(const char* name);  // also keeps where an object file named it

  InlineString string_ = "Particle Text";
  InlineString font_ = "font_base";
  InlineString font_named_at_;        // where an object file named the font; empty otherwise
  int32_t mode_ = 0;                  // PSTextMode
  uint32_t shadow_color_ = 0xff000000u;  // stored and saved only
  Vec2 shadow_shift_{2.0f, 3.0f};        // stored and saved only
  bool filter_font_ = true;           // linear filtering while drawing
  bool stretch_ = true;               // stored and saved only
  bool additive_ = false;
  int32_t font_pack_ = -1;            // the font's handle once initialised
  std::vector<size_t> starts_;        // Character mode: where each character of the text starts, and its end
};
