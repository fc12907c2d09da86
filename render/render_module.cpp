#include "render/render_module.h"

#include "render/draw/draw_server.h"
#include "render/server/render_server.h"
#include "render/shaders/shader.h"
#include "render/sprites/sprite_pack.h"
#include "render/sprites/sprite_probe.h"

void RegisterModelClasses() {
  RegisterClassOf<JDrawServer>("JDrawServer");
  RegisterClassOf<JSpritePack>("JSpritePack");
  RegisterClassOf<JSpriteProbe>("JSpriteProbe");
}

void RegisterRenderClasses() {
  RegisterClassOf<JRenderServer>("JRenderServer");
  RegisterClassOf<Shader>("Shader");
  RegisterClassOf<RenderState>("RenderState");
  RegisterClassOf<TexturePass>("TexturePass");
}
