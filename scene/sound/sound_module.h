#pragma once
// Registration of the sound module's classes, called once by the start-up sequence.

// Registers the sound server and the sound file classes in their fixed order.
void RegisterSoundModule();
