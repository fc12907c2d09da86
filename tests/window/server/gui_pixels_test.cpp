// The GUI pass drawn for real: widgets fill their rectangles through the draw server on a
// render device in the window server's own (offscreen) window, and pixels are read back.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "core/files/file_server.h"
#include "core/interfaces/draw_interface.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "platform/window/messages.h"
#include "platform/window/sdl_session.h"
#include "render/draw/draw_server.h"
#include "render/render_module.h"
#include "render/server/render_server.h"
#include "support/back_buffer.h"
#include "support/registry_fixture.h"
#include "window/server/window_server.h"
#include "window/window_module.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Compared directly with read-back pixels, so they must be in the form ReadBackBufferPixel
// returns.
constexpr uint32_t kBlack = 0xff000000;
constexpr uint32_t kRed = 0xffff0000;
constexpr uint32_t kGreen = 0xff00ff00;
constexpr uint32_t kBlue = 0xff0000ff;
constexpr uint32_t kWhite = 0xffffffff;
constexpr uint32_t kGrey = 0xff808080;
constexpr uint32_t kYellow = 0xffffff00;

// Fills its rectangle with its colour and flushes, as widgets flush around their drawing (or
// leaves the fill queued).
class Box : public JWidget {
 public:
  // Fills with absolute extents; flushing right away draws the fill under the viewport in force
  // now, while flushes false leaves it queued for a later flush.
  void PreRender() override {
    g_draw_interface->FillRect(GetAbsoluteExtents(), colour);
    if (flushes) g_draw_interface->Flush();
  }
  uint32_t colour = 0;
  bool flushes = true;
};

class GuiPixelsTest : public RegistryTest {
 protected:
  void SetUp() override {
    // Set before any SDL setup; the last argument 0 keeps a driver already chosen.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    RegistryTest::SetUp();
    RegisterServerClasses();
    RegisterClassOf<JFileServer>("JFileServer");
    RegisterRenderClasses();
    RegisterWindowClasses();
    std::string error;
    ASSERT_TRUE(platform::EnsureSdlVideo(&error)) << error;
    for (JObject* server : {static_cast<JObject*>(new JSignalServer), static_cast<JObject*>(new JPersistServer)}) {
      Hold(server);
    }
    auto* files = new JFileServer;
    Hold(files);
    ASSERT_TRUE(files->AddSearchPath(ENGINE_MEDIA_DIR));
    // The window server is made through the registry and sized 64 by 48 before its main window is
    // created; the render device and then the draw server follow, and TearDown releases them in
    // reverse.
    window = static_cast<JWindowServer*>(Registry().CreateObject("windowserver"));
    Hold(window);
    window->SetExtents({0, 0, kWidth, kHeight});
    ASSERT_TRUE(window->CreateMainWindow(kScreenDesktop));
    render = std::make_unique<JRenderServer>();
    ASSERT_TRUE(render->CreateDevice());
    draw = std::make_unique<JDrawServer>();
    draw->Init();
  }
  void TearDown() override {
    draw.reset();
    render.reset();
    // Held objects are released in the reverse of the order they were held, then leftover platform
    // messages are dropped.
    for (auto it = held.rbegin(); it != held.rend(); ++it) (*it)->Release();
    held.clear();
    platform::DiscardMessages();
    RegistryTest::TearDown();
  }
  void Hold(JObject* object) {
    // The fixture takes a reference so each server outlives the test body.
    object->AddRef();
    held.push_back(object);
  }
  Box* Add(JObject* parent, const char* name, const Rect& extents, uint32_t colour) {
    auto* box = new Box;
    box->SetName(name);
    box->SetExtents(extents);
    box->colour = colour;
    parent->AddChild(box);
    return box;
  }
  static uint32_t Pixel(int x, int y) { return ReadBackBufferPixel(x, y, kHeight); }

  std::vector<JObject*> held;
  JWindowServer* window = nullptr;
  std::unique_ptr<JRenderServer> render;
  std::unique_ptr<JDrawServer> draw;
};

}  // namespace

TEST_F(GuiPixelsTest, TreeOrderTheFocusedSubtreeOnTopAndClipping) {
  // Child extents are offsets from the parent: inside_focus covers 15 to 20 by 25 to 30, cut
  // covers 52 to 72 by 38 to 58 within a clip of 44 to 60 by 30 to 44, and queued covers 5 to 25
  // by 42 to 62 within 0 to 10 by 40 to 48.
  Box* focused = Add(window, "focused", {10, 20, 20, 20}, kBlue);  // first in the tree, drawn last
  Add(focused, "inside_focus", {5, 5, 5, 5}, kWhite);
  Add(window, "red", {0, 0, 40, 30}, kRed);
  Add(window, "green", {20, 10, 40, 30}, kGreen);  // later: over red
  Box* clip = Add(window, "clip", {44, 30, 16, 14}, kGrey);
  clip->SetMemberText("ClipToExt", "true");
  Add(clip, "cut", {8, 8, 20, 20}, kYellow);  // reaches past the clip's right and bottom edges
  Box* clip_queued = Add(window, "clip_queued", {0, 40, 10, 8}, kGrey);
  clip_queued->SetMemberText("ClipToExt", "true");
  Add(clip_queued, "queued", {5, 2, 20, 20}, kYellow)->flushes = false;  // drawn at a later flush
  focused->SetMemberText("Focusable", "true");
  focused->SetFocus(true);
  ASSERT_EQ(window->GetFocusWidget(), focused);

  // Any pixel no box covers, or one a clip cuts, reads as kBlack.
  render->Clear(kBlack);
  window->UpdateGui();
  // Draws what is still queued, such as the fill of queued.
  draw->Flush();
  const struct {
    const char* what;
    int x, y;
    uint32_t want;
  } pixels[] = {
      {"red alone", 5, 5, kRed},
      {"green over red", 30, 15, kGreen},
      {"the focused widget over red, which comes later in the tree", 12, 22, kBlue},
      {"the focused widget over green", 25, 38, kBlue},
      {"the focused widget's child on top too", 17, 27, kWhite},
      {"the clipping widget", 46, 32, kGrey},
      {"its child inside it", 55, 40, kYellow},
      {"its child cut at the right edge", 61, 40, kBlack},
      {"its child cut at the bottom edge", 55, 45, kBlack},
      {"a queued child inside its clipping parent", 7, 44, kYellow},
      {"a queued child cut as well: the queue is drawn before the viewport changes", 15, 44, kBlack},
  };
  for (const auto& p : pixels) EXPECT_EQ(Pixel(p.x, p.y), p.want) << p.what;
}
