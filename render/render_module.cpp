/*
 * Registers the render module's classes by name with RegisterClassOf, in three groups that the
 * start-up sequence calls separately. Each call's place in its function sets the registration
 * order.
 */
#include "render/render_module.h"

#include "render/anim/anim_section.h"
#include "render/anim/model_anim.h"
#include "render/draw/draw_server.h"
#include "render/models/bone.h"
#include "render/models/material.h"
#include "render/models/mesh.h"
#include "render/models/model.h"
#include "render/modelserver/model_server.h"
#include "render/server/render_server.h"
#include "render/shaders/shader.h"
#include "render/sprites/sprite_pack.h"
#include "render/sprites/sprite_probe.h"

// The draw server comes before the model data classes, and the model server after them.
void RegisterModelClasses() {
  RegisterClassOf<JSpritePack>("JSpritePack");
  RegisterClassOf<JSpriteProbe>("JSpriteProbe");
  RegisterClassOf<JDrawServer>("JDrawServer");
  RegisterModelDataClasses();
  RegisterClassOf<JModelServer>("JModelServer");
}

// RegisterModelClasses also calls this, between JDrawServer and JModelServer.
void RegisterModelDataClasses() {
  RegisterClassOf<JAnmSection>("JAnmSection");
  RegisterClassOf<JModel>("JModel");
  RegisterClassOf<JModelAnim>("JModelAnim");
  RegisterClassOf<JMaterial>("JMaterial");
  RegisterClassOf<JBone>("JBone");
  RegisterClassOf<JMesh>("JMesh");
}

// Kept apart from the model groups so that the render server and shader classes are registered by
// their own call.
void RegisterRenderClasses() {
  RegisterClassOf<JRenderServer>("JRenderServer");
  RegisterClassOf<Shader>("Shader");
  RegisterClassOf<RenderState>("RenderState");
  RegisterClassOf<TexturePass>("TexturePass");
}
