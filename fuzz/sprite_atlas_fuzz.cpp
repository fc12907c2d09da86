// Arbitrary bytes as the sprite pack "fuzzed.tspr" in a media folder, loaded by a fresh draw
// server on a real render device (offscreen) with a small atlas and pixel memory: its pixels
// read from the file, its frames drawn (their tiles placed on atlas pages, evicting others)
// and queried pixel by pixel. No crash, no sanitizer report.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_media_folder.h"
#include "fuzz/render_fuzz_setup.h"
#include "render/draw/draw_server.h"

namespace {

constexpr int32_t kMaxFramesDrawn = 64;

struct Setup : RenderFuzzSetup {
  Setup() : RenderFuzzSetup("sprite_atlas_fuzz") {
    RegisterModelClasses();
    RegisterClassOf<JFileServer>("JFileServer");
    media = std::make_unique<FuzzMediaFolder>("sprite_atlas_fuzz", std::initializer_list<const char*>{"fuzzed.tspr"});
  }
  std::unique_ptr<FuzzMediaFolder> media;
};

Setup* g_setup = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_setup = new Setup;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x200000) return 0;
  g_setup->media->Write("fuzzed.tspr", data, size);
  auto* draw = new JDrawServer;
  draw->AddRef();
  draw->SetAtlasPageCounts(2, 1);  // few pages: tiles evict each other
  draw->SetPixelMemorySize(1 << 16);  // little memory: frames wrap it and are read again
  draw->Init();
  const int32_t pack = draw->LoadSpritePack("fuzzed", nullptr, (size & 1) != 0);
  const int32_t frames = draw->GetNumFrames(pack);
  for (int32_t frame = 0; frame < frames && frame < kMaxFramesDrawn; ++frame) {
    const float w = static_cast<float>(draw->GetFrameWidth(pack, frame));
    const float h = static_cast<float>(draw->GetFrameHeight(pack, frame));
    draw->DrawSprite(Rect{0, 0, 32, 24}, pack, frame, 0xffffffffu, static_cast<float>(frame), false);
    draw->DrawSpriteAt(3, 4, pack, frame, 0x80ffffffu, 0.0f, (frame & 1) != 0);
    draw->DrawTiled(Rect{0, 0, 40, 30}, pack, frame, 0xffffffffu);
    for (const Vec2& point : {Vec2{0, 0}, Vec2{w / 2, h / 2}, Vec2{w - 1, h - 1}, Vec2{w, h}, Vec2{-1, 5}}) {
      draw->GetPixel(pack, frame, point);
    }
    draw->Flush();
  }
  draw->DrawText(0, 0, pack, "fuzz", 0xffffffffu, 12.0f, -1, 0);
  draw->Flush();
  draw->Release();
  return 0;
}
