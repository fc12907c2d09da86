#include "scene/scene_module.h"

#include "scene/camera/camera.h"
#include "scene/camera/camera_controllers.h"
#include "scene/clock/anim_server.h"
#include "scene/effects/fade_track.h"
#include "scene/effects/skip_tracks.h"
#include "scene/effects/sound_track.h"
#include "scene/effects/sprite_track.h"
#include "scene/effects/uv_scroll.h"
#include "scene/instances/anim_instance.h"
#include "scene/instances/effect_instance.h"
#include "scene/instances/model_instance.h"
#include "scene/lights/lights.h"
#include "scene/timeline/animation.h"
#include "scene/timeline/script_tracks.h"
#include "scene/widgets/game_cursor.h"
#include "scene/widgets/grid_plane.h"
#include "scene/widgets/markers.h"
#include "scene/widgets/path.h"

void RegisterSceneModule() {
  RegisterClassOf<JAnimServer>("JAnimServer");
  RegisterClassOf<JAnimation>("JAnimation");
  RegisterClassOf<JScript>("JScript");
  RegisterClassOf<JScriptEvent>("JScriptEvent");
  RegisterClassOf<JFade>("JFade");
  RegisterClassOf<JAnmSprite>("JAnmSprite");
  RegisterClassOf<JAnmSound>("JAnmSound");
  RegisterClassOf<JUVScroll>("JUVScroll");
  RegisterClassOf<JAnmCheckPoint>("JAnmCheckPoint");
  RegisterClassOf<JAnmSkip>("JAnmSkip");
  RegisterClassOf<JModelInstance>("JModelInstance");
  RegisterClassOf<JAnimInstance>("JAnimInstance");
  RegisterClassOf<JEffectInstance>("JEffectInstance");
  RegisterClassOf<JCamera>("JCamera");
  RegisterClassOf<JCameraController>("JCameraController");
  RegisterClassOf<JCharCamera>("JCharCamera");
  RegisterClassOf<JEditCamera>("JEditCamera");
  // Lights, render targets and the shadow pass follow the cameras; the scene widgets follow them.
  RegisterClassOf<JLight>("JLight");
  RegisterClassOf<JDirLight>("JDirLight");
  RegisterClassOf<JPointLight>("JPointLight");
  RegisterClassOf<JAmbient>("JAmbient");
  RegisterClassOf<JRenderTarget>("JRenderTarget");
  RegisterClassOf<JShadowPass>("JShadowPass");
  RegisterClassOf<JPath>("JPath");
  RegisterClassOf<JCursor>("JCursor");
  RegisterClassOf<JSensor>("JSensor");
  RegisterClassOf<JLocator>("JLocator");
  RegisterClassOf<JGridPlane>("JGridPlane");
}
