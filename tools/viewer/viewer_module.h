#pragma once
// Registration of the model viewer and the test driver, called once by the start-up sequence
// after every other module.

// Registers `ModelViewer`, then `TestDriver`.
void RegisterViewerClasses();
