// The render device drawing for real into an offscreen window and read back with glReadPixels.
#include <cstring>
#include <vector>

#include "platform/gpu/gpu_pixels.h"
#include "support/gpu_fixture.h"

using namespace platform;

namespace {

// Returns a single-level texture whose every texel of level 0 is argb, or null if creation or the
// lock fails; on a failed lock the unique_ptr frees the texture. The pool defaults to Managed, and
// a caller passes SystemMemory to get a copy source that cannot be bound.
std::unique_ptr<GpuTexture> SolidTexture(GpuDevice& device, uint32_t w, uint32_t h, uint32_t argb,
                                         GpuPool pool = GpuPool::Managed) {
  auto texture = device.CreateTexture(w, h, 1, GpuFormat::A8R8G8B8, pool, false);
  if (!texture) return nullptr;
  LockedRect locked;
  if (texture->Lock(0, nullptr, &locked) != GpuResult::Ok) return nullptr;
  for (uint32_t y = 0; y < h; ++y) {
    // Rows are addressed through the locked pitch, not through w * 4, and each texel is copied as
    // one native 32-bit word; for w = 8 with a 32-byte pitch, texel (3, 2) starts at byte 2 * 32 +
    // 3 * 4 = 76.
    for (uint32_t x = 0; x < w; ++x) std::memcpy(locked.bits + y * locked.pitch + x * 4, &argb, 4);
  }
  texture->Unlock(0);
  return texture;
}

// Opaque red, green, blue and yellow in ARGB, one per texel column, so a sampled colour names the
// column it came from.
const uint32_t kColumns[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffff00u};

// A 4 x rows texture whose columns are kColumns, drawn by stage 0 as it is.
std::unique_ptr<GpuTexture> BindColumnTexture(GpuDevice& device, uint32_t rows) {
  // One mip level only, so later sampling can never fall onto a smaller level and mix columns.
  auto texture = device.CreateTexture(4, rows, 1, GpuFormat::A8R8G8B8, GpuPool::Managed, false);
  LockedRect locked;
  // The null check runs before Lock is called; a failed lock returns null and the unique_ptr frees
  // the texture.
  if (!texture || texture->Lock(0, nullptr, &locked) != GpuResult::Ok) return nullptr;
  // Each row takes all 16 bytes of kColumns at the row start, so texel x of every row is
  // kColumns[x].
  for (uint32_t y = 0; y < rows; ++y) std::memcpy(locked.bits + y * locked.pitch, kColumns, sizeof(kColumns));
  texture->Unlock(0);
  // The texture stays bound to stage 0 after return, so the caller must keep the returned pointer
  // alive for as long as it draws.
  device.SetTexture(0, texture.get());
  // SelectArg1 makes stage 0 output its first argument alone, so the white diffuse colour of the
  // drawn quads does not tint the columns.
  device.SetStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
  return texture;
}

// Row-major 4 x 4 identity, used as the projection so that positions arrive unchanged as clip
// coordinates.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

// Runs without the fixture, so it opens the SDL video subsystem and makes its own window.
TEST(GpuDeviceCreation, RefusesAMissingOrNonGlWindow) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  GpuResult result = GpuResult::Ok;
  // Default present parameters carry no window; Create returns null and reports the reason through
  // the out parameter.
  EXPECT_EQ(GpuDevice::Create(GpuPresentParams{}, &result), nullptr);
  EXPECT_EQ(result, GpuResult::InvalidArg);
  // The window is made without SDL_WINDOW_OPENGL, so even a real window is refused with
  // InvalidArg.
  SDL_Window* plain = SDL_CreateWindow("plain", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(GpuDevice::Create(GpuPresentParams{plain}, &result), nullptr);
  EXPECT_EQ(result, GpuResult::InvalidArg);
  SDL_DestroyWindow(plain);
}

using GpuDeviceTest = GpuFixture;

TEST_F(GpuDeviceTest, ClearsTheWholeTargetToEachColour) {
  // The back buffer starts at the fixture's window size, kWidth x kHeight.
  EXPECT_EQ(device_->BackBufferWidth(), static_cast<uint32_t>(kWidth));
  EXPECT_EQ(device_->BackBufferHeight(), static_cast<uint32_t>(kHeight));
  // Mid grey is in the list alongside the primaries and black, so a clear that rounded or clamped
  // channels would also show.
  for (uint32_t colour : {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xff000000u, 0xff808080u}) {
    // All three buffers are cleared at once; checking two opposite corners shows the clear reached
    // the whole target.
    ASSERT_EQ(device_->Clear(GpuClear::Target | GpuClear::Depth | GpuClear::Stencil, colour, 1.0f, 0), GpuResult::Ok);
    EXPECT_TRUE(ColourNear(ReadPixel(0, 0), colour));
    EXPECT_TRUE(ColourNear(ReadPixel(kWidth - 1, kHeight - 1), colour));
  }
}

TEST_F(GpuDeviceTest, ClearCoversOnlyTheViewportAndIgnoresWriteMasks) {
  device_->Clear(GpuClear::Target, 0xff000000u, 1.0f, 0);
  // A viewport at x 8, y 4, 16 wide and 8 high covers pixels 8..23 across and 4..11 down.
  ASSERT_EQ(device_->SetViewport(GpuViewport{8, 4, 16, 8, 0.0f, 1.0f}), GpuResult::Ok);
  // Colour writes are masked off entirely, yet the clear that follows must still write the
  // viewport.
  device_->SetRenderState(RenderState::ColorWriteEnable, 0u);
  device_->Clear(GpuClear::Target, 0xffffffffu, 1.0f, 0);
  // (8, 4) and (23, 11) are the first and last pixels inside the viewport; (7, 4) and (8, 12) lie
  // one pixel outside it.
  EXPECT_TRUE(ColourNear(ReadPixel(8, 4), 0xffffffffu));
  EXPECT_TRUE(ColourNear(ReadPixel(23, 11), 0xffffffffu));
  EXPECT_TRUE(ColourNear(ReadPixel(7, 4), 0xff000000u));
  EXPECT_TRUE(ColourNear(ReadPixel(8, 12), 0xff000000u));
}

TEST_F(GpuDeviceTest, RejectsBadClearsAndViewports) {
  // A flag mask of 0 is refused, and so is a mask of 8.
  EXPECT_EQ(device_->Clear(0, 0, 1.0f, 0), GpuResult::InvalidArg);
  EXPECT_EQ(device_->Clear(8, 0, 1.0f, 0), GpuResult::InvalidArg);
  // Kept so that the check at the end can show the refused calls left the viewport as it was.
  const GpuViewport before = device_->Viewport();
  // Refused in turn: a viewport starting at x 60 that runs 8 wide, one of zero width, and one
  // whose minimum depth 0.5 is above its maximum 0.25.
  EXPECT_EQ(device_->SetViewport(GpuViewport{60, 0, 8, 8, 0, 1}), GpuResult::InvalidArg);
  EXPECT_EQ(device_->SetViewport(GpuViewport{0, 0, 0, 8, 0, 1}), GpuResult::InvalidArg);
  EXPECT_EQ(device_->SetViewport(GpuViewport{0, 0, 8, 8, 0.5f, 0.25f}), GpuResult::InvalidArg);
  EXPECT_EQ(device_->Viewport(), before);
}

TEST_F(GpuDeviceTest, ScreenQuadCoversPixelsWithTheLeftAndTopEdges) {
  device_->Clear(GpuClear::Target, 0xff000000u, 1.0f, 0);
  // The quad spans screen x and y 10..20 in white over a black target.
  DrawScreenQuad(10.0f, 10.0f, 20.0f, 20.0f, 0xffffffffu);
  struct Case {
    int x, y;
    bool covered;
  };
  // Pixels 10..19 on each axis are covered and 9 and 20 are not, so the left and top edges are
  // included while the right and bottom ones are left out.
  const Case cases[] = {{10, 10, true}, {19, 19, true}, {15, 10, true}, {10, 15, true}, {9, 10, false},
                        {10, 9, false}, {20, 15, false}, {15, 20, false}, {20, 20, false}};
  for (const Case& c : cases) {
    EXPECT_TRUE(ColourNear(ReadPixel(c.x, c.y), c.covered ? 0xffffffffu : 0xff000000u)) << c.x << "," << c.y;
  }
}

TEST_F(GpuDeviceTest, TexelCentresMeetPixelCentresAtTheHalfPixelOffset) {
  // Four columns of distinct colours drawn from (-0.5, -0.5): pixel i shows texel i.
  auto texture = BindColumnTexture(*device_, 4);
  ASSERT_NE(texture, nullptr);
  // Linear filtering on both minify and magnify makes any misalignment visible, since a sample
  // between two texel centres mixes two column colours.
  device_->SetStageState(0, StageState::MinFilter, TextureFilter::Linear);
  device_->SetStageState(0, StageState::MagFilter, TextureFilter::Linear);
  // Drawn from -0.5 to 3.5, the 4-pixel quad places each pixel centre on a texel centre; a
  // tolerance of 3 per channel still shows a half-texel blend at once.
  DrawScreenQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0xffffffffu);
  for (int x = 0; x < 4; ++x) EXPECT_TRUE(ColourNear(ReadPixel(x, 1), kColumns[x], 3)) << x;
}

TEST_F(GpuDeviceTest, VerticesWithoutCoordinatesSampleTheFirstTexel) {
  auto texture = BindColumnTexture(*device_, 1);
  ASSERT_NE(texture, nullptr);
  struct Plain {
    float x, y, z, rhw;
    uint32_t diffuse;
  };
  // A 4 x 1 strip over row 0 whose vertices carry a position and a diffuse colour but no texture
  // coordinates.
  const Plain quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xffffffffu},
                         {3.5f, -0.5f, 0.5f, 1, 0xffffffffu},
                         {-0.5f, 0.5f, 0.5f, 1, 0xffffffffu},
                         {3.5f, 0.5f, 0.5f, 1, 0xffffffffu}};
  auto plain = device_->CreateVertexBuffer(sizeof(quad), false);
  void* bits = nullptr;
  ASSERT_EQ(plain->Lock(0, 0, GpuLock::None, &bits), GpuResult::Ok);
  std::memcpy(bits, quad, sizeof(quad));
  plain->Unlock();
  VertexFormat format;
  // The declared format matches Plain: a transformed position followed by diffuse, with no texture
  // coordinate element.
  format.AddTransformedPosition().AddDiffuse();
  // After a draw with coordinates, and again after one without.
  for (int round = 0; round < 2; ++round) {
    // A draw that does carry coordinates comes first, and pixel 1 shows column 1, so the plain
    // draw after it must not pick up those coordinates.
    DrawScreenQuad(-0.5f, -0.5f, 3.5f, 0.5f, 0xffffffffu);
    EXPECT_TRUE(ColourNear(ReadPixel(1, 0), kColumns[1])) << round;
    // Two plain draws per round: the second, made with nothing changed, must sample the first
    // texel just as the first draw did.
    for (int again = 0; again < 2; ++again) {
      // The format and stream are set again before every plain draw, since DrawScreenQuad runs
      // with its own vertex layout in between.
      device_->SetVertexFormat(format);
      device_->SetStreamSource(plain.get(), sizeof(Plain));
      device_->BeginScene();
      device_->DrawPrimitive(GpuPrimitive::TriangleStrip, 0, 2);
      device_->EndScene();
      // Every vertex then samples the texel at coordinate (0, 0), so pixel 1 shows kColumns[0]
      // where the textured draw showed kColumns[1].
      EXPECT_TRUE(ColourNear(ReadPixel(1, 0), kColumns[0])) << round << " " << again;
    }
  }
}

TEST_F(GpuDeviceTest, TextureTransformScrollsCoordinatesFromTheThirdRow) {
  // As texture scrolls set it: the offset of two-float coordinates sits in the third row.
  auto texture = BindColumnTexture(*device_, 1);
  ASSERT_NE(texture, nullptr);
  // Row-major, with 0.25 as element 8, the first entry of the third row; a two-float coordinate
  // (u, v, 1) becomes u + 0.25, which is one texel along this 4-texel-wide texture.
  float scroll[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0.25f, 0, 1, 0, 0, 0, 0, 1};
  ASSERT_EQ(device_->SetTextureTransform(0, scroll), GpuResult::Ok);
  struct Case {
    uint32_t flags;
    uint32_t first_pixel;
  };
  // With the transform disabled, pixel 0 samples column 0; with Count2, the same pixel moves to
  // column 1.
  for (const Case& c : {Case{TextureTransform::Disable, kColumns[0]}, Case{TextureTransform::Count2, kColumns[1]}}) {
    device_->SetStageState(0, StageState::TransformFlags, c.flags);
    DrawScreenQuad(-0.5f, -0.5f, 3.5f, 0.5f, 0xffffffffu);
    EXPECT_TRUE(ColourNear(ReadPixel(0, 0), c.first_pixel)) << c.flags;
  }
}

TEST_F(GpuDeviceTest, DrawsATexturedAlphaBlendedQuad) {
  device_->Clear(GpuClear::Target, 0xff0000ffu, 1.0f, 0);
  // Every texel starts as red with alpha 0x80.
  auto texture = SolidTexture(*device_, 8, 8, 0x80ff0000u);  // half-transparent red
  ASSERT_NE(texture, nullptr);
  // Half of it green again, through a locked sub-rectangle with its pitch.
  LockedRect locked;
  // The right half of the texture, columns 4..7 across all 8 rows.
  const GpuRect right{4, 0, 8, 8};
  ASSERT_EQ(texture->Lock(0, &right, &locked), GpuResult::Ok);
  // The pitch stays the full row of the level, 8 * 4 = 32 bytes, even for a sub-rectangle, while
  // bits points at the rectangle's first texel, so x runs from 0 here.
  EXPECT_EQ(locked.pitch, 32u);
  const uint32_t green = 0x8000ff00u;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) std::memcpy(locked.bits + y * locked.pitch + x * 4, &green, 4);
  }
  ASSERT_EQ(texture->Unlock(0), GpuResult::Ok);
  device_->SetTexture(0, texture.get());
  // Standard alpha blending: source * alpha + destination * (1 - alpha).
  device_->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  device_->SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
  device_->SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
  // The 8 x 8 texture is stretched over screen pixels 0..15, so screen x 0..7 shows the red half
  // and 8..15 the green half.
  DrawScreenQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0xffffffffu);
  // The back buffer may or may not keep alpha: compare colours only.
  EXPECT_TRUE(ColourNear(ReadPixel(3, 8) | 0xff000000u, 0xff80007fu, 3));   // red over blue
  EXPECT_TRUE(ColourNear(ReadPixel(12, 8) | 0xff000000u, 0xff00807fu, 3));  // green over blue
  // Pixel 16, on either axis, lies just past the quad and keeps the blue clear.
  EXPECT_TRUE(ColourNear(ReadPixel(16, 8), 0xff0000ffu));     // outside
  EXPECT_TRUE(ColourNear(ReadPixel(8, 16), 0xff0000ffu));
}

TEST_F(GpuDeviceTest, TextureStagesCombineTheirArguments) {
  // The texture colour 0x204080 and the grey diffuse 0x808080 make every op below give a distinct,
  // checkable result.
  auto texture = SolidTexture(*device_, 2, 2, 0xff204080u);
  ASSERT_NE(texture, nullptr);
  const uint32_t diffuse = 0xff808080u;
  struct Case {
    const char* name;
    TextureOp op;
    uint32_t arg1, arg2;
    uint32_t expected;
  };
  // Worked channels: modulate gives 0x20 * 0x80 / 255 = 0x10, then 0x20 and 0x40; add gives 0xa0,
  // 0xc0 and 0x80 + 0x80 saturating to 0xff; complement gives 0xff - 0x20 = 0xdf, then 0xbf and
  // 0x7f; disable passes the diffuse through.
  const Case cases[] = {
      {"texture", TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Diffuse, 0xff204080u},
      {"diffuse", TextureOp::SelectArg2, TextureArg::Texture, TextureArg::Diffuse, 0xff808080u},
      {"modulate", TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse, 0xff102040u},
      {"add", TextureOp::Add, TextureArg::Texture, TextureArg::Diffuse, 0xffa0c0ffu},
      {"factor", TextureOp::SelectArg1, TextureArg::Factor, TextureArg::Diffuse, 0xff336699u},
      {"complement", TextureOp::SelectArg1, TextureArg::Texture | TextureArg::Complement, TextureArg::Diffuse,
       0xffdfbf7fu},
      {"disabled", TextureOp::Disable, TextureArg::Texture, TextureArg::Diffuse, 0xff808080u},
  };
  device_->SetTexture(0, texture.get());
  // The constant that the Factor argument reads; the "factor" case selects it as is.
  device_->SetRenderState(RenderState::TextureFactor, 0xff336699u);
  for (const Case& c : cases) {
    // Cleared to black before each case, so a draw that did not happen cannot pass on an earlier
    // case's pixels.
    device_->Clear(GpuClear::Target, 0xff000000u, 1.0f, 0);
    EXPECT_EQ(device_->SetStageState(0, StageState::ColorOp, c.op), GpuResult::Ok);
    device_->SetStageState(0, StageState::ColorArg1, c.arg1);
    device_->SetStageState(0, StageState::ColorArg2, c.arg2);
    DrawScreenQuad(0.0f, 0.0f, 8.0f, 8.0f, diffuse);
    EXPECT_TRUE(ColourNear(ReadPixel(4, 4), c.expected, 3)) << c.name;
  }
  // Refused: op 0, which is not an operation; argument 7; and stage index kMaxTextureStages, one
  // past the last stage.
  EXPECT_EQ(device_->SetStageState(0, StageState::ColorOp, 0u), GpuResult::InvalidArg);
  EXPECT_EQ(device_->SetStageState(0, StageState::ColorArg1, 7u), GpuResult::InvalidArg);
  EXPECT_EQ(device_->SetStageState(kMaxTextureStages, StageState::ColorOp, TextureOp::Modulate), GpuResult::InvalidArg);
}

TEST_F(GpuDeviceTest, RenderTargetRoundTrip) {
  ASSERT_TRUE(device_->HasRenderTargets());
  // A render target needs the Default pool and a final argument of true; this one is 32 x 32.
  auto target = device_->CreateTexture(32, 32, 1, GpuFormat::A8R8G8B8, GpuPool::Default, true);
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(device_->SetRenderTarget(target.get(), nullptr), GpuResult::Ok);
  // Binding a target resets the viewport to the full size of that target.
  EXPECT_EQ(device_->Viewport(), (GpuViewport{0, 0, 32, 32, 0.0f, 1.0f}));
  device_->Clear(GpuClear::Target, 0xff00ff00u, 1.0f, 0);
  // No depth surface was passed with the target, so a depth clear is an invalid call, not a silent
  // no-op.
  EXPECT_EQ(device_->Clear(GpuClear::Depth, 0, 1.0f, 0), GpuResult::InvalidCall);  // no depth surface
  // Red covers pixels 0..15 across and 0..7 down; the rest of the target stays green.
  DrawScreenQuad(0.0f, 0.0f, 16.0f, 8.0f, 0xffff0000u);  // red band at the top left
  EXPECT_TRUE(ColourNear(ReadPixel(0, 0), 0xffff0000u));
  EXPECT_TRUE(ColourNear(ReadPixel(20, 20), 0xff00ff00u));

  // The texels read back keep the rows top first.
  std::vector<uint8_t> texels;
  // Level 0 read back as 32 x 32 texels of 4 bytes each.
  ASSERT_EQ(target->ReadLevel(0, CubeFace::PositiveX, &texels), GpuResult::Ok);
  uint32_t first, last;
  std::memcpy(&first, &texels[0], 4);
  // Texel (31, 31) starts at byte (31 * 32 + 31) * 4 = 4092; finding red at byte 0 shows that the
  // first row in memory is the top of the image.
  std::memcpy(&last, &texels[(31 * 32 + 31) * 4], 4);
  EXPECT_TRUE(ColourNear(first, 0xffff0000u));
  EXPECT_TRUE(ColourNear(last, 0xff00ff00u));

  // Drawn onto the back buffer the picture stays upright.
  ASSERT_EQ(device_->SetRenderTarget(nullptr, nullptr), GpuResult::Ok);
  EXPECT_EQ(device_->Viewport().width, static_cast<uint32_t>(kWidth));
  device_->Clear(GpuClear::Target, 0xff000000u, 1.0f, 0);
  device_->SetTexture(0, target.get());
  // The target drawn 1:1 at the half-pixel offset: (2, 2) lies in the red band, (2, 12) below its
  // 8 rows, and (28, 28) in the green.
  DrawScreenQuad(-0.5f, -0.5f, 31.5f, 31.5f, 0xffffffffu);
  EXPECT_TRUE(ColourNear(ReadPixel(2, 2), 0xffff0000u));
  EXPECT_TRUE(ColourNear(ReadPixel(2, 12), 0xff00ff00u));
  EXPECT_TRUE(ColourNear(ReadPixel(28, 28), 0xff00ff00u));
}

TEST_F(GpuDeviceTest, RenderTargetsNeedTheDefaultPoolAndAColourFormat) {
  GpuResult result = GpuResult::Ok;
  // A render target in the Managed pool is an invalid call, while a DXT1 render target is a wrong
  // format; both return null.
  EXPECT_EQ(device_->CreateTexture(8, 8, 1, GpuFormat::A8R8G8B8, GpuPool::Managed, true, &result), nullptr);
  EXPECT_EQ(result, GpuResult::InvalidCall);
  EXPECT_EQ(device_->CreateTexture(8, 8, 1, GpuFormat::Dxt1, GpuPool::Default, true, &result), nullptr);
  EXPECT_EQ(result, GpuResult::WrongFormat);
  // Made without the render-target flag, so it cannot be bound as one, and the device stays on the
  // back buffer.
  auto plain = SolidTexture(*device_, 8, 8, 0);
  EXPECT_EQ(device_->SetRenderTarget(plain.get(), nullptr), GpuResult::InvalidCall);
  EXPECT_EQ(device_->RenderTarget(), nullptr);
}

TEST_F(GpuDeviceTest, DepthSurfaceTestsDepthInARenderTarget) {
  // The colour target uses X8R8G8B8 and a matching 16 x 16 D24S8 depth surface that has stencil.
  auto target = device_->CreateTexture(16, 16, 1, GpuFormat::X8R8G8B8, GpuPool::Default, true);
  auto depth = device_->CreateDepthSurface(16, 16, GpuDepthFormat::D24S8);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(depth, nullptr);
  EXPECT_TRUE(depth->HasStencil());
  ASSERT_EQ(device_->SetRenderTarget(target.get(), depth.get()), GpuResult::Ok);
  EXPECT_TRUE(device_->TargetHasStencil());
  // Depth is cleared to 1.0, so the first quad, at 0.25, passes the Less test everywhere.
  ASSERT_EQ(device_->Clear(GpuClear::Target | GpuClear::Depth | GpuClear::Stencil, 0xff000000u, 1.0f, 0), GpuResult::Ok);
  device_->SetRenderState(RenderState::ZFunc, CompareFunc::Less);
  DrawScreenQuad(0.0f, 0.0f, 16.0f, 16.0f, 0xffff0000u, 0.25f);
  // Depth 0.75 is not less than the stored 0.25, so the green left half is rejected.
  DrawScreenQuad(0.0f, 0.0f, 8.0f, 16.0f, 0xff00ff00u, 0.75f);  // behind: hidden
  // Depth 0.1 is less than 0.25, so blue replaces red on the right half.
  DrawScreenQuad(8.0f, 0.0f, 16.0f, 16.0f, 0xff0000ffu, 0.1f);  // in front: drawn
  EXPECT_TRUE(ColourNear(ReadPixel(4, 8), 0xffff0000u));
  EXPECT_TRUE(ColourNear(ReadPixel(12, 8), 0xff0000ffu));
  // Destroying the bound depth surface leaves the target without one.
  depth.reset();
  EXPECT_EQ(device_->DepthTarget(), nullptr);
  EXPECT_EQ(device_->RenderTarget(), target.get());
  // The same holds for the colour target: once it is destroyed, RenderTarget reports null.
  target.reset();
  EXPECT_EQ(device_->RenderTarget(), nullptr);
}

TEST_F(GpuDeviceTest, TransformedGeometryUsesClipDepthZeroToOne) {
  // An orthographic camera over x, y in -1..1; quads at clip depth 0.2 and -0.25.
  struct Vertex {
    float x, y, z;
    uint32_t diffuse;
  };
  auto buffer = device_->CreateVertexBuffer(8 * sizeof(Vertex), false);
  ASSERT_NE(buffer, nullptr);
  // The left quad covers x -1..0 in red at clip depth 0.2; the right quad covers x 0..1 in green
  // at -0.25, which is outside the 0..1 depth range.
  const Vertex quads[8] = {{-1, 1, 0.2f, 0xffff0000u},  {0, 1, 0.2f, 0xffff0000u},  {-1, -1, 0.2f, 0xffff0000u},
                           {0, -1, 0.2f, 0xffff0000u},  {0, 1, -0.25f, 0xff00ff00u}, {1, 1, -0.25f, 0xff00ff00u},
                           {0, -1, -0.25f, 0xff00ff00u}, {1, -1, -0.25f, 0xff00ff00u}};
  void* bits = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, GpuLock::None, &bits), GpuResult::Ok);
  std::memcpy(bits, quads, sizeof(quads));
  buffer->Unlock();
  VertexFormat format;
  // Untransformed positions, so the vertices pass through the world, view and projection
  // transforms.
  format.AddPosition().AddDiffuse();
  device_->SetVertexFormat(format);
  device_->SetStreamSource(buffer.get(), sizeof(Vertex));
  device_->SetTransform(GpuTransform::Projection, kIdentity);
  // Lighting is off and culling is none, so the vertex diffuse shows as is and the strip's winding
  // cannot hide either quad.
  device_->SetRenderState(RenderState::Lighting, 0u);
  device_->SetRenderState(RenderState::CullMode, CullMode::None);
  device_->Clear(GpuClear::Target | GpuClear::Depth, 0xff000000u, 1.0f, 0);
  device_->BeginScene();
  EXPECT_EQ(device_->DrawPrimitive(GpuPrimitive::TriangleStrip, 0, 2), GpuResult::Ok);
  EXPECT_EQ(device_->DrawPrimitive(GpuPrimitive::TriangleStrip, 4, 2), GpuResult::Ok);
  device_->EndScene();
  // (16, 24) is in the left half and shows red; (48, 24) is in the right half, where the green
  // quad, behind the near plane, was clipped away entirely.
  EXPECT_TRUE(ColourNear(ReadPixel(16, 24), 0xffff0000u));
  EXPECT_TRUE(ColourNear(ReadPixel(48, 24), 0xff000000u));  // in front of the near plane: clipped

  // A world translation moves the red quad right.
  const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
  device_->SetTransform(GpuTransform::World, world);
  device_->Clear(GpuClear::Target | GpuClear::Depth, 0xff000000u, 1.0f, 0);
  device_->BeginScene();
  device_->DrawPrimitive(GpuPrimitive::TriangleStrip, 0, 2);
  device_->EndScene();
  EXPECT_TRUE(ColourNear(ReadPixel(48, 24), 0xffff0000u));
  EXPECT_TRUE(ColourNear(ReadPixel(16, 24), 0xff000000u));
}

TEST_F(GpuDeviceTest, CullModeFollowsScreenWindingOnEveryTarget) {
  // The target is the same size as the back buffer, so the same pixel coordinates are checked on
  // both.
  auto target = device_->CreateTexture(kWidth, kHeight, 1, GpuFormat::A8R8G8B8, GpuPool::Default, true);
  ASSERT_NE(target, nullptr);
  // Vertices 0-1-2 run clockwise on the screen (y down), 3-4-5 counter-clockwise.
  const ScreenVertex tris[6] = {{0, 0, 0.5f, 1, 0xffffffffu, 0, 0},  {30, 0, 0.5f, 1, 0xffffffffu, 0, 0},
                                {0, 30, 0.5f, 1, 0xffffffffu, 0, 0}, {34, 0, 0.5f, 1, 0xffffffffu, 0, 0},
                                {34, 30, 0.5f, 1, 0xffffffffu, 0, 0}, {64, 0, 0.5f, 1, 0xffffffffu, 0, 0}};
  void* bits = nullptr;
  // The fixture's vertex buffer is refilled with Discard, and only the bytes of the six vertices
  // are locked.
  ASSERT_EQ(quad_buffer_->Lock(0, sizeof(tris), GpuLock::Discard, &bits), GpuResult::Ok);
  std::memcpy(bits, tris, sizeof(tris));
  quad_buffer_->Unlock();
  struct Case {
    CullMode mode;
    bool clockwise_drawn, counter_drawn;
  };
  // Each mode culls the winding it names: CounterClockwise keeps the clockwise triangle, Clockwise
  // keeps the other, and None keeps both.
  const Case cases[] = {{CullMode::CounterClockwise, true, false}, {CullMode::Clockwise, false, true},
                        {CullMode::None, true, true}};
  // Run first on the back buffer (null) and then on the texture target; the same screen winding
  // must be culled on each.
  for (GpuTexture* to : {static_cast<GpuTexture*>(nullptr), target.get()}) {
    ASSERT_EQ(device_->SetRenderTarget(to, nullptr), GpuResult::Ok);
    for (const Case& c : cases) {
      device_->Clear(GpuClear::Target, 0xff000000u, 1.0f, 0);
      device_->SetRenderState(RenderState::CullMode, c.mode);
      device_->SetVertexFormat(ScreenFormat());
      device_->SetStreamSource(quad_buffer_.get(), sizeof(ScreenVertex));
      device_->BeginScene();
      device_->DrawPrimitive(GpuPrimitive::TriangleList, 0, 2);
      device_->EndScene();
      // An exact match with white: a pixel either was drawn or kept the black clear.
      EXPECT_EQ(ReadPixel(5, 5) == 0xffffffffu, c.clockwise_drawn) << (to ? "target " : "back ") << int(c.mode);
      EXPECT_EQ(ReadPixel(50, 5) == 0xffffffffu, c.counter_drawn) << (to ? "target " : "back ") << int(c.mode);
    }
  }
}

TEST_F(GpuDeviceTest, QuadListsDrawThroughTheQuadIndexPattern) {
  constexpr size_t kQuads = 3;
  // Three quads of six 16-bit indices each, 36 bytes in all.
  auto indices = device_->CreateIndexBuffer(kQuads * 6 * sizeof(uint16_t), false);
  ASSERT_NE(indices, nullptr);
  void* bits = nullptr;
  ASSERT_EQ(indices->Lock(0, 0, GpuLock::None, &bits), GpuResult::Ok);
  FillQuadIndices(static_cast<uint16_t*>(bits), kQuads);
  indices->Unlock();
  // Quads as the engine lays them out: top left, top right, bottom left, bottom right.
  ScreenVertex vertices[4 * kQuads];
  for (size_t q = 0; q < kQuads; ++q) {
    // Quads 10 pixels square at x 4, 24 and 44, all spanning y 4..14.
    const float x = 4.0f + 20.0f * static_cast<float>(q);
    const ScreenVertex quad[4] = {{x, 4, 0.5f, 1, 0xffffffffu, 0, 0}, {x + 10, 4, 0.5f, 1, 0xffffffffu, 0, 0},
                                  {x, 14, 0.5f, 1, 0xffffffffu, 0, 0}, {x + 10, 14, 0.5f, 1, 0xffffffffu, 0, 0}};
    std::memcpy(&vertices[4 * q], quad, sizeof(quad));
  }
  ASSERT_EQ(quad_buffer_->Lock(0, sizeof(vertices), GpuLock::Discard, &bits), GpuResult::Ok);
  std::memcpy(bits, vertices, sizeof(vertices));
  quad_buffer_->Unlock();
  device_->Clear(GpuClear::Target, 0xff000000u, 1.0f, 0);
  device_->SetVertexFormat(ScreenFormat());
  device_->SetStreamSource(quad_buffer_.get(), sizeof(ScreenVertex));
  // Base vertex 4 starts at the second quad: two quads remain.
  device_->SetIndices(indices.get(), 4);
  device_->BeginScene();
  // Four triangles from index 0 make two quads; their indices 0..7, shifted by the base vertex 4,
  // reach vertices 4..11, the second and third quads.
  EXPECT_EQ(device_->DrawIndexedPrimitive(GpuPrimitive::TriangleList, 0, 8, 0, 4), GpuResult::Ok);
  // An index reaching past the declared vertices is refused rather than read.
  EXPECT_EQ(device_->DrawIndexedPrimitive(GpuPrimitive::TriangleList, 0, 4, 0, 4), GpuResult::InvalidArg);
  // Starting at index 12, four triangles need indices 12..23, more than the 18 the buffer holds.
  EXPECT_EQ(device_->DrawIndexedPrimitive(GpuPrimitive::TriangleList, 0, 8, 12, 4), GpuResult::InvalidArg);
  device_->EndScene();
  // (8, 8) is in the first quad, which the base vertex skipped; (28, 8) and (48, 8) are in the
  // drawn quads; (28, 16) lies below their bottom at y 14.
  EXPECT_EQ(ReadPixel(8, 8), 0xff000000u);
  EXPECT_EQ(ReadPixel(28, 8), 0xffffffffu);
  EXPECT_EQ(ReadPixel(48, 8), 0xffffffffu);
  EXPECT_EQ(ReadPixel(28, 16), 0xff000000u);
}

TEST_F(GpuDeviceTest, DrawsAreCheckedAgainstSceneStreamAndBuffer) {
  device_->SetVertexFormat(ScreenFormat());
  device_->SetStreamSource(quad_buffer_.get(), sizeof(ScreenVertex));
  // Drawing outside BeginScene/EndScene is an invalid call.
  EXPECT_EQ(device_->DrawPrimitive(GpuPrimitive::TriangleList, 0, 1), GpuResult::InvalidCall);  // no scene
  ASSERT_EQ(device_->BeginScene(), GpuResult::Ok);
  // Scenes do not nest: a second BeginScene is refused.
  EXPECT_EQ(device_->BeginScene(), GpuResult::InvalidCall);
  // Zero primitives is refused as a bad argument rather than drawn as nothing.
  EXPECT_EQ(device_->DrawPrimitive(GpuPrimitive::TriangleList, 0, 0), GpuResult::InvalidArg);
  // One triangle uses three vertices: from 61 it ends on 63, while from 62 it needs one past the
  // end, so the stream here holds 64 vertices.
  EXPECT_EQ(device_->DrawPrimitive(GpuPrimitive::TriangleList, 62, 1), GpuResult::InvalidArg);  // past the end
  EXPECT_EQ(device_->DrawPrimitive(GpuPrimitive::TriangleList, 61, 1), GpuResult::Ok);
  // 9 is not a primitive type.
  EXPECT_EQ(device_->DrawPrimitive(static_cast<GpuPrimitive>(9), 0, 1), GpuResult::InvalidArg);
  // No index buffer has been set in this test.
  EXPECT_EQ(device_->DrawIndexedPrimitive(GpuPrimitive::TriangleList, 0, 3, 0, 1), GpuResult::InvalidCall);  // no indices
  // Present is refused while a scene is open.
  EXPECT_EQ(device_->Present(), GpuResult::InvalidCall);
  // Clearing the stream makes the next draw an invalid call.
  device_->SetStreamSource(nullptr, 0);
  EXPECT_EQ(device_->DrawPrimitive(GpuPrimitive::TriangleList, 0, 1), GpuResult::InvalidCall);
  ASSERT_EQ(device_->EndScene(), GpuResult::Ok);
  EXPECT_EQ(device_->EndScene(), GpuResult::InvalidCall);
  VertexFormat two_positions;
  // A format with both an untransformed and a transformed position is refused.
  two_positions.AddPosition().AddTransformedPosition();
  EXPECT_EQ(device_->SetVertexFormat(two_positions), GpuResult::InvalidArg);
}

TEST_F(GpuDeviceTest, BufferLocksAreRangedAndSingle) {
  // A dynamic 256-byte buffer.
  auto buffer = device_->CreateVertexBuffer(256, true);
  ASSERT_NE(buffer, nullptr);
  void* bits = nullptr;
  struct Case {
    uint32_t offset, bytes, flags;
    GpuResult expected;
  };
  // A byte count of 0 locks to the end of the buffer, so (255, 0) is one byte; 128 + 129 = 257
  // runs past the end, offset 256 starts past it, and flags of 4 are refused.
  const Case cases[] = {{0, 0, GpuLock::Discard, GpuResult::Ok},      {128, 128, GpuLock::NoOverwrite, GpuResult::Ok},
                        {255, 0, GpuLock::None, GpuResult::Ok},        {128, 129, GpuLock::None, GpuResult::InvalidArg},
                        {256, 0, GpuLock::None, GpuResult::InvalidArg}, {0, 16, 4, GpuResult::InvalidArg}};
  for (const Case& c : cases) {
    EXPECT_EQ(buffer->Lock(c.offset, c.bytes, c.flags, &bits), c.expected) << c.offset << "+" << c.bytes;
    if (c.expected == GpuResult::Ok) {
      // The returned pointer is the buffer's own storage at the requested offset.
      EXPECT_EQ(bits, buffer->Data() + c.offset);
      // Only one lock at a time: a second Lock while locked is an invalid call.
      EXPECT_EQ(buffer->Lock(0, 0, GpuLock::None, &bits), GpuResult::InvalidCall);
      EXPECT_EQ(buffer->Unlock(), GpuResult::Ok);
    }
  }
  // After the last case the buffer is not locked, so Unlock is an invalid call; a zero-byte buffer
  // is never created.
  EXPECT_EQ(buffer->Unlock(), GpuResult::InvalidCall);
  EXPECT_EQ(device_->CreateVertexBuffer(0, true), nullptr);
}

TEST_F(GpuDeviceTest, TextureLocksCheckLevelsAndRectangles) {
  // A level count of 0 asks for the whole chain: 16x8, 8x4, 4x2, 2x1, 1x1, so five levels.
  auto texture = device_->CreateTexture(16, 8, 0, GpuFormat::A8R8G8B8, GpuPool::Managed, false);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Levels(), 5u);
  EXPECT_EQ(texture->LevelWidth(4), 1u);
  EXPECT_EQ(texture->LevelHeight(3), 1u);
  LockedRect locked;
  // outside reaches x 17 on a 16-wide level; empty has left == right; fine fits level 1, which is
  // 8 x 4.
  const GpuRect outside{8, 0, 17, 4}, empty{4, 4, 4, 8}, fine{2, 2, 6, 4};
  EXPECT_EQ(texture->Lock(0, &outside, &locked), GpuResult::InvalidArg);
  EXPECT_EQ(texture->Lock(0, &empty, &locked), GpuResult::InvalidArg);
  // Levels run from 0 to 4, so level 5 does not exist.
  EXPECT_EQ(texture->Lock(5, nullptr, &locked), GpuResult::InvalidArg);
  EXPECT_EQ(texture->Lock(1, &fine, &locked), GpuResult::Ok);
  // The pitch is that of level 1, 8 texels * 4 bytes = 32.
  EXPECT_EQ(locked.pitch, 32u);
  // The level is already locked, and after one Unlock a second one is refused.
  EXPECT_EQ(texture->Lock(1, nullptr, &locked), GpuResult::InvalidCall);
  EXPECT_EQ(texture->Unlock(1), GpuResult::Ok);
  EXPECT_EQ(texture->Unlock(1), GpuResult::InvalidCall);

  // An 8 x 8 DXT1 texture: a 2 x 2 grid of 4 x 4 blocks, 8 bytes each.
  auto dxt = device_->CreateTexture(8, 8, 1, GpuFormat::Dxt1, GpuPool::Managed, false);
  ASSERT_NE(dxt, nullptr);
  // off_grid starts at x 2, not on a 4-texel block edge; block is the bottom-right block.
  const GpuRect off_grid{2, 0, 8, 4}, block{4, 4, 8, 8};
  EXPECT_EQ(dxt->Lock(0, &off_grid, &locked), GpuResult::InvalidArg);
  ASSERT_EQ(dxt->Lock(0, nullptr, &locked), GpuResult::Ok);
  const uint8_t* base = locked.bits;
  dxt->Unlock(0);
  ASSERT_EQ(dxt->Lock(0, &block, &locked), GpuResult::Ok);
  // The pitch is one row of blocks, 2 * 8 = 16 bytes.
  EXPECT_EQ(locked.pitch, 16u);
  // Block row 1 and block column 1: 1 * 16 + 1 * 8 = 24 bytes past the start.
  EXPECT_EQ(locked.bits - base, 24);  // the second block of the second block row
  dxt->Unlock(0);
}

TEST_F(GpuDeviceTest, MipsAreBoxFilteredAndSampled) {
  auto texture = device_->CreateTexture(4, 4, 0, GpuFormat::A8R8G8B8, GpuPool::Managed, false);
  ASSERT_NE(texture, nullptr);
  LockedRect locked;
  ASSERT_EQ(texture->Lock(0, nullptr, &locked), GpuResult::Ok);
  // i % 2 makes the even columns black and the odd ones white.
  for (int i = 0; i < 16; ++i) {
    const uint32_t c = (i % 2) ? 0xffffffffu : 0xff000000u;
    std::memcpy(locked.bits + (i / 4) * locked.pitch + (i % 4) * 4, &c, 4);
  }
  texture->Unlock(0);
  ASSERT_EQ(texture->GenerateMips(), GpuResult::Ok);
  std::vector<uint8_t> smallest;
  ASSERT_EQ(texture->ReadLevel(2, CubeFace::PositiveX, &smallest), GpuResult::Ok);
  // Level 2 of a 4 x 4 chain is 1 x 1: one 4-byte texel.
  ASSERT_EQ(smallest.size(), 4u);
  uint32_t texel;
  std::memcpy(&texel, smallest.data(), 4);
  // Box filtering averages equal halves of 0 and 255 to 127.5, so a tolerance of 1 accepts either
  // rounding.
  EXPECT_TRUE(ColourNear(texel, 0xff808080u, 1));
  // Drawn at a quarter of its size with point mips, the 1x1 level is what shows.
  device_->SetTexture(0, texture.get());
  device_->SetStageState(0, StageState::MipFilter, TextureFilter::Point);
  device_->SetStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
  device_->Clear(GpuClear::Target, 0xff0000ffu, 1.0f, 0);
  // The 4 x 4 texture drawn into a single pixel minifies by four, so point mip filtering picks the
  // 1 x 1 level, not a texel of level 0.
  DrawScreenQuad(0.0f, 0.0f, 1.0f, 1.0f, 0xffffffffu);
  EXPECT_TRUE(ColourNear(ReadPixel(0, 0), 0xff808080u, 2));
  auto compressed = device_->CreateTexture(4, 4, 0, GpuFormat::Dxt5, GpuPool::Managed, false);
  ASSERT_NE(compressed, nullptr);
  // Mips are not generated for compressed formats.
  EXPECT_EQ(compressed->GenerateMips(), GpuResult::WrongFormat);
}

TEST_F(GpuDeviceTest, CopiesRectanglesBetweenTextures) {
  // The source sits in system memory, which can be copied from but not bound for drawing.
  auto source = SolidTexture(*device_, 8, 8, 0xff112233u, GpuPool::SystemMemory);
  auto dest = SolidTexture(*device_, 8, 8, 0xff000000u);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(device_->SetTexture(0, source.get()), GpuResult::InvalidCall);  // system memory is not drawn
  // The top-left and bottom-right 2 x 2 corners.
  const GpuRect rects[2] = {{0, 0, 2, 2}, {6, 6, 8, 8}};
  ASSERT_EQ(device_->CopyTextureRects(dest.get(), source.get(), rects, 2), GpuResult::Ok);
  std::vector<uint8_t> texels;
  dest->ReadLevel(0, CubeFace::PositiveX, &texels);
  // Reads texel (x, y) of the 8-wide level 0 read back into texels.
  auto at = [&texels](int x, int y) {
    uint32_t v;
    std::memcpy(&v, &texels[(y * 8 + x) * 4], 4);
    return v;
  };
  EXPECT_EQ(at(1, 1), 0xff112233u);
  EXPECT_EQ(at(7, 7), 0xff112233u);
  EXPECT_EQ(at(4, 4), 0xff000000u);
  // What was copied is what draws.
  device_->SetTexture(0, dest.get());
  device_->SetStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
  // Drawn 1:1 at the half-pixel offset, so screen pixel (x, y) shows texel (x, y).
  DrawScreenQuad(-0.5f, -0.5f, 7.5f, 7.5f, 0xffffffffu);
  EXPECT_TRUE(ColourNear(ReadPixel(0, 0), 0xff112233u));
  EXPECT_TRUE(ColourNear(ReadPixel(4, 4), 0xff000000u));

  // A right edge of 9 is past the 8-texel width.
  const GpuRect too_big{0, 0, 9, 8};
  EXPECT_EQ(device_->CopyTextureRects(dest.get(), source.get(), &too_big, 1), GpuResult::InvalidArg);
  // R5G6B5 does not match the source's A8R8G8B8, so the copy is refused as a wrong format.
  auto other = device_->CreateTexture(8, 8, 1, GpuFormat::R5G6B5, GpuPool::Managed, false);
  EXPECT_EQ(device_->CopyTextureRects(other.get(), source.get(), nullptr, 0), GpuResult::WrongFormat);
  // A texture cannot be copied onto itself.
  EXPECT_EQ(device_->CopyTextureRects(dest.get(), dest.get(), nullptr, 0), GpuResult::InvalidCall);
}

TEST_F(GpuDeviceTest, DirectionalLightAndAmbientLightLitGeometry) {
  struct Vertex {
    float x, y, z, nx, ny, nz;
  };
  // Fills clip x, y -1..1 at depth 0.5, with every normal (0, 0, -1) pointing back at the viewer.
  const Vertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}};
  auto buffer = device_->CreateVertexBuffer(sizeof(quad), false);
  void* bits = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, GpuLock::None, &bits), GpuResult::Ok);
  std::memcpy(bits, quad, sizeof(quad));
  buffer->Unlock();
  VertexFormat format;
  format.AddPosition().AddNormal();
  device_->SetVertexFormat(format);
  device_->SetStreamSource(buffer.get(), sizeof(Vertex));
  device_->SetRenderState(RenderState::CullMode, CullMode::None);
  DirectionalLight light;
  light.diffuse = GpuColor{1.0f, 0.0f, 0.0f, 1.0f};
  light.direction[2] = 1.0f;  // travelling into the screen, onto the quad's front
  device_->SetLight(light);
  struct Case {
    bool light_on;
    uint32_t ambient;
    uint32_t expected;
  };
  // Light off with no ambient gives black; the red light alone gives red; the ambient 0x004000
  // alone gives that green; together they add up to 0xffff4000.
  const Case cases[] = {{false, 0, 0xff000000u}, {true, 0, 0xffff0000u}, {false, 0xff004000u, 0xff004000u},
                        {true, 0xff004000u, 0xffff4000u}};
  for (const Case& c : cases) {
    device_->EnableLight(c.light_on);
    device_->SetRenderState(RenderState::Ambient, c.ambient);
    // Cleared to blue, so a black result is real shading, not a quad that was never drawn.
    device_->Clear(GpuClear::Target, 0xff0000ffu, 1.0f, 0);
    device_->BeginScene();
    device_->DrawPrimitive(GpuPrimitive::TriangleStrip, 0, 2);
    device_->EndScene();
    EXPECT_TRUE(ColourNear(ReadPixel(32, 24), c.expected, 3)) << c.light_on << " " << c.ambient;
  }
}

TEST_F(GpuDeviceTest, VertexColoursStandForTheMaterialOnlyWhileAsked) {
  struct Vertex {
    float x, y, z, nx, ny, nz;
    uint32_t diffuse;
  };
  Vertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0}, {1, 1, 0.5f, 0, 0, -1, 0}, {-1, -1, 0.5f, 0, 0, -1, 0},
                    {1, -1, 0.5f, 0, 0, -1, 0}};
  // Every vertex is green, and that colour is used as the diffuse material only while the format
  // declares it.
  for (Vertex& v : quad) v.diffuse = 0xff00ff00u;  // green
  auto buffer = device_->CreateVertexBuffer(sizeof(quad), false);
  void* bits = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, GpuLock::None, &bits), GpuResult::Ok);
  std::memcpy(bits, quad, sizeof(quad));
  buffer->Unlock();
  device_->SetStreamSource(buffer.get(), sizeof(Vertex));
  device_->SetRenderState(RenderState::CullMode, CullMode::None);
  // ColorVertex is on, with the diffuse material taken from the vertex's first colour.
  device_->SetRenderState(RenderState::ColorVertex, 1u);
  device_->SetRenderState(RenderState::DiffuseMaterialSource, MaterialSource::Color1);
  DirectionalLight light;
  light.diffuse = GpuColor{1.0f, 0.0f, 0.0f, 1.0f};
  light.direction[2] = 1.0f;
  device_->SetLight(light);
  device_->EnableLight(true);
  // A red light on a green material is black; on the white material again, red. Each draw
  // twice: a second draw with nothing changed sees the same.
  struct Case {
    bool with_colours;
    uint32_t expected;
  };
  // A red light on a green material gives black; without a diffuse element it gives red; the third
  // case goes back to colours so that state left over from the colourless draw would show.
  for (const Case& c : {Case{true, 0xff000000u}, Case{false, 0xffff0000u}, Case{true, 0xff000000u}}) {
    VertexFormat format;
    format.AddPosition().AddNormal();
    if (c.with_colours) format.AddDiffuse();
    device_->SetVertexFormat(format);
    // The same draw twice with nothing changed must give the same colour both times.
    for (int again = 0; again < 2; ++again) {
      device_->Clear(GpuClear::Target, 0xff0000ffu, 1.0f, 0);
      device_->BeginScene();
      device_->DrawPrimitive(GpuPrimitive::TriangleStrip, 0, 2);
      device_->EndScene();
      EXPECT_TRUE(ColourNear(ReadPixel(32, 24), c.expected, 3)) << c.with_colours << " " << again;
    }
  }
}

TEST_F(GpuDeviceTest, LossAndResetFollowTheDeviceStates) {
  auto managed = SolidTexture(*device_, 4, 4, 0xff445566u);
  // A Default-pool texture, which has to be released before a reset is accepted.
  auto default_texture = device_->CreateTexture(4, 4, 1, GpuFormat::A8R8G8B8, GpuPool::Default, false);
  ASSERT_NE(managed, nullptr);
  ASSERT_NE(default_texture, nullptr);
  // Moved off its default, so the check after the reset shows render states going back to their
  // defaults.
  device_->SetRenderState(RenderState::ZFunc, CompareFunc::Greater);
  EXPECT_EQ(device_->State(), DeviceState::Operational);
  EXPECT_EQ(device_->TestCooperativeLevel(), GpuResult::Ok);
  EXPECT_EQ(device_->Present(), GpuResult::Ok);

  device_->InjectLoss();
  EXPECT_EQ(device_->State(), DeviceState::Lost);
  EXPECT_EQ(device_->TestCooperativeLevel(), GpuResult::DeviceLost);
  EXPECT_EQ(device_->Present(), GpuResult::DeviceLost);
  // While lost, a clear is accepted and reports Ok but draws nothing.
  EXPECT_EQ(device_->Clear(GpuClear::Target, 0, 1.0f, 0), GpuResult::Ok);  // accepted, nothing drawn
  // A reset before recovery is refused with DeviceLost.
  EXPECT_EQ(device_->Reset(device_->PresentParams()), GpuResult::DeviceLost);

  // After recovery the device reports it needs a reset, while Present keeps failing until one
  // happens.
  device_->InjectRecovery();
  EXPECT_EQ(device_->TestCooperativeLevel(), GpuResult::DeviceNotReset);
  EXPECT_EQ(device_->Present(), GpuResult::DeviceLost);
  // Default-pool resources (the fixture's vertex buffer among them) block the reset.
  EXPECT_EQ(device_->LiveDefaultPoolCount(), 2u);
  EXPECT_EQ(device_->Reset(device_->PresentParams()), GpuResult::InvalidCall);
  default_texture.reset();
  quad_buffer_.reset();
  EXPECT_EQ(device_->LiveDefaultPoolCount(), 0u);
  // Only the managed texture is left alive.
  EXPECT_EQ(device_->LiveResourceCount(), 1u);
  ASSERT_EQ(device_->Reset(device_->PresentParams()), GpuResult::Ok);
  EXPECT_EQ(device_->State(), DeviceState::Operational);
  EXPECT_EQ(device_->TestCooperativeLevel(), GpuResult::Ok);
  // The reset puts ZFunc back to LessEqual and leaves no texture bound.
  EXPECT_EQ(device_->GetRenderState(RenderState::ZFunc), StateValue(CompareFunc::LessEqual));
  EXPECT_EQ(device_->GetTexture(0), nullptr);

  // The managed texture came through and still draws.
  quad_buffer_ = device_->CreateVertexBuffer(64 * sizeof(ScreenVertex), true);
  device_->SetTexture(0, managed.get());
  device_->Clear(GpuClear::Target, 0xff000000u, 1.0f, 0);
  DrawScreenQuad(0.0f, 0.0f, 8.0f, 8.0f, 0xffffffffu);
  // The managed texture's contents survived the reset and still draw.
  EXPECT_TRUE(ColourNear(ReadPixel(4, 4), 0xff445566u));
  EXPECT_EQ(device_->Present(), GpuResult::Ok);
}

TEST_F(GpuDeviceTest, ResourcesOutlivingTheDeviceTurnInert) {
  auto texture = SolidTexture(*device_, 4, 4, 0xffffffffu);
  auto buffer = device_->CreateVertexBuffer(64, true);
  // The fixture's buffer is released before the device is destroyed.
  quad_buffer_.reset();
  device_.reset();
  // Resources still alive when the device goes become orphaned, and their locks are invalid calls
  // rather than touching freed storage.
  EXPECT_TRUE(texture->IsOrphaned());
  LockedRect locked;
  void* bits = nullptr;
  EXPECT_EQ(texture->Lock(0, nullptr, &locked), GpuResult::InvalidCall);
  EXPECT_EQ(buffer->Lock(0, 0, GpuLock::None, &bits), GpuResult::InvalidCall);
}


namespace {

// ARGB of what the window shows (the front buffer of its own framebuffer), rows from the top
// of a drawable `height` rows high.
uint32_t ReadWindowPixel(int x, int y, int height) {
  using BindFramebuffer = void (*)(GLenum, GLuint);
  // glBindFramebuffer is looked up through SDL once and kept in a static for every later call.
  static const auto bind = reinterpret_cast<BindFramebuffer>(SDL_GL_GetProcAddress("glBindFramebuffer"));
  GLint drawn = 0;
  // Saves the device's current read framebuffer so it can be restored after reading.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &drawn);
  // Framebuffer 0 is the window's own; GL_FRONT is what the last Present showed.
  bind(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_FRONT);
  uint8_t bgra[4] = {};
  // GL counts rows from the bottom, so window row y is read at height - 1 - y; row 0 of a 24-row
  // drawable is GL row 23.
  glReadPixels(x, height - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
  glReadBuffer(GL_BACK);
  // Restores the read buffer and framebuffer so the device's later reads are unchanged.
  bind(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
  uint32_t argb;
  // B, G, R, A bytes copied into a uint32 read as 0xAARRGGBB on a little-endian host.
  std::memcpy(&argb, bgra, 4);
  return argb;
}

}  // namespace

// The window shrinks to half its size (the offscreen driver's drawable reports the new size
// but keeps its pixels, so a larger window could not be read back): each frame, drawn at the
// device's size, fills the client area edge to edge, its upper half on top. The first frame
// after the resize was drawn before the device knew; it is shown the same way.
TEST_F(GpuDeviceTest, AResizedWindowShowsEachFrameStretchedOverItsClientArea) {
  // Half the device's size in each direction.
  constexpr int kShownWidth = kWidth / 2, kShownHeight = kHeight / 2;
  SDL_SetWindowSize(window_, kShownWidth, kShownHeight);
  int width = 0, height = 0;
  // The drawable reports the new size, as the later per-pixel reads rely on.
  SDL_GL_GetDrawableSize(window_, &width, &height);
  ASSERT_EQ(width, kShownWidth);
  ASSERT_EQ(height, kShownHeight);
  struct Frame {
    uint32_t top, bottom;
  };
  // Two frames: blue over red, then green over white.
  for (const Frame& frame : {Frame{0xff0000ffu, 0xffff0000u}, Frame{0xff00ff00u, 0xffffffffu}}) {
    // The back buffer keeps the device's size until a reset.
    EXPECT_EQ(device_->BackBufferWidth(), static_cast<uint32_t>(kWidth));  // until a reset
    // The whole back buffer is cleared to the bottom colour, then the quad paints rows
    // 0..kHeight/2 - 1 with the top colour.
    ASSERT_EQ(device_->Clear(GpuClear::Target, frame.bottom, 1.0f, 0), GpuResult::Ok);
    DrawScreenQuad(-0.5f, -0.5f, kWidth - 0.5f, kHeight / 2 - 0.5f, frame.top);
    EXPECT_TRUE(ColourNear(ReadPixel(kWidth - 1, kHeight - 1), frame.bottom));  // drawn at the device's size
    EXPECT_TRUE(ColourNear(ReadPixel(0, 0), frame.top));
    // Present fits the full-size frame into the half-size window.
    ASSERT_EQ(device_->Present(), GpuResult::Ok);
    for (int y = 0; y < kShownHeight; ++y) {
      for (int x = 0; x < kShownWidth; ++x) {
        // Window rows 0..kShownHeight/2 - 1 must show the top colour, and the rest the bottom.
        const uint32_t expected = y < kShownHeight / 2 ? frame.top : frame.bottom;
        // ASSERT stops at the first mismatched pixel instead of reporting the whole window.
        ASSERT_TRUE(ColourNear(ReadWindowPixel(x, y, kShownHeight), expected)) << x << ", " << y;
      }
    }
  }
  // A reset takes the window's size; frames are drawn into the window itself again.
  quad_buffer_.reset();
  ASSERT_EQ(device_->Reset(device_->PresentParams()), GpuResult::Ok);
  // After the reset the back buffer takes the window's size.
  EXPECT_EQ(device_->BackBufferWidth(), static_cast<uint32_t>(kShownWidth));
  EXPECT_EQ(device_->BackBufferHeight(), static_cast<uint32_t>(kShownHeight));
  // With no Present, the clear is already visible through ReadWindowPixel, since drawing goes into
  // the window's own framebuffer again.
  ASSERT_EQ(device_->Clear(GpuClear::Target, 0xff808080u, 1.0f, 0), GpuResult::Ok);
  EXPECT_TRUE(ColourNear(ReadWindowPixel(kShownWidth - 1, kShownHeight - 1, kShownHeight), 0xff808080u));
  EXPECT_TRUE(ColourNear(ReadWindowPixel(0, 0, kShownHeight), 0xff808080u));
}
