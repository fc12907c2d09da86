// The render server on a real device in an offscreen window: clears and draws read back from
// the back buffer, device loss and reset, listeners, viewport, buffers and their data caches,
// textures and render targets.
#include "render/server/pixel_format.h"
#include "render/server/render_server.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/files/file_server.h"
#include "core/objects/class_registry.h"
#include "platform/gpu/gpu_device.h"
#include "support/log_capture.h"
#include "support/rle_bmp.h"
#include "support/temp_folder.h"
#include "render/test_window.h"

namespace {

// A listener that counts frames and device resets. When given a list, it also appends its name on
// each frame, so the order of notification can be checked.
class CountingListener : public RenderListener {
 public:
  CountingListener() = default;
  CountingListener(std::string name, std::vector<std::string>* calls) : name_(std::move(name)), calls_(calls) {}
  void OnFrame() override {
    ++frames;
    if (calls_) calls_->push_back(name_);
  }
  void OnDeviceReset() override { ++resets; }
  int frames = 0;
  int resets = 0;

 private:
  std::string name_;
  std::vector<std::string>* calls_ = nullptr;  // where each frame's call is noted, when given
};

// A 32-byte vertex: position with rhw, two packed colours and one texture coordinate. This is the
// layout that Upload binds as kVertexXYZWDSUV.
struct ScreenVertex {  // XYZWDSUV
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

// Each test gets a fresh offscreen window and a device made on it, and the device must report
// ready before the test runs.
class RenderServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadGlDriver()) << SDL_GetError();
    windows_ = std::make_unique<TestWindow>();
    ASSERT_NE(windows_->window, nullptr);
    server_ = std::make_unique<JRenderServer>();
    ASSERT_TRUE(server_->CreateDevice());
    ASSERT_TRUE(server_->IsDeviceReady());
  }
  void TearDown() override {
    // The server goes first so its device is released while the window it presents to still
    // exists.
    server_.reset();
    windows_.reset();
  }

  uint32_t ReadPixel(int x, int y) { return ReadBackPixel(x, y); }

  // Screen quads of `quads` x 4 vertices, quad i covering columns [8i, 8i + 8) of rows 0..16.
  std::vector<ScreenVertex> Quads(int quads, uint32_t colour) {
    std::vector<ScreenVertex> v;
    for (int i = 0; i < quads; ++i) {
      // The half-pixel offset puts the quad's edges between pixel centres. Quad 1 spans x 7.5 to
      // 15.5, which covers exactly columns 8 to 15.
      const float x0 = 8.0f * i - 0.5f, x1 = x0 + 8.0f, y0 = -0.5f, y1 = 15.5f;
      // The vertices run top-left, top-right, bottom-left, bottom-right. That order draws one quad
      // as a two-triangle strip and matches the quad index pattern 0, 1, 2, 2, 1, 3.
      v.push_back({x0, y0, 0.5f, 1.0f, colour, 0, 0, 0});
      v.push_back({x1, y0, 0.5f, 1.0f, colour, 0, 1, 0});
      v.push_back({x0, y1, 0.5f, 1.0f, colour, 0, 0, 1});
      v.push_back({x1, y1, 0.5f, 1.0f, colour, 0, 1, 1});
    }
    return v;
  }

  // Caches the vertices in "DrawSystemDynamic" and binds them; the first vertex goes to `first`.
  void Upload(const std::vector<ScreenVertex>& vertices, int32_t* first) {
    // Creating a buffer under a name already taken returns that entry, so repeated uploads in one
    // test append to the same 2 MiB cache.
    const int32_t buffer = server_->CreateVertexBuffer("DrawSystemDynamic", 0x200000, false);
    ASSERT_GE(buffer, 0);
    int32_t generation = -1, offset = -1;
    ASSERT_TRUE(server_->CacheVertexData(buffer, vertices.data(),
                                         static_cast<int32_t>(vertices.size() * sizeof(ScreenVertex)),
                                         sizeof(ScreenVertex), &generation, &offset));
    ASSERT_TRUE(server_->SetStreamSource(buffer, kVertexXYZWDSUV, 0));
    *first = offset / static_cast<int32_t>(sizeof(ScreenVertex));
  }

  void LoseAndRecover() {
    // The injected loss is only seen by the server when it presents. CheckDevice then fails until
    // recovery is injected, and the caller's next CheckDevice runs the reset.
    server_->Device()->InjectLoss();
    server_->Present();
    EXPECT_EQ(server_->Status(), JRenderServer::DeviceStatus::Lost);
    EXPECT_FALSE(server_->CheckDevice());
    server_->Device()->InjectRecovery();
  }

  std::unique_ptr<TestWindow> windows_;
  std::unique_ptr<JRenderServer> server_;
};

TEST_F(RenderServerTest, ClearColoursReadBack) {
  // The colours cover black, each primary, a mixed colour and white, and both opposite corners are
  // checked.
  for (const uint32_t colour : {0xff000000u, 0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xff336699u, 0xffffffffu}) {
    server_->Clear(colour);
    EXPECT_EQ(ReadPixel(0, 0), colour);
    EXPECT_EQ(ReadPixel(kWidth - 1, kHeight - 1), colour);
  }
}

TEST_F(RenderServerTest, ClearsOnlyTheViewport) {
  server_->Clear(0xff000000);
  // The viewport covers columns 16 to 31 and rows 8 to 23. The pixels just left of it and just
  // right of it must keep the first black clear.
  server_->SetViewport(Rect{16, 8, 16, 16});
  server_->Clear(0xffffffff);
  EXPECT_EQ(ReadPixel(16, 8), 0xffffffffu);
  EXPECT_EQ(ReadPixel(31, 23), 0xffffffffu);
  EXPECT_EQ(ReadPixel(15, 8), 0xff000000u);
  EXPECT_EQ(ReadPixel(32, 23), 0xff000000u);
}

