#include "render/render_module.h"

#include "render/server/render_server.h"

void RegisterRenderClasses() { RegisterClassOf<JRenderServer>("JRenderServer"); }
