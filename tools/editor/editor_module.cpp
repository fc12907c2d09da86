#include "tools/editor/editor_module.h"

void RegisterEditorModule() {}
