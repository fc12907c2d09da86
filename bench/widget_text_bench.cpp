// What a frame of a widget's text costs at a long text beside a short one, for the widgets
// that draw text: a button whose text is 20 MB, ten wrapped labels of 64 KB each, and an edit
// box holding 20 MB with all of it chosen (a double click), and an edit box holding 32 MB that
// has the keyboard focus (taken through the window server's interface before each of its
// frames, outside the timing), so that its caret, its scroll and its selection are drawn
// and kept in view. The short side holds 8 KB, which
// fills as much of the screen (a label's lines run on below it). Both
// sides are the same widgets on the render server's hidden 800x600 window with the bundled
// fonts; they take turns frame by frame, each timed in the thread's processor time, after a
// first frame each that measures the texts. "<widget>_long_short_ratio" is the long side's time
// over the short side's: near 1 when a frame costs what shows, not the text's length.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/draw_bench_scene.h"
#include "window/base/widget.h"
#include "window/input/input_events.h"
#include "window/server/window_server.h"
#include "window/widgets/buttons.h"
#include "window/widgets/text.h"
#include "window/window_module.h"

namespace {

constexpr int kFrames = 20;

std::string TextOf(size_t bytes) {
  const std::string line = "The quick brown fox jumps over the lazy dog; ";
  std::string text;
  while (text.size() < bytes) text += line;
  return text;
}

// The widgets of one side under a root of the window's size.
struct Side {
  JWidget* root = nullptr;
  std::vector<JWidget*> widgets;
  JWidget* focus = nullptr;  // takes the keyboard focus before each of the side's frames
  ~Side() {
    if (root) root->Release();
  }
};

using Make = void (*)(Side&, const std::string& text);

void Button(Side& side, const std::string& text) {
  auto* button = new JButton;
  button->SetExtents({300, 280, 200, 40});
  button->SetText(text.c_str());
  side.root->AddChild(button);
  side.widgets.push_back(button);
}

void WrappedLabels(Side& side, const std::string& text) {
  for (int i = 0; i < 10; ++i) {
    auto* label = new JLabel;
    label->SetExtents({static_cast<float>(i % 2) * 400, static_cast<float>(i / 2) * 120, 400, 120});
    label->SetMemberText("WrapText", "true");
    label->SetText(text.c_str());
    side.root->AddChild(label);
    side.widgets.push_back(label);
  }
}

JEditBox* EditBox(Side& side, const std::string& text) {
  auto* edit = new JEditBox;
  edit->SetExtents({200, 280, 400, 24});
  edit->SetText(text.c_str());
  side.root->AddChild(edit);
  side.widgets.push_back(edit);
  return edit;
}

void ChosenEditBox(Side& side, const std::string& text) {
  JEditBox* edit = EditBox(side, text);
  edit->SetFocus(true);
  MouseEvent click;
  click.type = kMouseDoubleClick, click.button = kMouseLeft, click.x = 210, click.y = 290;
  edit->OnMouse(&click);
}

// The focused box of one side: the focus goes to it before each of its frames, as a window
// holds one focus at a time.
void FocusedEditBox(Side& side, const std::string& text) { side.focus = EditBox(side, text); }

void Run(benchmark::State& state, Make make, size_t long_bytes, const char* name) {
  DrawBenchScene scene;
  if (!scene.Open()) {
    state.SkipWithError("no render device");
    return;
  }
  RegisterWindowClasses();
  // The window interface the sides that have a focus take it through: a window server of
  // the bench's own, as the program's is.
  struct Window {
    JWindowServer* server = nullptr;
    ~Window() {
      if (server) server->Release();
    }
  } window;
  Side sides[2];
  const std::string texts[2] = {TextOf(8u << 10), TextOf(long_bytes)};
  for (int i = 0; i < 2; ++i) {
    sides[i].root = new JWidget;
    sides[i].root->AddRef();
    sides[i].root->SetExtents({0, 0, DrawBenchScene::kWidth, DrawBenchScene::kHeight});
    make(sides[i], texts[i]);
    if (sides[i].focus && !window.server) (window.server = new JWindowServer)->AddRef();
    if (sides[i].focus) sides[i].focus->SetFocus(true);
    scene.Frame([&] {
      for (JWidget* widget : sides[i].widgets) widget->PreRender();
    });
  }
  double seconds[2] = {};
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      if (sides[i].focus) sides[i].focus->SetFocus(true);
      const double start = ThreadSeconds();
      scene.Frame([&] {
        for (JWidget* widget : sides[i].widgets) widget->PreRender();
      });
      seconds[i] += ThreadSeconds() - start;
    }
  }
  state.counters[std::string(name) + "_long_short_ratio"] = seconds[1] / seconds[0];
  state.counters[std::string(name) + "_long_frames_per_second"] = static_cast<double>(state.iterations()) / seconds[1];
}

void BM_ButtonText(benchmark::State& state) { Run(state, Button, 20u << 20, "button"); }
void BM_WrappedLabelTexts(benchmark::State& state) { Run(state, WrappedLabels, 64u << 10, "wrapped_labels"); }
void BM_ChosenEditBoxText(benchmark::State& state) { Run(state, ChosenEditBox, 20u << 20, "edit_box"); }
void BM_FocusedEditBoxText(benchmark::State& state) {
  Run(state, FocusedEditBox, 32u << 20, "focused_edit_box");
}

}  // namespace

BENCHMARK(BM_ButtonText)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrappedLabelTexts)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChosenEditBoxText)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusedEditBoxText)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
