#pragma once
// Physics tests' common ground: the core servers, the real model server (poses and bones; it
// draws nothing here) and an open physics server; models given from JML text with their
// physics templates, instanced for a pose of their own, and frames of the physics server
// run with a chosen time step.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "render/models/model.h"
#include "render/modelserver/model_server.h"
#include "render/render_module.h"
#include "scene/clock/traversal_context.h"
#include "scene/scene_module.h"
#include "sim/physics/bodies/phys_body.h"
#include "sim/physics/bodies/phys_object.h"
#include "sim/physics/geometries/col_geom.h"
#include "sim/physics/physics_module.h"
#include "sim/physics/server/physics_server.h"
#include "platform/window/messages.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "support/sdl_events.h"

// Presses or lets go of the keys ('A' to 'Z', ' ' for Space), as the window system tells of
// them, and lets the message pump take them. Needs SDL's event subsystem.
inline void HoldKeys(const std::string& keys, bool down) {
  for (char key : keys) {
    const SDL_Keycode sym = key == ' ' ? SDLK_SPACE : static_cast<SDL_Keycode>(key - 'A' + 'a');
    const SDL_Scancode code = key == ' ' ? SDL_SCANCODE_SPACE : static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key - 'A'));
    SDL_Event event = KeyPress(3, down ? SDL_KEYDOWN : SDL_KEYUP, sym, code, KMOD_NONE);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  platform::Message message;
  while (platform::TakeMessage(message)) {
  }
}

class PhysicsTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterServerClasses();
    RegisterModelClasses();
    RegisterSceneModule();
    RegisterPhysicsModule();
    TraversalStack::Instance().Base().Reset();
    Keep(new JSignalServer);
    Keep(persist_ = new JPersistServer);
    Keep(models_ = new JModelServer);
    Keep(physics_ = new PhysicsServer);
    physics_->Open();
  }
  void TearDown() override {
    TraversalStack::Instance().Base().Reset();
    RegistryTest::TearDown();
  }

  // Any object tree from JML text; kept until the test ends.
  JObject* Load(const std::string& text) {
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    JObject* tree = Keep(persist_->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr));
    EXPECT_NE(tree, nullptr) << text;
    return tree;
  }
  // A pose of the model "name" whose tree holds the text's objects; -1 when it does not load.
  int32_t Pose(const std::string& name, const std::string& children) {
    auto* model = ObjectCast<JModel>(Load("model \"" + name + "\" { " + children + " }"));
    if (!model) return -1;
    model->InitTree();
    return models_->CreatePose(models_->LoadModel(name.c_str(), model));
  }
  // The physics object of a new pose of that model.
  int32_t Instance(const std::string& name, const std::string& children) {
    return physics_->Instantiate(Pose(name, children));
  }
  void Frame(double step) {
    TraversalStack::Instance().Base().DeltaTime = step;
    physics_->Update();
  }
  template <class C = PhysEntity>
  C* Part(int32_t object, const char* name) {
    PhysObject* found = physics_->ObjectAt(object);
    return found ? ObjectCast<C>(Registry().FindObject(name, found, found)) : nullptr;
  }
  PhysBody* Body(int32_t object, const char* name = "body") { return Part<PhysBody>(object, name); }

  JPersistServer* persist_ = nullptr;
  JModelServer* models_ = nullptr;
  PhysicsServer* physics_ = nullptr;
};
