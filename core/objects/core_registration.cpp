/*
 * Registers the core classes under their J-prefixed names, in the order of the calls, which fixes
 * their relative order among the registered classes.
 */
#include "core/objects/core_registration.h"

#include "core/files/file_server.h"
#include "core/files/string_server.h"
#include "core/objectfiles/persist_server.h"
#include "core/objects/core_object.h"
#include "core/signals/signal_server.h"

void RegisterCoreClasses() {
  RegisterClassOf<JObject>("JObject");
  RegisterClassOf<JRef>("JRef");
  RegisterClassOf<JGroup>("JGroup");
  RegisterClassOf<JFileServer>("JFileServer");
  RegisterClassOf<JPersistServer>("JPersistServer");
  RegisterClassOf<JSignalServer>("JSignalServer");
  RegisterClassOf<JStringServer>("JStringServer");
  RegisterClassOf<JCore>("JCore");
}