TEST_F(RenderServerTest, ClearDepthClearsWhatIsAsked) {
  // The depth (in thousandths: the buffer holds 24 bits) and the stencil the back buffer
  // holds at pixel (0, 0), read straight from GL.
  auto depth_and_stencil = [] {
    float depth = -1.0f;
    uint8_t stencil = 0xff;
    glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    glReadPixels(0, 0, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    // Rounding to thousandths makes 0.25 read as 250 and 1.0 as 1000, whatever precision the depth
    // buffer gives.
    return std::pair<int, int>(static_cast<int>(std::lround(depth * 1000.0f)), stencil);
  };
  using platform::GpuClear;
  const struct {
    bool depth, stencil;
    std::pair<int, int> expected;  // after both were set to 0.25 and 7
  } cases[] = {{true, false, {1000, 7}}, {false, true, {250, 0}}, {true, true, {1000, 0}}, {false, false, {250, 7}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << " stencil " << c.stencil);
    // Both values are set back to 0.25 and 7 before each case, so one case's result cannot carry
    // over into the next.
    ASSERT_EQ(server_->Device()->Clear(GpuClear::Depth | GpuClear::Stencil, 0, 0.25f, 7), platform::GpuResult::Ok);
    ASSERT_EQ(depth_and_stencil(), (std::pair<int, int>(250, 7)));
    server_->ClearDepth(c.depth, c.stencil);
    EXPECT_EQ(depth_and_stencil(), c.expected);
  }
}

TEST_F(RenderServerTest, ShowCursorChangesTheCursorOnlyOnAChange) {
  // The test relies on the cursor starting visible.
  ASSERT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  server_->ShowCursor(false);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  server_->ShowCursor(false);  // already hidden: a second hide must not need a second show
  server_->ShowCursor(true);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  server_->ShowCursor(true);
  server_->ShowCursor(false);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  // The cursor is left shown for the tests after this one.
  server_->ShowCursor(true);
}

TEST_F(RenderServerTest, TheAmbientColourAndTheDirectionalLightLightGeometry) {
  server_->SetAmbient(0xff203040);
  // SetAmbient writes straight to the device's ambient render state.
  EXPECT_EQ(server_->Device()->GetRenderState(platform::RenderState::Ambient), 0xff203040u);

  // A quad facing the viewer, lit by what the server set.
  struct Vertex {
    float x, y, z, nx, ny, nz;
  };
  const Vertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}};
  platform::GpuDevice& device = *server_->Device();
  auto buffer = device.CreateVertexBuffer(sizeof(quad), false);
  ASSERT_NE(buffer, nullptr);
  void* bits = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, platform::GpuLock::None, &bits), platform::GpuResult::Ok);
  std::memcpy(bits, quad, sizeof(quad));
  buffer->Unlock();
  platform::VertexFormat format;
  format.AddPosition().AddNormal();
  device.SetVertexFormat(format);
  device.SetStreamSource(buffer.get(), sizeof(Vertex));
  // Culling is off, so the strip's winding cannot hide the quad.
  device.SetRenderState(platform::RenderState::CullMode, platform::CullMode::None);
  const auto lit_colour = [&] {
    // Clearing to blue makes an undrawn centre pixel fail both checks.
    server_->Clear(0xff0000ff);
    device.BeginScene();
    device.DrawPrimitive(platform::GpuPrimitive::TriangleStrip, 0, 2);
    device.EndScene();
    return ReadPixel(32, 24);
  };
  // Each of the four bytes may differ by at most 3, which allows for rounding in the lighting.
  const auto near = [](uint32_t actual, uint32_t expected) {
    for (int shift = 0; shift < 32; shift += 8) {
      if (std::abs(static_cast<int>((actual >> shift) & 255) - static_cast<int>((expected >> shift) & 255)) > 3) {
        return false;
      }
    }
    return true;
  };
  server_->SetAmbient(0xff004000);
  uint32_t colour = lit_colour();
  EXPECT_TRUE(near(colour, 0xff004000u)) << std::hex << colour << " (the ambient colour alone)";
  // The light shines along +z, straight against the normal (0, 0, -1), so it adds its full red.
  // 0xff004000 plus 0xffff0000 gives 0xffff4000, and the full 0xff red shows the direction's
  // length of 3 does not scale it.
  server_->SetDirectionalLight(Vec3{0.0f, 0.0f, 3.0f}, 0xffff0000, 0);  // into the screen; any length
  colour = lit_colour();
  EXPECT_TRUE(near(colour, 0xffff4000u)) << std::hex << colour << " (red light on the ambient colour)";
}

TEST_F(RenderServerTest, DrawsTrianglesAndWholeQuads) {
  struct Case {
    int32_t type;
    int vertices;       // of the quads' vertices, taken from the start
    int drawn_columns;  // quads (8 columns each) that must appear
  };
  // A strip of the first quad's four vertices is one quad; a quad list of 12 draws three; a
  // quad list of 10 draws the two whole quads and nothing of the third.
  const Case cases[] = {{kTriangleStrip, 4, 1}, {kQuadList, 12, 3}, {kQuadList, 10, 2}, {kQuadList, 7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.vertices);
    server_->Clear(0xff000000);
    int32_t first = 0;
    // Each case appends fresh vertices to the cache, so `first` is taken anew instead of reused.
    Upload(Quads(3, 0xff00ff00), &first);
    // The first two arguments are the index start and the index count, both zero here;
    // `c.vertices` vertices are drawn from `first`.
    EXPECT_TRUE(server_->Draw(0, 0, first, c.vertices, c.type));
    for (int quad = 0; quad < 3; ++quad) {
      // Each quad is sampled at its centre column, 8q + 4, on row 8.
      EXPECT_EQ(ReadPixel(8 * quad + 4, 8), quad < c.drawn_columns ? 0xff00ff00u : 0xff000000u) << quad;
    }
  }
}

TEST_F(RenderServerTest, DrawRefusals) {
  int32_t first = 0;
  Upload(Quads(1, 0xffffffff), &first);
  // Zero vertices, an unknown or out-of-range type, a quad list short of one quad and a negative
  // first vertex are all refused.
  EXPECT_FALSE(server_->Draw(0, 0, first, 0, kTriangleList));
  EXPECT_FALSE(server_->Draw(0, 0, first, 3, kPrimitiveUnknown));
  EXPECT_FALSE(server_->Draw(0, 0, first, 3, 99));
  EXPECT_FALSE(server_->Draw(0, 0, first, 3, kQuadList));  // not one whole quad
  EXPECT_FALSE(server_->Draw(0, 0, -1, 3, kTriangleList));
}

TEST_F(RenderServerTest, FixedDeclarationsAndTheQuadIndexBuffer) {
  // Registering the fixed layouts in order returns each its own type number, so the fixed
  // declarations hold handles 0 to kVertexTypeCount - 1.
  for (int32_t type = 0; type < kVertexTypeCount; ++type) {
    VertexLayout layout;
    layout.Build(type);
    EXPECT_EQ(server_->RegisterVertexDeclaration(layout), type);
  }
  VertexLayout own;
  own.AddElement(VertexUsage::Position);
  own.AddElement(VertexUsage::Specular);
  // A layout of its own takes the next number. Registering the same layout again returns that
  // number instead of adding a new one.
  EXPECT_EQ(server_->RegisterVertexDeclaration(own), kVertexTypeCount);
  EXPECT_EQ(server_->RegisterVertexDeclaration(own), kVertexTypeCount);
  // The internal quad index buffer can be found under the name "quadindexbuffer".
  EXPECT_EQ(server_->FindIndexBuffer("quadindexbuffer"), server_->QuadIndexBuffer());
  EXPECT_GE(server_->QuadIndexBuffer(), 0);
}

