// Rippling and swaying pictures drawn on a real offscreen device and read back: a rippling
// picture's edges at two times where the wave formula puts its vertices, through the hook
// and through the offscreen grid; nested rippling pictures; a swaying picture at two times;
// the grid's cells for sizes and cell sides; pictures without a size.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/game_module.h"
#include "game/pictures/moving_pictures.h"
#include "platform/system/clock.h"
#include "render/draw/draw_server.h"
#include "render/render_fixture.h"
#include "support/fake_draw.h"
#include "support/gpu_fixture.h"
#include "support/log_capture.h"
#include "support/sprite_file_builder.h"
#include "window/window_module.h"

namespace {

// Colours are ARGB: opaque red and opaque green.
constexpr uint32_t kRed = 0xffff0000;
constexpr uint32_t kGreen = 0xff00ff00;
// The clock counts a million ticks per second, so Frame(2.0) sets g_ticks to 2000000.
constexpr int64_t kTicksPerSecond = 1000000;
int64_t g_ticks = 0;
// SetUp installs this as the platform counter, so the pictures read their time from g_ticks.
int64_t FakeCounter() { return g_ticks; }

// Where the wave puts a vertex's x: axis (1, 0), no fade.
float RippledX(float x, float amplitude, float frequency, float t) {
  // For x 15.5, amplitude 4 and frequency 1 at t 0, sin(62) is about -0.74, so the vertex moves to
  // about 12.54. The amplitude scales both the phase along x and the size of the shift.
  return x + std::sin(amplitude * x + frequency * t) * amplitude;
}

// 32 x 16, red above green.
TestSpriteFrame Halves() {
  // Rows 0 to 7 are red and rows 8 to 15 green, so a picture drawn upside down would show green on
  // top.
  TestSpriteFrame frame = SolidSpriteFrame(32, 16, kRed, 32);
  frame.colour = [](int, int y) { return y < 8 ? kRed : kGreen; };
  return frame;
}

class MovingPictures : public MediaRenderTest {
 protected:
  void WriteMedia() override {
    // The pond pack's frames by index: 0 is 32 by 16 red, 1 is 8 by 8 green, 2 is 8 by 32 red and
    // 3 is the red-over-green halves. The tests choose them by these indices.
    folder_.WriteFile("media/pond.tspr", BuildSpritePack({SolidSpriteFrame(32, 16, kRed, 32),
                                                          SolidSpriteFrame(8, 8, kGreen, 8),
                                                          SolidSpriteFrame(8, 32, kRed, 32), Halves()}));
  }
  void SetUp() override {
    platform::SetCounterSource(&FakeCounter, kTicksPerSecond);
    // Time starts at zero for every test.
    g_ticks = 0;
    MediaRenderTest::SetUp();
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
    RegisterWindowClasses();
    RegisterGameModule();
    g_window_interface = windows_.get();
    draw_ = std::make_unique<JDrawServer>();
    draw_->Init();
    root_ = new JWidget;
    root_->SetExtents({0, 0, kWidth, kHeight});
    Keep(root_);
  }
  void TearDown() override {
    root_->RemoveAllChildren();
    draw_.reset();
    MediaRenderTest::TearDown();
    platform::SetCounterSource(nullptr, 0);
  }
  template <class T>
  T* Add(const char* class_name, JObject* parent, const Rect& extents, int32_t frame) {
    // A negative frame gives an empty pack name, so the picture draws no sprite of its own.
    auto* picture = static_cast<T*>(Registry().CreateObject(class_name));
    picture->SetExtents(extents);
    picture->SetSkinPack(frame >= 0 ? "pond" : "");
    picture->SetSkinFrame(frame);
    picture->SetMemberText("FilterFont", "false");
    parent->AddChild(picture);
    return picture;
  }
  void Frame(double seconds) {
    // Each frame sets the clock first, clears to black and flushes the draw server so that the
    // pixels read back are complete.
    g_ticks = static_cast<int64_t>(seconds * kTicksPerSecond);
    server_->Clear(0xff000000);
    root_->RenderTree();
    draw_->Flush();
  }
  // A red or green channel above half counts as lit, so the black clear never does.
  bool Lit(int x, int y) { return ((ReadPixel(x, y) >> 16) & 0xff) > 0x80 || ((ReadPixel(x, y) >> 8) & 0xff) > 0x80; }
  // The row shows colour from just inside left to just inside right, and none just outside.
  void ExpectSpan(float left, float right, int y, const std::string& what) {
    // One pixel of margin on each side leaves room for blending at the edge. For a left edge of
    // 13.04 and a right edge of 51.99, pixels 14 and 50 must be lit and pixels 12 and 52 dark.
    const int in_left = static_cast<int>(std::floor(left)) + 1, out_left = static_cast<int>(std::floor(left)) - 1;
    const int in_right = static_cast<int>(std::ceil(right)) - 2, out_right = static_cast<int>(std::ceil(right));
    EXPECT_TRUE(Lit(in_left, y)) << what << ": inside the left edge " << left << " at " << in_left;
    EXPECT_FALSE(Lit(out_left, y)) << what << ": outside the left edge " << left << " at " << out_left;
    EXPECT_TRUE(Lit(in_right, y)) << what << ": inside the right edge " << right << " at " << in_right;
    EXPECT_FALSE(Lit(out_right, y)) << what << ": outside the right edge " << right << " at " << out_right;
  }

