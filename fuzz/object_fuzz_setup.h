#pragma once
// Shared by the object-file fuzz targets: a registry with the core classes and a live signal
// server, set up once with the log silenced (refused input logs by the million), and the
// release of a tree that came back at count 0.
#include <string_view>

#include "core/objects/core_object.h"
#include "core/objects/object.h"
#include "core/signals/signal_server.h"
#include "platform/system/debug_output.h"

struct ObjectFuzzSetup {
  ObjectFuzzSetup() {
    platform::SetDebugSink([](std::string_view) {});
    RegisterClassOf<JObject>("JObject");
    RegisterClassOf<JGroup>("JGroup");
    RegisterClassOf<JRef>("JRef");
    RegisterClassOf<JSignalServer>("JSignalServer");
    signal = new JSignalServer;
    signal->AddRef();
  }
  JSignalServer* signal;
};

inline void DestroyTree(JObject* object) {
  object->AddRef();
  object->Release();
}
