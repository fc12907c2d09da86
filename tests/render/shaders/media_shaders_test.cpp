// The bundled media the engine asks for by name: the draw server's presets and the shadow
// shaders load as shaders with states to set, and the fallback and error textures load.
#include <gtest/gtest.h>

#include "render/render_fixture.h"
#include "render/shaders/shader.h"
#include "support/log_capture.h"

namespace {

class BundledMedia : public MediaRenderTest {
 protected:
  void SetUp() override {
    MediaRenderTest::SetUp();
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
  }
};

TEST_F(BundledMedia, ShadersAskedForByNameLoadWithTheirStates) {
  LogCapture log;
  for (const char* name : {"base_sprite", "blend_additive", "enablez", "zwritedisable", "ts0_linfilter", "ts0_mod2x",
                           "ts0_mod4x", "ts0_notex", "shadow", "shadow_plane"}) {
    const int32_t handle = server_->GetShader(name);
    ASSERT_GE(handle, 0) << name;
    JObject* shader = server_->ShaderAt(handle);
    ASSERT_NE(ObjectCast<Shader>(shader), nullptr) << name;
    ASSERT_GT(shader->NumChildren(), 0) << name;
    for (int32_t i = 0; i < shader->NumChildren(); ++i) {
      JObject* child = shader->GetChild(i);
      EXPECT_TRUE(ObjectCast<RenderState>(child) || ObjectCast<TexturePass>(child)) << name << " " << i;
    }
    server_->ApplyShader(handle);
  }
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());  // every line read
}

TEST_F(BundledMedia, FallbackAndErrorTexturesLoad) {
  struct Expected {
    const char* name;
    uint32_t size;
  };
  for (const Expected& e : {Expected{"white.tga", 8}, Expected{"white.bmp", 8}, Expected{"error_texture.dds", 16}}) {
    const int32_t texture = server_->LoadTexture(e.name);
    ASSERT_GE(texture, 0) << e.name;
    TextureDesc desc;
    ASSERT_TRUE(server_->GetTextureDesc(texture, &desc));
    EXPECT_EQ(desc.width, e.size) << e.name;
    EXPECT_EQ(desc.height, e.size) << e.name;
  }
}

}  // namespace
