#pragma once
// Registration of the nature module's classes, called once by the start-up sequence between
// the logic module and the rendering classes.

// Registers the tree classes, the sky objects and the terrain in their fixed order.
void RegisterNatureModule();
