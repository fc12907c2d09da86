/*
 * Registers JObject and then the signal and persist server classes under their class names.
 */
#include "support/registry_fixture.h"

#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"

void RegistryTest::RegisterServerClasses() {
  RegisterObjectClass();
  RegisterClassOf<JSignalServer>("JSignalServer");
  RegisterClassOf<JPersistServer>("JPersistServer");
}
