#pragma once
// The window tests' fixture: an empty registry with the window module's classes and one
// window server (no main window opened) that the test's widgets hang under.
#include "support/registry_fixture.h"
#include "window/server/window_server.h"
#include "window/window_module.h"

class WindowServerFixture : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterWindowClasses();
    server = static_cast<JWindowServer*>(Registry().CreateObject("windowserver"));
    server->AddRef();
  }
  void TearDown() override {
    server->Release();
    RegistryTest::TearDown();
  }

  JWindowServer* server = nullptr;
};