TEST_F(RenderServerTest, LostDeviceIsResetAndResourcesComeBack) {
  CountingListener listener;
  server_->AddListener(&listener);
  const int32_t buffer = server_->CreateVertexBuffer("DrawSystemDynamic", 4096, false);
  const int32_t target = server_->CreateRenderTarget("shadowMap", 32, 32, kPixelA8R8G8B8);
  ASSERT_GE(target, 0);
  const int32_t depth = server_->CreateDepthStencilSurface("shadowDepth", 32, 32, kDepthD24S8);
  ASSERT_GE(depth, 0);
  ASSERT_TRUE(server_->SetRenderTarget(target, depth));
  // The generation is noted before the loss. The reset must raise it by one, telling cached users
  // their data is gone.
  const int32_t generation = server_->GetVertexBufferGeneration(buffer);
  EXPECT_TRUE(server_->CheckDevice());
  LoseAndRecover();
  EXPECT_FALSE(server_->CheckDevice());  // this check runs the reset
  EXPECT_EQ(listener.resets, 1);
  EXPECT_TRUE(server_->CheckDevice());
  EXPECT_EQ(server_->GetVertexBufferGeneration(buffer), generation + 1);
  // After the reset, asking for the same name returns the same entry, which has its surface again.
  EXPECT_EQ(server_->CreateRenderTarget("shadowMap", 32, 32, kPixelA8R8G8B8), target);
  // The reset leaves the back buffer as the current target, reported as -1.
  EXPECT_EQ(server_->GetRenderTarget(nullptr), -1);
  ASSERT_TRUE(server_->SetRenderTarget(target, depth));
  EXPECT_TRUE(server_->Device()->TargetHasStencil());  // the depth entry has its surface again
  server_->Clear(0xff112233);
  EXPECT_TRUE(server_->SetRenderTarget(-1, -1));
  // Quads still draw through the refilled quad index buffer.
  server_->Clear(0xff000000);
  int32_t first = 0;
  Upload(Quads(1, 0xffff0000), &first);
  EXPECT_TRUE(server_->Draw(0, 0, first, 4, kQuadList));
  EXPECT_EQ(ReadPixel(4, 8), 0xffff0000u);
}

TEST_F(RenderServerTest, AResetRefillsEachDefaultPoolEntryInPlace) {
  // Entries the reset cannot tell apart by name: two unnamed textures, a depth surface of
  // DepthFormat 0 (plain 16-bit depth) and a second one under a taken name.
  TextureDesc desc;
  desc.width = desc.height = 8;
  desc.mip_levels = 1;
  desc.format = kPixelA8R8G8B8;
  desc.pool = kPoolDefault;
  desc.render_target = 1;
  const int32_t first = server_->CreateTexture(desc);
  const int32_t second = server_->CreateTexture(desc);
  ASSERT_GE(first, 0);
  ASSERT_NE(second, first);
  const int32_t depth16 = server_->CreateDepthStencilSurface("depth", 8, 8, 0);
  const int32_t depth24 = server_->CreateDepthStencilSurface("depth", 8, 8, kDepthD24S8);
  ASSERT_GE(depth16, 0);
  ASSERT_GE(depth24, 0);
  // No "Could not" message may appear while the entries are refilled.
  LogCapture log;
  LoseAndRecover();
  EXPECT_FALSE(server_->CheckDevice());
  EXPECT_TRUE(server_->CheckDevice());
  EXPECT_FALSE(log.Contains("Could not"));
  for (int32_t texture : {first, second}) {
    // Each unnamed texture can be locked again, so each got a surface of its own back.
    EXPECT_NE(server_->LockTexture(texture, Rect{0, 0, 1, 1}, 0, nullptr), nullptr) << texture;
    server_->UnlockTexture(texture, 0);
  }
  TextureDesc out;
  ASSERT_TRUE(server_->GetTextureDesc(depth24, &out));
  // A depth surface's entry describes its format as kPixelNone.
  EXPECT_EQ(out.format, static_cast<uint32_t>(kPixelNone));
  // Both depth entries, including the 16-bit one, can be bound with the first texture.
  for (int32_t depth : {depth16, depth24}) EXPECT_TRUE(server_->SetRenderTarget(first, depth)) << depth;
  EXPECT_EQ(server_->GetRenderTarget(nullptr), first);
  int32_t current_depth = -1;
  server_->GetRenderTarget(&current_depth);
  EXPECT_EQ(current_depth, depth24);  // it has its surface again
}

TEST_F(RenderServerTest, ADeviceMadeAgainAfterItsReleaseDrawsQuads) {
  TextureDesc desc;
  // A 1x1 texture with a single level, named so it can be looked up.
  desc.width = desc.height = desc.mip_levels = 1;
  desc.format = kPixelA8R8G8B8;
  desc.SetName("kept");
  const int32_t texture = server_->CreateTexture(desc);
  const int32_t buffer = server_->CreateVertexBuffer("kept", 64, true);
  const int32_t indices = server_->CreateIndexBuffer("kept", 64, true);
  ASSERT_GE(texture, 0);
  // ReleaseDevice drops the device while the server's table of entries remains.
  server_->ReleaseDevice();
  // Without a device every resource operation fails, the entries notwithstanding.
  EXPECT_FALSE(server_->GetTextureDesc(texture, &desc));
  EXPECT_EQ(server_->FindVertexBuffer("kept"), -1);
  EXPECT_EQ(server_->FindIndexBuffer("kept"), -1);
  EXPECT_EQ(server_->GetVertexBufferGeneration(buffer), -1);
  EXPECT_EQ(server_->GetIndexBufferGeneration(indices), -1);
  EXPECT_FALSE(server_->ReleaseVertexBuffer(buffer));
  EXPECT_FALSE(server_->ReleaseIndexBuffer(indices));
  LogCapture log;
  // Remaking the device must also remake the internal quad index buffer that the quad-list draw
  // below relies on.
  ASSERT_TRUE(server_->CreateDevice());
  EXPECT_FALSE(log.Contains("Could not create internal quad index buffer"));
  server_->Clear(0xff000000);
  int32_t first = 0;
  Upload(Quads(1, 0xff00ff00), &first);
  EXPECT_TRUE(server_->Draw(0, 0, first, 4, kQuadList));
  EXPECT_EQ(ReadPixel(4, 8), 0xff00ff00u);
}

TEST_F(RenderServerTest, AFailedResetKeepsTheDeviceLost) {
  // A Default-pool buffer the server does not know about blocks every reset.
  std::unique_ptr<platform::GpuVertexBuffer> blocker = server_->Device()->CreateVertexBuffer(64, true);
  ASSERT_NE(blocker, nullptr);
  CountingListener listener;
  server_->AddListener(&listener);
  LoseAndRecover();
  // Every CheckDevice fails while the unknown buffer lives, and the status stays ResetPending with
  // no listener told of a reset.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(server_->CheckDevice());
  EXPECT_EQ(server_->Status(), JRenderServer::DeviceStatus::ResetPending);
  EXPECT_EQ(listener.resets, 0);
  const int32_t frames = server_->GetFrameCount();
  server_->Present();  // nothing reaches the device
  EXPECT_EQ(listener.frames, 0);
  // The frame is still counted although listeners hear nothing.
  EXPECT_EQ(server_->GetFrameCount(), frames + 1);
  // Once the blocker is gone, the next CheckDevice resets the device and the one after reports it
  // ready.
  blocker.reset();
  EXPECT_FALSE(server_->CheckDevice());
  EXPECT_EQ(listener.resets, 1);
  EXPECT_TRUE(server_->CheckDevice());
}

