/*
 * Registers eight core classes through RegisterClassOf, each under a name that matches its C++
 * class name exactly.
 */
#include "core/core_registration.h"

#include "core/core_object.h"
#include "core/file_server.h"
#include "core/persist_server.h"
#include "core/signal_server.h"
#include "core/string_server.h"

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
