#pragma once
// The sky objects and the nature classes of object files. JSky and JSkyPlane draw a model (a
// dome around the origin, a plane high above) at the origin with the shader of their own kind,
// "skydome" and "skyplane"; JCelestialBody draws a model (a sun) at a fixed distance from the
// camera's eye, against the direction its two angles give, turned to face the eye, with the
// shader "celestial". They draw in their pre-render hook, so an object file places them before
// the scene they lie behind; what comes after them draws with the states their shader left.
// Models and shaders are looked up at initialisation, the model again whenever its name is set,
// and kept; one that cannot be found is -1, which the servers ignore when drawing. A call is
// skipped while the server it needs does not exist.
//
// JProcTree, JTreeTrunk, JTreeFrond, JTreeLeaf and JTerrain have no members and do nothing:
// they exist so that object files naming them load.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"
#include "core/objects/object.h"

// A model and a shader found by name and kept: what a sky object draws.
struct SkyModel {
  explicit SkyModel(const char* model_name) : name(model_name) {}
  void SetName(const char* model_name);  // stores it and loads the model at once
  void Load(const char* shader_name);    // the model and the shader
  void Draw(const Mat4& world) const;    // applies the shader, draws the model with its own bones

  InlineString name;   // the model's
  int32_t model = -1;  // model server handle
  int32_t shader = -1;  // render server handle
};

class JSky : public JObject {
  ENGINE_CLASS(JSky)

  void Describe(ClassInfo& info) override;
  void Init() override;       // the dome and the shader "skydome"
  void PreRender() override;  // the dome at the origin

  const char* GetDomeModel() const { return dome_.name.c_str(); }
  void SetDomeModel(const char* name) { dome_.SetName(name); }
  const SkyModel& Dome() const { return dome_; }

 private:
  SkyModel dome_{"skydome"};
};

class JSkyPlane : public JObject {
  ENGINE_CLASS(JSkyPlane)

  void Describe(ClassInfo& info) override;
  void Init() override;       // the plane and the shader "skyplane"
  void PreRender() override;  // the plane at the origin

  const char* GetPlaneModel() const { return plane_.name.c_str(); }
  void SetPlaneModel(const char* name) { plane_.SetName(name); }
  const SkyModel& Plane() const { return plane_; }

 private:
  SkyModel plane_{"skyplane"};
};

class JCelestialBody : public JObject {
  ENGINE_CLASS(JCelestialBody)

  void Describe(ClassInfo& info) override;
  void Init() override;       // the model, the shader "celestial" and its "g_Color" handle
  void PreRender() override;  // the model at the world matrix below

  // Rows Scale x right, Scale x up and Scale x d, translation eye - d x the distance, d being
  // the direction of the angles, right = normalise((0, 0, 1) x d), up = normalise(d x right) and
  // the eye the translation of the render server's view inverted.
  Mat4 ComputeWorldMatrix() const;

  const char* GetModel() const { return body_.name.c_str(); }
  void SetModel(const char* name) { body_.SetName(name); }
  const SkyModel& Body() const { return body_; }
  int32_t ColorConstant() const { return color_constant_; }

  float latitude_ = 10.0f;         // degrees of elevation
  float longitude_ = 10.0f;        // degrees of azimuth
  uint32_t color_ = 0xFFFFFFFFu;   // ARGB; stored and saved, not used in drawing
  float scale_ = 1.0f;             // of the model, on every axis

 private:
  SkyModel body_{"sun"};
  int32_t color_constant_ = -1;  // fetched, not used
  float distance_ = 1000.0f;     // from the eye
};

class JProcTree : public JObject {
  ENGINE_CLASS(JProcTree)
};

class JTreeTrunk : public JObject {
  ENGINE_CLASS(JTreeTrunk)
};

class JTreeFrond : public JObject {
  ENGINE_CLASS(JTreeFrond)
};

class JTreeLeaf : public JObject {
  ENGINE_CLASS(JTreeLeaf)
};

class JTerrain : public JObject {
  ENGINE_CLASS(JTerrain)
};