TEST_F(RenderServerTest, FullscreenToggleReopensTheWindow) {
  CountingListener listener;
  server_->AddListener(&listener);
  EXPECT_FALSE(server_->IsFullscreen());  // Desktop mode is windowed
  // The first device waits for the display; after a toggle only a fullscreen one does.
  EXPECT_TRUE(server_->Device()->PresentParams().windowed);
  EXPECT_TRUE(server_->Device()->PresentParams().vsync);
  server_->SetFullscreen(true);
  EXPECT_FALSE(server_->Device()->PresentParams().windowed);
  EXPECT_TRUE(server_->Device()->PresentParams().vsync);
  EXPECT_TRUE(server_->IsFullscreen());
  // Going fullscreen resets the device once and tells the listener.
  EXPECT_EQ(listener.resets, 1);
  EXPECT_TRUE(server_->CheckDevice());
  server_->SetFullscreen(true);  // no change
  // Asking for the mode already set does nothing, so the reset count stays 1.
  EXPECT_EQ(listener.resets, 1);
  server_->SetFullscreen(false);
  EXPECT_FALSE(server_->IsFullscreen());
  EXPECT_TRUE(server_->Device()->PresentParams().windowed);
  // After a toggle back to windowed, the device no longer waits for the display.
  EXPECT_FALSE(server_->Device()->PresentParams().vsync);
  EXPECT_TRUE(server_->CheckDevice());
  server_->Clear(0xff445566);
  EXPECT_EQ(ReadPixel(1, 1), 0xff445566u);
  // Each toggle destroys the main window and creates a new one, and the two creations differ in
  // the argument they pass.
  EXPECT_EQ(windows_->Calls(),
            (std::vector<std::string>{"DestroyWindow", "CreateMainWindow 3", "DestroyWindow", "CreateMainWindow 1"}));
}

TEST_F(RenderServerTest, AFullscreenToggleWithoutAWindowLeavesTheDeviceLost) {
  // TestWindow now refuses to create windows, so the toggle cannot finish.
  windows_->refuse_windows = true;
  server_->SetFullscreen(true);
  EXPECT_EQ(server_->Status(), JRenderServer::DeviceStatus::ResetPending);
  EXPECT_FALSE(server_->CheckDevice());
  EXPECT_FALSE(server_->CheckDevice());
  server_->Present();  // the old window is gone: nothing may reach it
  // Windows are allowed again so TearDown can proceed normally.
  windows_->refuse_windows = false;
}

TEST_F(RenderServerTest, ListenersAreToldOnceEachInOrder) {
  std::vector<std::string> calls;
  CountingListener a("a", &calls), b("b", &calls), c("c", &calls);
  // `b` is added twice but is told only once, in the order of its first addition.
  server_->AddListener(&b);
  server_->AddListener(&a);
  server_->AddListener(&b);
  server_->Present();
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"})) << "list order, each once";
  {
    CountingListener gone("gone", &calls);
    server_->AddListener(&gone);
  }  // removes itself
  server_->AddListener(&c);
  calls.clear();
  server_->Present();
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "a", "c"}));
  server_->RemoveListener(&b);
  calls.clear();
  server_->Present();
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
  // `b` saw the two presents made before it was removed.
  EXPECT_EQ(b.frames, 2);
  server_->RemoveListener(&a);
  server_->RemoveListener(&c);
  // Three presents were made, so the frame count is 3.
  EXPECT_EQ(server_->GetFrameCount(), 3);
  EXPECT_EQ(server_->GetFPS(), 0);  // not half a second yet
}

TEST_F(RenderServerTest, ViewportIsClippedToTheTarget) {
  struct Case {
    Rect in, expected;
  };
  // Viewports are clipped to the 64x48 back buffer. {-10, -10, 30, 30} keeps its right and bottom
  // edges at 20. {50, 40, 100, 100} is cut to 64 - 50 = 14 wide and 48 - 40 = 8 high. A refused
  // rect leaves the last accepted viewport in place.
  const Case cases[] = {
      {{0, 0, 64, 48}, {0, 0, 64, 48}},      {{-10, -10, 30, 30}, {0, 0, 20, 20}},
      {{50, 40, 100, 100}, {50, 40, 14, 8}}, {{100, 100, 10, 10}, {50, 40, 14, 8}},  // wholly outside: unchanged
      {{10, 10, 0.5f, 10}, {50, 40, 14, 8}},                                         // narrower than a pixel: unchanged
  };
  for (const Case& c : cases) {
    server_->SetViewport(c.in);
    EXPECT_EQ(server_->GetViewport(), c.expected);
  }
  // The device's viewport is the last one accepted.
  const platform::GpuViewport& device = server_->Device()->Viewport();
  EXPECT_EQ(device.x, 50u);
  EXPECT_EQ(device.width, 14u);
}

TEST_F(RenderServerTest, MatricesAreCachedByValue) {
  Mat4 view;
  view.m[3][0] = 5.0f;
  server_->SetView(view);
  // GetView returns a copy, so later changes to the view leave `kept` as it was.
  Mat4 kept = server_->GetView();
  server_->SetView(Mat4::Identity());
  EXPECT_EQ(kept.m[3][0], 5.0f);
  EXPECT_EQ(server_->GetView(), Mat4::Identity());
  // The projection starts as the identity.
  EXPECT_EQ(server_->GetProjection(), Mat4::Identity());
  Mat4 world;
  world.m[0][0] = 2.0f;
  server_->SetWorld(world);
  // SetWorld reaches the device's world transform, where element 0 is m[0][0].
  EXPECT_EQ(server_->Device()->Transform(platform::GpuTransform::World)[0], 2.0f);
}

