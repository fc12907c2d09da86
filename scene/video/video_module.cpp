/*
 * Puts the video classes in the class registry under their own names, each module function called
 * once at start-up.
 */
#include "scene/video/video_module.h"

#include "scene/video/video.h"

void RegisterVideoModule() {
  RegisterClassOf<JAnmVideo>("JAnmVideo");
  RegisterClassOf<JVideoServer>("JVideoServer");
}

void RegisterProcTextureModule() { RegisterClassOf<JProcTexture>("JProcTexture"); }
