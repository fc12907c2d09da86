#pragma once
// Registration of the scene module's classes, called once by the start-up sequence.

// Registers the scene and animation classes in their fixed order, the animation clock first.
void RegisterSceneModule();
