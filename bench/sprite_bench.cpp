// 10,000 sprites a frame at 800x600 from two bundled packs through DrawInterface (the atlas
// warm: every tile placed before the run), beside the same textured quads drawn by plain GL
// from one texture and one client array filled each frame. The two ways take turns frame by
// frame in one loop, each timed in the thread's processor time; prints sprites per second
// for both and the draw server's share of the plain rate (the goal is 0.9 or more). The
// sprites are 6x6 pixels, so the software rasteriser's fill does not hide the cost of
// queueing, sorting and submitting. Also characters per second through DrawText.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/draw_bench_scene.h"
#include "platform/system/random.h"

namespace {

constexpr int kSprites = 10000;
constexpr int kFrames = 100;
constexpr int kTextLines = 100;
constexpr const char* kLine = "The quick brown fox jumps over the lazy dog, twice.";
constexpr int kSide = 6;  // the handle frames of both packs are 6x6

struct Sprite {
  float x, y;
  int32_t pack;
  uint32_t argb;
};

struct Scene : DrawBenchScene {
  std::vector<Sprite> sprites;
  int32_t font = -1;

  bool Open() {
    if (!DrawBenchScene::Open()) return false;
    const int32_t packs[2] = {draw->LoadSpritePack("sys_gizmos", nullptr, false),
                              draw->LoadSpritePack("quest_base", nullptr, false)};
    font = draw->LoadSpritePack("font_system", nullptr, false);
    if (packs[0] < 0 || packs[1] < 0 || font < 0) return false;
    platform::SeedRandom(7);
    for (int i = 0; i < kSprites; ++i) {
      const float x = static_cast<float>(platform::Random() % (kWidth - kSide));
      const float y = static_cast<float>(platform::Random() % (kHeight - kSide));
      const uint32_t c = 0xc0000000u | (static_cast<uint32_t>(platform::Random()) * 2654435761u >> 8);
      sprites.push_back({x, y, packs[i % 2], c});
    }
    Frame(QueueSprites);  // warms the atlas: every tile is placed once
    Frame(QueueText);
    return true;
  }
  static void QueueSprites(Scene& scene) {
    for (const Sprite& s : scene.sprites) scene.draw->DrawSpriteAt(s.x, s.y, s.pack, 1, s.argb, 0.0f, false);
  }
  static void QueueText(Scene& scene) {
    for (int line = 0; line < kTextLines; ++line) {
      scene.draw->DrawText(4, line * 6, scene.font, kLine, 0xffffffffu, -1.0f, -1, 0);
    }
  }
  void Frame(void (*queue)(Scene&)) {
    DrawBenchScene::Frame([&] { queue(*this); });
  }
};

// The same quads by hand: one 6x6 texture, one client array of positions, texture
// coordinates and colours filled every frame, drawn with blending and the texture modulated.
class PlainGl {
 public:
  explicit PlainGl(Scene& scene) : scene_(scene) {
    positions_.resize(scene.sprites.size() * 8);
    uvs_.resize(scene.sprites.size() * 8);
    colours_.resize(scene.sprites.size() * 4);
    const std::vector<uint32_t> texels(kSide * kSide, 0xffffffffu);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  ~PlainGl() { glDeleteTextures(1, &texture_); }

  void Frame() {
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    BeginPlainGlFrame(Scene::kWidth, Scene::kHeight);
    float* p = positions_.data();
    float* t = uvs_.data();
    uint32_t* c = colours_.data();
    for (const Sprite& s : scene_.sprites) {
      const float x0 = s.x, y0 = s.y, x1 = x0 + kSide, y1 = y0 + kSide;
      const float corners[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
      const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
      for (int i = 0; i < 8; ++i) *p++ = corners[i], *t++ = uv[i];
      const uint32_t colour = GlColourBytes(s.argb);
      for (int i = 0; i < 4; ++i) *c++ = colour;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, positions_.data());
    glTexCoordPointer(2, GL_FLOAT, 0, uvs_.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours_.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(scene_.sprites.size() * 4));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
    SDL_GL_SwapWindow(scene_.windows.window->Native());
  }

 private:
  Scene& scene_;
  GLuint texture_ = 0;
  std::vector<float> positions_, uvs_;
  std::vector<uint32_t> colours_;
};

void BM_DrawServerOverPlainGlSprites(benchmark::State& state) {
  DrawAgainstPlainGl<Scene, PlainGl>(state, kSprites, Scene::QueueSprites, "sprites_per_second");
}
BENCHMARK(BM_DrawServerOverPlainGlSprites)->Iterations(2 * kFrames)->Unit(benchmark::kMillisecond);

void BM_DrawServerText(benchmark::State& state) {
  Scene scene;
  if (!OpenedOrSkipped(scene, state)) return;
  const double fps = FramesPerSecond(state, [&] { scene.Frame(Scene::QueueText); });
  state.counters["characters_per_second"] = fps * kTextLines * static_cast<double>(std::strlen(kLine));
}
BENCHMARK(BM_DrawServerText)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace
