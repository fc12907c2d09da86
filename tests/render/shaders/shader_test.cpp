// Shader objects on a real device: each property reaches the device by its rule or not at all,
// children apply in order, a stage outside the device's is refused, and a shader file that
// turns on blending and sets a texture stage draws a blended textured quad.
#include "render/shaders/shader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render_fixture.h"
#include "support/gpu_fixture.h"
#include "support/log_capture.h"

namespace {

using platform::RenderState;
using platform::StageState;

// A shader's child that notes a render state and a stage state as they are when it runs.
class Probe : public JObject {
  // The probe only records and sets nothing, so what it reads shows which of its siblings had
  // already run when the shader reached it.
  ENGINE_CLASS(Probe)
 public:
  // Reads the device at the moment the shader applies this child: the cull mode and the colour
  // operation of stage 1, not stage 0.
  void PreRender() override {
    auto* server = static_cast<JRenderServer*>(g_render_interface);
    cull_mode = server->Device()->GetRenderState(RenderState::CullMode);
    stage1_color_op = server->Device()->GetStageState(1, StageState::ColorOp);
  }
  uint32_t cull_mode = 0;
  uint32_t stage1_color_op = 0;
};

// One row per rule. A single device serves every row, so each row sets its own starting value to
// keep earlier rows from deciding the result.
struct RuleCase {
  const char* child;      // the shader's one child
  bool stage;             // a stage-0 state, else a render state
  uint32_t state;         // RenderState or StageState
  uint32_t before;        // set on the device first
  uint32_t expected;      // after the shader ran
};

// Rows whose expected value equals their starting value prove a write did not happen. It is either
// a state the shader never names, or a property left at its unset value, such as alpharef 0 or a
// texturepass with no TexCoordIndex.
const RuleCase kRuleCases[] = {
    {"renderstate { zwriteenable = False }", false, uint32_t(RenderState::ZWriteEnable), 1, 0},
    {"renderstate { zwriteenable = False }", false, uint32_t(RenderState::ZEnable), 1, 1},  // untouched
    {"renderstate { alphablendenable = True }", false, uint32_t(RenderState::AlphaBlendEnable), 0, 1},
    {"renderstate { fogvertexmode = Linear }", false, uint32_t(RenderState::FogVertexMode), 0, 3},
    {"renderstate { srcblend = SrcAlpha }", false, uint32_t(RenderState::SrcBlend), 2, 5},
    {"renderstate { alpharef = 0 }", false, uint32_t(RenderState::AlphaRef), 77, 77},  // 0 is unset
    {"renderstate { alpharef = 0x80 }", false, uint32_t(RenderState::AlphaRef), 77, 128},
    {"renderstate { fogstart = 2.5 }", false, uint32_t(RenderState::FogStart), 0, platform::FloatBits(2.5f)},
    {"renderstate { DiffuseMaterialSource = Color1 }", false, uint32_t(RenderState::DiffuseMaterialSource), 0, 1},
    {"renderstate { cullmode = CCW }", false, uint32_t(RenderState::CullMode), 1, 3},
    {"texturepass { MagFilter = Point }", true, uint32_t(StageState::MagFilter), 2, 1},
    {"texturepass { TexCoordIndex = PassThru }", true, uint32_t(StageState::TexCoordIndex), 1, 0},
    {"texturepass { }", true, uint32_t(StageState::TexCoordIndex), 1, 1},  // -1 is unset
    {"texturepass { ColorArg1 = Texture }", true, uint32_t(StageState::ColorArg1), 0, 2},
    {"texturepass { ColorOp = MultyplyAdd }", true, uint32_t(StageState::ColorOp), 4, 25},
    {"texturepass { TextureTransformFlags = Count3Projected }", true, uint32_t(StageState::TransformFlags), 0, 259},
};

class ShaderTest : public MediaRenderTest {
 protected:
  // Probe must be registered before the files are read so that the "probe" child in "ordered"
  // builds one. The rule files are numbered rule0, rule1 and so on in table order, and the test
  // counts through them the same way.
  void WriteMedia() override {
    RegisterClassOf<Probe>("Probe");
    int n = 0;
    for (const RuleCase& c : kRuleCases) Write("rule" + std::to_string(n++), "shader { " + std::string(c.child) + " }");
    Write("ordered", R"(shader {
      texturepass { Pass = 1; ColorOp = Add }
      probe "p" {}
      renderstate { cullmode = CW }
    })");
    // Pass is set twice. The 3 is kept and the 9 is refused, so the pass stays on stage 3 and its
    // ColorOp lands there.
    Write("far", "shader { texturepass \"t\" { Pass = 3; Pass = 9; ColorOp = Add } }");
    // Blends source alpha against inverse source alpha with depth and lighting off. Stage 0
    // modulates the texture by the vertex colour, for both colour and alpha.
    Write("blend", R"(shader {
      renderstate { alphablendenable = True; srcblend = SrcAlpha; destblend = InvSrcAlpha; zenable = False; lighting = False }
      texturepass { Pass = 0; ColorOp = Modulate; ColorArg1 = Texture; ColorArg2 = Diffuse;
                    AlphaOp = Modulate; AlphaArg1 = Texture; AlphaArg2 = Diffuse }
    })");
    // Turns blending off and nothing else, so the stage 0 texture setup left by "blend" still
    // holds for the second quad.
    Write("opaque", "shader { renderstate { alphablendenable = False } }");
  }
  int32_t Load(const char* name) { return server_->GetShader(name); }
};

