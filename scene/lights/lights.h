#pragma once
// Scene lighting as objects of the tree. Each light hands its parameters to the render server
// in its pre-render hook, before its children (and the siblings after it) are drawn, and
// forgets the id the server gave it in its post-render hook: ID reads -1 outside that window.
// JShadowPass makes the model server draw the planar shadows of the casters queued before it.
// JRenderTarget holds the settings of a render target and does nothing with them. Every call
// is skipped while the server it needs does not exist.
#include <cstdint>

#include "core/math/math3d.h"
#include "core/objects/object.h"

// The unit vector that two angles in degrees give: normalise(-cos(lon), -sin(lon), -sin(lat)).
// Not a point on the unit sphere: the horizontal part is not scaled by cos(latitude). The
// directional light shines along it; a celestial body lies against it.
Vec3 AngleDirection(float latitude, float longitude);

class JLight : public JObject {
  ENGINE_CLASS(JLight)

  void Describe(ClassInfo& info) override;
  void PostRender() override;  // ID back to -1

  bool per_pixel_ = false;  // passed on with the light
  int32_t id_ = -1;         // the render server's id of the light this frame
};

class JDirLight : public JLight {
  ENGINE_CLASS(JDirLight)

  void Describe(ClassInfo& info) override;
  void PreRender() override;  // sets the directional light
  Vec3 Direction() const;     // the unit vector the light shines along

  uint32_t diffuse_ = 0xffffffff;
  uint32_t specular_ = 0xffffffff;
  float latitude_ = 5.0f;     // degrees of elevation
  float longitude_ = -120.0f;  // degrees of azimuth
};

class JPointLight : public JLight {
  ENGINE_CLASS(JPointLight)

  void Describe(ClassInfo& info) override;
  void PreRender() override;  // adds the point light

  Vec3 position_;
  float radius_ = 10.0f;
  float falloff_ = 1.0f;  // attenuation exponent
  uint32_t diffuse_ = 0xffffffff;
  uint32_t specular_ = 0xffffffff;
};

class JAmbient : public JLight {
  ENGINE_CLASS(JAmbient)

  void Describe(ClassInfo& info) override;
  void PreRender() override;  // sets the ambient colour

  uint32_t color_ = 0xff333333;
};

class JRenderTarget : public JObject {
  ENGINE_CLASS(JRenderTarget)

  void Describe(ClassInfo& info) override;

  float width_ = 0.0f;
  float height_ = 0.0f;
  uint32_t clear_color_ = 0;
  int32_t target_ = -1;  // a render-target handle; nothing sets it
};

class JShadowPass : public JObject {
  ENGINE_CLASS(JShadowPass)

  void Describe(ClassInfo& info) override;
  void PreRender() override;  // draws the queued shadows
};
