/*
 * Registers nothing and decodes nothing: the video server only takes its name and base class, the
 * video track binds "File" and stops itself, and the procedural texture only names its base class.
 */
#include "scene/video/video.h"

#include "core/members/member_binders.h"
#include "scene/clock/traversal_context.h"

// The object is named "video" when it is built.
JVideoServer::JVideoServer() { SetName("video"); }

void JVideoServer::Describe(ClassInfo& info) { info.SetBaseClassName("object"); }

void JAnmVideo::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindString(info, "File", &JAnmVideo::file_);
}

void JAnmVideo::PreRender() {
  JAnimation::PreRender();
  // A playing track stops in the same visit it started, and so does one visited while the context
  // is skipping, so a sequence passes over it at once.
  if (CurrentContext().Skipping || IsPlaying()) Stop();
}

void JProcTexture::Describe(ClassInfo& info) { info.SetBaseClassName("object"); }
