// The small editor widgets: the heart-beat's values and scale, the colour box's text, its
// dialog through a scripted host, the texture view's fallback texture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "support/fake_render.h"
#include "support/log_capture.h"
#include "support/scripted_dialogs.h"
#include "tools/tools_fixture.h"
#include "tools/widgets/small_widgets.h"

using SmallWidgetTest = ToolsTest;

TEST_F(SmallWidgetTest, HeartBitKeepsAsManyValuesAsItsWidthHasPixels) {
  // A width of 200.7 gives room for 200 values, since the fraction of a pixel is dropped.
  auto* graph = Make<JHeartBit>("graph", {0, 0, 200.7f, 50});
  EXPECT_EQ(graph->GetValue(), 0.0f) << "none yet";
  for (int i = 0; i < 300; ++i) graph->SetValue(static_cast<float>(i));
  // Of the 300 values 0..299, only the last 200 are kept, so the oldest left is 100.
  ASSERT_EQ(graph->Values().size(), 200u);
  EXPECT_EQ(graph->Values().front(), 100.0f);
  EXPECT_EQ(graph->GetValue(), 299.0f);
  // Narrowing does not trim the values by itself; the next value does. After adding 300, the 50
  // kept values run 251..300.
  graph->SetExtents({0, 0, 50, 50});  // narrowed: the next value trims it to the new width
  graph->SetValue(300);
  ASSERT_EQ(graph->Values().size(), 50u);
  EXPECT_EQ(graph->Values().front(), 251.0f);
  // Widths of zero, below zero or under one pixel keep no values, and GetValue then gives 0.
  for (const float width : {0.0f, -5.0f, 0.5f}) {
    graph->SetExtents({0, 0, width, 50});
    graph->SetValue(1);
    EXPECT_TRUE(graph->Values().empty()) << width;
    EXPECT_EQ(graph->GetValue(), 0.0f);
  }
}