  std::unique_ptr<JDrawServer> draw_;
  JWidget* root_ = nullptr;
};

}  // namespace

TEST_F(MovingPictures, RipplingSpriteCornersFollowTheWaveAtTwoTimes) {
  // Frame 0, solid red, covers x 16 to 48 and y 16 to 32.
  auto* pond = Add<JRipplePicture>("ripplepicture", root_, {16, 16, 32, 16}, 0);
  pond->amplitude_ = 4;
  pond->frequency_ = 1;
  root_->InitTree();
  float lefts[2] = {};
  // Half a turn later the sine changes sign: at t = π the left edge moves from about 13.04 to
  // about 18.96.
  const double times[2] = {0.0, 3.1415927};
  for (int i = 0; i < 2; ++i) {
    Frame(times[i]);
    // The sprite's corners reach the hook half a pixel up and left of their pixels.
    const auto t = static_cast<float>(times[i]);
    lefts[i] = RippledX(15.5f, 4, 1, t) + 0.5f;
    ExpectSpan(lefts[i], RippledX(47.5f, 4, 1, t) + 0.5f, 24, "at " + std::to_string(times[i]) + " s");
  }
  EXPECT_GT(std::fabs(lefts[1] - lefts[0]), 4.0f) << "the edges move between the two times";
  // Every hook taken while drawing has been given back.
  EXPECT_EQ(picture_hooks::Depth(), 0);
}

TEST_F(MovingPictures, OffscreenPictureIsDrawnAsARippledGridWhereItStands) {
  // Frame 3 is the red-over-green sprite. With amplitude 0 the grid first draws it still, so its
  // placement and orientation can be checked.
  auto* pond = Add<JRipplePicture>("ripplepicture", root_, {16, 16, 32, 16}, 3);
  pond->offscreen_ = true;
  pond->cell_side_ = 8;
  pond->amplitude_ = 0;
  root_->InitTree();
  // InitTree gives an offscreen picture its render target.
  ASSERT_GE(pond->GetTarget(), 0);
  Frame(0);
  ExpectSpan(16, 48, 28, "still");
  EXPECT_FALSE(Lit(30, 14)) << "nothing above it";
  EXPECT_TRUE(ColourNear(ReadPixel(30, 18), kRed, 8)) << "the right way up";
  EXPECT_TRUE(ColourNear(ReadPixel(30, 29), kGreen, 8));
  // 32/8 = 4 columns by 16/8 = 2 rows, with 4 vertices per cell, gives 32.
  EXPECT_EQ(pond->Grid().size(), 4u * 2 * 4);

  pond->amplitude_ = 3;
  pond->frequency_ = 2;
  for (double seconds : {0.5, 2.0}) {
    Frame(seconds);
    const auto t = static_cast<float>(seconds);
    // Here the grid's edge vertices sit on whole pixels 16 and 48, without the half-pixel shift of
    // the hook path.
    ExpectSpan(RippledX(16, 3, 2, t), RippledX(48, 3, 2, t), 28, "at " + std::to_string(seconds) + " s");
  }

  // Drawing through the offscreen target must restore both this narrowed viewport and the default
  // target, which reads as -1.
  server_->SetViewport({0, 0, 40, 30});
  root_->RenderTree();
  EXPECT_EQ(server_->GetViewport(), (Rect{0, 0, 40, 30})) << "the viewport is set back with the target";
  EXPECT_EQ(server_->GetRenderTarget(nullptr), -1);
}