TEST_F(ShaderTest, EachPropertyReachesTheDeviceByItsRuleOrNotAtAll) {
  int n = 0;
  for (const RuleCase& c : kRuleCases) {
    const int32_t shader = server_->GetShader(("rule" + std::to_string(n++)).c_str());
    ASSERT_GE(shader, 0) << c.child;
    if (c.stage) {
      // The starting value goes to stage 0 for stage rows and to the render state otherwise,
      // matching where the readback below looks.
      ASSERT_EQ(Device().SetStageState(0, StageState(c.state), c.before), platform::GpuResult::Ok) << c.child;
    } else {
      ASSERT_EQ(Device().SetRenderState(RenderState(c.state), c.before), platform::GpuResult::Ok) << c.child;
    }
    server_->ApplyShader(shader);
    const uint32_t now =
        c.stage ? Device().GetStageState(0, StageState(c.state)) : Device().GetRenderState(RenderState(c.state));
    EXPECT_EQ(now, c.expected) << c.child;
  }
}

TEST_F(ShaderTest, ChildrenApplyInChildOrderOnTheirStage) {
  const int32_t shader = Load("ordered");
  ASSERT_GE(shader, 0);
  // Cull mode starts at 1. The probe still sees that value because the renderstate child comes
  // after it, and the device ends at 2 once that child has run.
  Device().SetRenderState(RenderState::CullMode, platform::CullMode::None);
  server_->ApplyShader(shader);
  auto* probe = ObjectCast<Probe>(server_->ShaderAt(shader)->GetChild(1));
  ASSERT_NE(probe, nullptr);
  // 7 is the value the first texturepass (Pass = 1; ColorOp = Add) wrote to stage 1, so that pass
  // had already run.
  EXPECT_EQ(probe->stage1_color_op, 7u);  // the pass ran before the probe
  EXPECT_EQ(probe->cull_mode, 1u);        // the render states after it
  EXPECT_EQ(Device().GetRenderState(RenderState::CullMode), 2u);
  EXPECT_EQ(Device().GetStageState(0, StageState::ColorOp), 4u);  // stage 0 untouched (Modulate)
}

