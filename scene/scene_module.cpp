#include "scene/scene_module.h"

#include "scene/clock/anim_server.h"

void RegisterSceneModule() { RegisterClassOf<JAnimServer>("JAnimServer"); }
