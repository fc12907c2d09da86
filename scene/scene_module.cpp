#include "scene/scene_module.h"

#include "scene/camera/camera.h"
#include "scene/camera/camera_controllers.h"
#include "scene/clock/anim_server.h"
#include "scene/timeline/animation.h"
#include "scene/timeline/script_tracks.h"

void RegisterSceneModule() {
  RegisterClassOf<JAnimServer>("JAnimServer");
  RegisterClassOf<JAnimation>("JAnimation");
  RegisterClassOf<JScript>("JScript");
  RegisterClassOf<JScriptEvent>("JScriptEvent");
  // Cameras follow the model, animation and effect instances, which are not built yet.
  RegisterClassOf<JCamera>("JCamera");
  RegisterClassOf<JCameraController>("JCameraController");
  RegisterClassOf<JCharCamera>("JCharCamera");
  RegisterClassOf<JEditCamera>("JEditCamera");
}
