/*
 * Registers the JLuaServer, JLuaScript and JLuaThread classes, each under its own name.
 */
#include "scene/lua/lua_module.h"

#include "scene/lua/lua_server.h"

void RegisterLuaModule() {
  RegisterClassOf<JLuaServer>("JLuaServer");
  RegisterClassOf<JLuaScript>("JLuaScript");
  RegisterClassOf<JLuaThread>("JLuaThread");
}