TEST_F(RenderServerTest, VertexCachesAppendRoundAndStartOver) {
  LogCapture log;
  // The cache holds only 100 bytes, so it fills within a few requests.
  const int32_t buffer = server_->CreateVertexBuffer("DrawSystemDynamic", 100, false);
  ASSERT_GE(buffer, 0);
  // Buffer names match regardless of case, so the same entry comes back.
  EXPECT_EQ(server_->CreateVertexBuffer("drawsystemdynamic", 100, false), buffer);
  const uint8_t data[40] = {1, 2, 3};
  int32_t gen = -1, offset = -1;
  // The arguments are the byte count (10) and the stride (4), and the result is the generation and
  // the byte offset of the data in the buffer.
  ASSERT_TRUE(server_->CacheVertexData(buffer, data, 10, 4, &gen, &offset));
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(gen, server_->GetVertexBufferGeneration(buffer));
  const int32_t first_gen = gen;
  // An identical request is answered from the cache at the same offset.
  EXPECT_TRUE(server_->CacheVertexData(buffer, data, 10, 4, &gen, &offset));  // still there
  EXPECT_EQ(offset, 0);
  int32_t gen2 = -1, offset2 = -1;
  ASSERT_TRUE(server_->CacheVertexData(buffer, data, 12, 8, &gen2, &offset2));
  EXPECT_EQ(offset2, 16);  // 10 rounded up to the stride 8
  int32_t gen3 = -1, offset3 = -1;
  ASSERT_TRUE(server_->CacheVertexData(buffer, data, 40, 4, &gen3, &offset3));  // 28 + 40 + 4 fits
  int32_t gen4 = -1, offset4 = -1;
  // 68 bytes are in use and 40 more do not fit in 100, so the buffer is discarded and filling
  // restarts at offset 0.
  ASSERT_TRUE(server_->CacheVertexData(buffer, data, 40, 4, &gen4, &offset4));  // full: starts over
  EXPECT_EQ(offset4, 0);
  EXPECT_EQ(gen4, first_gen + 2);
  EXPECT_NE(gen, server_->GetVertexBufferGeneration(buffer));  // the first caller uploads again

  int32_t g = -1, o = -1;
  // 200 bytes can never fit in a 100-byte buffer. The request fails and is logged with the
  // buffer's name.
  EXPECT_FALSE(server_->CacheVertexData(buffer, data, 200, 4, &g, &o));
  EXPECT_TRUE(log.Contains("Could not cache 200 bytes in vertex buffer DrawSystemDynamic"));
  EXPECT_EQ(server_->GetVertexBufferGeneration(buffer), gen4 + 2);     // one discard, not two
  EXPECT_FALSE(server_->CacheVertexData(buffer, data, 4, 0, &g, &o));  // stride 0
  EXPECT_FALSE(server_->CacheVertexData(99, data, 4, 4, &g, &o));      // bad handle
  EXPECT_FALSE(server_->CacheVertexData(-1, data, 4, 4, &g, &o));
  EXPECT_FALSE(server_->CacheIndexData(99, data, 4, &g, &o));
  // A null generation pointer is refused.
  EXPECT_FALSE(server_->CacheVertexData(buffer, data, 4, 4, nullptr, &o));
}

TEST_F(RenderServerTest, IndexCachesAndIndexedDraws) {
  const int32_t indices = server_->CreateIndexBuffer("DrawSystemStatic", 64, true);
  ASSERT_GE(indices, 0);
  const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
  int32_t gen = -1, offset = -1;
  // Six 16-bit indices, 12 bytes, go to the start of the 64-byte index buffer.
  ASSERT_TRUE(server_->CacheIndexData(indices, quad, sizeof(quad), &gen, &offset));
  EXPECT_EQ(offset, 0);
  server_->Clear(0xff000000);
  int32_t first = 0;
  Upload(Quads(2, 0xff0000ff), &first);
  // The base vertex is the second quad's first vertex, so indices 0 to 3 name that quad.
  ASSERT_TRUE(server_->SetIndices(indices, first + 4));  // the second quad
  // The byte offset divided by 2 is the index start for 16-bit indices. Six indices make two
  // triangles.
  EXPECT_TRUE(server_->Draw(offset / 2, 6, first + 4, 4, kTriangleList));
  // Only the second quad (columns 8 to 15) is drawn; the first quad's columns stay black.
  EXPECT_EQ(ReadPixel(4, 8), 0xff000000u);
  EXPECT_EQ(ReadPixel(12, 8), 0xff0000ffu);
}

TEST_F(RenderServerTest, BuffersKeepTheirEntriesWhenReleased) {
  const int32_t a = server_->CreateVertexBuffer("one", 64, true);
  const int32_t b = server_->CreateVertexBuffer("two", 64, false);
  // Lookup ignores case, and an unknown name gives -1.
  EXPECT_EQ(server_->FindVertexBuffer("TWO"), b);
  EXPECT_EQ(server_->FindVertexBuffer("three"), -1);
  EXPECT_TRUE(server_->ReleaseVertexBuffer(a));
  // Releasing an already released buffer still succeeds, because its entry stays.
  EXPECT_TRUE(server_->ReleaseVertexBuffer(a));
  // A released buffer can neither be locked nor discarded.
  EXPECT_EQ(server_->LockVertexBuffer(a, 0, 4), nullptr);
  EXPECT_EQ(server_->DiscardVertexBuffer(a), -1);
  const int32_t generation = server_->GetVertexBufferGeneration(a);
  // Creating again by name refills the same entry and raises its generation.
  EXPECT_EQ(server_->CreateVertexBuffer("ONE", 64, true), a);
  EXPECT_EQ(server_->GetVertexBufferGeneration(a), generation + 1);
  const int32_t before = server_->GetVertexBufferGeneration(b);
  // DiscardVertexBuffer returns the new generation.
  EXPECT_EQ(server_->DiscardVertexBuffer(b), before + 1);
  EXPECT_EQ(server_->GetVertexBufferGeneration(b), before + 1);
  EXPECT_FALSE(server_->ReleaseVertexBuffer(7));
  // A size of zero is refused.
  EXPECT_EQ(server_->CreateVertexBuffer("bad", 0, true), -1);
  // Vertex types that are out of range or unknown are refused.
  EXPECT_FALSE(server_->SetStreamSource(b, 99, 0));
  EXPECT_FALSE(server_->SetStreamSource(b, kVertexUnknown, 0));
  // Every stream the device has takes a buffer; draws go on reading stream 0.
  for (const int32_t stream : {-1, static_cast<int32_t>(platform::kMaxStreams)}) {
    EXPECT_FALSE(server_->SetStreamSource(b, kVertexXYZD, stream)) << stream;
  }
  EXPECT_TRUE(server_->SetStreamSource(b, kVertexXYZD, 1));
  EXPECT_NE(server_->Device()->StreamSource(1), nullptr);
  EXPECT_EQ(server_->Device()->StreamSource(2), nullptr);
  EXPECT_TRUE(server_->SetStreamSource(b, kVertexXYZD, platform::kMaxStreams - 1));
  // One buffer may be bound to several streams at once.
  EXPECT_EQ(server_->Device()->StreamSource(platform::kMaxStreams - 1), server_->Device()->StreamSource(1));
  EXPECT_TRUE(server_->ReleaseVertexBuffer(b));
  EXPECT_EQ(server_->Device()->StreamSource(1), nullptr) << "a released buffer leaves no binding behind";
}

