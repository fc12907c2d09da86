/*
 * Registers the window module's classes through RegisterClassOf, each under a string spelled
 * exactly as its class name. The widget base, the window server and the dialog come first,
 * followed by the widget set.
 */
#include "window/window_module.h"

#include "window/base/widget.h"
#include "window/dialogs/dialog.h"
#include "window/server/window_server.h"
#include "window/widgets/buttons.h"
#include "window/widgets/lists.h"
#include "window/widgets/panels.h"
#include "window/widgets/text.h"
#include "window/widgets/values.h"

void RegisterWindowClasses() {
  // The three classes that are not widgets come before the widget set. A widget class that is left
  // out of this list is not registered by this function.
  RegisterClassOf<JWidget>("JWidget");
  RegisterClassOf<JWindowServer>("JWindowServer");
  RegisterClassOf<JDialog>("JDialog");
  // The widget set.
  RegisterClassOf<JButton>("JButton");
  RegisterClassOf<JPolyButton>("JPolyButton");
  RegisterClassOf<JCheckBox>("JCheckBox");
  RegisterClassOf<JCheckGroup>("JCheckGroup");
  RegisterClassOf<JSwitch>("JSwitch");
  RegisterClassOf<JShortcut>("JShortcut");
  RegisterClassOf<JLabel>("JLabel");
  RegisterClassOf<JEditBox>("JEditBox");
  RegisterClassOf<JPicture>("JPicture");
  RegisterClassOf<JPanel>("JPanel");
  RegisterClassOf<JPopupPanel>("JPopupPanel");
  RegisterClassOf<JGrid>("JGrid");
  RegisterClassOf<JListBox>("JListBox");
  RegisterClassOf<JPopupMenu>("JPopupMenu");
  RegisterClassOf<JComboBox>("JComboBox");
  RegisterClassOf<JWidgetRef>("JWidgetRef");
  RegisterClassOf<JStringSelector>("JStringSelector");
  RegisterClassOf<JSlider>("JSlider");
  RegisterClassOf<JProgress>("JProgress");
  RegisterClassOf<JScrollBar>("JScrollBar");
  RegisterClassOf<JScrollBox>("JScrollBox");
}
