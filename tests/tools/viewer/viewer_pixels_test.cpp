// The bundled model viewer page drawn for real: started with the figure and its walk as the
// start-up hands them over, it shows the figure standing at the middle of the view, and the
// figure's outline changes from one moment of the walk to another.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/draw/draw_server.h"
#include "render/modelserver/model_server.h"
#include "scene/instances/model_instance.h"
#include "support/gpu_fixture.h"
#include "tools/viewer/model_viewer.h"
#include "tools/viewer/viewer_fixture.h"

namespace {

using Mask = std::vector<bool>;  // kWidth x kHeight, row after row

class ViewerPixelsTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    WithDevice();
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
    Keep(models_ = new JModelServer);
    models_->Init();
    draw_ = std::make_unique<JDrawServer>();
    draw_->Init();
    render_->Device()->SetRenderState(platform::RenderState::CullMode, platform::CullMode::None);
  }
  void TearDown() override {
    draw_.reset();
    ViewerTest::TearDown();
  }

  // One frame after the time step; the back buffer's pixels.
  std::vector<uint32_t> Frame(double step) {
    TraversalStack::Instance().Base().DeltaTime = step;
    render_->Clear(0xff000000);
    render_->ClearDepth(true, true);
    viewer_->RenderTree();
    draw_->Flush();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels.push_back(ReadBackPixel(x, y));
    }
    return pixels;
  }

  // The pixels that the model (and its shadow) changes after the step: the frame drawn with
  // it against the same moment drawn without it.
  Mask FigureAfter(double step) {
    const std::vector<uint32_t> with = Frame(step);
    figure_->SetVisible(false);
    const std::vector<uint32_t> without = Frame(0.0);
    figure_->SetVisible(true);
    Mask mask(with.size());
    for (size_t i = 0; i < with.size(); ++i) mask[i] = !ColourNear(with[i], without[i], 8);
    return mask;
  }

  JModelServer* models_ = nullptr;
  std::unique_ptr<JDrawServer> draw_;
  ModelViewer* viewer_ = nullptr;
  JModelInstance* figure_ = nullptr;
};

TEST_F(ViewerPixelsTest, TheFigureWalksAtTheMiddleOfTheView) {
  std::ifstream file(std::string(ENGINE_MEDIA_DIR) + "/modelviewer.tjml", std::ios::binary);
  viewer_ = LoadPage<ModelViewer>(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
  ASSERT_NE(viewer_, nullptr);
  StartModelViewer(*viewer_, "figure", "figure_walk");
  viewer_->SetExtents({0, 0, kWidth, kHeight});
  viewer_->Show();
  // The tool panel would cover this small target; the scene is what is looked at here.
  for (const char* tool : {"tools_back", "heading", "sort", "save", "quit"}) {
    JWidget* widget = FindWidget(tool, viewer_);
    ASSERT_NE(widget, nullptr) << tool;
    widget->SetVisible(false);
  }
  figure_ = FindModelInstance("PlayedModel", viewer_);
  ASSERT_NE(figure_, nullptr);

  std::vector<Mask> moments;
  for (double step : {0.05, 0.3}) moments.push_back(FigureAfter(step));
  ASSERT_NE(figure_->GetModelID(), -1);
  for (const Mask& mask : moments) {
    int count = 0, left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (!mask[static_cast<size_t>(y * kWidth + x)]) continue;
        ++count;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    EXPECT_GT(count, 40) << "the figure is drawn";
    // Standing at the middle, taller than wide, head to feet within the view.
    EXPECT_GT(left, kWidth / 5);
    EXPECT_LT(right, kWidth * 4 / 5);
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, kHeight - 1);
    EXPECT_GT(bottom - top, right - left);
  }
  EXPECT_TRUE(moments[0] != moments[1]) << "the walk moves the figure";
}

}  // namespace
