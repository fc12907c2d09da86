// Particle renderers drawn for real: systems of the bundled "particles" pack and "font_base"
// font stepped by the particle server on the draw server of an offscreen device and read
// back: screen sprites offset by their instance, camera-facing quads through a view and a
// projection, and text, whole or a character a particle.
#include <gtest/gtest.h>

#include "render/draw/draw_server.h"
#include "render/render_fixture.h"
#include "scene/camera/camera.h"
#include "scene/clock/traversal_context.h"
#include "scene/instances/effect_instance.h"
#include "scene/scene_module.h"
#include "sim/particles/particle_module.h"
#include "sim/particles/server/particle_server.h"
#include "support/gpu_fixture.h"

namespace {

constexpr uint32_t kClear = 0xff000000;
constexpr uint32_t kRed = 0xffff0000;

class ParticlePixelsTest : public MediaRenderTest {
 protected:
  void WriteMedia() override {
    // Frame 2 of the pack is a white 8 x 8 square with its hotspot in the middle.
    Write("squares", R"(psemitter "squares" { EmitMode = Burst; Rate = 1; Period = 100; Size = {8, 8, 8}; Color = 0xffff0000; Position = {10, 12, 0}; pssprite "draw" { Frame = 2 } })");
    Write("quads", R"(psemitter "quads" { EmitMode = Burst; Rate = 2; Period = 100; Size = {0.25, 0.25, 0.25}; Color = 0xffff0000; pssprite "draw" { Frame = 2; ScreenSpace = false } })");
    Write("words", R"(psemitter "words" { EmitMode = Burst; Rate = 1; Period = 100; Size = {0, 14, 0}; Position = {4, 4, 0}; pstext "draw" { String = "HH" } })");
    // A square fading out over its short life, once or twice.
    for (const auto& [name, repeats] : {std::pair{"fading", "1"}, {"fading_twice", "2"}}) {
      Write(name, std::string(R"(psemitter "f" { EmitMode = Burst; Rate = 1; Period = 100; LifeTime = 0.07; Size = {8, 8, 8}; Color = 0xffff0000; Position = {10, 12, 0}; psalpharamp "fade" { Ramp = {{0, 1}, {1, 0}}; Repeats = )") + repeats + R"( } pssprite "draw" { Frame = 2 } })");
    }
    Write("letters", R"(psemitter "letters" { EmitMode = Burst; Rate = 2; Period = 100; Size = {0, 14, 0}; pstext "draw" { String = "H"; Mode = Character } })");
    // A character of two bytes (one the font lacks), then an H: the second particle's is the H.
    Write("letters_utf8", "psemitter \"letters\" { EmitMode = Burst; Rate = 2; Period = 100; Size = {0, 14, 0}; pstext \"draw\" { String = \"\xC3\xABH\"; Mode = Character } }");
  }
  void SetUp() override {
    MediaRenderTest::SetUp();
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
    RegisterParticleModule();
    draw_ = std::make_unique<JDrawServer>();
    draw_->Init();
    particles_ = Keep(new ParticleServer);
    server_->Clear(kClear);
  }
  void TearDown() override {
    particles_ = nullptr;
    ReleaseKept();
    draw_.reset();
    MediaRenderTest::TearDown();
  }

  // An instance of the system stepped twice at the position: emitted, then drawn.
  ParticleInstance* Run(const char* system, const Vec3& at) {
    const int32_t handle = particles_->CreateInstance(particles_->LoadSystem(system));
    EXPECT_TRUE(particles_->UpdateInstance(handle, 0.05f, &at, 1, 1, 0));
    handle_ = handle;
    return particles_->Resolve(handle);
  }
  void Draw(const Vec3& at) {
    server_->Clear(kClear);
    EXPECT_TRUE(particles_->UpdateInstance(handle_, 0.1f, &at, 1, 1, 0));
    draw_->Flush();
  }
  int Lit(int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) n += ReadPixel(x, y) != kClear;
    }
    return n;
  }

  std::unique_ptr<JDrawServer> draw_;
  ParticleServer* particles_ = nullptr;
  int32_t handle_ = -1;
};