TEST_F(RenderServerTest, TexturesByName) {
  LogCapture log;
  TextureDesc desc;
  desc.width = 16;
  desc.height = 8;
  desc.mip_levels = 1;
  desc.format = kPixelA8R8G8B8;
  desc.pool = kPoolManaged;
  ASSERT_TRUE(desc.SetName("Atlas0"));
  const int32_t texture = server_->CreateTexture(desc);
  ASSERT_GE(texture, 0);
  // Asking for a name already present returns its entry, even through LoadTexture or a render
  // target of a different size.
  EXPECT_EQ(server_->CreateTexture(desc), texture);
  EXPECT_EQ(server_->LoadTexture("atlas0"), texture);
  EXPECT_EQ(server_->CreateRenderTarget("ATLAS0", 8, 8, kPixelA8R8G8B8), texture);
  TextureDesc out;
  ASSERT_TRUE(server_->GetTextureDesc(texture, &out));
  EXPECT_EQ(out.width, 16u);
  // The description keeps the name as first given, not as later spelled.
  EXPECT_STREQ(out.name, "Atlas0");

  int32_t pitch = 0;
  auto* bits = static_cast<uint32_t*>(server_->LockTexture(texture, Rect{0, 0, 16, 8}, 0, &pitch));
  ASSERT_NE(bits, nullptr);
  // The pitch is 16 texels times 4 bytes, which is 64.
  EXPECT_EQ(pitch, 64);
  bits[0] = 0xff123456;
  EXPECT_TRUE(server_->UnlockTexture(texture, 0));

  // Releasing keeps the entry but empties it, so its description reads a width of 0.
  server_->ReleaseTexture(texture);
  ASSERT_TRUE(server_->GetTextureDesc(texture, &out));
  EXPECT_EQ(out.width, 0u);
  EXPECT_EQ(server_->CreateTexture(desc), texture);  // the same entry again

  const std::string long_name(300, 'n');
  // A 300-character name is refused with a log message, both for targets and for loads.
  EXPECT_EQ(server_->CreateRenderTarget(long_name.c_str(), 8, 8, kPixelA8R8G8B8), -1);
  EXPECT_EQ(server_->LoadTexture(long_name.c_str()), -1);
  EXPECT_TRUE(log.Contains("Texture name too long"));
  std::memset(desc.name, 'x', sizeof(desc.name));  // no terminator
  EXPECT_EQ(server_->CreateTexture(desc), -1);
  // A null name is refused, and so is an unknown handle.
  EXPECT_EQ(server_->LoadTexture(nullptr), -1);
  EXPECT_FALSE(server_->GetTextureDesc(42, &out));
}

TEST_F(RenderServerTest, ATextureThatCannotBeMadeKeepsOneEntryForItsName) {
  LogCapture log;
  TextureDesc desc;
  desc.width = 0;  // refused by the device
  desc.height = 8;
  desc.format = kPixelA8R8G8B8;
  ASSERT_TRUE(desc.SetName("late"));
  EXPECT_EQ(server_->CreateTexture(desc), -1);
  EXPECT_TRUE(log.Contains("Could not reate texture late (width=0, height=8)."));
  // The failed creation still reserved an entry under the name, which LoadTexture returns.
  const int32_t entry = server_->LoadTexture("late");
  ASSERT_GE(entry, 0);
  EXPECT_EQ(server_->CreateTexture(desc), -1);
  EXPECT_EQ(server_->LoadTexture("late"), entry);
  desc.width = 8;
  // Once the size is valid, the texture is made in that reserved entry.
  EXPECT_EQ(server_->CreateTexture(desc), entry);
}

TEST_F(RenderServerTest, TexturesDescribeTheFormatTheyHold) {
  // Float formats are made in another one; a caller sizing its writes from the description
  // must stay inside the locked rows.
  TextureDesc made;
  made.width = made.height = 8;
  made.mip_levels = 1;
  made.format = kPixelFloatARGB;
  made.SetName("float texture");
  for (const int32_t texture : {server_->CreateRenderTarget("floats", 8, 8, kPixelFloatARGB),
                                server_->CreateTexture(made)}) {
    ASSERT_GE(texture, 0);
    TextureDesc desc;
    ASSERT_TRUE(server_->GetTextureDesc(texture, &desc));
    // The description gives the format after a round trip through the device format, not the float
    // format that was requested.
    EXPECT_EQ(desc.format, static_cast<uint32_t>(FromGpuFormat(ToGpuFormat(kPixelFloatARGB))));
    int32_t pitch = 0;
    ASSERT_NE(server_->LockTexture(texture, Rect{0, 0, 8, 8}, 0, &pitch), nullptr);
    // The locked pitch equals 8 texels of the described format, so writes sized from the
    // description fit each row.
    EXPECT_EQ(pitch, static_cast<int32_t>(8 * PixelFormatBytes(static_cast<int32_t>(desc.format))));
    server_->UnlockTexture(texture, 0);
  }
}

TEST_F(RenderServerTest, ReleasingTheCurrentTargetGivesBackTheBackBuffer) {
  // Unnamed targets and depth surfaces are made, each an entry of its own.
  const int32_t target = server_->CreateRenderTarget(nullptr, 16, 16, kPixelA8R8G8B8);
  const int32_t depth = server_->CreateDepthStencilSurface("", 16, 16, kDepthD24S8);
  ASSERT_GE(target, 0);
  ASSERT_GE(depth, 0);
  // A second unnamed target gets a new entry instead of matching the first by its empty name.
  EXPECT_NE(server_->CreateRenderTarget("", 16, 16, kPixelA8R8G8B8), target);

  ASSERT_TRUE(server_->SetRenderTarget(target, depth));
  // Releasing the bound depth surface unbinds it on the server and on the device, while the colour
  // target stays.
  server_->ReleaseTexture(depth);
  int32_t current_depth = 0;
  EXPECT_EQ(server_->GetRenderTarget(&current_depth), target);
  EXPECT_EQ(current_depth, -1);
  EXPECT_EQ(server_->Device()->DepthTarget(), nullptr);
  // Releasing the bound target falls back to the back buffer.
  server_->ReleaseTexture(target);
  EXPECT_EQ(server_->GetRenderTarget(&current_depth), -1);
  server_->SetViewport(Rect{0, 0, 10, 10});  // clipped to the back buffer again
  EXPECT_EQ(server_->GetViewport(), (Rect{0, 0, 10, 10}));
  server_->Clear(0xff336699);
  EXPECT_EQ(ReadPixel(1, 1), 0xff336699u);
}

TEST_F(RenderServerTest, ANamedTargetIsKeptUntilReleasedThenMadeAgainInItsEntry) {
  const int32_t target = server_->CreateRenderTarget("shadowMap", 16, 16, kPixelR5G6B5);
  ASSERT_GE(target, 0);
  TextureDesc desc;
  EXPECT_EQ(server_->CreateRenderTarget("SHADOWMAP", 32, 32, kPixelR5G6B5), target);  // the one there
  ASSERT_TRUE(server_->GetTextureDesc(target, &desc));
  EXPECT_EQ(desc.width, 16u);
  server_->ReleaseTexture(target);
  // After its release, the name makes a new surface in the same entry, at the new size.
  EXPECT_EQ(server_->CreateRenderTarget("shadowMap", 32, 32, kPixelR5G6B5), target);
  ASSERT_TRUE(server_->GetTextureDesc(target, &desc));
  EXPECT_EQ(desc.width, 32u);
  EXPECT_EQ(desc.height, 32u);
  EXPECT_EQ(desc.render_target, 1);
  EXPECT_STREQ(desc.name, "shadowMap");
  ASSERT_TRUE(server_->SetRenderTarget(target, -1));
  server_->Clear(0xff00ff00);
  std::vector<uint8_t> texels;
  // Reading back the bound target's first level succeeds after a clear.
  ASSERT_EQ(server_->Device()->RenderTarget()->ReadLevel(0, platform::CubeFace::PositiveX, &texels),
            platform::GpuResult::Ok);
  EXPECT_FALSE(texels.empty());
  // The back buffer is restored for teardown.
  server_->SetRenderTarget(-1, -1);
}

