#pragma once
// The inspector's and the bounds editor's tests: the editor and window classes with live
// signal and persist servers (the editors are cloned and bound through them), a recording
// draw server, and object files loaded from JML text.
#include <gtest/gtest.h>

#include <string>

#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "core/objects/core_registration.h"
#include "core/signals/signal_server.h"
#include "support/fake_draw.h"
#include "support/registry_fixture.h"
#include "tools/editor/editor_module.h"
#include "window/server/window_server.h"
#include "window/window_module.h"

class LiveEditorTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterCoreClasses();
    RegisterEditorModule();
    RegisterWindowClasses();
    Keep(new JSignalServer);
    persist_ = Keep(new JPersistServer);
    server_ = Keep(static_cast<JWindowServer*>(Registry().CreateObject("windowserver")));
  }
  void TearDown() override {
    server_->RemoveAllChildren();
    RegistryTest::TearDown();
  }

  // Loads JML text, initialises the tree and keeps it; with under_server, below the window
  // server, so that input reaches it through the server's routing.
  JObject* Load(const std::string& text, bool under_server = false) {
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    JObject* root = Keep(persist_->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr));
    if (root && under_server) server_->AddChild(root);
    if (root) root->InitTree();
    return root;
  }
  void Mouse(int32_t type, float x, float y, int32_t button = kMouseLeft) {
    MouseEvent event;
    event.type = type, event.button = button, event.x = static_cast<int32_t>(x), event.y = static_cast<int32_t>(y);
    server_->RouteMouse(&event);
  }
  template <class T = JObject>
  T* Find(const char* text, JObject* scope = nullptr) {
    return ObjectCast<T>(Registry().FindObject(text, scope, scope));
  }
  std::string Text(JObject* object, const char* member) {
    InlineString text;
    return object && object->GetMemberText(member, text) ? text.c_str() : "<none>";
  }

  FakeDraw draw_;
  JPersistServer* persist_ = nullptr;
  JWindowServer* server_ = nullptr;
};
