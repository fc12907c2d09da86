// Shaders through the render server: loaded once by name from object files, applied by
// running their children in order, read again every frame while Ctrl and Q are held.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/members/member_binders.h"
#include "render/render_fixture.h"

namespace {

std::vector<std::string> g_applied;  // "name=value" of each step run, in order
int g_steps_alive = 0;  // the class's prototype among them

// A shader's child: notes itself when run; "Solid" sets the solid fill mode.
class Step : public JObject {
  ENGINE_CLASS(Step)
 public:
  Step() { ++g_steps_alive; }
  ~Step() override { --g_steps_alive; }
  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindInt(info, "Value", &Step::value);
    BindBool(info, "Solid", &Step::solid);
  }
  void Init() override { ++inits; }
  void PreRender() override {
    g_applied.push_back(std::string(GetName()) + "=" + std::to_string(value));
    auto* server = static_cast<JRenderServer*>(g_render_interface);
    if (solid) server->Device()->SetRenderState(platform::RenderState::FillMode, platform::FillMode::Solid);
  }

  int32_t value = 0;
  bool solid = false;
  int32_t inits = 0;
};

// A shader's child that asks for another shader (a fallback) when it is initialised.
class Fallback : public JObject {
  ENGINE_CLASS(Fallback)
 public:
  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindString(info, "Shader", &Fallback::shader);
  }
  void Init() override { g_render_interface->GetShader(shader.c_str()); }

  InlineString shader;
};

class RenderShaders : public MediaRenderTest {
 protected:
  void SetUp() override {
    steps_before_ = g_steps_alive;  // compared once the registry has let the prototypes go
    MediaRenderTest::SetUp();
    g_applied.clear();
  }
  void WriteMedia() override {
    RegisterClassOf<Step>("Step");
    RegisterClassOf<Fallback>("Fallback");
    Write("base_sprite", R"(shader "any" { step "a" { value = 1 } step "b" { value = 2 } })");
    Write("plain", R"(step "lonely" {})");
    Write("solid", R"(shader "solid" { step "s" { solid = 1 } })");
    // Two shaders that name each other as fallbacks, and one asked for later.
    Write("glass", R"(shader "glass" { fallback "f" { shader = "matte" } })");
    Write("matte", R"(shader "matte" { fallback "f" { shader = "glass" } })");
    Write("frost", R"(shader "frost" {})");
  }
  void TearDown() override {
    MediaRenderTest::TearDown();
    EXPECT_EQ(g_steps_alive, steps_before_);
  }

