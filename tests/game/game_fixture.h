#pragma once
// Game tests' common ground: a registry with the classes a game's object files use (the
// core, the logic, the game, the scene and the window classes and the maze, in the start-up
// order), live signal and persist servers, and a media folder of object files written before
// a file server indexes it. Objects loaded through Load are kept until the test ends. HOME
// points at a temporary folder, so a game's save folder and options file land there. A window
// server of the demo's size takes the pointer and runs the GUI pass for tests that play.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/files/file_server.h"
#include "core/objectfiles/persist_server.h"
#include "core/objects/core_registration.h"
#include "core/signals/signal_server.h"
#include "game/game_module.h"
#include "scene/clock/traversal_context.h"
#include "scene/logic/logic_module.h"
#include "scene/scene_module.h"
#include "support/environment_value.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"
#include "window/server/window_server.h"
#include "window/window_module.h"

class GameTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterCoreClasses();
    RegisterLogicModule();
    RegisterGameModule();
    RegisterSceneModule();
    RegisterWindowClasses();
    RegisterMazeModule();
    Keep(new JSignalServer);
    persist_ = Keep(new JPersistServer);
    TraversalStack::Instance().Base().Reset();
  }
  void TearDown() override {
    TraversalStack::Instance().Base().Reset();
    RegistryTest::TearDown();
  }

  // Object files "<folder>/<name>.tjml", indexed by a new file server once written.
  void UseMedia(const std::map<std::string, std::string>& files, const std::string& folder = "media") {
    folder_.WriteFile(folder + "/.keep");
    for (const auto& [name, text] : files) folder_.WriteFile(folder + "/" + name + ".tjml", text);
    files_ = Keep(new JFileServer);
    ASSERT_TRUE(files_->AddSearchPath(folder_.Native(folder).c_str()));
  }
  // The object file of that name loaded and initialised, kept until the test ends.
  template <class T = JObject>
  T* Load(const char* name) {
    JObject* root = Keep(persist_->Load(name, nullptr));
    if (root) root->InitTree();
    return ObjectCast<T>(root);
  }
  static JObject* Find(const char* name) { return Registry().FindObject(name, nullptr, nullptr); }

  // A window server over 800 x 600 pixels, kept until the test ends.
  JWindowServer* NewWindowServer() {
    auto* server = Keep(static_cast<JWindowServer*>(Registry().CreateObject("windowserver")));
    if (server) server->SetExtents({0, 0, 800, 600});
    return server;
  }
  // GUI passes through the server, 0.05 seconds each.
  static void GuiFrames(JWindowServer& server, int count) {
    for (int i = 0; i < count; ++i) {
      TraversalStack::Instance().Base().DeltaTime = 0.05;
      server.UpdateGui();
    }
  }
  // The pointer moved to the point, then the button pressed and released there, as the server
  // routes them.
  static void RouteClick(JWindowServer& server, int32_t x, int32_t y, int32_t button = kMouseLeft) {
    for (int32_t type : {kMouseMove, kMouseDown, kMouseUp}) {
      MouseEvent event{false, type == kMouseMove ? kMouseNone : button, type, x, y};
      server.RouteMouse(&event);
    }
  }

  TempFolder home_;
  EnvironmentValue home_value_{"HOME", home_.Path().c_str()};
  EnvironmentValue config_value_{"XDG_CONFIG_HOME", nullptr};
  TempFolder folder_;
  JPersistServer* persist_ = nullptr;
  JFileServer* files_ = nullptr;
};
