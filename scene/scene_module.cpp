#include "scene/scene_module.h"

#include "scene/clock/anim_server.h"
#include "scene/timeline/animation.h"
#include "scene/timeline/script_tracks.h"

void RegisterSceneModule() {
  RegisterClassOf<JAnimServer>("JAnimServer");
  RegisterClassOf<JAnimation>("JAnimation");
  RegisterClassOf<JScript>("JScript");
  RegisterClassOf<JScriptEvent>("JScriptEvent");
}
