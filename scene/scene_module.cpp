/*
 * Registers the scene module's classes with the engine, each under a string equal to its C++ class
 * name. The calls run once, in the listed order, during start-up. Adding a class means adding its
 * header here and one call in the list; its place in that list decides when it becomes known.
 */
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
  // In the engine's fixed order; a base registered after its subclasses is linked to them then.
  RegisterClassOf<JAnimServer>("JAnimServer");
  // The camera registers right after the animation clock, ahead of the instance classes.
  RegisterClassOf<JCamera>("JCamera");
  RegisterClassOf<JModelInstance>("JModelInstance");
  RegisterClassOf<JAnimInstance>("JAnimInstance");
  RegisterClassOf<JEffectInstance>("JEffectInstance");
  RegisterClassOf<JGridPlane>("JGridPlane");
  RegisterClassOf<JLight>("JLight");
  RegisterClassOf<JAmbient>("JAmbient");
  RegisterClassOf<JPointLight>("JPointLight");
  RegisterClassOf<JDirLight>("JDirLight");
  RegisterClassOf<JUVScroll>("JUVScroll");
  RegisterClassOf<JAnimation>("JAnimation");
  RegisterClassOf<JAnmSkip>("JAnmSkip");
  RegisterClassOf<JAnmCheckPoint>("JAnmCheckPoint");
  RegisterClassOf<JAnmSound>("JAnmSound");
  RegisterClassOf<JAnmSprite>("JAnmSprite");
  RegisterClassOf<JFade>("JFade");
  RegisterClassOf<JScript>("JScript");
  RegisterClassOf<JScriptEvent>("JScriptEvent");
  RegisterClassOf<JLocator>("JLocator");
  RegisterClassOf<JSensor>("JSensor");
  RegisterClassOf<JShadowPass>("JShadowPass");
  RegisterClassOf<JRenderTarget>("JRenderTarget");
  // The camera controller classes register after JCamera, together with the two cameras derived by
  // name from it.
  RegisterClassOf<JCameraController>("JCameraController");
  RegisterClassOf<JEditCamera>("JEditCamera");
  RegisterClassOf<JCharCamera>("JCharCamera");
  RegisterClassOf<JCursor>("JCursor");
  RegisterClassOf<JPath>("JPath");
}
