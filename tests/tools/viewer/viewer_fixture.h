#pragma once
// The viewer tests' common ground: a registry with the classes a viewer page uses (core,
// models and drawing, logic, sky, rendering, scene, window, the viewer's own), live signal,
// persist and file servers, a temporary folder for media and for the user's state, and pages
// loaded from JML text.
// Render tests add a real render device on a hidden window (WithDevice).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/files/file_server.h"
#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "core/objects/core_registration.h"
#include "core/signals/signal_server.h"
#include "platform/window/messages.h"
#include "render/render_module.h"
#include "render/server/render_server.h"
#include "render/test_window.h"
#include "scene/clock/traversal_context.h"
#include "scene/logic/logic_module.h"
#include "scene/nature/nature_module.h"
#include "scene/scene_module.h"
#include "support/environment_value.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"
#include "tools/viewer/viewer_module.h"
#include "window/window_module.h"

class ViewerTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterCoreClasses();
    RegisterModelClasses();
    RegisterLogicModule();
    RegisterNatureModule();
    RegisterRenderClasses();
    RegisterSceneModule();
    RegisterWindowClasses();
    RegisterViewerClasses();
    TraversalStack::Instance().Base().Reset();
    Keep(new JSignalServer);
    persist_ = Keep(new JPersistServer);
    files_ = Keep(new JFileServer);
  }
  void TearDown() override {
    render_.reset();
    window_.reset();
    platform::DiscardMessages();
    TraversalStack::Instance().Base().Reset();
    RegistryTest::TearDown();
  }

  // A real render device on a hidden kWidth x kHeight window.
  void WithDevice() {
    ASSERT_TRUE(LoadGlDriver()) << SDL_GetError();
    platform::DiscardMessages();
    window_ = std::make_unique<TestWindow>();
    render_ = std::make_unique<JRenderServer>();
    ASSERT_TRUE(render_->CreateDevice());
  }

  // The tree that JML text builds, initialised, kept until the test ends.
  template <class T = JObject>
  T* LoadPage(const std::string& text) {
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    JObject* root = Keep(persist_->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr));
    if (root) root->InitTree();
    return ObjectCast<T>(root);
  }

  TempFolder folder_;
  // The user's state folder (the test driver's own settings) inside the test's folder.
  EnvironmentValue state_home_{"XDG_STATE_HOME", folder_.Native("state").c_str()};
  JPersistServer* persist_ = nullptr;
  JFileServer* files_ = nullptr;
  std::unique_ptr<TestWindow> window_;
  std::unique_ptr<JRenderServer> render_;
};
