#include "scene/scene_module.h"

#include "scene/clock/anim_server.h"
#include "scene/timeline/animation.h"

void RegisterSceneModule() {
  RegisterClassOf<JAnimServer>("JAnimServer");
  RegisterClassOf<JAnimation>("JAnimation");
}