  // Ctrl and Q pressed (or released) as the message pump would see them.
  void Keys(bool down) {
    const uint32_t type = down ? SDL_KEYDOWN : SDL_KEYUP;
    for (auto [sym, code] : {std::pair{SDLK_LCTRL, SDL_SCANCODE_LCTRL}, std::pair{SDLK_q, SDL_SCANCODE_Q}}) {
      SDL_Event event{};
      event.type = type;
      event.key.windowID = windows_->window->Id();
      event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      event.key.keysym.sym = sym;
      event.key.keysym.scancode = code;
      event.key.keysym.mod = down ? KMOD_LCTRL : KMOD_NONE;
      ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    platform::Message message;
    while (platform::TakeMessage(message)) {
    }
  }
  Step* StepOf(int32_t shader, int32_t child) {
    JObject* object = server_->ShaderAt(shader);
    return object ? ObjectCast<Step>(object->GetChild(child)) : nullptr;
  }

  int steps_before_ = 0;
};

TEST_F(RenderShaders, LoadedOnceByNameNamedAfterTheRequestAndInitialised) {
  const int32_t shader = server_->GetShader("base_sprite");
  ASSERT_EQ(shader, 0);
  EXPECT_STREQ(server_->ShaderAt(shader)->GetName(), "base_sprite");
  ASSERT_NE(StepOf(shader, 1), nullptr);
  EXPECT_EQ(StepOf(shader, 1)->inits, 1);
  EXPECT_EQ(server_->GetShader("BASE_Sprite"), shader);  // found loaded, case ignored
  EXPECT_EQ(persist_->Scripts().size(), 1u);
  EXPECT_EQ(server_->NumShaders(), 1);
}

TEST_F(RenderShaders, WhatIsNotAShaderGivesNoHandle) {
  EXPECT_EQ(server_->GetShader("missing"), -1);
  EXPECT_EQ(server_->GetShader("plain"), -1);
  EXPECT_EQ(g_steps_alive, steps_before_ + 1);  // the prototype: the tree built for the request is gone
  EXPECT_EQ(server_->GetShader(""), -1);
  EXPECT_EQ(server_->GetShader(nullptr), -1);
  EXPECT_EQ(server_->NumShaders(), 0);
  // Slots this renderer answers without doing anything.
  EXPECT_EQ(server_->GetShaderConstant(0, "g_Color"), -1);
  EXPECT_FALSE(server_->ShaderReservedA(0, 0, nullptr));
  EXPECT_FALSE(server_->ShaderReservedB(0, 0, nullptr, 0, 0, 0));
  EXPECT_FALSE(server_->ShaderReservedC(0, 0, nullptr));
  EXPECT_EQ(server_->AddPointLight(Vec3{0, 0, 0}, 1.0f, 1.0f, 0xffffffff, 0, false), -1);
}

TEST_F(RenderShaders, ApplyingRunsTheChildrenInOrderThenTheWireFrame) {
  const int32_t sprite = server_->GetShader("base_sprite");
  const int32_t solid = server_->GetShader("solid");
  ASSERT_EQ(solid, 1);
  server_->ApplyShader(sprite);
  EXPECT_EQ(g_applied, (std::vector<std::string>{"a=1", "b=2"}));

  server_->SetWireFrame(true);
  server_->ApplyShader(solid);  // the step sets solid fill; the wireframe flag wins
  EXPECT_EQ(server_->Device()->GetRenderState(platform::RenderState::FillMode),
            platform::StateValue(platform::FillMode::Wireframe));
  server_->SetWireFrame(false);
  server_->ApplyShader(solid);
  EXPECT_EQ(server_->Device()->GetRenderState(platform::RenderState::FillMode),
            platform::StateValue(platform::FillMode::Solid));

  g_applied.clear();
  server_->ApplyShader(-1);
  server_->ApplyShader(2);
  EXPECT_TRUE(g_applied.empty());
}

TEST_F(RenderShaders, CtrlQReadsEveryShaderAgainIntoItselfEachFrame) {
  const int32_t shader = server_->GetShader("base_sprite");
  JObject* object = server_->ShaderAt(shader);
  Write("base_sprite", R"(shader "any" { step "c" { value = 3 } })");

  server_->Present();  // keys up: nothing is read
  EXPECT_EQ(StepOf(shader, 0)->value, 1);

  Keys(true);
  server_->Present();
  EXPECT_EQ(server_->ShaderAt(shader), object);
  ASSERT_EQ(object->NumChildren(), 1);
  EXPECT_STREQ(object->GetName(), "base_sprite");
  EXPECT_EQ(StepOf(shader, 0)->value, 3);
  EXPECT_EQ(StepOf(shader, 0)->inits, 1);
  server_->Present();  // again while held
  EXPECT_EQ(StepOf(shader, 0)->inits, 1);  // a fresh child, initialised once
  EXPECT_EQ(persist_->Scripts().size(), 1u);

  // A file that cannot be read keeps the shader as it was.
  std::filesystem::remove(folder_.Native("media/base_sprite.tjml"));
  server_->Present();
  ASSERT_EQ(server_->ShaderAt(shader), object);
  g_applied.clear();
  server_->ApplyShader(shader);
  EXPECT_EQ(g_applied, (std::vector<std::string>{"c=3"}));

  Keys(false);
  Write("base_sprite", R"(shader "any" {})");
  server_->Present();
  EXPECT_EQ(object->NumChildren(), 1);
}

TEST_F(RenderShaders, ShadersMayAskForEachOther) {
  // Two shaders that name each other find each other.
  EXPECT_EQ(server_->GetShader("glass"), 0);
  EXPECT_EQ(server_->NumShaders(), 2);
  EXPECT_EQ(server_->GetShader("matte"), 1);

  // A shader read again that now asks for a new one grows the list under the reload.
  Write("glass", R"(shader "glass" { fallback "f" { shader = "frost" } })");
  Keys(true);
  server_->Present();
  Keys(false);
  EXPECT_EQ(server_->NumShaders(), 3);
  EXPECT_EQ(server_->GetShader("frost"), 2);
}

}  // namespace