TEST_F(ShaderTest, AStageOutsideTheDevicesIsRefusedWithAWarning) {
  LogCapture log;
  const int32_t shader = Load("far");
  ASSERT_GE(shader, 0);
  auto* pass = ObjectCast<TexturePass>(server_->ShaderAt(shader)->GetChild(0));
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->GetPass(), 3);
  EXPECT_TRUE(log.Contains("stage 9 is not a texture stage")) << ::testing::PrintToString(log.Messages());
  // A negative pass is refused too, and the pass keeps stage 3.
  pass->SetMemberText("Pass", "-1");
  EXPECT_EQ(pass->GetPass(), 3);
  server_->ApplyShader(shader);
  EXPECT_EQ(Device().GetStageState(3, StageState::ColorOp), 7u);
}

TEST_F(ShaderTest, ABlendingShaderWithATextureStageDrawsABlendedTexturedQuad) {
  // A texture of one colour at half alpha, modulated by white vertices.
  TextureDesc desc;
  desc.width = desc.height = 4;
  desc.mip_levels = 1;
  desc.format = kPixelA8R8G8B8;
  desc.SetName("half_red");
  const int32_t texture = server_->CreateTexture(desc);
  ASSERT_GE(texture, 0);
  int32_t pitch = 0;
  // Rows are written at pitch bytes apart, not at width times 4, because the locked rows may be
  // longer than the texels they hold.
  auto* texels = static_cast<uint8_t*>(server_->LockTexture(texture, Rect{0, 0, 4, 4}, 0, &pitch));
  ASSERT_NE(texels, nullptr);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const uint32_t texel = 0x80ff0000u;
      std::memcpy(texels + y * pitch + x * 4, &texel, 4);
    }
  }
  // The texture is unlocked before any draw samples it.
  server_->UnlockTexture(texture, 0);
  const int32_t blend = Load("blend");
  const int32_t opaque = Load("opaque");
  ASSERT_GE(blend, 0);
  ASSERT_GE(opaque, 0);

  const int32_t buffer = server_->CreateVertexBuffer("quads", 4096, false);
  // Each quad is pretransformed and spans rows 0 to 47. The left one covers columns 0 to 31 and
  // the right one 32 to 63, so the pixels read at x 10 and x 50 fall in one quad each.
  auto draw_quad = [&](float x0, float x1) {
    const VertexXYZWDSUV quad[4] = {{x0, -0.5f, 0, 1, 0xffffffff, 0, 0, 0},
                                    {x1, -0.5f, 0, 1, 0xffffffff, 0, 1, 0},
                                    {x0, 47.5f, 0, 1, 0xffffffff, 0, 0, 1},
                                    {x1, 47.5f, 0, 1, 0xffffffff, 0, 1, 1}};
    int32_t generation = -1, offset = 0;
    // Vertices are 32 bytes each: four position floats, two colours and two texture coordinates.
    // Dividing the byte offset the cache returns by 32 gives the first vertex index.
    ASSERT_TRUE(server_->CacheVertexData(buffer, quad, sizeof(quad), 32, &generation, &offset));
    ASSERT_TRUE(server_->SetStreamSource(buffer, kVertexXYZWDSUV, 0));
    ASSERT_TRUE(server_->Draw(0, 0, offset / 32, 4, kQuadList));
  };
  server_->Clear(0xff0000ff);
  server_->SetTexture(texture, 0);
  server_->ApplyShader(blend);
  draw_quad(-0.5f, 31.5f);
  server_->ApplyShader(opaque);  // blending off; the stage still takes the texture
  draw_quad(31.5f, 63.5f);
  // With alpha 0x80, about 0.502, red gives 255 × 0.502 ≈ 0x80 and the blue clear colour keeps 255
  // × 0.498 ≈ 0x7f. Each channel may be off by 3.
  EXPECT_TRUE(ColourNear(ReadPixel(10, 20), 0xff80007f, 3));
  // The opaque quad writes the texel unblended, red. Its alpha is forced to full before comparing,
  // since the texel's own half alpha may be stored.
  EXPECT_TRUE(ColourNear(ReadPixel(50, 20) | 0xff000000u, 0xffff0000u, 3));
}

}  // namespace
