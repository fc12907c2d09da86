#pragma once
// Registration of the Lua classes, called once by the start-up sequence after the scene
// module and before the window module.

// Registers the Lua server and its script and thread records.
void RegisterLuaModule();