TEST_F(ParticlePixelsTest, ScreenSpritesLandAtTheirParticlesOffsetByTheInstance) {
  const Vec3 at{20, 10, 0};
  Run("squares", at);
  Draw(at);
  // The particle at (10, 12) + (20, 10): the square covers x 26..33, y 18..25.
  for (auto [x, y] : {std::pair{30, 22}, {26, 18}, {33, 25}}) EXPECT_EQ(ReadPixel(x, y), kRed) << x << "," << y;
  for (auto [x, y] : {std::pair{25, 22}, {34, 22}, {30, 17}, {30, 26}, {10, 12}}) EXPECT_EQ(ReadPixel(x, y), kClear) << x << "," << y;
  EXPECT_EQ(Lit(0, 0, kWidth, kHeight), 64);
}

TEST_F(ParticlePixelsTest, AParticleThatDiesInAStepIsDrawnAtTheEndOfItsFade) {
  const Vec3 at{0, 0, 0};
  for (const char* system : {"fading", "fading_twice"}) {
    Run(system, at);  // emitted at 0.05 s, living 0.07 s
    server_->Clear(kClear);
    EXPECT_TRUE(particles_->UpdateInstance(handle_, 0.09f, &at, 1, 1, 0));  // 0.04 s old
    draw_->Flush();
    const uint32_t middle = ReadPixel(10, 12);
    EXPECT_NE(middle, kClear) << system;
    EXPECT_LT((middle >> 16) & 0xff, 0xf0u) << system << ": on its way out";
    server_->Clear(kClear);
    EXPECT_TRUE(particles_->UpdateInstance(handle_, 0.13f, &at, 1, 1, 0));  // 0.08 s old: dies in this step
    draw_->Flush();
    EXPECT_EQ(Lit(0, 0, kWidth, kHeight), 0) << system << ": faded out, not back at full alpha";
    EXPECT_EQ(particles_->Resolve(handle_)->first, nullptr) << system;
  }
}

TEST_F(ParticlePixelsTest, SceneSpritesFaceTheCameraAtTheirParticles) {
  // The eye 10 units before the origin, looking along +y with z up.
  Mat4 view;
  view.Invert(Mat4::FromAxes({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, -10, 0}));
  Mat4 projection;
  ASSERT_TRUE(projection.SetPerspectiveFov(1.0f, 0.5f, 100.0f, static_cast<float>(kWidth) / kHeight));
  server_->SetView(view);
  server_->SetProjection(projection);
  const Vec3 at{0, 0, 0};
  ParticleInstance* instance = Run("quads", at);
  ASSERT_NE(instance->first->next, nullptr);
  instance->first->next->position = Vec3{0, -100, 0};  // behind the eye
  Draw(at);
  EXPECT_EQ(ReadPixel(kWidth / 2, kHeight / 2), kRed);
  const int lit = Lit(0, 0, kWidth, kHeight);
  EXPECT_GT(lit, 16);
  EXPECT_EQ(Lit(kWidth / 2 - 12, kHeight / 2 - 12, kWidth / 2 + 12, kHeight / 2 + 12), lit) << "a small quad round the centre";
  server_->Clear(kClear);
  instance->first->position = Vec3{2, 0, 1};  // right of the eye and above it
  instance->first->next->position = Vec3{-2, 0, 1};  // and one left of it
  EXPECT_TRUE(particles_->UpdateInstance(handle_, 0.1f, &at, 1, 1, 0));
  draw_->Flush();
  EXPECT_GT(Lit(0, 0, kWidth / 2, kHeight), 16) << "the second quad";
  EXPECT_GT(Lit(kWidth / 2, 0, kWidth, kHeight), 16) << "the first quad";
  server_->Clear(kClear);
  instance->first->next->position = Vec3{0, -100, 0};
  EXPECT_TRUE(particles_->UpdateInstance(handle_, 0.1f, &at, 1, 1, 0));
  draw_->Flush();
  EXPECT_EQ(Lit(kWidth / 2, 0, kWidth, kHeight), Lit(0, 0, kWidth, kHeight)) << "right of the centre";
  EXPECT_GT(Lit(0, 0, kWidth, kHeight / 2), Lit(0, kHeight / 2, kWidth, kHeight)) << "above the centre";
  server_->Clear(kClear);
  instance->first->position = Vec3{-100, 0, 0};  // far out to the left: off the screen
  EXPECT_TRUE(particles_->UpdateInstance(handle_, 0.1f, &at, 1, 1, 0));
  draw_->Flush();
  EXPECT_EQ(Lit(0, 0, kWidth, kHeight), 0);
}

