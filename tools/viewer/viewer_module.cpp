#include "tools/viewer/viewer_module.h"

void RegisterViewerClasses() {}
