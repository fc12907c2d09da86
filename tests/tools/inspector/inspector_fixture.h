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
  }

  // Loads JML text, initialises the tree and keeps it.
  JObject* Load(const std::string& text) {
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    JObject* root = Keep(persist_->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr));
    if (root) root->InitTree();
    return root;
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
};
