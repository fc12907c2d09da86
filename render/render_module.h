#pragma once
// Registration of the render module's classes, called once by the start-up sequence.

// Registers the render server and the shader classes: JRenderServer, Shader, RenderState,
// TexturePass, in that order.
void RegisterRenderClasses();
