#include "window/window_module.h"

#include "window/base/widget.h"
#include "window/dialogs/dialog.h"
#include "window/server/window_server.h"

void RegisterWindowClasses() {
  RegisterClassOf<JWidget>("JWidget");
  RegisterClassOf<JWindowServer>("JWindowServer");
  RegisterClassOf<JDialog>("JDialog");
}
