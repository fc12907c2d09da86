#pragma once
// ModelViewer: a dialog page that an object file puts in place of a game to look at one model
// and one model animation. The page's object file supplies the widgets and two scene children:
// an animation instance "PlayedAnim" and a model instance "PlayedModel", found at
// initialisation and held weakly. Every visit it emits "Render" before its children and
// "PostRender" after them, then draws the queued planar shadows. Its two tools sort each
// mesh's triangles so that those showing transparent texels are drawn last, and write the
// model back over its file. Without its instances, its model or the model's file the tools do
// nothing and say nothing; a file that cannot be written is logged once per save.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/objects/weak_handle.h"
#include "window/dialogs/dialog.h"

class JModel;

class ModelViewer : public JDialog {
  ENGINE_CLASS(ModelViewer)

  void Describe(ClassInfo& info) override;
  void Init() override;        // binds PlayedAnim and PlayedModel by name
  void PreRender() override;   // emits "Render"
  void PostRender() override;  // emits "PostRender", then the shadow pass

  const char* GetModel() const { return model_.c_str(); }
  // Stores the path and gives it to the animation instance, which loads it; the model
  // instance takes the name as its "Model" text and loads it at its next visit.
  void SetModel(const char* path);
  const char* GetAnimation() const { return animation_.c_str(); }
  // Stores the path and gives it to the animation instance, which loads it and, without a
  // section of its own, plays it for its whole length.
  void SetAnimation(const char* path);
  int32_t PlayedAnimId() const;  // the animation instance's animation handle; -1 without one

  void SortTransparent();  // SortTransparentTriangles on the model instance's model
  // Writes the model as JML text with its data tail over the file Model names, through a
  // temporary file beside it, so a failed write leaves the old file whole. Nothing when the
  // model or that file is missing; a bare name (found among the media, no path) says so in
  // one line.
  void SaveModel();

 private:
  [[noreturn]] void Exit();  // ExitApplication
  JModel* PlayedModelData() const;  // the model instance's model; null without the instances

  InlineString model_;      // the model file's path
  InlineString animation_;  // the animation file's path
  WeakHandle played_anim_;
  WeakHandle played_model_;
};

// The object as a model viewer; null when it is none.
ModelViewer* AsModelViewer(JObject* object);

// Hands a viewer the program's "model" and "anim" options. Without a model file name the
// model path is the animation's with the extension "tmdl"; the animation is given first and
// the model name it records (its file-name part only) names the model file instead when
// such a file exists. The model path's folder becomes a media search path. With neither
// option the viewer keeps what its object file gives.
void StartModelViewer(ModelViewer& viewer, const char* model_option, const char* anim_option);

// Flushes what the program has written to its outputs and ends the process at once with
// exit code 0, without taking the object tree down.
[[noreturn]] void ExitApplication();

// Orders each visible mesh's triangles by how many random samples of its diffuse texture,
// taken over the triangle's texture area, are not fully opaque: opaque triangles first, the
// order of equal counts kept; indices past the last whole triangle stay at the end. Then runs
// the model's Init so that its buffers take the new order. Nothing for a null model.
void SortTransparentTriangles(JModel* model);

// A texture coordinate wrapped into [0, 1]: whole steps are removed, so 1.5 gives 0.5 and
// -0.25 gives 0.75, while 1 (or any larger whole number) gives 1 and a value that is not
// finite gives 0.
float WrapTexCoord(float value);
