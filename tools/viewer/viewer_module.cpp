/*
 * Registers the viewer's classes so object files can create them by name.
 */
#include "tools/viewer/viewer_module.h"

#include "tools/viewer/model_viewer.h"
#include "tools/viewer/test_driver.h"

void RegisterViewerClasses() {
  RegisterClassOf<ModelViewer>("ModelViewer");
  RegisterClassOf<TestDriver>("TestDriver");
}
