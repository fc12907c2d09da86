// The interface pointers through which the core reaches servers built later.
#include "core/interfaces/lua_interface.h"
#include "core/interfaces/particle_interface.h"
#include "core/interfaces/persist_interface.h"
#include "core/interfaces/physics_interface.h"
#include "core/interfaces/signal_interface.h"

SignalInterface* g_signal_interface = nullptr;
PersistInterface* g_persist_interface = nullptr;
LuaInterface* g_lua_interface = nullptr;
ParticleInterface* g_particle_interface = nullptr;
PhysicsInterface* g_physics_interface = nullptr;