TEST_F(MovingPictures, AGridThatCannotBeBufferedIsLoggedOnce) {
  auto* pond = Add<JRipplePicture>("ripplepicture", root_, {16, 16, 32, 16}, 0);
  pond->SetName("pond");
  pond->offscreen_ = true;
  root_->InitTree();
  // With the dynamic vertex buffer released, the grid has nowhere to go.
  server_->ReleaseVertexBuffer(server_->FindVertexBuffer("DrawSystemDynamic"));
  LogCapture log;
  Frame(0);
  Frame(1);
  int failures = 0;
  // Counts the lines that name the picture's path, so a repeat on the second frame would show as
  // 2.
  for (const std::string& line : log.Messages()) failures += line.find("JRipplePicture at path <") != std::string::npos;
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(log.Contains("pond>: Could not put its 4 grid vertices"));
  EXPECT_FALSE(Lit(30, 24)) << "nothing is drawn from a buffer that does not hold the grid";
}

TEST_F(MovingPictures, NestedRipplesEachKeepTheirOwnWave) {
  // The outer picture has no sprite and covers the whole target; its only effect is the wave on
  // what is drawn inside it.
  auto* outer = Add<JRipplePicture>("ripplepicture", root_, {0, 0, kWidth, kHeight}, -1);
  outer->amplitude_ = 4;
  outer->frequency_ = 1;
  auto* inner = Add<JRipplePicture>("ripplepicture", outer, {4, 4, 8, 8}, 1);
  inner->amplitude_ = 0;  // holds its square still
  Add<JPicture>("picture", outer, {16, 24, 32, 16}, 0);  // drawn after the inner one ends
  root_->InitTree();
  Frame(0);
  // Lit inside the inner square, which spans 4 to 12, at both corners, and dark just outside it on
  // row 8.
  EXPECT_TRUE(Lit(5, 5) && Lit(11, 11)) << "the inner picture's own wave, not the outer one";
  EXPECT_FALSE(Lit(3, 8) || Lit(12, 8));
  // The plain picture at y 24 to 40 comes after the inner picture ends, so the outer wave at t 0
  // applies to it again.
  ExpectSpan(RippledX(15.5f, 4, 1, 0) + 0.5f, RippledX(47.5f, 4, 1, 0) + 0.5f, 32,
             "the outer wave after the inner picture");
  EXPECT_EQ(picture_hooks::Depth(), 0);
}

TEST_F(MovingPictures, SwayingPictureTurnsAboutItsPivotAtTwoTimes) {
  // Frame 2 is 8 by 32, at x 16 to 24 and y 8 to 40, so the pivot at (0.5, 1) is the point (20,
  // 40).
  auto* plant = Add<JSwayPicture>("swaypicture", root_, {16, 8, 8, 32}, 2);
  plant->pivot_ = {0.5f, 1.0f};  // the foot of the stem
  plant->amplitude_ = 0.7f;
  plant->frequency_ = 1;
  root_->InitTree();
  const Vec2 pivot{20, 40}, top{20, 12};  // a point near the top of the stem
  for (double seconds : {0.0, 3.1415927 / 2}) {
    Frame(seconds);
    // The expected angle is sin(t) × 0.49 radians: 0 at t 0 and 0.49 at t π/2, where the point
    // (20, 12) turns to about (33.2, 15.3).
    const float angle = std::sin(static_cast<float>(seconds)) * 0.49f;
    const Vec2 d = top - pivot;
    const Vec2 turned = pivot + Vec2{d.x * std::cos(angle) - d.y * std::sin(angle),
                                     d.x * std::sin(angle) + d.y * std::cos(angle)};
    EXPECT_TRUE(Lit(static_cast<int>(turned.x), static_cast<int>(turned.y)))
        << "at " << seconds << " s the top is at " << turned.x << "," << turned.y;
    // At t 0 the angle is 0 and the upright place is still drawn, so this check is skipped.
    if (angle != 0) {
      EXPECT_FALSE(Lit(20, 12)) << "it left its upright place";
    }
    // Two pixels above the pivot, the foot barely moves at either angle.
    EXPECT_TRUE(Lit(20, 38)) << "the foot stays";
  }
}

