/*
 * Registers twenty editor widget classes with the class registry, each under a name string
 * identical to its C++ class name, so that text naming a class maps to that widget type.
 */
#include "tools/editor/editor_module.h"

#include "core/objects/class_registry.h"
#include "tools/bounds/bounds_editor.h"
#include "tools/charts/charts.h"
#include "tools/gizmos/gizmos.h"
#include "tools/inspector/inspector.h"
#include "tools/tree/object_tree.h"
#include "tools/widgets/small_widgets.h"

// The calls take no input and return nothing. Each name passed equals the type argument it
// accompanies, and the order stays the same on every call.
void RegisterEditorModule() {
  RegisterClassOf<JArrow>("JArrow");
  RegisterClassOf<JTimeLabel>("JTimeLabel");
  RegisterClassOf<JRatchet>("JRatchet");
  RegisterClassOf<JObjectInspector>("JObjectInspector");
  RegisterClassOf<JPropertyEditor>("JPropertyEditor");
  RegisterClassOf<JObjectTree>("JObjectTree");
  RegisterClassOf<JObjectFrontEnd>("JObjectFrontEnd");
  RegisterClassOf<JChartSeries>("JChartSeries");
  RegisterClassOf<JChart>("JChart");
  RegisterClassOf<JBoundsEditor>("JBoundsEditor");
  RegisterClassOf<JVec3Editor>("JVec3Editor");
  RegisterClassOf<JPolyLineEditor>("JPolyLineEditor");
  RegisterClassOf<JFrameEditor>("JFrameEditor");
  RegisterClassOf<JPivotEditor>("JPivotEditor");
  RegisterClassOf<JColorBox>("JColorBox");
  RegisterClassOf<JToolTip>("JToolTip");
  RegisterClassOf<JBevel>("JBevel");
  RegisterClassOf<JHeartBit>("JHeartBit");
  RegisterClassOf<JTextureView>("JTextureView");
  RegisterClassOf<JAngleEditor>("JAngleEditor");
}