TEST_F(RenderServerTest, RenderTargetsTakeClearsAndGiveBackTheBackBuffer) {
  const int32_t target = server_->CreateRenderTarget("BackBufferCopy", 16, 16, kPixelA8R8G8B8);
  ASSERT_GE(target, 0);
  const int32_t depth = server_->CreateDepthStencilSurface("depth", 16, 16, kDepthD24S8);
  ASSERT_GE(depth, 0);
  server_->Clear(0xff000000);
  ASSERT_TRUE(server_->SetRenderTarget(target, depth));
  // -5 is a sentinel, so the check shows the depth handle was actually written.
  int32_t current_depth = -5;
  EXPECT_EQ(server_->GetRenderTarget(&current_depth), target);
  EXPECT_EQ(current_depth, depth);
  server_->Clear(0xffabcdef);
  std::vector<uint8_t> texels;
  ASSERT_EQ(server_->Device()->RenderTarget()->ReadLevel(0, platform::CubeFace::PositiveX, &texels),
            platform::GpuResult::Ok);
  uint32_t first = 0;
  // The first texel read back equals the clear colour as an ARGB integer.
  std::memcpy(&first, texels.data(), 4);
  EXPECT_EQ(first, 0xffabcdefu);
  EXPECT_FALSE(server_->SetRenderTarget(depth, -1));  // an entry without a texture
  EXPECT_TRUE(server_->SetRenderTarget(-1, -1));
  EXPECT_EQ(server_->GetRenderTarget(nullptr), -1);
  // Clears of the target left the back buffer's black untouched.
  EXPECT_EQ(ReadPixel(0, 0), 0xff000000u);
}

// A file that is no image is named once with why; the name is refused from then on without
// reading the file again, even once the file is mended.
TEST_F(RenderServerTest, AnImageThatDoesNotLoadIsNamedOnceAndNotReadAgain) {
  TempFolder folder;
  JFileServer files;
  std::string root = folder.Native();
  // The search path is given with backslashes.
  std::replace(root.begin(), root.end(), '/', '\\');
  // 64 zero bytes are no image in any of the formats that are read.
  folder.WriteFile("broken.tga", std::string(64, '\0'));
  ASSERT_TRUE(files.AddSearchPath(root.c_str()));
  LogCapture log;
  EXPECT_EQ(server_->LoadTexture("broken.tga"), -1);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_NE(log.Messages()[0].find("broken.tga>: it is no BMP, TGA, PNG, JPEG or DDS image the engine reads"),
            std::string::npos)
      << log.Messages()[0];
  const int32_t target = server_->CreateRenderTarget("good", 4, 4, kPixelA8R8G8B8);
  // The file is overwritten with a valid image. The name is still refused, case-insensitively, and
  // the unchanged message count shows the file was not read again.
  ASSERT_TRUE(server_->SaveTexture(target, folder.Native("broken.tga").c_str()));
  EXPECT_EQ(server_->LoadTexture("BROKEN.TGA"), -1);
  EXPECT_EQ(log.Messages().size(), 1u);
}

// A run-length coded BMP refused is named for what is wrong with it; a wide one whose rows end
// early loads.
TEST_F(RenderServerTest, ARefusedRunLengthBmpIsNamedForWhatIsWrong) {
  TempFolder folder;
  JFileServer files;
  std::string root = folder.Native();
  std::replace(root.begin(), root.end(), '/', '\\');
  const std::vector<uint8_t> wide = WideRleBmpOfShortRows();
  const std::vector<uint32_t> palette = {0x000000, 0xff0000};
  const struct {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* said;  // null: it loads
  } cases[] = {
      {"wide.bmp", wide, nullptr},
      {"top_down.bmp", RleBmp(8, 1100, -8, palette, {4, 1, 0, 1}),
       "it is a run-length coded BMP stored top-down, which that coding does not allow"},
      {"cut.bmp", std::vector<uint8_t>(wide.begin(), wide.end() - 3),
       "it is a run-length coded BMP whose codes are cut short"},
      {"huge.bmp", RleBmp(8, 16384, 16384, palette, {0, 1}),
       "it is a run-length coded BMP claiming more texels than its codes hold"},
  };
  // All files are written before the folder is added as a search path.
  for (const auto& c : cases) folder.WriteFile(c.file, std::string(c.bytes.begin(), c.bytes.end()));
  ASSERT_TRUE(files.AddSearchPath(root.c_str()));
  for (const auto& c : cases) {
    LogCapture log;
    const int32_t texture = server_->LoadTexture(c.file);
    if (!c.said) {
      EXPECT_GE(texture, 0) << c.file;
      EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
      continue;
    }
    EXPECT_EQ(texture, -1) << c.file;
    ASSERT_EQ(log.Messages().size(), 1u) << c.file;
    // The message holds the file name followed by ">: " and the reason.
    EXPECT_NE(log.Messages()[0].find(std::string(c.file) + ">: " + c.said), std::string::npos) << log.Messages()[0];
  }
}

TEST_F(RenderServerTest, TexturesSaveToFilesAndLoadThroughTheFileServer) {
  TempFolder folder;
  JFileServer files;
  std::string root = folder.Native();
  std::replace(root.begin(), root.end(), '/', '\\');
  const int32_t target = server_->CreateRenderTarget("shot", 16, 8, kPixelA8R8G8B8);
  // The target is cleared while it is bound, and the back buffer is restored before saving it as a
  // BMP.
  ASSERT_TRUE(server_->SetRenderTarget(target, -1));
  server_->Clear(0xffabcdef);
  ASSERT_TRUE(server_->SetRenderTarget(-1, -1));
  ASSERT_TRUE(server_->SaveTexture(target, folder.Native("shot.bmp").c_str()));
  ASSERT_TRUE(files.AddSearchPath(root.c_str()));

  EXPECT_EQ(server_->LoadTexture("missing.bmp"), -1);
  const int32_t loaded = server_->LoadTexture("shot.bmp");
  ASSERT_GE(loaded, 0);
  // Loading the saved file makes a new managed, non-target entry, distinct from the target that
  // was saved; a second load ignores case.
  EXPECT_NE(loaded, target);
  EXPECT_EQ(server_->LoadTexture("SHOT.BMP"), loaded);
  TextureDesc desc;
  ASSERT_TRUE(server_->GetTextureDesc(loaded, &desc));
  EXPECT_EQ(desc.width, 16u);
  EXPECT_EQ(desc.height, 8u);
  EXPECT_EQ(desc.pool, static_cast<uint32_t>(kPoolManaged));
  EXPECT_EQ(desc.render_target, 0);
  const auto* texel = static_cast<const uint32_t*>(server_->LockTexture(loaded, Rect{0, 0, 1, 1}, 0, nullptr));
  ASSERT_NE(texel, nullptr);
  // Only the colour bits of the first texel are compared.
  EXPECT_EQ(*texel & 0xffffffu, 0xabcdefu);
  EXPECT_TRUE(server_->UnlockTexture(loaded, 0));
  // Saving an unknown handle fails.
  EXPECT_FALSE(server_->SaveTexture(99, folder.Native("none.tga").c_str()));
}

