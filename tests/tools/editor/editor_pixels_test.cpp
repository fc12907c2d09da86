// The editor widgets drawn for real (the draw server on an offscreen device, the bundled
// skins and fonts) and read back: a bevel's nine slices, a heart-beat graph after more values
// than its width, an arrow's band and head, a texture view's whole rectangle, the object
// tree's node boxes, a time label's text.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "render/widget_draw_fixture.h"
#include "tools/charts/charts.h"
#include "tools/editor/editor_module.h"
#include "tools/tree/object_tree.h"
#include "tools/widgets/small_widgets.h"

namespace {

constexpr int kTolerance = 8;  // per channel, out of 255

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int ca = (a >> shift) & 255, cb = (b >> shift) & 255;
    if (std::abs(ca - cb) > kTolerance) return false;
  }
  return true;
}

class EditorPixels : public WidgetDrawTest {
 protected:
  void RegisterClasses() override { RegisterEditorModule(); }
  // Adds the widget and initialises it, as loading it would.
  template <class T>
  T* Add(const Rect& extents) {
    T* widget = WidgetDrawTest::Add<T>(extents);
    widget->InitTree();
    return widget;
  }
  // Draws the root's children on black.
  void DrawAll() {
    server_->Clear(0xff000000);
    for (int32_t i = 0; i < root_->NumChildren(); ++i) root_->GetChild(i)->PreRender();
    draw_->Flush();
  }
  // The screen's pixels as rows of RGB without alpha.
  std::vector<uint32_t> Screen() {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels.push_back(ReadPixel(x, y) & 0xffffff);
    }
    return pixels;
  }
  void ExpectPixel(int x, int y, uint32_t rgb, const char* what) {
    const uint32_t got = ReadPixel(x, y) & 0xffffff;
    EXPECT_TRUE(Near(got, rgb)) << what << " at " << x << "," << y << ": " << std::hex << got << ", not " << rgb;
  }
  struct Spot {
    int x, y;
    uint32_t rgb;
    const char* what;
  };
  void ExpectPixels(std::initializer_list<Spot> spots) {
    for (const Spot& s : spots) ExpectPixel(s.x, s.y, s.rgb, s.what);
  }
};

}  // namespace

TEST_F(EditorPixels, ABevelDrawsItsNineSlices) {
  Add<JBevel>({4, 4, 40, 30});
  Add<JBevel>({52, 30, 6, 6});  // smaller than its corners: no tiles of negative size
  DrawAll();
  ExpectPixels({{5, 5, 0xd0d0dc, "left-top corner"},  {42, 5, 0xa0a0ac, "right-top corner"},
                {5, 32, 0xa0a0ac, "left-bottom corner"}, {42, 32, 0x404050, "right-bottom corner"},
                {5, 18, 0xd0d0dc, "left edge"},          {24, 5, 0xd0d0dc, "top edge"},
                {42, 18, 0x404050, "right edge"},        {24, 32, 0x404050, "bottom edge"},
                {24, 18, 0x7a7a88, "centre"},            {2, 18, 0x000000, "outside"},
                {53, 31, 0xd0d0dc, "small bevel's corner"}, {50, 33, 0x000000, "left of the small bevel"},
                {56, 27, 0x000000, "above the small bevel"}});
}

TEST_F(EditorPixels, AHeartBeatGraphShowsItsLastWidthOfValues) {
  auto* graph = Add<JHeartBit>({10, 10, 20, 20});
  graph->SetBgColor(0);  // no background
  graph->SetFgColor(0xff00ff00);
  for (int i = 0; i < 10; ++i) graph->SetValue(100);  // dropped: they would set the scale
  for (int i = 0; i < 20; ++i) graph->SetValue(1);
  DrawAll();
  ExpectPixel(15, 10, 0x00ff00, "the values at the top of the scale");
  ExpectPixel(15, 29, 0x000000, "nothing at the bottom");
  ExpectPixel(35, 10, 0x000000, "nothing right of the width");
  ExpectPixel(5, 10, 0x000000, "nothing left of it");
}

