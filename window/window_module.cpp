#include "window/window_module.h"

#include "window/widget.h"
#include "window/window_server.h"

void RegisterWindowClasses() {
  RegisterClassOf<JWidget>("JWidget");
  RegisterClassOf<JWindowServer>("JWindowServer");
}