TEST_F(RenderServerTest, CopyTextureRectsTakesAtMost256) {
  // Each texture is 16x17 and filled with one colour. Rows are stepped by the locked pitch, not by
  // width times 4.
  auto make = [&](const char* name, uint32_t fill) {
    TextureDesc desc;
    desc.width = 16;
    desc.height = 17;
    desc.mip_levels = 1;
    desc.format = kPixelA8R8G8B8;
    desc.pool = kPoolManaged;
    desc.SetName(name);
    const int32_t texture = server_->CreateTexture(desc);
    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(server_->LockTexture(texture, Rect{0, 0, 16, 17}, 0, &pitch));
    EXPECT_NE(bits, nullptr);
    for (int y = 0; bits && y < 17; ++y) {
      for (int x = 0; x < 16; ++x) std::memcpy(bits + y * pitch + x * 4, &fill, 4);
    }
    server_->UnlockTexture(texture, 0);
    return texture;
  };
  const int32_t source = make("copy source", 0xff00ff00);
  const int32_t dest = make("copy dest", 0xff000000);
  // Rectangles 0..255 cover rows 0..15 pixel by pixel; 256..299 would cover row 16.
  std::vector<Rect> rects;
  // Rect i for i < 256 covers pixel (i % 16, i / 16), so rows 0 to 15. Every rect from 256 on lies
  // in row 16.
  for (int i = 0; i < 300; ++i)
    rects.push_back(Rect{static_cast<float>(i % 16), static_cast<float>(i < 256 ? i / 16 : 16), 1, 1});
  // Of the 300 rects, only the first 256 are copied, so row 16 keeps the destination's black.
  ASSERT_TRUE(server_->CopyTextureRects(dest, source, rects.data(), 300));
  int32_t pitch = 0;
  const auto* bits = static_cast<const uint8_t*>(server_->LockTexture(dest, Rect{0, 0, 16, 17}, 0, &pitch));
  ASSERT_NE(bits, nullptr);
  uint32_t inside = 0, row16 = 0;
  std::memcpy(&inside, bits + 15 * pitch + 15 * 4, 4);
  std::memcpy(&row16, bits + 16 * pitch, 4);
  server_->UnlockTexture(dest, 0);
  EXPECT_EQ(inside, 0xff00ff00u);
  EXPECT_EQ(row16, 0xff000000u);
  // An unknown source handle fails.
  EXPECT_FALSE(server_->CopyTextureRects(dest, 99, rects.data(), 1));
  // Edges no integer can hold are refused, not cast.
  for (const Rect& wild : {Rect{3e9f, 0, 1, 1}, Rect{0, std::nanf(""), 1, 1}, Rect{0, 0, -3e9f, 1}}) {
    EXPECT_FALSE(server_->CopyTextureRects(dest, source, &wild, 1));
    // LockTexture refuses the same rects.
    EXPECT_EQ(server_->LockTexture(dest, wild, 0, &pitch), nullptr);
  }
  // A null list with a positive count fails, while a count of zero copies the whole level.
  EXPECT_FALSE(server_->CopyTextureRects(dest, source, nullptr, 3));
  EXPECT_TRUE(server_->CopyTextureRects(dest, source, nullptr, 0));  // the whole level
}

TEST_F(RenderServerTest, FramesPerSecondAfterHalfASecond) {
  Stopwatch clock;
  // The wait runs for 0.6 seconds with no frame.
  while (clock.Seconds(true) < 0.6f) {
  }
  server_->Present();  // the time before the first frame does not count
  EXPECT_EQ(server_->GetFPS(), 0);
  clock.Reset();
  while (clock.Seconds(true) < 0.6f) server_->Present();
  server_->Present();
  EXPECT_GT(server_->GetFPS(), 0);
}

TEST_F(RenderServerTest, ReflectedMembers) {
  // The fixture's server is dropped and the registry emptied, so only JObject and JRenderServer
  // are registered.
  server_.reset();
  ClassRegistry::Instance().Reset();
  RegisterClassOf<JObject>("JObject");
  RegisterClassOf<JRenderServer>("JRenderServer");
  {
    JRenderServer server;
    ASSERT_TRUE(server.CreateDevice());
    InlineString text;
    ASSERT_TRUE(server.GetMemberText("FPS", text));
    EXPECT_STREQ(text.c_str(), "0");
    // Setting the member from text reaches the device's fill mode.
    ASSERT_TRUE(server.SetMemberText("WireFrame", "1"));
    EXPECT_TRUE(server.GetWireFrame());
    EXPECT_EQ(server.Device()->GetRenderState(platform::RenderState::FillMode),
              platform::StateValue(platform::FillMode::Wireframe));
    ASSERT_TRUE(server.GetMemberText("fullscreen", text));
    EXPECT_STREQ(text.c_str(), "false") << "a windowed device";
    EXPECT_NE(server.GetClassInfo()->FindMember("ReloadResources"), nullptr);
    // The class name reads "renderserver", not the name it was registered under.
    EXPECT_STREQ(server.GetClassName(), "renderserver");
  }
  // The registry is emptied again so later tests do not see these classes.
  ClassRegistry::Instance().Reset();
}

TEST(RenderServerWithoutDeviceTest, EverythingFailsQuietly) {
  LogCapture log;
  JRenderServer server;
  // Constructing the server makes it the global render interface, and it is named "render".
  EXPECT_EQ(g_render_interface, static_cast<RenderInterface*>(&server));
  EXPECT_STREQ(server.GetName(), "render");
  EXPECT_FALSE(server.CreateDevice());  // no window server
  EXPECT_TRUE(log.Contains("Could not initialize d3d8."));
  EXPECT_FALSE(server.IsDeviceReady());
  EXPECT_FALSE(server.CheckDevice());
  server.Clear(0xffffffff);
  server.Present();
  // Without a device, Present counts no frame.
  EXPECT_EQ(server.GetFrameCount(), 0);
  EXPECT_EQ(server.CreateVertexBuffer("DrawSystemDynamic", 64, false), -1);
  EXPECT_EQ(server.LoadTexture("white.tga"), -1);
  EXPECT_FALSE(server.Draw(0, 0, 0, 4, kQuadList));
  // The viewport is kept as given, unclipped, with no device to clip it to.
  server.SetViewport(Rect{1, 2, 3, 4});
  EXPECT_EQ(server.GetViewport(), (Rect{1, 2, 3, 4}));
}

}  // namespace
