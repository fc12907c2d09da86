#pragma once
// Registration of the video and procedural-texture classes, called once by the start-up
// sequence (each at its own place in the module order).

// Registers "JAnmVideo" and then "JVideoServer".
void RegisterVideoModule();
// Registers "JProcTexture".
void RegisterProcTextureModule();
