#pragma once
// Registration of the render module's classes, called once by the start-up sequence.

// Registers the classes of models and drawing (the first module registered): JDrawServer;
// the sprite packs and the model classes join it as they are built.
void RegisterModelClasses();

// Registers the render server and the shader classes: JRenderServer, Shader, RenderState,
// TexturePass, in that order.
void RegisterRenderClasses();
