// 20,000 small coloured rectangles a frame at 800x600 through DrawInterface (queued, sorted by
// state key, batched into the dynamic vertex buffer, flushed with the bundled presets), beside
// the same rectangles drawn by plain GL from one client array filled each frame. The two ways
// take turns frame by frame in one loop, each timed in the thread's processor time; prints
// rectangles per second for both and the draw server's share of the plain rate (the goal is
// 0.9 or more). Also 2-D lines and thick poly-line points per second through the
// draw server. The rectangles are 3x3 pixels, so the software rasteriser's fill does not hide
// the cost of queueing, sorting and submitting. (Textured sprites are measured by
// sprite_bench; the rectangles here take their colour only.)
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/draw_bench_scene.h"
#include "platform/system/random.h"

namespace {

constexpr int kWidth = DrawBenchScene::kWidth;
constexpr int kHeight = DrawBenchScene::kHeight;
constexpr int kRects = 20000;
constexpr int kFrames = 100;
constexpr int kPolyLines = 100;
constexpr int kPolyLinePoints = 50;


struct Box {
  Rect rect;
  uint32_t argb;
};

// The bundled scene with the rectangles and poly-lines of every frame.
struct Scene : DrawBenchScene {
  std::vector<Box> boxes;
  std::vector<PolyLine2> lines;

  bool Open() {
    if (!DrawBenchScene::Open()) return false;
    platform::SeedRandom(11);
    for (int i = 0; i < kRects; ++i) {
      const float x = static_cast<float>(platform::Random() % (kWidth - 4));
      const float y = static_cast<float>(platform::Random() % (kHeight - 4));
      const uint32_t c = 0xc0000000u | (static_cast<uint32_t>(platform::Random()) * 2654435761u >> 8);
      boxes.push_back({Rect{x, y, 3.0f, 3.0f}, c});
    }
    for (int i = 0; i < kPolyLines; ++i) {
      PolyLine2 line;
      for (int p = 0; p < kPolyLinePoints; ++p) {
        line.points.push_back(Vec2{static_cast<float>(platform::Random() % kWidth),
                                   static_cast<float>(platform::Random() % kHeight)});
      }
      lines.push_back(std::move(line));
    }
    return true;
  }
  void Frame(void (*queue)(Scene&)) {
    DrawBenchScene::Frame([&] { queue(*this); });
  }
};

void QueueRects(Scene& scene) {
  for (const Box& box : scene.boxes) scene.draw->FillRect(box.rect, box.argb);
}

void QueueLines(Scene& scene) {
  for (const Box& box : scene.boxes) {
    const auto x = static_cast<int32_t>(box.rect.Left), y = static_cast<int32_t>(box.rect.Top);
    scene.draw->DrawLine2D(x, y, x + 3, y + 2, box.argb, box.argb);
  }
}

void QueuePolyLines(Scene& scene) {
  for (const PolyLine2& line : scene.lines) scene.draw->DrawPolyLine(3.0f, line, 0xc0ffffffu, false, false);
}

// The same rectangles by hand: one client array of positions and colours, filled every frame
// as the rectangles come, drawn as quads with blending on and no texture.
class PlainGl {
 public:
  explicit PlainGl(Scene& scene) : scene_(scene) {
    positions_.resize(scene.boxes.size() * 8);
    colours_.resize(scene.boxes.size() * 4);
  }

  void Frame() {
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    BeginPlainGlFrame(kWidth, kHeight);
    float* p = positions_.data();
    uint32_t* c = colours_.data();
    for (const Box& box : scene_.boxes) {
      const float x0 = box.rect.Left, y0 = box.rect.Top, x1 = x0 + box.rect.Width, y1 = y0 + box.rect.Height;
      const float corners[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
      for (float v : corners) *p++ = v;
      const uint32_t colour = GlColourBytes(box.argb);
      for (int i = 0; i < 4; ++i) *c++ = colour;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, positions_.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours_.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(scene_.boxes.size() * 4));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
    SDL_GL_SwapWindow(scene_.windows.window->Native());
  }

 private:
  Scene& scene_;
  std::vector<float> positions_;
  std::vector<uint32_t> colours_;
};

void BM_DrawServerOverPlainGlRects(benchmark::State& state) {
  DrawAgainstPlainGl<Scene, PlainGl>(state, kRects, QueueRects, "rects_per_second");
}
BENCHMARK(BM_DrawServerOverPlainGlRects)->Iterations(2 * kFrames)->Unit(benchmark::kMillisecond);

void BM_DrawServerLines(benchmark::State& state) {
  Scene scene;
  if (!OpenedOrSkipped(scene, state)) return;
  state.counters["lines_per_second"] = kRects * FramesPerSecond(state, [&] { scene.Frame(QueueLines); });
}
BENCHMARK(BM_DrawServerLines)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_DrawServerPolyLines(benchmark::State& state) {
  Scene scene;
  if (!OpenedOrSkipped(scene, state)) return;
  const double fps = FramesPerSecond(state, [&] { scene.Frame(QueuePolyLines); });
  state.counters["poly_line_points_per_second"] = kPolyLines * kPolyLinePoints * fps;
}
BENCHMARK(BM_DrawServerPolyLines)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace
