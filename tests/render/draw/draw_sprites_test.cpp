// Sprites and text drawn by the draw server on a real device and read back pixel by pixel,
// from sprite packs written into the media folder: placement by hotspot, stretching,
// rotation, mirroring, tiling, text against its measured width, atlas eviction, a device
// reset, the pixel memory wrapping, and the frame and pixel queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "render/draw/draw_server.h"
#include "render/render_fixture.h"
#include "render/sprites/sprite_probe.h"
#include "support/gpu_fixture.h"
#include "support/log_capture.h"
#include "support/sprite_file_builder.h"

namespace {

constexpr uint32_t kBlack = 0xff000000;
constexpr uint32_t kRed = 0xffff0000;
constexpr uint32_t kGreen = 0xff00ff00;
constexpr uint32_t kWhite = 0xffffffff;

using Points = std::initializer_list<std::pair<int, int>>;

// A font whose frame i (character 32 + i) is 6 pixels high and 2 + i % 3 wide.
TestSpriteFrame FontFrame(int i) { return SolidSpriteFrame(static_cast<uint16_t>(2 + i % 3), 6, kWhite, 8); }

class DrawSprites : public MediaRenderTest {
 protected:
  void WriteMedia() override {
    TestSpriteFrame spot = SolidSpriteFrame(8, 6, kRed, 8);
    spot.hotspot_x = 2, spot.hotspot_y = 3;
    TestSpriteFrame halves = SolidSpriteFrame(8, 4, kRed, 8);  // left half red, right half green
    halves.colour = [](int x, int) { return x < 4 ? kRed : kGreen; };
    TestSpriteFrame bar = SolidSpriteFrame(8, 2, kRed, 8);
    TestSpriteFrame corner = SolidSpriteFrame(4, 4, kRed, 4);  // a green top-left pixel
    corner.colour = [](int x, int y) { return x == 0 && y == 0 ? kGreen : kRed; };
    TestSpriteFrame overlay = SolidSpriteFrame(4, 4, kGreen, 4);
    overlay.flags = 0x2;
    TestSpriteFrame nibbles = SolidSpriteFrame(4, 4, 0xf0a5, 4);  // A 15, R 0, G 10, B 5
    nibbles.format = 0;
    TestSpriteFrame bordered = SolidSpriteFrame(30, 30, kRed, 30);
    bordered.flags = 0x1;
    bordered.colour = [](int x, int y) { return x < 0 || y < 0 || x >= 30 || y >= 30 ? kWhite : kRed; };
    Pack("shapes", {spot, halves, bar, corner, overlay, nibbles, bordered});
    std::vector<TestSpriteFrame> font;
    for (int i = 0; i < 130; ++i) font.push_back(FontFrame(i));
    Pack("font_system", font);
    std::vector<TestSpriteFrame> wide;  // frames of a whole page each
    for (uint32_t c : {kRed, kGreen, 0xff0000ffu, kWhite}) wide.push_back(SolidSpriteFrame(256, 256, c, 256));
    Pack("pages", wide);
    Pack("little_a", {SolidSpriteFrame(8, 8, kRed, 8)});
    Pack("little_b", {SolidSpriteFrame(8, 8, kGreen, 8)});
    Pack("pinned", {nibbles});
    Pack("flat", {SolidSpriteFrame(0, 0, kRed, 8), SolidSpriteFrame(4, 4, kRed, 4)});
    Pack("grey", {SolidSpriteFrame(4, 4, 0xff303030, 4)});
  }
  void Pack(const std::string& name, const std::vector<TestSpriteFrame>& frames) {
    folder_.WriteFile("media/" + name + ".tspr", BuildSpritePack(frames));
  }
  void Start(int32_t pages = 64, int32_t pages_16_bit = 32, int32_t pixel_memory = 0x8000000) {
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
    draw_ = std::make_unique<JDrawServer>();
    draw_->SetAtlasPageCounts(pages, pages_16_bit);
    draw_->SetPixelMemorySize(pixel_memory);
    draw_->Init();
    server_->Clear(kBlack);
  }
  void TearDown() override {
    draw_.reset();
    MediaRenderTest::TearDown();
  }
  void Expect(uint32_t colour, Points points, const char* what) {
    for (auto [x, y] : points) EXPECT_TRUE(ColourNear(ReadPixel(x, y), colour)) << what << " at " << x << "," << y;
  }
  void DrawAndFlush(const std::function<void()>& draw) {
    server_->Clear(kBlack);
    draw();
    draw_->Flush();
  }

  std::unique_ptr<JDrawServer> draw_;
};

TEST_F(DrawSprites, FramesLandWhereTheyArePlaced) {
  Start();
  const int32_t shapes = draw_->LoadSpritePack("shapes", nullptr, false);
  ASSERT_GE(shapes, 0);

  DrawAndFlush([&] { draw_->DrawSpriteAt(20, 20, shapes, 0, kWhite, 0, false); });  // hotspot (2, 3)
  Expect(kRed, {{18, 17}, {25, 22}, {21, 20}}, "hotspot");
  Expect(kBlack, {{17, 17}, {26, 20}, {20, 16}, {20, 23}}, "hotspot");

  DrawAndFlush([&] { draw_->DrawSprite(Rect{10, 10, 16, 12}, shapes, 2, kWhite, 0, false); });  // 8 x 2 stretched
  Expect(kRed, {{10, 10}, {25, 21}}, "stretched");
  Expect(kBlack, {{9, 10}, {26, 15}, {15, 22}}, "stretched");

  // Turned a quarter about its top-left corner: the 8 x 2 bar stands down and to the left.
  DrawAndFlush([&] { draw_->DrawSpriteAt(30, 10, shapes, 2, kWhite, 3.1415927f / 2, false); });
  Expect(kRed, {{28, 10}, {29, 17}}, "rotated");
  Expect(kBlack, {{30, 12}, {28, 18}, {27, 12}, {28, 9}}, "rotated");

  // Mirrored about the hotspot's vertical line: red (the frame's left) now lies right.
  DrawAndFlush([&] { draw_->DrawSpriteAt(30, 10, shapes, 1, kWhite, 0, true); });
  Expect(kRed, {{26, 10}, {29, 13}}, "mirrored");
  Expect(kGreen, {{22, 10}, {25, 13}}, "mirrored");
  Expect(kBlack, {{30, 10}, {21, 10}}, "mirrored");

  // A 3-D sprite placed by a matrix from frame pixels to clip space: the frame fills it all.
  server_->SetView(Mat4::Identity());
  server_->SetProjection(Mat4::Identity());
  Mat4 place;
  place.m[0][0] = 2.0f / 8, place.m[1][1] = -2.0f / 2, place.m[3][0] = -1, place.m[3][1] = 1, place.m[3][2] = 0.5f;
  DrawAndFlush([&] { draw_->DrawSprite3D(place, shapes, 2, kWhite); });
  Expect(kRed, {{1, 1}, {62, 46}}, "matrix");
}

TEST_F(DrawSprites, TilingRepeatsTheFrameInsideTheArea) {
  Start();
  const int32_t shapes = draw_->LoadSpritePack("shapes", nullptr, false);
  const Rect viewport = server_->GetViewport();
  DrawAndFlush([&] { draw_->DrawTiled(Rect{8, 8, 10, 6}, shapes, 3, kWhite); });
  Expect(kGreen, {{8, 8}, {12, 8}, {16, 12}}, "tiled");
  Expect(kRed, {{9, 9}, {17, 13}}, "tiled");
  Expect(kBlack, {{18, 8}, {8, 14}, {7, 8}}, "tiled");
  EXPECT_EQ(server_->GetViewport(), viewport);
  // Narrower than one frame: one column, clipped.
  DrawAndFlush([&] { draw_->DrawTiled(Rect{30, 8, 2, 4}, shapes, 3, kWhite); });
  Expect(kGreen, {{30, 8}}, "narrow");
  Expect(kBlack, {{32, 8}}, "narrow");
  // What was queued before is not clipped to the tiled area (a slider's thumb cap, then its
  // tiled middle).
  DrawAndFlush([&] {
    draw_->DrawSpriteAt(40, 20, shapes, 2, kWhite, 0, false);
    draw_->DrawTiled(Rect{8, 8, 10, 6}, shapes, 3, kWhite);
  });
  Expect(kRed, {{40, 20}, {47, 21}}, "queued before the tiles");
}

// Each state flag reaches the pixels through the preset its key chooses (the bundled ones).
TEST_F(DrawSprites, StateFlagsDrawThroughTheirPresets) {
  Start();
  const int32_t grey = draw_->LoadSpritePack("grey", nullptr, false);
  const int32_t shapes = draw_->LoadSpritePack("shapes", nullptr, false);
  const int32_t green = draw_->LoadSpritePack("little_b", nullptr, false);
  using Flag = void (JDrawServer::*)(bool);
  const struct {
    const char* what;
    Flag flag;
    uint32_t background, expected;
  } blends[] = {
      {"plain", nullptr, 0xff202020, 0xff303030},
      {"additive", &JDrawServer::SetAdditive, 0xff202020, 0xff505050},
      {"modulate 2x", &JDrawServer::SetModulate2x, kBlack, 0xff606060},
      {"modulate 4x", &JDrawServer::SetModulate4x, kBlack, 0xffc0c0c0},
  };
  const auto with = [&](Flag flag, bool on, const std::function<void()>& draw) {
    if (flag) (draw_.get()->*flag)(on);
    draw();
    draw_->Flush();
    if (flag) (draw_.get()->*flag)(!on);
  };
  for (const auto& c : blends) {
    server_->Clear(c.background);
    with(c.flag, true, [&] { draw_->DrawSpriteAt(10, 10, grey, 0, kWhite, 0, false); });
    Expect(c.expected, {{10, 10}, {13, 13}}, c.what);
  }

  // Magnified 8 times, red turning green at texel 4: a filtered pixel just left of the seam
  // takes some green.
  const auto green_left_of_seam = [&](bool linear) {
    server_->Clear(kBlack);
    with(&JDrawServer::SetLinearFilter, linear, [&] { draw_->DrawSprite(Rect{0, 8, 64, 32}, shapes, 1, kWhite, 0, false); });
    return (ReadPixel(29, 20) >> 8) & 0xff;
  };
  EXPECT_EQ(green_left_of_seam(false), 0u) << "point sampled";
  EXPECT_GT(green_left_of_seam(true), 0x20u) << "linear filter";

  // The inset pulls the texture half a texel in from each edge: the green corner texel,
  // magnified 4 times, covers fewer pixels.
  const auto green_in_top_row = [&](bool inset) {
    server_->Clear(kBlack);
    with(&JDrawServer::SetHalfTexelInset, inset, [&] { draw_->DrawSprite(Rect{40, 8, 16, 16}, shapes, 3, kWhite, 0, false); });
    int count = 0;
    for (int x = 40; x < 56; ++x) count += ColourNear(ReadPixel(x, 9), kGreen) ? 1 : 0;
    return count;
  };
  EXPECT_LT(green_in_top_row(true), green_in_top_row(false)) << "half-texel inset";

  // A near red sprite, then a far green one, both filling the view: the far one is hidden
  // only when the near one wrote its depth and the far one is depth tested.
  server_->SetView(Mat4::Identity());
  server_->SetProjection(Mat4::Identity());
  const auto place = [](float z, float height) {
    Mat4 m;
    m.m[0][0] = 2.0f / 8, m.m[1][1] = -2.0f / height, m.m[3][0] = -1, m.m[3][1] = 1, m.m[3][2] = z;
    return m;
  };
  const struct {
    const char* what;
    bool near_writes, far_tested;
    uint32_t expected;
  } depths[] = {{"tested against the near depth", true, true, kRed},
                {"not tested", true, false, kGreen},
                {"the near one wrote no depth", false, true, kGreen}};
  for (const auto& c : depths) {
    server_->Clear(kBlack);
    draw_->SetZTest(true);
    with(&JDrawServer::SetZWrite, c.near_writes, [&] { draw_->DrawSprite3D(place(0.2f, 2), shapes, 2, kWhite); });
    draw_->SetZWrite(true);
    with(&JDrawServer::SetZTest, c.far_tested, [&] { draw_->DrawSprite3D(place(0.8f, 8), green, 0, kWhite); });
    draw_->SetZTest(false);
    Expect(c.expected, {{32, 24}}, c.what);
  }
}

TEST_F(DrawSprites, TextIsAsWideAsMeasured) {
  Start();
  const int32_t font = draw_->LoadSpritePack("font_system", nullptr, false);
  struct Case {
    const char* text;
    float height;
    int32_t max_length, spacing, width;
  };
  // 'A' is frame 33 (2 + 0 = 2 wide), 'B' 34 (3), 'C' 35 (4); U+00A0 (UTF-8 C2 A0) is frame
  // 128 (4). A byte that forms no character, a character cut short by the length and one past
  // the font's frames (the euro sign) are skipped.
  const Case cases[] = {{"ABC", -1, -1, 0, 9},     {"ABC", -1, 2, 0, 5},     {"ABC", 12, -1, 0, 18},
                        {"A\nB", -1, -1, 0, 5},    {"ABC", -1, -1, 1, 12},    {"\xc2\xa0", -1, -1, 0, 4},
                        {"A\xa0" "B", -1, -1, 0, 5}, {"\xc2\xa0", -1, 1, 0, 0}, {"A\xe2\x82\xac", -1, -1, 0, 2},
                        {"ABC", -1, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(draw_->GetTextWidth(font, c.text, c.height, c.max_length, c.spacing), c.width) << c.text;
    DrawAndFlush([&] { draw_->DrawText(4, 20, font, c.text, kWhite, c.height, c.max_length, c.spacing); });
    if (c.width > 0) Expect(kWhite, {{4, 20}, {4 + c.width - 1 - (c.spacing > 0 ? c.spacing : 0), 20}}, c.text);
    Expect(kBlack, {{4 + c.width, 20}, {3, 20}}, c.text);
  }
  // Without a font both fall back to "font_system".
  EXPECT_EQ(draw_->GetTextWidth(-1, "AB", -1, -1, 0), 5);
}

TEST_F(DrawSprites, FullPagesAreEvictedAndDrawingGoesOn) {
  Start(2, 1);  // one page of each depth
  const int32_t pages = draw_->LoadSpritePack("pages", nullptr, false);
  ASSERT_GE(pages, 0);
  // Each frame fills the one 32-bit page: the second evicts the first after drawing it.
  DrawAndFlush([&] {
    draw_->DrawSprite(Rect{0, 0, 32, 48}, pages, 0, kWhite, 0, false);
    draw_->DrawSprite(Rect{32, 0, 32, 48}, pages, 1, kWhite, 0, false);
  });
  Expect(kRed, {{2, 2}, {30, 40}}, "first page");
  Expect(kGreen, {{34, 2}, {62, 40}}, "second page");
  DrawAndFlush([&] { draw_->DrawSprite(Rect{0, 0, 64, 48}, pages, 0, kWhite, 0, false); });
  Expect(kRed, {{2, 2}, {62, 40}}, "first again");
}

TEST_F(DrawSprites, ATileWithNoPageOfItsDepthIsNotDrawn) {
  Start(1, 1);  // a 16-bit page only
  const int32_t shapes = draw_->LoadSpritePack("shapes", nullptr, false);
  DrawAndFlush([&] { draw_->DrawSpriteAt(20, 20, shapes, 0, kWhite, 0, false); });
  Expect(kBlack, {{20, 20}}, "no 32-bit page");
  EXPECT_EQ(draw_->GetStat(kStatSpritesThisFrame), 0);
  DrawAndFlush([&] { draw_->DrawSpriteAt(20, 20, shapes, 5, kWhite, 0, false); });  // 16-bit
  Expect(0xff00aa55, {{20, 20}}, "16-bit page");
}

TEST_F(DrawSprites, AfterADeviceResetTheSamePixelsAreDrawn) {
  Start();
  const int32_t shapes = draw_->LoadSpritePack("shapes", nullptr, false);
  auto draw = [&] { draw_->DrawSpriteAt(20, 20, shapes, 1, kWhite, 0, false); };
  DrawAndFlush(draw);
  Expect(kRed, {{21, 21}}, "before");
  Expect(kGreen, {{25, 21}}, "before");
  const SpriteTile& tile = draw_->Pack(shapes)->frames[1].tiles[0];
  const uint32_t generation = tile.generation;
  server_->Device()->InjectLoss();
  server_->Present();
  EXPECT_FALSE(server_->CheckDevice());
  server_->Device()->InjectRecovery();
  EXPECT_FALSE(server_->CheckDevice());  // runs the reset and tells the draw server
  ASSERT_TRUE(server_->CheckDevice());
  for (const AtlasPage& page : draw_->Pages()) EXPECT_NE(page.generation, generation);
  DrawAndFlush(draw);
  EXPECT_NE(tile.generation, generation);  // uploaded again
  Expect(kRed, {{21, 21}}, "after");
  Expect(kGreen, {{25, 21}}, "after");
}

TEST_F(DrawSprites, AWrappedPixelMemoryIsReadAgainWhenDrawn) {
  Start(64, 32, 300);  // room for one 8 x 8 frame of 32-bit pixels
  const int32_t a = draw_->LoadSpritePack("little_a", nullptr, false);
  const int32_t b = draw_->LoadSpritePack("little_b", nullptr, false);
  ASSERT_GE(b, 0);
  EXPECT_EQ(draw_->Pack(a)->frames[0].pixels, nullptr);  // dropped by loading b
  EXPECT_EQ(draw_->GetStat(kStatPixelBytes), 256);
  DrawAndFlush([&] { draw_->DrawSpriteAt(4, 4, a, 0, kWhite, 0, false); });
  Expect(kRed, {{4, 4}, {11, 11}}, "reloaded");
  EXPECT_NE(draw_->Pack(a)->frames[0].pixels, nullptr);
  // A frame larger than the whole memory is refused, not written past it, and said once a
  // pack however often it is drawn.
  draw_.reset();
  Start(64, 32, 100);
  LogCapture log;
  const int32_t too_big = draw_->LoadSpritePack("little_a", nullptr, false);
  const int32_t also_too_big = draw_->LoadSpritePack("little_b", nullptr, false);
  EXPECT_EQ(draw_->Pack(too_big)->frames[0].pixels, nullptr);
  for (int frame = 0; frame < 5; ++frame) {
    DrawAndFlush([&] {
      draw_->DrawSpriteAt(4, 4, too_big, 0, kWhite, 0, false);
      draw_->DrawSpriteAt(20, 4, also_too_big, 0, kWhite, 0, false);
    });
  }
  Expect(kBlack, {{4, 4}, {20, 4}}, "too big");
  const std::vector<std::string> lines = log.Messages();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("does not fit the pixel memory") != line.npos; }),
            2)
      << ::testing::PrintToString(lines);
  EXPECT_TRUE(log.Contains("Sprite pack <little_a>: a frame of 64 pixels does not fit the pixel memory"));
  EXPECT_TRUE(log.Contains("Sprite pack <little_b>: a frame of 64 pixels does not fit the pixel memory"));
}

TEST_F(DrawSprites, PacksLoadOnceAndAnswerTheirQueries) {
  Start();
  const int32_t shapes = draw_->LoadSpritePack("shapes", nullptr, false);
  EXPECT_EQ(draw_->LoadSpritePack("SHAPES", nullptr, true), shapes);
  EXPECT_EQ(draw_->LoadSpritePack("missing", nullptr, false), -1);
  EXPECT_EQ(draw_->LoadSpritePack("", nullptr, false), -1);
  EXPECT_EQ(draw_->GetNumFrames(shapes), 7);
  EXPECT_EQ(draw_->GetFrameWidth(shapes, 0), 8);
  EXPECT_EQ(draw_->GetFrameHeight(shapes, 0), 6);
  EXPECT_EQ(draw_->GetFrameHotspot(shapes, 0), (Vec2{2, 3}));
  EXPECT_EQ(draw_->GetFrameRect(shapes, 1), (Rect{0, 0, 8, 4}));
  for (int32_t bad : {-1, 7}) {
    EXPECT_EQ(draw_->GetFrameWidth(shapes, bad), 0);
    EXPECT_EQ(draw_->GetFrameRect(shapes, bad), Rect{});
  }
  EXPECT_EQ(draw_->GetNumFrames(5), 0);
  // Pages: 0 to 31 are 16-bit, 32 to 63 32-bit, named by depth and number.
  ASSERT_EQ(draw_->Pages().size(), 64u);
  TextureDesc desc;
  ASSERT_TRUE(server_->GetTextureDesc(draw_->Pages()[0].texture, &desc));
  EXPECT_STREQ(desc.name, "spr16_000");
  ASSERT_TRUE(server_->GetTextureDesc(draw_->Pages()[32].texture, &desc));
  EXPECT_STREQ(desc.name, "spr32_032");
  EXPECT_EQ(desc.format, static_cast<uint32_t>(kPixelA8R8G8B8));
  // An overlay frame draws its base beneath it, counted as a call of its own.
  DrawAndFlush([&] { draw_->DrawSpriteAt(40, 40, shapes, 4, kWhite, 0, false); });
  EXPECT_EQ(draw_->GetStat(kStatSpritesThisFrame), 2);
}

TEST_F(DrawSprites, AnAlwaysCachedSixteenBitFrameIsConvertedToAThirtyTwoBitPage) {
  Start(64, 32, 300);
  const int32_t pinned = draw_->LoadSpritePack("pinned", nullptr, true);
  ASSERT_GE(pinned, 0);
  EXPECT_EQ(draw_->GetPixel(pinned, 0, Vec2{1, 1}), 0xff00aa55u);  // stored as A8R8G8B8
  DrawAndFlush([&] { draw_->DrawSpriteAt(20, 20, pinned, 0, kWhite, 0, false); });
  const SpriteTile& tile = draw_->Pack(pinned)->frames[0].tiles[0];
  ASSERT_GE(tile.page, 0);
  EXPECT_TRUE(draw_->Pages()[static_cast<size_t>(tile.page)].is_32_bit);
  Expect(0xff00aa55, {{20, 20}, {23, 23}}, "pinned");
  // Its pixels are its own: a wrap of the pixel memory leaves them.
  draw_->LoadSpritePack("little_a", nullptr, false);
  draw_->LoadSpritePack("little_b", nullptr, false);
  EXPECT_NE(draw_->Pack(pinned)->frames[0].pixels, nullptr);
}

// Turns every pixel of a 32-bit tile green before it is uploaded.
void PaintGreen(int32_t, const Rect& tile, void* pixels, bool is_32_bit) {
  if (!is_32_bit) return;
  const auto count = static_cast<size_t>(tile.Width * tile.Height);
  for (size_t i = 0; i < count; ++i) static_cast<uint32_t*>(pixels)[i] = kGreen;
}

TEST_F(DrawSprites, ThePixelCallbackChangesATileBeforeItsUpload) {
  Start();
  const int32_t a = draw_->LoadSpritePack("little_a", PaintGreen, false);  // red in the file
  DrawAndFlush([&] { draw_->DrawSpriteAt(4, 4, a, 0, kWhite, 0, false); });
  Expect(kGreen, {{4, 4}, {11, 11}}, "painted");
}

TEST_F(DrawSprites, FramesWithoutASizeDivideByNothing) {
  Start();
  const int32_t flat = draw_->LoadSpritePack("flat", nullptr, false);  // frame 0 is 0 x 0
  ASSERT_GE(flat, 0);
  // As a font its frame 0 has no height: characters keep their own size.
  EXPECT_EQ(draw_->GetTextWidth(flat, "!!", 12, -1, 0), 8);
  DrawAndFlush([&] {
    draw_->DrawSprite(Rect{10, 10, 20, 20}, flat, 0, kWhite, 0, false);
    draw_->DrawText(30, 30, flat, "!", kWhite, 12, -1, 0);
  });
  Expect(kBlack, {{15, 15}}, "no size");
  Expect(kRed, {{30, 30}, {33, 33}}, "character");
  Expect(kBlack, {{34, 30}}, "character");
}

TEST_F(DrawSprites, PixelReadsForHitTests) {
  Start();
  const int32_t shapes = draw_->LoadSpritePack("shapes", nullptr, false);
  struct Case {
    int32_t frame;
    Vec2 point;
    uint32_t argb;
  };
  const Case cases[] = {
      {1, {1, 1}, kRed},       {1, {6, 1}, kGreen},     {0, {4, 6}, kRed},  // the bottom edge: last row
      {1, {9, 1}, 0},          {1, {-1, 1}, 0},         {5, {2, 2}, 0xff00aa55},
      {6, {0, 0}, kRed},       {6, {29, 29}, kRed},     {7, {0, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(draw_->GetPixel(shapes, c.frame, c.point), c.argb) << c.frame;
  JSpriteProbe probe;
  probe.skin_pack = "shapes";
  probe.skin_frame = 1;
  probe.SetPosition(Vec2{6, 1});
  EXPECT_EQ(probe.GetColor(), kGreen);
  EXPECT_FLOAT_EQ(probe.GetAlpha(), 1.0f);
  probe.SetPosition(Vec2{20, 1});
  EXPECT_FLOAT_EQ(probe.GetAlpha(), 0.0f);
}

TEST_F(DrawSprites, ABorderedFrameUploadsItsBorderOutsideTheCoordinates) {
  Start();
  const int32_t shapes = draw_->LoadSpritePack("shapes", nullptr, false);
  DrawAndFlush([&] { draw_->DrawSpriteAt(10, 10, shapes, 6, kWhite, 0, false); });
  const SpriteTile& tile = draw_->Pack(shapes)->frames[6].tiles[0];
  ASSERT_GE(tile.page, 0);
  EXPECT_FLOAT_EQ(tile.u1 - tile.u0, 30.0f / 256);
  EXPECT_FLOAT_EQ(std::fmod(tile.u0 * 256, 32.0f), 1.0f);  // one texel inside its 32 block
  Expect(kRed, {{10, 10}, {39, 39}}, "bordered");  // the white border is not drawn
  Expect(kBlack, {{9, 10}, {40, 39}}, "bordered");
}

}  // namespace

namespace {

// The packs in media/ that the engine asks for by name load, and the system font writes.
class BundledPacks : public MediaRenderTest {};

TEST_F(BundledPacks, LoadAndTheSystemFontWrites) {
  ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
  JDrawServer draw;
  draw.Init();
  const std::pair<const char*, int32_t> packs[] = {{"font_system", 95}, {"font_title", 95}, {"button", 17},
                                                   {"sys_bevel", 9},     {"sys_gizmos", 4},  {"quest_base", 2},
                                                   {"cursor", 3}};
  for (auto [name, frames] : packs) {
    const int32_t pack = draw.LoadSpritePack(name, nullptr, false);
    ASSERT_GE(pack, 0) << name;
    EXPECT_EQ(draw.GetNumFrames(pack), frames) << name;
  }
  server_->Clear(kBlack);
  const int32_t width = draw.GetTextWidth(-1, "Hi", -1, -1, 0);
  EXPECT_GT(width, 6);
  draw.DrawText(2, 2, -1, "Hi", kWhite, -1, -1, 0);
  draw.Flush();
  int lit = 0;
  for (int y = 2; y < 18; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (ReadPixel(x, y) != kBlack) {
        ++lit;
        EXPECT_LT(x, 2 + width) << "drawn beyond the measured width at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(lit, 10);
}

// The button skins are drawn stretched and filtered: each frame's tiles carry a ring of its own
// edge, so the last column drawn is the frame's edge and nothing of the atlas page beside it
// (a pack without the rings fails here for the frames whose neighbours on the page differ).
TEST_F(BundledPacks, ButtonSkinsDrawnStretchedEndInTheirOwnEdge) {
  ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
  JDrawServer draw;
  draw.Init();
  const int32_t button = draw.LoadSpritePack("button", nullptr, false);
  ASSERT_GE(button, 0);
  draw.SetLinearFilter(true);
  for (int32_t frame = 0; frame <= 14; ++frame) {
    SCOPED_TRACE(frame);
    const int32_t w = draw.GetFrameWidth(button, frame), h = draw.GetFrameHeight(button, frame);
    ASSERT_GT(w, 0);
    server_->Clear(kBlack);
    // Three times as wide, its right end at x = 60; the mid row at y = 24.
    draw.DrawSprite({static_cast<float>(61 - 3 * w), 4, static_cast<float>(3 * w), 40}, button, frame, kWhite, 0, false);
    draw.Flush();
    const uint32_t edge = draw.GetPixel(button, frame, Vec2{static_cast<float>(w - 1), static_cast<float>(h / 2)});
    const uint32_t alpha = edge >> 24;
    uint32_t over_black = 0xff000000u;
    for (int shift : {0, 8, 16}) over_black |= (((edge >> shift) & 0xffu) * alpha / 255) << shift;
    EXPECT_TRUE(ColourNear(ReadPixel(60, 24), over_black, 8));
  }
}

}  // namespace
