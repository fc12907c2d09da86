#pragma once
// Registration of the render module's classes, called once by the start-up sequence.

// Registers the classes of models and drawing (the first module registered): JSpritePack,
// JSpriteProbe, JDrawServer, JAnmSection, JModel, JModelAnim, JMaterial, JBone, JMesh,
// JModelServer, in that order.
void RegisterModelClasses();

// The model data classes alone, in their place in that order (also for tools and tests that
// need no draw server): JAnmSection, JModel, JModelAnim, JMaterial, JBone, JMesh.
void RegisterModelDataClasses();

// Registers the render server and the shader classes: JRenderServer, Shader, RenderState,
// TexturePass, in that order.
void RegisterRenderClasses();