TEST_F(EditorPixels, AnArrowDrawsItsBandAndHead) {
  auto* arrow = Add<JArrow>({});
  arrow->start_ = {4, 24};
  arrow->end_ = {60, 24};
  arrow->start_width_ = arrow->end_width_ = 10;
  arrow->num_steps_ = 8;
  DrawAll();
  ExpectPixel(6, 24, 0x0800f7, "the band starts blue");  // shaded towards the first step's colour
  ExpectPixel(6, 27, 0x0800f7, "the band's width");
  ExpectPixel(6, 31, 0x000000, "outside the band");
  const uint32_t middle = ReadPixel(28, 24) & 0xffffff;
  EXPECT_GT(middle >> 16, 0x40u) << std::hex << middle << ": blended towards red";
  EXPECT_GT(middle & 0xff, 0x40u) << std::hex << middle;
  ExpectPixel(56, 24, 0xf00010, "the head is nearly red at its tip");
  ExpectPixel(50, 32, ReadPixel(50, 24) & 0xffffff, "the head is wider than the band");
  EXPECT_NE(ReadPixel(50, 24) & 0xffffff, 0u);
  ExpectPixel(62, 24, 0x000000, "nothing past the end");
}

TEST_F(EditorPixels, ATextureViewCoversItsWholeRectangle) {
  auto* view = Add<JTextureView>({8, 8, 40, 24});
  view->SetFgColor(0xffffffff);
  view->SetTextureName("white.tga");
  ASSERT_NE(view->GetTextureId(), -1);
  DrawAll();
  ExpectPixels({{10, 10, 0xffffff, "top-left corner"},    {45, 10, 0xffffff, "top-right corner"},
                {10, 29, 0xffffff, "bottom-left corner"}, {45, 29, 0xffffff, "bottom-right corner"},
                {14, 26, 0xffffff, "the left wedge"},     {28, 20, 0xffffff, "the middle"},
                {6, 20, 0x000000, "left of it"},          {28, 34, 0x000000, "below it"}});
}

TEST_F(EditorPixels, TheObjectTreeDrawsNodeBoxesFromTheEditorsPack) {
  root_->SetName("pixels_page");
  auto* tree = Add<JObjectTree>({0, 0, kWidth, kHeight});
  tree->SetSkinPack("sys_tree");  // as the bundled editor names it
  tree->SetBgColor(0xffffffff);
  tree->SetDefaultRootPos({4, 4});
  tree->SetRootPath("pixels_page");
  ASSERT_EQ(tree->GetRoot(), root_);
  DrawAll();
  // The root has a child: frame 12, a box over the node's whole 90 x 15 (the window is 64 wide).
  ExpectPixels({{6, 11, 0xe4e4ec, "the box's left end"}, {40, 11, 0xe4e4ec, "the box's middle"},
                {40, 22, 0x000000, "below it"}});
}

TEST_F(EditorPixels, ATimeLabelShowsItsClockText) {
  auto* clock = Add<JTimeLabel>({0, 4, kWidth, 16});
  clock->SetFont("font_system");
  clock->SetSeconds(125.7f);
  DrawAll();
  const std::vector<uint32_t> shown = Screen();
  // The same text through a plain label.
  root_->RemoveAllChildren();
  auto* label = Add<JLabel>({0, 4, kWidth, 16});
  label->SetFont("font_system");
  label->SetText("02:05");
  DrawAll();
  EXPECT_EQ(shown, Screen());
  int lit = 0;
  for (uint32_t p : shown) lit += p != 0;
  EXPECT_GT(lit, 20) << "the text is drawn";
  label->SetText("02:06");
  DrawAll();
  EXPECT_NE(shown, Screen()) << "another text differs";
}
