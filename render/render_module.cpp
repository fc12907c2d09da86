#include "render/render_module.h"

#include "render/draw/draw_server.h"
#include "render/server/render_server.h"
#include "render/shaders/shader.h"

void RegisterModelClasses() { RegisterClassOf<JDrawServer>("JDrawServer"); }

void RegisterRenderClasses() {
  RegisterClassOf<JRenderServer>("JRenderServer");
  RegisterClassOf<Shader>("Shader");
  RegisterClassOf<RenderState>("RenderState");
  RegisterClassOf<TexturePass>("TexturePass");
}