TEST_F(SmallWidgetTest, HeartBitScalesItsValuesIntoItsHeight) {
  struct Case {
    const char* what;
    bool auto_scale;
    float min, max;
    std::vector<float> values;
    float want_min, want_max;
    // Larger values are drawn higher: in the "all 3" case, 3 at the top of the range gives y 0,
    // and in the "negative values" case, -2 at the bottom gives y 100.
    int32_t first_y;  // of the first line, in a graph from y 0 to 100
  } cases[] = {
      {"all 3", true, 0, 1, {3, 3, 3}, 0, 3, 0},
      {"all 0", true, 0, 1, {0, 0, 0}, -1, 1, 50},
      {"negative values", true, 0, 1, {-2, 2}, -2, 2, 100},
      {"fixed scale", false, 0, 10, {5, 5}, 0, 10, 50},
      {"fixed scale of no range", false, 4, 4, {4, 4}, 4, 4, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* graph = Make<JHeartBit>("graph", {0, 0, 100, 100});
    graph->auto_scale_ = c.auto_scale;
    graph->min_val_ = c.min, graph->max_val_ = c.max;
    for (float v : c.values) graph->SetValue(v);
    draw.calls.clear();
    graph->PreRender();
    EXPECT_EQ(graph->min_val_, c.want_min);
    EXPECT_EQ(graph->max_val_, c.want_max);
    // N values are joined by N-1 lines.
    ASSERT_EQ(DrawCalls("DrawLine2D"), static_cast<int>(c.values.size()) - 1);
    EXPECT_EQ(DrawCalls("DrawLine2D 0 " + std::to_string(c.first_y) + " 1 "), 1);
    EXPECT_EQ(draw.Calls().back(), "Flush");
    EXPECT_EQ(DrawCalls("FillRect 0 0 100 100 ff000000"), 1) << "the opaque background";
    page->RemoveChild(graph);
  }
}

TEST_F(SmallWidgetTest, ColorBoxTextIsHexadecimal) {
  auto* box = Make<JColorBox>("box", {0, 0, 40, 20});
  InlineString text;
  // The text is also reachable through the member name ColorTextVal, and it starts as opaque
  // white.
  ASSERT_TRUE(box->GetMemberText("ColorTextVal", text));
  EXPECT_STREQ(text.c_str(), "FFFFFFFF");
  box->SetColor(0x12abcdef);
  EXPECT_STREQ(box->GetColorText(), "12ABCDEF");
  const struct {
    const char* text;
    uint32_t color;
  } cases[] = {{"80FF0000", 0x80ff0000}, {"zz", 0x80ff0000}, {"0x1f", 0x1f}, {" ff", 0xff},
               {"1FFFFFFFF", 0xff}, {"", 0xff}, {"7fzz", 0x7f}};
  for (const auto& c : cases) {
    box->SetColorText(c.text);
    EXPECT_EQ(box->GetColor(), c.color) << c.text;
    EXPECT_STREQ(box->GetColorText(), c.text) << "the text is kept as given";
  }
}

TEST_F(SmallWidgetTest, ColorBoxClickOpensTheColourDialog) {
  ScriptedDialogs dialogs;
  auto* box = Make<JColorBox>("box", {10, 10, 42, 22});  // colour 10..40 wide, alpha beyond
  box->SetColor(0x80112233);
  box->SetFocusable(true);
  // Cancelled: nothing changes and the event goes on.
  signals.calls.clear();
  // A cancelled dialog leaves the event unhandled, so Mouse returns false, and the box does not
  // take focus.
  EXPECT_FALSE(Mouse(kMouseDown, 20, 20));
  Mouse(kMouseUp, 20, 20);
  ASSERT_EQ(dialogs.colors.size(), 1u);
  // The dialog is offered only the colour's RGB part, without its alpha.
  EXPECT_EQ(dialogs.colors[0].rgb, 0x112233u);
  EXPECT_EQ(box->GetColor(), 0x80112233u);
  EXPECT_FALSE(box->HasFocus());
  // A click on the alpha quarter opens nothing.
  Mouse(kMouseDown, 45, 20);
  Mouse(kMouseUp, 45, 20);
  EXPECT_EQ(dialogs.colors.size(), 1u);
  // Accepted: the chosen colour with the old alpha.
  dialogs.answer = platform::DialogAnswer::kAccepted;
  dialogs.color_answer = 0x804020;
  // The dialog opens on mouse down, so an accepted choice is applied with no mouse up.
  EXPECT_TRUE(Mouse(kMouseDown, 20, 20));
  // The chosen 0x804020 keeps the old alpha 0x80, giving 0x80804020, and ColorVal is emitted once.
  EXPECT_EQ(box->GetColor(), 0x80804020u);
  EXPECT_STREQ(box->GetColorText(), "80804020");
  EXPECT_EQ(Emitted("box"), std::vector<std::string>{"ColorVal"});
  EXPECT_TRUE(box->HasFocus());
}

TEST_F(SmallWidgetTest, ColorBoxDrawsItsColourAndAlpha) {
  auto* box = Make<JColorBox>("box", {10, 10, 42, 22});
  box->SetColor(0x80112233);
  box->PreRender();
  // Inside a one-pixel border, the colour is drawn opaque, 30 wide, and the alpha part is drawn
  // from x 41.
  EXPECT_EQ(draw.Count("FillRect 11 11 30 20 ff112233"), 1);
  EXPECT_EQ(draw.Count("FillRect 41 11 10 20 ff808080"), 1);
  box->has_alpha_ = false;
  draw.calls.clear();
  box->PreRender();
  // Without alpha, the colour fills the whole 40-pixel width in a single FillRect.
  EXPECT_EQ(draw.Count("FillRect 11 11 40 20 ff112233"), 1);
  EXPECT_EQ(DrawCalls("FillRect"), 1);
}

TEST_F(SmallWidgetTest, TextureViewFallsBackToTheErrorTexture) {
  FakeRender render;
  render.textures = {"error_texture.dds", "wood.tga"};
  auto* view = Make<JTextureView>("view", {0, 0, 16, 8});
  view->SetTextureName("wood.tga");
  // Texture ids are indexes into the render server's list, so wood.tga is 1.
  EXPECT_EQ(view->GetTextureId(), 1);
  view->SetTextureName("missing.tga");
  // An unknown name gives id -1.
  EXPECT_EQ(view->GetTextureId(), -1);
  view->PreRender();
  // The view then draws with texture 0, the error texture.
  EXPECT_EQ(render.Count("SetTexture 0 0"), 1) << "error_texture.dds";
  EXPECT_EQ(draw.Calls().back(), "DrawVertices2D 4 7");
  LogCapture log;
  view->SetTextureId(7);
  ASSERT_EQ(log.Messages().size(), 1u);
  // Setting an id that is outside the two textures logs one line naming the id and the view.
  EXPECT_NE(log.Messages()[0].find("Invalid texture ID (7) assigned to textureview <view>"), std::string::npos);
}

namespace {

// A render server whose textures tell their names, as the real one's do.
class NamedTextures : public FakeRender {
 public:
  bool GetTextureDesc(int32_t id, TextureDesc* desc) override {
    // An id outside the list has no description, so the call fails.
    if (id < 0 || id >= static_cast<int32_t>(textures.size())) return false;
    return desc->SetName(textures[static_cast<size_t>(id)].c_str());
  }
};

}  // namespace

TEST_F(SmallWidgetTest, ASavedTextureViewFindsItsTextureByNameInTheNextRun) {
  auto* persist = Keep(new JPersistServer);
  NamedTextures render;
  render.textures = {"error_texture.dds", "wood.tga"};
  auto* view = Make<JTextureView>("view", {0, 0, 16, 8});
  view->SetTextureName("wood.tga");
  ASSERT_EQ(view->GetTextureId(), 1);
  MemOutStream out;
  ASSERT_TRUE(persist->Save(view, out, ObjectFileKind::Jml));
  out.Flush();
  const std::string saved(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
  // Only the texture's name is saved, never its index.
  EXPECT_EQ(saved.find("texID"), std::string::npos) << saved;
  const auto load = [&](const std::string& text) {
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    auto* loaded = ObjectCast<JTextureView>(Keep(persist->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr)));
    if (loaded) page->AddChild(loaded);
    return loaded;
  };
  // The next run has another texture where wood was.
  render.textures = {"error_texture.dds", "stone.tga", "wood.tga"};
  JTextureView* again = load(saved);
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again->GetTextureName(), "wood.tga");
  again->PreRender();
  // The name is looked up again on load, so wood is found at its new index 2.
  EXPECT_EQ(render.Count("SetTexture 2 0"), 1) << "wood, not what has its old index";
  // A file that kept an index of no texture: the view shows its named texture, else the error one.
  LogCapture log;
  // A stale texID of 9 is outside the list, so the view falls back on its name.
  JTextureView* dead = load(R"(textureview "old" { texname = "wood.tga"; texID = 9; })");
  ASSERT_NE(dead, nullptr);
  render.calls.clear();
  dead->PreRender();
  EXPECT_EQ(render.Count("SetTexture 2 0"), 1);
  JTextureView* unnamed = load(R"(textureview "older" { texID = 9; })");
  ASSERT_NE(unnamed, nullptr);
  render.calls.clear();
  unnamed->PreRender();
  // With neither a usable id nor a name, the view draws the error texture.
  EXPECT_EQ(render.Count("SetTexture 0 0"), 1) << "error_texture.dds";
  // Each of the two files with an unusable index logs once.
  EXPECT_EQ(log.Messages().size(), 2u) << "each index of no texture, once";
}

TEST_F(SmallWidgetTest, MembersInBindingOrder) {
  // These are only the members each class binds itself, in binding order.
  EXPECT_EQ(OwnMemberNames("JHeartBit"), (std::vector<std::string>{"MinVal", "MaxVal", "AutoScale", "Value"}));
  EXPECT_EQ(OwnMemberNames("JBevel"),
            (std::vector<std::string>{"LeftTopFrame", "RightTopFrame", "LeftBottomFrame", "RightBottomFrame",
                                      "LeftFrame", "TopFrame", "RightFrame", "BottomFrame", "CenterFrame"}));
  EXPECT_EQ(OwnMemberNames("JColorBox"), (std::vector<std::string>{"ColorVal", "HasAlpha", "ColorTextVal"}));
  EXPECT_EQ(OwnMemberNames("JTextureView"), (std::vector<std::string>{"texname", "texID"}));
  EXPECT_EQ(OwnMemberNames("JToolTip"), std::vector<std::string>{"Timeout"});
  InlineString skin;
  // SkinPack is readable on a bevel even though it is not among JBevel's own members.
  ASSERT_TRUE(Make<JBevel>("bevel")->GetMemberText("SkinPack", skin));
  EXPECT_STREQ(skin.c_str(), "sys_bevel");
}
