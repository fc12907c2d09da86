#pragma once
// Registration of the particle module's classes, called once by the start-up sequence between
// the nature module and the rendering classes.

// Registers the particle server, its operators, emitters and renderers in their fixed order.
void RegisterParticleModule();