TEST_F(ParticlePixelsTest, AnEffectUnderACameraDrawsItsParticlesWhereTheCameraShowsThem) {
  RegisterClassOf<JWidget>("JWidget");
  RegisterSceneModule();
  TraversalStack::Instance().Base().Reset();
  JWidget* stage = Keep(new JWidget);
  stage->SetExtents({0, 0, kWidth, kHeight});
  auto* camera = new JCamera;
  camera->SetExtents({0, 0, kWidth, kHeight});
  camera->SetZNear(0.5f);
  camera->SetFOVx(60.0f);
  camera->SetPos({0, -10, 1});
  camera->SetViewDir({0, 1, 0});
  stage->AddChild(camera);
  auto* effect = new JEffectInstance;
  effect->effect_ = "quads";
  effect->position_ = {1.5f, 0, 1.5f};
  effect->duration_ = 100.0f;
  camera->AddChild(effect);
  stage->InitTree();
  ASSERT_NE(effect->effect_id_, -1);
  effect->Play();
  auto frame = [&] {
    server_->Clear(kClear);
    TraversalStack::Instance().Base().DeltaTime = 0.05;
    stage->RenderTree();
    draw_->Flush();
  };
  frame();
  EXPECT_EQ(Lit(0, 0, kWidth, kHeight), 0) << "emitted in this frame, drawn from the next";
  frame();
  Mat4 to_screen;
  ASSERT_TRUE(camera->GetSpaceTransform(kSpaceWorld, kSpaceScreen, to_screen));
  Vec4 p{1.5f, 0, 1.5f, 1};
  to_screen.TransformVec4(p);
  const int x = static_cast<int>(p.x / p.w), y = static_cast<int>(p.y / p.w);
  ASSERT_TRUE(x > 4 && x < kWidth - 4 && y > 4 && y < kHeight - 4) << x << "," << y;
  EXPECT_EQ(ReadPixel(x, y), kRed) << x << "," << y;
  const int lit = Lit(0, 0, kWidth, kHeight);
  EXPECT_GT(lit, 8);
  EXPECT_EQ(Lit(x - 8, y - 8, x + 9, y + 9), lit) << "nothing away from the particle";
  TraversalStack::Instance().Base().Reset();
}

TEST_F(ParticlePixelsTest, TextShowsTheStringOrOneCharacterAParticle) {
  const Vec3 at{0, 0, 0};
  Run("words", at);
  Draw(at);
  const int words = Lit(0, 0, kWidth, kHeight);
  EXPECT_GT(words, 10);
  EXPECT_EQ(Lit(4, 4, 40, 24), words) << "the text starts at the particle";

  ParticleInstance* letters = Run("letters", at);
  ASSERT_NE(letters->first, nullptr);
  ASSERT_NE(letters->first->next, nullptr);
  letters->first->position = Vec3{4, 4, 0};
  letters->first->next->position = Vec3{40, 20, 0};  // index 1: past the end of "H"
  Draw(at);
  EXPECT_GT(Lit(4, 4, 20, 24), 10);
  EXPECT_EQ(Lit(30, 16, kWidth, kHeight), 0);
  EXPECT_LT(Lit(0, 0, kWidth, kHeight), words) << "one H drawn instead of two";

  ParticleInstance* beyond_ascii = Run("letters_utf8", at);
  ASSERT_NE(beyond_ascii->first, nullptr);
  ASSERT_NE(beyond_ascii->first->next, nullptr);
  beyond_ascii->first->position = Vec3{40, 20, 0};
  beyond_ascii->first->next->position = Vec3{4, 4, 0};
  Draw(at);
  EXPECT_GT(Lit(4, 4, 20, 24), 10) << "the second character, not the second byte";
  EXPECT_EQ(Lit(30, 16, kWidth, kHeight), 0) << "the font has no frame for the first";
}

}  // namespace
