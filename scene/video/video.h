#pragma once
// Place holders for video in the object model. Nothing here decodes video: JVideoServer
// ("videoserver", named "video") is the last server of start-up and does nothing; JAnmVideo
// is a track with a "File" that ends in the frame it starts in, so a sequence passes over it
// at once; JProcTexture is a class with no members and no behaviour.
#include "core/base/inline_string.h"
#include "core/objects/object.h"
#include "scene/timeline/animation.h"

class JVideoServer : public JObject {
  ENGINE_CLASS(JVideoServer)

  JVideoServer();  // named "video"
  void Describe(ClassInfo& info) override;
};

class JAnmVideo : public JAnimation {
  ENGINE_CLASS(JAnmVideo)

  void Describe(ClassInfo& info) override;
  void PreRender() override;  // the timeline's hook, then a stop when playing or skipping

  InlineString file_;  // the video file named; never opened
};

class JProcTexture : public JObject {
  ENGINE_CLASS(JProcTexture)

  void Describe(ClassInfo& info) override;
};
