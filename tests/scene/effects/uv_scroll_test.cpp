// The texture scroll: the texture transform its subtree is drawn with, and the identity after.
#include "scene/effects/uv_scroll.h"

#include "effects_fixture.h"

namespace {

// Notes the texture transform's shift at each visit.
class ShiftProbe : public JObject {
  ENGINE_CLASS(ShiftProbe)
  void PreRender() override { seen.push_back(g_render_interface->GetTextureTransform()); }
  std::vector<Mat4> seen;
};

}  // namespace

TEST_F(EffectsTest, TextureScrollShiftsItsSubtreeByItsLocalTime) {
  RegisterClassOf<ShiftProbe>("JShiftProbe");
  JObject* root = Load(R"(object "root" { uvscroll "u" { USpeed = 0.25; VSpeed = -1.5; Duration = 100; shiftprobe "p" {} } })");
  ASSERT_TRUE(Play("u"));
  Frame(root, 1.0);
  Frame(root, 4.0);
  const auto& seen = Find<ShiftProbe>("p")->seen;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FLOAT_EQ(seen[0].m[2][0], 0.25f);
  EXPECT_FLOAT_EQ(seen[0].m[2][1], -0.5f);
  EXPECT_FLOAT_EQ(seen[1].m[2][0], 0.25f);  // 1.25 wrapped
  EXPECT_FLOAT_EQ(seen[1].m[2][1], -0.5f);  // -7.5 wrapped
  EXPECT_EQ(seen[1].m[3][0], 0.0f);
  EXPECT_EQ(render_.texture_transform, Mat4::Identity());
  EXPECT_EQ(OwnMemberNames("uvscroll"), (std::vector<std::string>{"USpeed", "VSpeed"}));
}
