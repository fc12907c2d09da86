#pragma once
// The Lua 5.1 headers, in one place for the scene's Lua files (their API is declared
// extern "C"; the library is the C++ build, so destructors run when a Lua error unwinds).
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
