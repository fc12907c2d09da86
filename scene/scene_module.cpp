#include "scene/scene_module.h"

#include "scene/anim_server.h"

void RegisterSceneModule() { RegisterClassOf<JAnimServer>("JAnimServer"); }