TEST_F(MovingPictures, GridCellsForSizesAndCellSides) {
  auto* pond = Add<JRipplePicture>("ripplepicture", root_, {0, 0, 0, 0}, 0);
  struct Case {
    float width, height, side;
    size_t vertices;
  };
  const float nan = std::nanf("");
  // Each cell has four vertices. 256×128 by 64 is 4×2 cells, and 100×100 by 30 is 3×3, stretched
  // to reach 100. A 30×20 picture smaller than one side is a single cell. A zero, negative, NaN or
  // tiny side gives 64×64 cells, and 5000 wide by 16 is held to 64 columns and one row.
  const Case cases[] = {
      {256, 128, 64, 32},  {100, 100, 30, 36},       {30, 20, 64, 4},           {256, 128, 0, 64 * 64 * 4},
      {256, 128, -5, 64 * 64 * 4}, {256, 128, nan, 64 * 64 * 4}, {256, 128, 1e-30f, 64 * 64 * 4}, {5000, 8, 16, 64 * 1 * 4},
  };
  for (const Case& c : cases) {
    pond->cell_side_ = c.side;
    // The last two arguments are the far texture coordinates, which the last vertex carries.
    pond->BuildGrid({10, 20, c.width, c.height}, 0.5f, 0.25f);
    const std::vector<VertexXYZWDSUV>& grid = pond->Grid();
    ASSERT_EQ(grid.size(), c.vertices) << c.width << "x" << c.height << " by " << c.side;
    const VertexXYZWDSUV& first = grid.front();
    const VertexXYZWDSUV& last = grid.back();
    EXPECT_EQ(first.x, 10.0f);
    EXPECT_EQ(first.y, 20.0f);
    EXPECT_NEAR(last.x, 10 + c.width, 1e-3f) << "the cells span the picture";
    EXPECT_NEAR(last.y, 20 + c.height, 1e-3f);
    EXPECT_EQ(last.u, 0.5f);
    EXPECT_EQ(last.v, 0.25f);
    // The inner vertices stay finite even for a NaN side.
    EXPECT_TRUE(std::isfinite(grid[1].x) && std::isfinite(grid[2].y));
  }
  // The quads in the order the quad list draws them: top-left, top-right, bottom-left, bottom-right.
  pond->cell_side_ = 64;
  // 128 by 64 with side 64 is two cells, so the first four vertices are the corners of the first
  // cell.
  pond->BuildGrid({0, 0, 128, 64}, 1, 1);
  const std::vector<VertexXYZWDSUV>& grid = pond->Grid();
  const float corners[4][2] = {{0, 0}, {64, 0}, {0, 64}, {64, 64}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(grid[static_cast<size_t>(i)].x, corners[i][0]) << i;
    EXPECT_EQ(grid[static_cast<size_t>(i)].y, corners[i][1]) << i;
  }
}

