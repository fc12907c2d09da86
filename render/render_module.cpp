#include "render/render_module.h"

#include "render/render_server.h"

void RegisterRenderClasses() { RegisterClassOf<JRenderServer>("JRenderServer"); }
