/*
 * Registers each logic class under its class name with RegisterClassOf, including JMove from the
 * move module, one call per class.
 */
#include "scene/logic/logic_module.h"

#include "scene/logic/conditions.h"
#include "scene/logic/property_tracks.h"
#include "scene/logic/variables.h"
#include "scene/move/move_track.h"

void RegisterLogicModule() {
  RegisterClassOf<JIfVar>("JIfVar");
  RegisterClassOf<JElse>("JElse");
  RegisterClassOf<JSetVar>("JSetVar");
  RegisterClassOf<JIfProp>("JIfProp");
  RegisterClassOf<JSetProp>("JSetProp");
  RegisterClassOf<JToggleProp>("JToggleProp");
  RegisterClassOf<JSwapProp>("JSwapProp");
  RegisterClassOf<JVar>("JVar");
  RegisterClassOf<JMove>("JMove");
  RegisterClassOf<JCall>("JCall");
}