TEST_F(MovingPictures, PicturesWithoutASizeMoveVerticesByFiniteAmounts) {
  // Zero-size pictures with fade on and no sprite must still move vertices by finite amounts.
  auto* pond = Add<JRipplePicture>("ripplepicture", root_, {10, 10, 0, 0}, -1);
  auto* plant = Add<JSwayPicture>("swaypicture", root_, {10, 10, 0, 0}, -1);
  pond->fade_ = plant->fade_ = 1;
  plant->amplitude_ = 1;
  root_->InitTree();
  // One second on the fake clock.
  g_ticks = kTicksPerSecond;
  for (VertexDisplacer* picture : {static_cast<VertexDisplacer*>(pond), static_cast<VertexDisplacer*>(plant)}) {
    VertexXYZWDSUV vertices[2] = {{10, 10, 0, 1, 0, 0, 0, 0}, {20, 12, 0, 1, 0, 0, 0, 0}};
    picture->Displace(vertices, 2);
    for (const VertexXYZWDSUV& v : vertices) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  }
}

TEST_F(MovingPictures, StillWithoutAmplitude) {
  auto* pond = Add<JRipplePicture>("ripplepicture", root_, {16, 16, 32, 16}, 0);
  auto* plant = Add<JSwayPicture>("swaypicture", root_, {16, 16, 32, 16}, 0);
  // With no amplitude, displacement leaves a vertex exactly where it was at any time.
  pond->amplitude_ = plant->amplitude_ = 0;
  root_->InitTree();
  for (double seconds : {0.3, 1.7}) {
    g_ticks = static_cast<int64_t>(seconds * kTicksPerSecond);
    for (VertexDisplacer* picture : {static_cast<VertexDisplacer*>(pond), static_cast<VertexDisplacer*>(plant)}) {
      VertexXYZWDSUV v{17.5f, 30.25f, 0, 1, 0, 0, 0, 0};
      picture->Displace(&v, 1);
      EXPECT_EQ(v.x, 17.5f);
      EXPECT_EQ(v.y, 30.25f);
    }
  }
}

namespace {

// The pictures' hook calls against a recording draw server.
class PictureGizmos : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterWindowClasses();
    RegisterGameModule();
    // The recording draw server maps pond to id 2 and quest_base to id 4, and these ids appear in
    // the recorded sprite calls.
    draw.packs = {{"pond", 2}, {"quest_base", 4}};
    draw.frame_widths[2] = draw.frame_heights[2] = 8;
  }
  // The hook changes and sprites the draw server heard.
  std::vector<std::string> Heard() const {
    std::vector<std::string> out;
    for (const std::string& call : draw.Calls()) {
      // rfind at position 0 is a prefix test, so DrawSpriteAt is kept along with DrawSprite.
      if (call.rfind("SetVertexHook", 0) == 0 || call.rfind("DrawSprite", 0) == 0) out.push_back(call);
    }
    return out;
  }

  FakeDraw draw;
};

}  // namespace

TEST_F(PictureGizmos, BoundsAreDrawnWithoutTakingTheHookTwice) {
  for (const char* class_name : {"ripplepicture", "swaypicture"}) {
    auto* picture = static_cast<JPicture*>(Registry().CreateObject(class_name));
    Keep(picture);
    picture->SetExtents({10, 20, 8, 8});
    picture->SetSkinPack("pond");
    picture->SetSkinFrame(0);
    picture->SetDrawBounds(true);
    // The calls are cleared each round, so after the loop only the sway picture's calls remain.
    draw.calls.clear();
    picture->RenderTree();
    EXPECT_EQ(picture_hooks::Depth(), 0) << class_name;
    const std::vector<std::string> heard = Heard();
    ASSERT_FALSE(heard.empty());
    // Each picture takes the hook first and gives it back last.
    EXPECT_EQ(heard.front(), "SetVertexHook 1") << class_name;
    EXPECT_EQ(heard.back(), "SetVertexHook 0") << class_name;
  }
  // The sway's marker is drawn with the hook off, which comes back for the children after it.
  const std::vector<std::string> heard = Heard();
  // The sway turns the hook on for its sprite, off for the marker drawn from pack 4, then on again
  // and off at the end.
  EXPECT_EQ(heard, (std::vector<std::string>{"SetVertexHook 1", "DrawSprite 10 20 8 8 2 0 ffffffff 0 0",
                                             "SetVertexHook 0", "DrawSpriteAt 10 20 4 0 ffffffff 0 0",
                                             "SetVertexHook 1", "SetVertexHook 0"}));
}
